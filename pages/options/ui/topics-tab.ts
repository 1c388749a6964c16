// The Local Topics tab: the topic list with its sidebar actions (create, export, import, delete),
// or the topic editor in its place. Channels handed over from the main window open the editor.
import './topics-tab.css';
import { msg } from '../../common/base/locale';
import { Logger } from '../../common/base/logger';
import type { ChannelEntry } from '../../common/model/channel';
import type { Topic } from '../../common/model/topic';
import { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { withoutSelected } from '../model/reorder';
import { AutoTopicList } from './auto-topic-list';
import { openExportDialog } from './export-dialog';
import { SettingsTab, showSaveFailure } from './settings-tab';
import { TopicEditor } from './topic-editor';
import { TopicList } from './topic-list';

/** The delay between showing the tab and opening the editor for handed-over channels. */
const HANDOVER_DELAY_MS = 50;

export interface TopicsTabHooks {
  /** Builds the Display and Main tabs again (after a restore). */
  rerenderOthers(): void;
  /** Makes this tab the one shown. */
  activate(): void;
}

export class TopicsTab extends SettingsTab {
  list: TopicList | null = null;
  autoList: AutoTopicList | null = null;
  editor: TopicEditor | null = null;
  private readonly _hooks: TopicsTabHooks;
  private _ownButtons: HTMLElement[] = [];
  private _exportBtn: HTMLButtonElement | null = null;
  private _deleteSelectedBtn: HTMLButtonElement | null = null;
  private _deleteAllBtn: HTMLButtonElement | null = null;
  private el_content: HTMLElement | null = null;
  private el_listBox: HTMLElement | null = null;
  private el_editorBox: HTMLElement | null = null;

  constructor(settings: Settings, root: HTMLElement, hooks: TopicsTabHooks) {
    super(settings, root);
    this._hooks = hooks;
  }

  protected renderBody(main: HTMLElement): void {
    this.el_content = Html.create1(main, 'div', 'topics-main-content');
    // The list and the editor each draw into their own box, so a list still being drawn never
    // wipes an editor opened meanwhile.
    this.el_listBox = Html.create1(this.el_content, 'div', 'topics-list-box');
    this.el_editorBox = Html.create1(this.el_content, 'div', 'topics-editor-box');
    const autoBox = Html.create1(this.el_listBox, 'div', 'topics-auto-box');
    const ownTitle = Html.createT(this.el_listBox, 'h2', 'tp-section-title tp-own-title', msg('5b43c1da_36ca_468a_ab74_00ec433021d3', 'My topics'));
    const ownBox = Html.create1(this.el_listBox, 'div', 'topics-own-box');
    this.autoList = new AutoTopicList(this.settings, autoBox, {
      onCopied: (topic, index) => {
        void this.showEditor(topic, index);
        void this.backUpAfterSave();
      },
    });
    this.list = new TopicList(this.settings, ownBox, {
      onEdit: (topic, index) => this.showEditor(topic, index),
      onSelectionChanged: () => this._updateButtons(),
      onStored: () => void this.backUpAfterSave(),
      hasAutoTopics: () => {
        const shown = (this.autoList?.topics.length ?? 0) > 0;
        // The heading sets the user's own topics apart only when there is something beside them.
        ownTitle.hidden = !shown;
        return shown;
      },
    });
    this.editor = new TopicEditor(this.settings, this.el_editorBox, this, {
      onSaved: () => void this._backToList(),
      onCancelled: () => void this._backToList(),
      placeButtons: (save, cancel) => this._placeEditorButtons(save, cancel),
    });
    this.showList();
    void Settings.delPendingTopicSelection((entries) => {
      this._hooks.activate();
      setTimeout(() => this.showEditor(null, -1, entries), HANDOVER_DELAY_MS);
    });
  }

  /** An open topic editor whose form differs from the topic it opened with. */
  override hasUnsavedEdits(): boolean {
    return this.editor?.hasUnsavedEdits ?? false;
  }

  /** Closes the editor without saving. */
  override discardEdits(): void {
    if (this.editor?.hasUnsavedEdits) this.editor.cancel();
  }

  /** Saves the open topic; false when the form was refused (its dialog says why) or storing failed. */
  override async saveEdits(): Promise<boolean> {
    if (!this.editor?.hasUnsavedEdits) return true;
    await this.editor.save();
    return !this.editor.hasUnsavedEdits;
  }

  /** After a restore from this tab: the other tabs are built again and this one too, without a reload. */
  override onImportSuccess(): void {
    this._hooks.rerenderOthers();
    this.render();
  }

  /** The list mode: the tab's actions in the sidebar and the topic cards, all read and drawn anew. */
  showList(): Promise<void> {
    this._showListButtons();
    this._showBox(false);
    // The user's own topics show at once; the data server's follow when read, and an empty own
    // list then says where the topics shown come from.
    const own = this.list?.render() ?? Promise.resolve();
    const auto = (this.autoList?.render() ?? Promise.resolve())
      .catch((error: unknown) => Logger.error('The data server topics could not be shown:', error))
      .then(() => (this.settings.loadLocalTopics().length === 0 ? this.list?.render() : undefined));
    return Promise.all([own, auto]).then(() => undefined);
  }

  /**
   * From the editor back to the list, which stayed drawn under it: only the cards of changed
   * topics are drawn again, and the data server's topics, which the editor never changes, stay.
   */
  private _backToList(): Promise<void> {
    this._showListButtons();
    this._showBox(false);
    return this.list?.update() ?? Promise.resolve();
  }

  private _showListButtons(): void {
    this._clearOwnButtons(true);
    this._own(this.addButton(msg('d8c17208_5555_424a_8742_1e90d79b29e0', '➕ Create new topic'), 'st-btn st-btn-primary tp-create', () => this.showEditor(null, -1)));
    this._divider();
    this._exportBtn = this._own(this.addButton('📤 ' + msg('34273555_2819_45b0_a2cc_f2385dfae2b1', 'Export collection'), 'st-btn tp-export', () => this._export()));
    this._own(this.addButton('📥 ' + msg('ae7506bb_6005_460c_9e0c_2d71df90b51c', 'Import collection'), 'st-btn tp-import', () => this._import()));
    this._divider();
    this._deleteSelectedBtn = this._own(this.addButton('🗑️ ' + msg('98677099_8d2f_4c8a_b7a6_915ff92d5cb4', 'Delete selected'), 'st-btn st-btn-danger tp-delete-selected', () => void this._deleteSelected()));
    this._deleteAllBtn = this._own(this.addButton('🚨 ' + msg('cc0e4e97_6d47_4a3e_b237_e2c0b4de4db3', 'Delete all topics'), 'st-btn st-btn-danger tp-delete-all', () => void this._deleteAll()));
    this._updateButtons();
  }

  /** The editor mode: the editor in the main area, its two buttons alone in the sidebar. */
  showEditor(topic: Topic | null, index: number, entries: ChannelEntry[] = []): Promise<void> {
    this._clearOwnButtons(false);
    this._showBox(true);
    return this.editor?.open(topic, index, entries) ?? Promise.resolve();
  }

  private _showBox(editor: boolean): void {
    if (this.el_listBox) this.el_listBox.hidden = editor;
    if (this.el_editorBox) {
      this.el_editorBox.hidden = !editor;
      if (!editor) Html.clear(this.el_editorBox);
    }
  }

  private _placeEditorButtons(save: () => void, cancel: () => void): void {
    this._clearOwnButtons(false);
    this._own(this.addButton(msg('28e17208_aaaa_424a_8742_1e90d79b29f5', '💾 Save topic & download backup'), 'st-btn st-btn-primary te-save', save));
    this._own(this.addButton(msg('58e17208_dddd_424a_8742_1e90d79b29f8', 'Back without saving'), 'st-btn te-cancel', cancel));
  }

  private _own<T extends HTMLElement>(element: T): T {
    this._ownButtons.push(element);
    return element;
  }

  private _divider(): void {
    this._own(Html.create1(this.el_sidebar, 'hr', 'st-divider'));
  }

  /** Removes the tab's own sidebar elements and shows (list) or hides (editor) the base's buttons. */
  private _clearOwnButtons(showBase: boolean): void {
    for (const element of this._ownButtons) element.remove();
    this._ownButtons = [];
    this.showBaseActions(showBase);
  }

  private _updateButtons(): void {
    const selected = this.list?.selection.size ?? 0;
    const total = this.settings.loadLocalTopics().length;
    const set = (button: HTMLButtonElement | null, text: string, enabled: boolean): void => {
      if (!button) return;
      button.textContent = text;
      button.disabled = !enabled;
    };
    set(this._exportBtn, msg('4b87d059_d699_434d_9a29_2b6af59092ea', '📤 Export collection ({cSelect})', { cSelect: selected }), selected > 0);
    set(this._deleteSelectedBtn, msg('1a8b2b2b_065d_4550_8fbc_182aba6c24e0', '🗑️ Delete selected ({cSelect})', { cSelect: selected }), selected > 0);
    set(this._deleteAllBtn, msg('34273555_2819_45b0_a2cc_f2385dfae2b2', 'Delete all ({cTotal})', { cTotal: total }), total > 0);
  }

  private _export(): void {
    const list = this.list;
    if (!list || list.selection.size === 0) return;
    void openExportDialog(this.settings, list.selectedTopics).then((exported) => {
      if (!exported) return;
      list.selection.clear();
      void this.showList();
    });
  }

  private _import(): void {
    void this.settings.importTopicGroup((report, error) => {
      if (!report) {
        Logger.debug('Import failed:', error);
        Alert.show(
          msg('ba3a7111_7d96_499a_8ece_04390a9dddb9', 'The file could not be imported: it is not a collection file, or it is damaged.'),
          msg('6029e613_e732_411d_8094_6b02f46052ba', 'System error'),
        );
        return;
      }
      report.showReport(() => this.render());
    });
  }

  private async _deleteSelected(): Promise<void> {
    const list = this.list;
    if (!list || list.selection.size === 0) return;
    const yes = await Alert.confirm(
      msg('39fbbd46_c525_4dda_82b6_92cedfd2b80c', 'Are you sure you want to delete the selected topics?'),
      msg('74febe0e_5434_418c_a1e5_29cc42ffabdd', 'Warning'),
      msg('74dcf20b_6686_44c5_ade2_8848004d7c80', 'Delete'),
      true,
    );
    if (yes) await this._storeTopics(withoutSelected(list.topics, list.selection));
  }

  private async _deleteAll(): Promise<void> {
    if (this.settings.loadLocalTopics().length === 0) return;
    const yes = await Alert.confirm(
      msg('0ef1301e_b226_4074_859f_2821efc0c6a5', 'Are you sure you want to delete ALL topics? This action cannot be undone.'),
      msg('23b0f9e9_7992_457c_b06f_9853db4479b6', 'Danger'),
      msg('e11267fb_c678_4f9c_8057_96e404950697', 'Delete all'),
      true,
    );
    if (yes) await this._storeTopics([]);
  }

  private async _storeTopics(topics: Topic[]): Promise<void> {
    try {
      await this.settings.saveLocalTopics(topics);
    } catch (error) {
      showSaveFailure(error);
      return;
    }
    void this.backUpAfterSave();
    this.list?.clearSelection();
    await this.showList();
  }
}
