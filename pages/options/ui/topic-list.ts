// The local topics as cards: a selection, drag-and-drop ordering (and the arrow keys on a card's
// handle), edit and delete. Every change is saved at once and followed by a backup download.
// Actions work on the list as it was drawn, and save it whole.
import { channelCount } from '../../common/base/counted';
import { msg } from '../../common/base/locale';
import type { Topic } from '../../common/model/topic';
import type { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { moveWithSelection, removeWithSelection, type Reordered } from '../model/reorder';
import { showSaveFailure } from './settings-tab';

export interface TopicListCallbacks {
  /** The user asked to edit the topic at `index`. */
  onEdit(topic: Topic, index: number): void;
  /** The selection or the list changed. */
  onSelectionChanged(): void;
  /** A change of the list was stored: a backup of it follows. */
  onStored?(): void;
  /** Whether the data server's topics are listed beside these. */
  hasAutoTopics?(): boolean;
}

export class TopicList {
  readonly settings: Settings;
  el_root: HTMLElement;
  /** Positions in the list as drawn. */
  readonly selection = new Set<number>();
  private readonly _callbacks: TopicListCallbacks;
  /** The list as drawn. */
  private _topics: Topic[] = [];
  private _dragIndex: number | null = null;
  private _rendering: Promise<void> = Promise.resolve();
  /** Renderings asked for and not yet finished. */
  private _queued = 0;

  constructor(settings: Settings, container: HTMLElement, callbacks: TopicListCallbacks) {
    this.settings = settings;
    this.el_root = container;
    this._callbacks = callbacks;
  }

  /** The selected topics in list order. */
  get selectedTopics(): Topic[] {
    return this._topics.filter((_, i) => this.selection.has(i));
  }

  get topics(): readonly Topic[] {
    return this._topics;
  }

  clearSelection(): void {
    this.selection.clear();
    this._callbacks.onSelectionChanged();
  }

  /** Draws the list anew; renderings run one after another. */
  render(): Promise<void> {
    this._queued++;
    const done = (): void => {
      this._queued--;
    };
    this._rendering = this._rendering.then(() => this._render(), () => this._render()).finally(done);
    return this._rendering;
  }

  /**
   * Brings the list as drawn up to the stored one. When only topics in their places changed (a
   * topic saved in the editor), just their cards are drawn again, at once, and the others stay as
   * they are; anything else draws the whole list anew.
   */
  update(): Promise<void> {
    const topics = this.settings.loadLocalTopics();
    const list = this.el_root.querySelector<HTMLElement>(':scope > .tp-list');
    const changed = topics.flatMap((topic, index) => (topic === this._topics[index] ? [] : [index]));
    const inPlace =
      this._queued === 0 &&
      list !== null &&
      list.children.length === topics.length &&
      topics.length === this._topics.length &&
      changed.every((index) => !topics[index].isMegaTopic || topics[index].isLoaded);
    if (!inPlace) return this.render();
    this._topics = [...topics];
    for (const index of changed) list.children[index].replaceWith(this._card(topics[index], index));
    this._callbacks.hasAutoTopics?.();
    this._callbacks.onSelectionChanged();
    return Promise.resolve();
  }

  private async _render(): Promise<void> {
    const topics = [...this.settings.loadLocalTopics()];
    // Cached channel counts of mega topics that were not opened yet.
    await Promise.all(topics.filter((topic) => topic.isMegaTopic && !topic.isLoaded).map((topic) => topic.loadFromCache()));
    this._topics = topics;
    for (const index of [...this.selection]) if (index >= topics.length) this.selection.delete(index);
    Html.clear(this.el_root);
    if (topics.length === 0) {
      const empty = Html.create1(this.el_root, 'div', 'tp-empty');
      Html.createT(empty, 'div', 'tp-empty-icon', '📭');
      Html.createT(empty, 'p', 'tp-empty-text', this._callbacks.hasAutoTopics?.()
        ? msg('2a54215f_e42d_4c99_a318_ad4e1a82b01f', 'You have no topics of your own yet. Create one, or copy a topic from the data server above to change it.')
        : msg('18d17208_9999_424a_8742_1e90d79b29e4', "You haven't created any custom topics yet. Create one to get started!"));
      this._callbacks.onSelectionChanged();
      return;
    }
    this._callbacks.hasAutoTopics?.();
    const list = Html.create1(this.el_root, 'ul', 'tp-list');
    topics.forEach((topic, index) => list.append(this._card(topic, index)));
    this._callbacks.onSelectionChanged();
  }

  private _card(topic: Topic, index: number): HTMLLIElement {
    const card = Html.create1(null, 'li', topic.isMegaTopic ? 'tp-card tp-card-mega' : 'tp-card');
    card.draggable = true;
    card.dataset.index = String(index);

    const box = Html.create1(card, 'input', 'tp-check');
    box.type = 'checkbox';
    box.checked = this.selection.has(index);
    box.setAttribute('aria-label', topic.name);
    box.addEventListener('change', () => {
      if (box.checked) this.selection.add(index);
      else this.selection.delete(index);
      this._callbacks.onSelectionChanged();
    });

    const dragLabel = msg('7ad3b1d3_f8c8_48ed_9645_f2fb7e08e7d7', 'Drag to reorder');
    const handle = Html.createT(card, 'button', 'tp-handle', '⋮⋮');
    handle.type = 'button';
    handle.title = dragLabel;
    handle.setAttribute('aria-label', `${dragLabel}: ${topic.name}`);
    handle.setAttribute('aria-keyshortcuts', 'ArrowUp ArrowDown');
    handle.addEventListener('keydown', (event) => {
      const step = event.key === 'ArrowUp' ? -1 : event.key === 'ArrowDown' ? 1 : 0;
      if (step === 0) return;
      event.preventDefault();
      const target = index + step;
      if (target < 0 || target >= this._topics.length) return;
      void this.move(index, target).then(() => this._focusHandle(target));
    });

    const info = Html.create1(card, 'div', 'tp-info');
    Html.createT(info, 'div', 'tp-name', topic.name);
    const count = topic.channels.length > 0 || topic.source.trim() === ''
      ? msg('97997ba1_2ed8_4267_b046_6952e9e19666', 'Contains {channels}', { channels: channelCount(topic.channels.length) })
      : msg('28d17208_aaaa_424a_8742_1e90d79b29e4', 'Channels were not fetched yet');
    Html.createT(info, 'div', 'tp-count', count);

    const actions = Html.create1(card, 'div', 'tp-actions');
    const edit = Html.createT(actions, 'button', 'tp-btn tp-btn-edit', msg('38d17208_bbbb_424a_8742_1e90d79b29e6', '✏️ Edit'));
    edit.type = 'button';
    edit.addEventListener('click', () => this._callbacks.onEdit(topic, index));
    const remove = Html.createT(actions, 'button', 'tp-btn tp-btn-delete', msg('48d17208_cccc_424a_8742_1e90d79b29e7', '🗑️ Delete'));
    remove.type = 'button';
    remove.addEventListener('click', () => void this._deleteOne(topic, index));

    card.addEventListener('dragstart', (event) => {
      this._dragIndex = index;
      card.classList.add('is-dragging');
      if (event.dataTransfer) {
        event.dataTransfer.effectAllowed = 'move';
        event.dataTransfer.setData('text/plain', String(index));
      }
    });
    card.addEventListener('dragover', (event) => {
      if (this._dragIndex === null) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
      card.classList.add('drag-over');
    });
    card.addEventListener('dragleave', () => card.classList.remove('drag-over'));
    card.addEventListener('drop', (event) => {
      event.preventDefault();
      const from = this._dragIndex;
      this._endDrag();
      if (from !== null && from !== index) void this.move(from, index);
    });
    card.addEventListener('dragend', () => this._endDrag());
    return card;
  }

  private _endDrag(): void {
    this._dragIndex = null;
    for (const card of this.el_root.querySelectorAll('.is-dragging, .drag-over')) card.classList.remove('is-dragging', 'drag-over');
  }

  private _focusHandle(index: number): void {
    this.el_root.querySelector<HTMLElement>(`.tp-card[data-index="${index}"] .tp-handle`)?.focus();
  }

  /** Moves the topic at `from` to `to`; the same topics stay selected. */
  async move(from: number, to: number): Promise<void> {
    await this._store(moveWithSelection(this._topics, this.selection, from, to));
  }

  private async _deleteOne(topic: Topic, index: number): Promise<void> {
    const yes = await Alert.confirm(
      msg('58d17208_dddd_424a_8742_1e90d79b29e8', 'Are you sure you want to delete the topic "{categoryName}"?', { categoryName: topic.name }),
      msg('68d17208_eeee_424a_8742_1e90d79b29e9', 'Delete topic'),
      msg('d8e17208_5555_424a_8742_1e90d79b2a00', 'Delete'),
      true,
    );
    if (yes) await this._store(removeWithSelection(this._topics, this.selection, index));
  }

  /** Saves the changed list and its selection, downloads a backup and draws the list again. */
  private async _store(changed: Reordered<Topic>): Promise<void> {
    try {
      await this.settings.saveLocalTopics(changed.items);
    } catch (error) {
      showSaveFailure(error);
      return;
    }
    this.selection.clear();
    for (const index of changed.selected) this.selection.add(index);
    this._callbacks.onStored?.();
    await this.render();
  }
}
