// The base of the Display, Main and topic tabs: a main column and a sidebar whose first two buttons
// save (and download a backup) and restore a backup, the shared option lists, and the factories of
// the form rows. Controls change the settings in memory only; the save button stores them.
import './settings-tab.css';
import { msg } from '../../common/base/locale';
import { plural } from '../../common/base/plural';
import { Logger } from '../../common/base/logger';
import { chooseFile } from '../../common/services/bridge/file-chooser';
import { backupFolder, openBackupFolder } from '../../common/services/host/backups';
import type { PlannedRestore } from '../../common/services/backup';
import type { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { emptyWords } from '../../common/model/query-syntax';
import { choicesFor, overrideChoicesFor, type Choices, type SelectOption } from '../model/choices';
import { OptionLists } from '../model/option-lists';
import type { EditableField, SavedValues } from '../model/saved-values';
import { joinWords, splitWords } from '../model/word-list';

/** How long the save button shows its confirmation. */
export const SAVE_FEEDBACK_MS = 2000;

/** The longest a backup waits for the window's next frame (a hidden window draws none). */
const FRAME_WAIT_MS = 100;

/** Resolves once the window has drawn its next frame, or after FRAME_WAIT_MS when none comes. */
function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }, 0),
    );
  });
}

let controlCount = 0;

/** A fresh element id for a control and its label. */
function controlId(): string {
  controlCount += 1;
  return `st-control-${controlCount}`;
}

export function otherLabel(): string {
  return msg('51e85edd_12f1_4278_95b7_43c2c95ce525', '(other)');
}

export function inheritLabel(): string {
  return msg('775e824b_7c0a_40f2_a8a7_04686d0971bc', '— Inherit from global —');
}

/** Tells the user that nothing was stored. */
export function showSaveFailure(error: unknown): void {
  Logger.error('Saving failed:', error);
  Alert.show(msg('69bac411_5878_4f0d_8964_c8ba7f845b2f', 'Saving failed. Please try again.'), msg('98e17208_1111_424a_8742_1e90d79b29fc', 'System error'));
}

export abstract class SettingsTab {
  readonly settings: Settings;
  el_root: HTMLElement;
  el_sidebar: HTMLElement | null = null;
  el_main: HTMLElement | null = null;
  /** The settings this tab edits in memory until saved; none for the topics tab, which stores at once. */
  readonly editedFields: readonly EditableField[] = [];
  /** What is stored, given by the window once the settings are loaded. */
  savedValues: SavedValues | null = null;
  private el_backupNote: HTMLElement | null = null;

  constructor(settings: Settings, root: HTMLElement) {
    this.settings = settings;
    this.el_root = root;
  }

  get root(): HTMLElement {
    return this.el_root;
  }

  /** Builds the two columns, the default sidebar buttons, then the tab's own body. */
  render(): void {
    Html.clear(this.el_root);
    const layout = Html.create1(this.el_root, 'div', 'st-tab');
    this.el_main = Html.create1(layout, 'div', 'st-tab-main');
    this.el_sidebar = Html.create1(layout, 'aside', 'st-tab-side');
    const save = this.addButton(msg('e8c17208_6666_424a_8742_1e90d79b29e1', '💾 Save & download backup'), 'st-btn st-btn-backup', () => {
      void this._saveAndBackup(save);
    });
    this.addButton(msg('08d17208_8888_424a_8742_1e90d79b29e3', '📂 Restore backup'), 'st-btn st-btn-backup', () => this._restoreBackup());
    this.el_backupNote = Html.create1(this.el_sidebar, 'div', 'st-backup-note');
    this.el_backupNote.setAttribute('role', 'status');
    this.el_backupNote.hidden = true;
    this.renderBody(this.el_main);
  }

  /** Whether the tab holds edits that are not stored. */
  hasUnsavedEdits(): boolean {
    return (this.savedValues?.changed(this.editedFields).length ?? 0) > 0;
  }

  /** Drops the tab's edits: the stored values come back, and the tab shows them. */
  discardEdits(): void {
    this.savedValues?.revert(this.editedFields);
    this.render();
  }

  /** Stores the settings and downloads a backup, as the save button does; false when storing failed. */
  async saveEdits(): Promise<boolean> {
    try {
      await this.settings.saveAtomic();
    } catch (error) {
      showSaveFailure(error);
      return false;
    }
    this.savedValues?.markSaved();
    await this.backUpAfterSave();
    return true;
  }

  /** The backup that follows the latest save; settles once it is handed over and announced. */
  lastBackup: Promise<void> = Promise.resolve();

  /**
   * Builds a backup of the settings, hands it to the download and then says where it went. A save
   * is confirmed once the store holds it: the backup is built after the window has shown that, so
   * its encryption never holds up the confirmation. Callers need not wait for this, which never
   * fails (a backup that cannot be started is logged).
   */
  backUpAfterSave(): Promise<void> {
    this.lastBackup = afterNextFrame().then(() => this.settings.backupData()).then(
      async (handed) => {
        if (handed) await this.announceBackup();
        else Logger.warn('The backup download could not be started.');
      },
      (error: unknown) => Logger.error('The backup could not be made:', error),
    );
    return this.lastBackup;
  }

  /**
   * Shows or hides the base's part of the sidebar: the backup buttons, and the note of where the
   * last backup went once there is one (an empty note shows nothing).
   */
  protected showBaseActions(shown: boolean): void {
    for (const child of this.el_sidebar?.children ?? []) {
      const element = child as HTMLElement;
      element.hidden = !shown || (element === this.el_backupNote && !element.hasChildNodes());
    }
  }

  /** Says under the sidebar buttons where the backup went, with a button that opens that folder. */
  async announceBackup(): Promise<void> {
    const folder = await backupFolder();
    const note = this.el_backupNote;
    if (!folder || !note) return;
    Html.clear(note);
    // The path reads left to right inside a sentence of either direction.
    const [before, after = ''] = msg('4020b577_206d_489f_a33d_79c13aba914c', 'Backup saved in {folder}', { folder: '\u0000' }).split('\u0000');
    const place = Html.create1(note, 'p', 'st-backup-place');
    place.append(before);
    Html.createT(place, 'bdi', 'st-backup-path', folder).dir = 'ltr';
    place.append(after);
    const open = Html.createT(note, 'button', 'st-btn st-btn-link', msg('06e0d489_d634_4cc5_88e3_853f1dab5e33', 'Open folder'));
    open.type = 'button';
    open.addEventListener('click', () => {
      openBackupFolder().catch((error: unknown) => Logger.error('The backup folder could not be opened:', error));
    });
    note.hidden = false;
  }

  protected abstract renderBody(main: HTMLElement): void;

  /** A sidebar button with a constant catalogue text. */
  addButton(label: string, classes: string, handler: (event: MouseEvent) => void): HTMLButtonElement {
    const button = Html.createT(this.el_sidebar, 'button', classes, label);
    button.type = 'button';
    button.addEventListener('click', handler);
    return button;
  }

  /** The confirmation after a save: the button says so for two seconds and cannot be pressed. */
  onAfterSave(button: HTMLButtonElement): void {
    const label = button.textContent ?? '';
    button.textContent = msg('cb83559c_bd91_4b2e_8c4f_53c0d02a220f', '✅ Saved successfully!');
    button.disabled = true;
    setTimeout(() => {
      button.textContent = label;
      button.disabled = false;
    }, SAVE_FEEDBACK_MS);
  }

  /** After a restored backup: the page starts again with the restored settings. */
  onImportSuccess(): void {
    location.reload();
  }

  // ---- option lists

  get loadModeOpts(): SelectOption[] {
    return OptionLists.loadModeOpts;
  }
  get tableModeOpts(): SelectOption[] {
    return OptionLists.tableModeOpts;
  }
  get sideModeOpts(): SelectOption[] {
    return OptionLists.sideModeOpts;
  }
  get fetchDateOpts(): SelectOption[] {
    return OptionLists.fetchDateOpts;
  }
  get refreshIntervalOpts(): SelectOption[] {
    return OptionLists.refreshIntervalOpts;
  }
  get fallbackImageOpts(): SelectOption[] {
    return OptionLists.fallbackImageOpts;
  }
  get dateFormatOpts(): SelectOption[] {
    return OptionLists.dateFormatOpts;
  }
  get languageOpts(): SelectOption[] {
    return OptionLists.languageOpts;
  }
  get themeOpts(): SelectOption[] {
    return OptionLists.themeOpts;
  }

  // ---- form rows

  /** A labelled select showing `value`; a value none of the options has gets an "(other)" choice. */
  makeSelect(parent: HTMLElement, label: string, options: readonly SelectOption[], value: unknown, onChange: (value: string) => void): HTMLSelectElement {
    return this._selectRow(parent, label, choicesFor(options, value, otherLabel()), onChange);
  }

  /** A labelled number field; a typed number outside the limits is passed on as it is. */
  makeNumberInput(parent: HTMLElement, label: string, value: number, min: number, max: number, step: number, onChange: (value: number) => void): HTMLInputElement {
    const row = Html.create1(parent, 'div', 'st-row');
    const input = Html.create1(null, 'input', 'st-input st-input-number');
    input.id = controlId();
    const labelEl = Html.createT(row, 'label', 'st-label', label);
    labelEl.htmlFor = input.id;
    row.append(input);
    input.type = 'number';
    input.min = String(min);
    input.max = String(max);
    input.step = String(step);
    input.value = String(value);
    input.style.width = '120px';
    input.addEventListener('change', () => {
      const number = Number.parseInt(input.value, 10);
      if (!Number.isNaN(number)) onChange(number);
    });
    return input;
  }

  /** A select whose first choice inherits the global setting (value "-1"), chosen for a null value. */
  makeOverrideSelect(parent: HTMLElement, label: string, options: readonly SelectOption[], value: unknown, onChange: (value: string) => void): HTMLSelectElement {
    const select = this._selectRow(parent, label, overrideChoicesFor(options, value, inheritLabel(), otherLabel()), onChange);
    select.style.width = '250px';
    return select;
  }

  /**
   * A word list: one entry per line; typing splits at commas and line breaks. With `flagEmpty`, a
   * warning under the field names the entries that ask for nothing (such as "₪" alone).
   */
  makeTextArea(parent: HTMLElement, label: string, helperText: string, values: unknown, onChange: (values: string[]) => void, flagEmpty = false): HTMLTextAreaElement {
    const row = Html.create1(parent, 'div', 'st-row-mt st-row-block');
    const area = Html.create1(null, 'textarea', 'st-textarea');
    area.id = controlId();
    const labelEl = Html.create1(row, 'label', 'st-label-block');
    labelEl.htmlFor = area.id;
    Html.createT(labelEl, 'span', 'st-label-text', label);
    const helper = Html.createT(labelEl, 'span', 'st-helper-text', helperText);
    helper.id = `${area.id}-help`;
    area.setAttribute('aria-describedby', helper.id);
    row.append(area);
    this._fillWords(area, values, onChange, flagEmpty);
    return area;
  }

  /** A check box switching a word override on and off; its text area shows only while it is on. */
  makeOverrideTextArea(
    parent: HTMLElement,
    label: string,
    helperText: string,
    enabled: boolean,
    values: unknown,
    onToggle: (enabled: boolean) => void,
    onChange: (values: string[]) => void,
    flagEmpty = false,
  ): HTMLTextAreaElement {
    const wrapper = Html.create1(parent, 'div', 'st-row-mt st-row-block st-override');
    const toggleRow = Html.create1(wrapper, 'div', 'st-check-row');
    const box = Html.create1(toggleRow, 'input', 'st-check');
    box.type = 'checkbox';
    box.id = controlId();
    box.checked = enabled;
    const labelEl = Html.createT(toggleRow, 'label', 'st-check-label', label);
    labelEl.htmlFor = box.id;
    const block = Html.create1(wrapper, 'div', 'st-override-block');
    block.hidden = !enabled;
    const helper = Html.createT(block, 'div', 'st-helper-text', helperText);
    helper.id = `${box.id}-help`;
    const area = Html.create1(block, 'textarea', 'st-textarea');
    area.style.minHeight = '60px';
    area.id = `${box.id}-words`;
    area.setAttribute('aria-label', label);
    area.setAttribute('aria-describedby', helper.id);
    box.setAttribute('aria-controls', area.id);
    box.addEventListener('change', () => {
      block.hidden = !box.checked;
      onToggle(box.checked);
    });
    this._fillWords(area, values, onChange, flagEmpty);
    return area;
  }

  private _fillWords(area: HTMLTextAreaElement, values: unknown, onChange: (values: string[]) => void, flagEmpty: boolean): void {
    area.value = joinWords(values);
    area.placeholder = msg('306d97b6_4f26_4ab2_ae49_6914ac5ac710', 'word1\nword2\nword3...');
    area.rows = 4;
    const flag = flagEmpty ? this._emptyWordsFlag(area) : null;
    area.addEventListener('input', () => {
      const words = splitWords(area.value);
      flag?.(words);
      onChange(words);
    });
    flag?.(splitWords(area.value));
  }

  /** A warning placed after `area`; the returned function shows it for the words that ask for nothing. */
  private _emptyWordsFlag(area: HTMLTextAreaElement): (words: readonly string[]) => void {
    const warning = Html.create1(null, 'p', 'st-warning');
    warning.id = `${area.id}-empty`;
    warning.setAttribute('role', 'status');
    area.after(warning);
    const describedBy = area.getAttribute('aria-describedby') ?? '';
    return (words) => {
      const empty = emptyWords(words);
      warning.hidden = empty.length === 0;
      warning.textContent =
        empty.length === 0
          ? ''
          : msg('833d5f28_7d14_4cd7_ac86_fa78918cfbde', '⚠️ These entries match nothing once punctuation and signs are set aside, so they are ignored: {words}', {
              // Each word isolated, so a sign alone keeps its quotes around it in either direction.
              words: empty.map((word) => `\u2068“${word}”\u2069`).join(', '),
            });
      area.setAttribute('aria-describedby', empty.length === 0 ? describedBy : `${describedBy} ${warning.id}`.trim());
      if (empty.length === 0) area.removeAttribute('aria-invalid');
      else area.setAttribute('aria-invalid', 'true');
    };
  }

  private _selectRow(parent: HTMLElement, label: string, choices: Choices, onChange: (value: string) => void): HTMLSelectElement {
    const row = Html.create1(parent, 'div', 'st-row');
    const select = Html.create1(null, 'select', 'st-select');
    select.id = controlId();
    const labelEl = Html.createT(row, 'label', 'st-label', label);
    labelEl.htmlFor = select.id;
    row.append(select);
    for (const choice of choices.options) {
      const option = Html.createT(select, 'option', '', choice.label);
      option.value = choice.value;
      if (choice.value === choices.other) {
        option.classList.add('st-option-other');
        option.title = choice.value;
      }
    }
    select.value = choices.selected;
    select.addEventListener('change', () => onChange(select.value));
    return select;
  }

  // ---- the sidebar's default buttons

  private async _saveAndBackup(button: HTMLButtonElement): Promise<void> {
    if (await this.saveEdits()) this.onAfterSave(button);
  }

  /** Restores a chosen backup file; the report's OK leads to `onImportSuccess`. */
  private _restoreBackup(): void {
    // The chooser opens at once, inside the user's click.
    void chooseFile('.dat').then(async (file) => {
      if (!file) return;
      await this.restoreFromText(await file.text());
    });
  }

  /**
   * The restore of a backup file's text, as the restore button runs it once a file was chosen:
   * the user is told what will be replaced and decides, then told what was restored.
   */
  async restoreFromText(text: string): Promise<void> {
    const failed = (error: unknown): void => {
      Logger.debug('Restore failed:', error);
      Alert.show(msg('88e17208_0000_424a_8742_1e90d79b29fb', 'Error importing file.'), msg('98e17208_1111_424a_8742_1e90d79b29fc', 'System error'));
    };
    let planned: PlannedRestore;
    try {
      planned = await this.settings.readBackup(text);
    } catch (error) {
      failed(error);
      return;
    }
    const { replaced, restored } = planned.preview;
    const question = [
      replaced.length > 0
        ? msg('45037eb4_bcab_46e1_8d14_62c7c78ceb2f', 'Your settings and these topics will be replaced:\n{names}', { names: topicLines(replaced) })
        : msg('0406478b_5a29_4d37_bec7_75e74e40bb09', 'Your settings will be replaced (you have no topics now).'),
      restored.length > 0
        ? msg('c0479b08_ef64_497d_abf6_f1fdc81bbee6', 'The backup brings these topics:\n{names}', { names: topicLines(restored) })
        : msg('997fd29e_5d57_4c39_a92c_1ded03d32a9d', 'The backup holds no topics.'),
    ].join('\n\n');
    const confirmed = await Alert.confirm(
      question,
      msg('a60a6653_1063_454e_92f1_f3c9d9a2d2a7', 'Restore this backup?'),
      msg('2d3c5021_7403_4caa_ac72_3e98305023e2', 'Restore'),
      true,
    );
    if (!confirmed) return;
    try {
      await planned.apply();
    } catch (error) {
      failed(error);
      return;
    }
    Alert.show(
      restored.length > 0
        ? msg('d4f29088_e7fe_46fd_a92f_d1391ae3b9c2', 'Restored the settings and these topics:\n{names}', { names: topicLines(restored) })
        : msg('574e6def_6941_4658_ac90_ed5e25911dd1', 'Restored the settings; the backup held no topics.'),
      msg('e373e523_0de2_4239_8821_2bd435f8d01a', 'Backup restored'),
      () => this.onImportSuccess(),
    );
  }
}

/** One line per topic: "• name (n channels)". */
function topicLines(topics: ReadonlyArray<{ name: string; channels: number }>): string {
  return topics
    .map((topic) => {
      const line = plural(topic.channels, {
        one: () => msg('4f21b0fe_2518_446a_9e4a_15a566dacfa7', '{topic} (1 channel)', { topic: topic.name }),
        two: () => msg('215938cc_8162_4df9_9529_f02bfd9b1a6d', '{topic} (2 channels)', { topic: topic.name }),
        other: () => msg('41b63c4e_2244_4476_a545_0977853687a5', '{topic} ({count} channels)', { topic: topic.name, count: topic.channels }),
      });
      return `• ${line}`;
    })
    .join('\n');
}
