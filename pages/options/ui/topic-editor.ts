// The topic editor: name, channel rows in order, per-topic overrides. It works on a copy
// (EditorState) and touches the settings only when saved. A mega topic can change only its name
// and overrides. Channels handed over from the main window arrive as extra rows, for a new topic or
// for an existing one chosen in the merge box.
import './topic-editor.css';
import { previewHost } from '../../common/base/config';
import { msg } from '../../common/base/locale';
import { markStep, Step } from '../../common/base/timeline';
import { Channel, type ChannelEntry } from '../../common/model/channel';
import type { Topic } from '../../common/model/topic';
import { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { readOverride } from '../model/choices';
import { moveItem } from '../model/reorder';
import {
  channelLinkProblem,
  checkTopicForm,
  countOverrides,
  editorStateFor,
  type EditorRow,
  type EditorState,
  findDuplicates,
  placeTopic,
  rowDuplicates,
  topicFromForm,
} from '../model/topic-form';
import { type SettingsTab, showSaveFailure } from './settings-tab';

/** What the topics tab gives the editor. */
export interface TopicEditorCallbacks {
  onSaved(): void;
  onCancelled(): void;
  /** Puts the save and cancel buttons in the tab's sidebar. */
  placeButtons(save: () => void, cancel: () => void): void;
}

/** What the form holds, without which row is being typed in. */
function formSignature(state: EditorState): string {
  return JSON.stringify(state, (key, value: unknown) => (key === 'isEditing' ? undefined : value));
}

/** The list shows at most this height before it scrolls. */
const ROW_LIST_MAX_HEIGHT = '1125px';

interface Section {
  root: HTMLElement;
  body: HTMLElement;
  badge: HTMLElement;
}

export class TopicEditor {
  readonly settings: Settings;
  el_root: HTMLElement;
  state: EditorState | null = null;
  private readonly _tab: SettingsTab;
  private readonly _callbacks: TopicEditorCallbacks;
  private _topic: Topic | null = null;
  private _index = -1;
  private _handed: ChannelEntry[] = [];
  private _dragIndex: number | null = null;
  private el_rows: HTMLElement | null = null;
  private _channelsBadge: HTMLElement | null = null;
  private _overridesBadge: HTMLElement | null = null;
  private _saving = false;
  /** The form as it opened, to tell unsaved edits; null while no topic is open. */
  private _openedAs: string | null = null;

  constructor(settings: Settings, container: HTMLElement, tab: SettingsTab, callbacks: TopicEditorCallbacks) {
    this.settings = settings;
    this.el_root = container;
    this._tab = tab;
    this._callbacks = callbacks;
  }

  /** Builds the form for `topic` at `index` (none and −1: a new topic), with any handed-over channels. */
  async open(topic: Topic | null, index = -1, handed: ChannelEntry[] = []): Promise<void> {
    this._topic = topic;
    this._index = topic ? index : -1;
    this._handed = handed;
    this._dragIndex = null;
    if (topic?.isMegaTopic && !topic.isLoaded) await topic.loadFromCache();
    this.state = editorStateFor(topic, handed);
    // Channels handed over are an edit already: leaving without saving them asks too.
    this._openedAs = handed.length > 0 ? '' : formSignature(this.state);
    this._build();
  }

  /** Whether the open form differs from what it opened with. */
  get hasUnsavedEdits(): boolean {
    return this._openedAs !== null && this.state !== null && formSignature(this.state) !== this._openedAs;
  }

  /** Leaves without saving; inside the main window's frame the handed-over channels close it. */
  cancel(): void {
    this._openedAs = null;
    if (this._handed.length > 0) Settings.closeTopicEditor();
    this._callbacks.onCancelled();
  }

  /** Checks the form and, when it passes, stores the topic list; a backup download follows. */
  async save(): Promise<void> {
    const state = this.state;
    if (!state || this._saving) return;
    markStep(Step.saveAsked);
    const topics = this.settings.loadLocalTopics();
    const edited = this._topic;
    const editedIndex = this._index;
    const check = checkTopicForm(state, {
      maxPerGroup: this.settings.maxPerGroup,
      maxLocal: this.settings.maxLocal,
      busyLocalCount: this.settings.busyLocalCount,
      editedCount: edited && !edited.isMegaTopic ? edited.channels.length : 0,
      otherNames: topics.filter((_, i) => i !== editedIndex).map((topic) => topic.name),
    });
    if (!check.ok) {
      if (check.badLinks) {
        // Each row with a bad link opens for editing, with its reason under the field.
        for (const row of state.channels) if (channelLinkProblem(row.url) !== null) row.isEditing = true;
      }
      if (check.duplicates || check.badLinks) this._renderRows();
      Alert.show(check.text, check.title);
      return;
    }
    markStep(Step.saveChecked);
    const topic = topicFromForm(state, check.name, check.rows, edited);
    this._saving = true;
    try {
      await this.settings.saveLocalTopics(placeTopic(topics, topic, editedIndex));
    } catch (error) {
      showSaveFailure(error);
      return;
    } finally {
      this._saving = false;
    }
    this._openedAs = null;
    // The store holds the list: the save is done, and the backup follows once the list is shown.
    this._callbacks.onSaved();
    void this._tab.backUpAfterSave();
    markStep(Step.saveConfirmed);
  }

  // ---- the form

  private _build(): void {
    const state = this.state as EditorState;
    Html.clear(this.el_root);
    const form = Html.create1(this.el_root, 'div', 'te-form');
    const title = this._topic
      ? msg('fd9f600a_626d_4aaa_ba07_2fd10d98a553', '✏️ Edit topic: {topic}', { topic: this._topic.name })
      : msg('75e74e77_fd1a_40cc_a7b5_2235ab75cb01', '➕ Create a new topic');
    Html.createT(form, 'h2', 'te-title', title);
    if (state.isMegaTopic) {
      Html.createT(form, 'p', 'te-notice', msg('d1bfe6d6_75c8_4099_83e0_22f51fb8ff3b',
        '🛡️ This is a Managed Mega-Topic. The channel list is updated automatically and cannot be modified, but you can customize the display and filter settings below.'));
    }
    if (this._handed.length > 0 && this.settings.loadLocalTopics().length > 0) this._mergeBox(form);
    this._nameField(form, state);
    this._channelsSection(form, state);
    this._overridesSection(form, state);
    this._callbacks.placeButtons(() => void this.save(), () => this.cancel());
  }

  private _mergeBox(form: HTMLElement): void {
    const box = Html.create1(form, 'div', 'te-merge');
    const select = Html.create1(null, 'select', 'st-select te-merge-select');
    select.id = 'te-merge-choice';
    const label = Html.createT(box, 'label', 'te-label', msg('78d17208_ffff_424a_8742_1e90d79b29ea', '💡 Add to existing topic?'));
    label.htmlFor = select.id;
    const help = Html.createT(box, 'p', 'st-helper-text', msg('88d17208_0000_424a_8742_1e90d79b29eb', 'Select an existing topic to add the channels to, or leave on "Create new topic".'));
    help.id = 'te-merge-help';
    select.setAttribute('aria-describedby', help.id);
    box.append(select);
    Html.createT(select, 'option', '', msg('98d17208_1111_424a_8742_1e90d79b29ec', '➕ Create new topic')).value = '-1';
    const topics = this.settings.loadLocalTopics();
    topics.forEach((topic, i) => {
      if (!topic.isMegaTopic) Html.createT(select, 'option', '', '📂 ' + topic.name).value = String(i);
    });
    select.value = this._topic && !this._topic.isMegaTopic ? String(this._index) : '-1';
    select.addEventListener('change', () => {
      const index = Number.parseInt(select.value, 10);
      const chosen = index >= 0 ? (this.settings.loadLocalTopics()[index] ?? null) : null;
      void this.open(chosen, chosen ? index : -1, this._handed).then(() => {
        this.el_root.querySelector<HTMLElement>('#te-merge-choice')?.focus();
      });
    });
  }

  private _nameField(form: HTMLElement, state: EditorState): void {
    const field = Html.create1(form, 'div', 'te-field');
    const input = Html.create1(null, 'input', 'st-input te-name');
    input.id = 'te-topic-name';
    const label = Html.createT(field, 'label', 'te-label', msg('a8d17208_2222_424a_8742_1e90d79b29ed', 'Topic name:'));
    label.htmlFor = input.id;
    const help = Html.createT(field, 'p', 'st-helper-text', msg('b8d17208_3333_424a_8742_1e90d79b29ee', 'The name that will appear in the main menu.'));
    help.id = 'te-topic-name-help';
    field.append(input);
    input.type = 'text';
    input.value = state.topicName;
    input.placeholder = msg('c8d17208_4444_424a_8742_1e90d79b29ef', 'e.g., News, Shopping, Sports...');
    input.setAttribute('aria-describedby', help.id);
    input.addEventListener('input', () => {
      state.topicName = input.value;
    });
  }

  /** A card whose header opens and closes its content. */
  private _section(form: HTMLElement, title: (header: HTMLElement) => void, startOpen: boolean, classes: string): Section {
    const root = Html.create1(form, 'section', `te-section ${classes}`);
    const header = Html.create1(root, 'button', 'te-section-head');
    header.type = 'button';
    title(header);
    const badge = Html.create1(header, 'span', 'te-badge');
    const sign = Html.create1(header, 'span', 'te-toggle');
    sign.setAttribute('aria-hidden', 'true');
    const body = Html.create1(root, 'div', 'te-section-body');
    body.id = `${classes.split(' ')[0]}-body`;
    header.setAttribute('aria-controls', body.id);
    let isOpen = startOpen;
    const show = (): void => {
      body.hidden = !isOpen;
      sign.textContent = isOpen ? '▲' : '▼';
      header.setAttribute('aria-expanded', String(isOpen));
    };
    show();
    header.addEventListener('click', () => {
      isOpen = !isOpen;
      show();
    });
    return { root, body, badge };
  }

  private _channelsSection(form: HTMLElement, state: EditorState): void {
    const section = this._section(
      form,
      (header) => Html.createT(header, 'span', 'te-section-title', '📋 ' + msg('d8d17208_5555_424a_8742_1e90d79b29f0', 'Channels in topic')),
      state.channels.length <= this.settings.maxPerGroup,
      'te-channels',
    );
    section.badge.classList.add('is-visible');
    this._channelsBadge = section.badge;
    const help = state.isMegaTopic
      ? '🔒 ' + msg('fd6b03f7_2c8f_42bb_9e24_3739b1812518', 'Channels in a Mega-Topic are managed automatically and cannot be edited.')
      : msg('e8d17208_6666_424a_8742_1e90d79b29f1', 'Add links to public Telegram channels (https://t.me/name or @name). Drag a saved row by its handle (⋮⋮) to reorder.');
    Html.createT(section.body, 'p', 'st-helper-text', help);
    this.el_rows = Html.create1(section.body, 'ul', 'te-rows');
    this.el_rows.style.maxHeight = ROW_LIST_MAX_HEIGHT;
    this._renderRows();
    if (state.isMegaTopic) return;
    const add = Html.create1(section.body, 'button', 'st-btn te-add-row');
    add.type = 'button';
    Html.createT(add, 'span', 'te-add-sign', '➕');
    add.append(msg('18e17208_9999_424a_8742_1e90d79b29f4', 'New row'));
    add.addEventListener('click', () => {
      if (state.channels.length >= this.settings.maxPerGroup) {
        Alert.show(
          msg('f16796a2_fa10_43e7_84fd_e98481dc96d2', 'A single topic cannot contain more than {max} channels.', { max: this.settings.maxPerGroup }),
          msg('7e9358f6_7028_4b81_8221_827d6a0a765f', 'Limit reached'),
        );
        return;
      }
      state.channels.push({ name: '', url: '', isEditing: true });
      this._renderRows();
      this.el_rows?.querySelector<HTMLInputElement>('.te-row:last-child .te-row-name')?.focus();
    });
  }

  /** Builds every row again, with the duplicate marks. */
  private _renderRows(): void {
    const state = this.state;
    const list = this.el_rows;
    if (!state || !list) return;
    Html.clear(list);
    if (this._channelsBadge) this._channelsBadge.textContent = String(state.channels.length);
    const duplicates = findDuplicates(state.channels);
    state.channels.forEach((row, index) => this._row(list, state, row, index, rowDuplicates(row, duplicates)));
  }

  private _row(list: HTMLElement, state: EditorState, row: EditorRow, index: number, duplicate: { name: boolean; link: boolean }): void {
    const item = Html.create1(list, 'li', 'te-row');
    item.dataset.index = String(index);
    if (duplicate.name || duplicate.link) item.classList.add('has-duplicate');
    const line = Html.create1(item, 'div', 'te-row-line');
    const locked = state.isMegaTopic;
    const dragLabel = msg('911efdb7_e68e_4eda_a95f_4a3ae55d6627', 'Drag to reorder');

    if (row.isEditing && !locked) {
      const name = Html.create1(line, 'input', 'st-input te-row-name');
      name.type = 'text';
      name.value = row.name;
      name.placeholder = msg('f8d17208_7777_424a_8742_1e90d79b29f2', 'Display name');
      name.setAttribute('aria-label', name.placeholder);
      name.addEventListener('input', () => {
        row.name = name.value;
      });
      const link = Html.create1(line, 'input', 'st-input te-row-url');
      link.type = 'text';
      link.dir = 'ltr';
      link.value = row.url;
      link.placeholder = `${previewHost()}/channel_name`;
      link.setAttribute('aria-label', msg('288ec7dd_cc48_4163_bc0c_4a4420979b58', 'Channel link'));
      const problem = Html.create1(item, 'div', 'te-link-problem');
      problem.id = `te-link-problem-${index}`;
      problem.setAttribute('role', 'alert');
      const showProblem = (): string | null => {
        const reason = channelLinkProblem(link.value);
        problem.textContent = reason ?? '';
        problem.hidden = reason === null;
        link.setAttribute('aria-invalid', String(reason !== null));
        if (reason === null) link.removeAttribute('aria-describedby');
        else link.setAttribute('aria-describedby', problem.id);
        return reason;
      };
      showProblem();
      link.addEventListener('input', () => {
        row.url = link.value;
        // A reason shown goes as soon as the link is mended; a new one waits for the field to be left.
        if (!problem.hidden) showProblem();
      });
      link.addEventListener('change', () => void showProblem());
      this._rowButton(line, '✔️', msg('76995972_15b5_462c_b8ae_5ed54f5e4d98', 'Done'), () => {
        if (showProblem() !== null) {
          link.focus();
          return;
        }
        row.isEditing = false;
        this._renderRows();
      });
      this._rowButton(line, '❌', msg('de700e59_c40b_42cc_9f9f_17c73773c922', 'Remove channel'), () => this._removeRow(index));
    } else {
      if (locked) {
        Html.createT(line, 'span', 'te-handle te-handle-locked', '🔒').setAttribute('aria-hidden', 'true');
      } else {
        const handle = Html.createT(line, 'button', 'te-handle', '⋮⋮');
        handle.type = 'button';
        handle.title = dragLabel;
        handle.setAttribute('aria-label', `${dragLabel}: ${row.name}`);
        handle.setAttribute('aria-keyshortcuts', 'ArrowUp ArrowDown');
        // A row can be dragged only while its handle is held.
        handle.addEventListener('mousedown', () => {
          item.draggable = true;
        });
        handle.addEventListener('mouseup', () => {
          item.draggable = false;
        });
        handle.addEventListener('keydown', (event) => {
          const step = event.key === 'ArrowUp' ? -1 : event.key === 'ArrowDown' ? 1 : 0;
          if (step === 0) return;
          event.preventDefault();
          const target = index + step;
          if (target < 0 || target >= state.channels.length) return;
          this._moveRow(index, target);
          list.querySelector<HTMLElement>(`.te-row[data-index="${target}"] .te-handle`)?.focus();
        });
      }
      Html.createT(line, 'span', 'te-row-label', row.name.trim() !== '' ? row.name : msg('992b44a9_4ec9_42f8_a6be_4df3ec2dc7c3', 'Unnamed'));
      if (row.url.trim() === '') {
        Html.createT(line, 'span', 'te-row-link te-row-nolink', msg('b2c3d4e5_f6a7_4b4b_8c8c_d2d2d2d2d2d2', 'No URL'));
      } else {
        const link = Html.createT(line, 'a', 'te-row-link', row.url);
        link.dir = 'ltr';
        link.href = openableLink(row.url);
        link.addEventListener('click', (event) => {
          event.preventDefault();
          window.open(openableLink(row.url), '_blank');
        });
      }
      if (!locked) {
        this._rowButton(line, '✏️', msg('9502528d_b511_444a_bf92_1582e2403abb', 'Edit channel'), () => {
          row.isEditing = true;
          this._renderRows();
          list.querySelector<HTMLInputElement>(`.te-row[data-index="${index}"] .te-row-name`)?.focus();
        });
        this._rowButton(line, '❌', msg('de700e59_c40b_42cc_9f9f_17c73773c922', 'Remove channel'), () => this._removeRow(index));
      }
    }

    if (duplicate.name) Html.createT(item, 'div', 'te-dup', msg('d429bd85_2e52_49d2_8aab_e30b807a6ec5', '⚠️ This name is a duplicate.'));
    if (duplicate.link) Html.createT(item, 'div', 'te-dup', msg('8cc80c44_e4b7_454d_8f66_e6595ef59c98', '⚠️ This URL is a duplicate.'));

    if (locked) return;
    item.addEventListener('dragstart', (event) => {
      this._dragIndex = index;
      item.classList.add('is-dragging');
      if (event.dataTransfer) {
        event.dataTransfer.effectAllowed = 'move';
        event.dataTransfer.setData('text/plain', String(index));
      }
    });
    item.addEventListener('dragover', (event) => {
      if (this._dragIndex === null) return;
      event.preventDefault();
      item.classList.add('drag-over');
    });
    item.addEventListener('dragleave', () => item.classList.remove('drag-over'));
    item.addEventListener('drop', (event) => {
      event.preventDefault();
      const from = this._dragIndex;
      this._endDrag();
      if (from !== null && from !== index) this._moveRow(from, index);
    });
    item.addEventListener('dragend', () => this._endDrag());
  }

  private _rowButton(parent: HTMLElement, sign: string, label: string, action: () => void): HTMLButtonElement {
    const button = Html.createT(parent, 'button', 'te-row-btn', sign);
    button.type = 'button';
    button.title = label;
    button.setAttribute('aria-label', label);
    button.addEventListener('click', action);
    return button;
  }

  private _endDrag(): void {
    this._dragIndex = null;
    for (const row of this.el_rows?.querySelectorAll<HTMLElement>('.te-row') ?? []) {
      row.classList.remove('is-dragging', 'drag-over');
      row.draggable = false;
    }
  }

  private _moveRow(from: number, to: number): void {
    if (!this.state) return;
    this.state.channels = moveItem(this.state.channels, from, to);
    this._renderRows();
  }

  private _removeRow(index: number): void {
    if (!this.state) return;
    this.state.channels.splice(index, 1);
    this._renderRows();
  }

  private _overridesSection(form: HTMLElement, state: EditorState): void {
    const config = state.tempConfig;
    const section = this._section(
      form,
      (header) => {
        const title = Html.create1(header, 'span', 'te-section-title');
        const [before, after] = msg('71fdd32c_921d_4e31_a336_000b17be731e', '⚙️ Topic-specific overrides {opt}').split('{opt}');
        title.append(before ?? '');
        Html.createT(title, 'span', 'te-optional', msg('93b1ec79_fdb5_44b1_8a9d_3ab1f0b92bf4', '(Optional)'));
        title.append(after ?? '');
      },
      false,
      'te-overrides',
    );
    this._overridesBadge = section.badge;
    const recount = (): void => this._countOverrides();
    const body = section.body;
    const tab = this._tab;

    const loading = tab.makeSelect(body, msg('32fb89fd_b2a2_4719_aa75_b652b83b841a', 'Loading mode:'), tab.loadModeOpts, String(config.isSingleMode), (value) => {
      config.isSingleMode = value === 'true';
      recount();
    });
    if (state.isMegaTopic) {
      const row = loading.parentElement as HTMLElement;
      row.classList.add('te-locked');
      row.title = msg('c6347439_46b9_4582_ae50_b435ca71806e', 'Loading mode is locked for mega-topics.');
      loading.disabled = true;
    }
    tab.makeOverrideSelect(body, msg('f39ec7c3_73ba_46f5_b376_2ed7cd62d053', 'Default view:'), tab.tableModeOpts, config.tableMode, (value) => {
      config.tableMode = readOverride(value);
      recount();
    });
    tab.makeOverrideSelect(body, msg('b8c9d2f1_5a6b_4c7d_8e9f_a1b2c3d4e5f6', 'Sidebar default:'), tab.sideModeOpts, config.sideMode, (value) => {
      config.sideMode = readOverride(value);
      recount();
    });
    tab.makeOverrideSelect(body, msg('ba5a77d1_59d7_47ad_b99b_313a3e3f8a5c', 'Load post history:'), tab.fetchDateOpts, config.fetchDateLimit, (value) => {
      config.fetchDateLimit = readOverride(value);
      recount();
    });
    const words: Array<[string, string, string, 'overrideFilter' | 'overrideHighlight' | 'overrideNotify', 'filterWords' | 'highlightWords' | 'notifyWords']> = [
      [msg('d3634b63_0318_4f6d_8da8_24f6b0e12320', 'Override blacklist words'), msg('112a4fdd_0ef2_48cb_9d7b_b1cf4c36214f', 'Specific words to hide ONLY in this topic.'), 'te-words-filter', 'overrideFilter', 'filterWords'],
      [msg('5c421696_b542_4858_b385_693ef1dcebb2', 'Override highlight words'), msg('a410f8c2_7a34_4c78_ba79_7ec273700f09', 'Specific words to highlight in blue ONLY in this topic.'), 'te-words-highlight', 'overrideHighlight', 'highlightWords'],
      [msg('99dc9488_a65c_4d49_8c75_fe88cc1b6c2d', 'Override alert words'), msg('edaf9775_525a_447a_aa82_05891956881c', 'Specific words to trigger Push Notifications ONLY in this topic.'), 'te-words-notify', 'overrideNotify', 'notifyWords'],
    ];
    for (const [label, help, marker, flag, list] of words) {
      const area = tab.makeOverrideTextArea(body, label, help, config[flag], config[list], (on) => {
        config[flag] = on;
        recount();
      }, (values) => {
        config[list] = values;
      }, list !== 'highlightWords');
      area.closest('.st-override')?.classList.add(marker);
    }
    this._countOverrides();
  }

  private _countOverrides(): void {
    const badge = this._overridesBadge;
    if (!badge || !this.state) return;
    const count = countOverrides(this.state.tempConfig);
    badge.textContent = String(count);
    badge.classList.toggle('is-visible', count > 0);
  }
}

/**
 * The address a row's link opens: the channel's canonical link when the text names one ("@news"),
 * else the text, with "https://" in front when it does not begin with "http".
 */
export function openableLink(url: string): string {
  const text = url.trim();
  const channel = Channel.normalizeLink(text);
  if (channel) return channel;
  return text.startsWith('http') ? text : 'https://' + text;
}
