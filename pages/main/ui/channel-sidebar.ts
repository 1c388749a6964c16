// The channel sidebar beside the reading list: the channels of the topic with their post counts.
// A row click displays only that channel, a count click adds or removes it, the first row selects
// or deselects all; a small button picks channels for a new topic, another shows the channel's
// health in the settings window. A marker tells why a channel that could not be read has no posts.
// The rows are one Tab stop, walked with the arrow keys.
import './channel-sidebar.css';
import { msg } from '../../common/base/locale';
import type { ChannelEntry } from '../../common/model/channel';
import { SideMode } from '../../common/model/topic';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { TopicEditorOverlay } from '../../common/ui/topic-editor-overlay';
import { askToShowChannel } from '../../common/services/channel-health-place';
import { Logger } from '../../common/base/logger';
import type { ActSelection, SelectableChannel, SelectionMap } from '../model/channel-selection';
import type { ChannelOutcome } from '../services/channel-page';
import { TopicBar } from './toolbar/topic-bar';
import { revealRow, SidebarKeys } from './sidebar-keys';
import { writeUnreadBadge } from './unread-badge';

/** What the sidebar reads of a channel. */
export interface SidebarChannel extends SelectableChannel {
  readonly displayName: string;
  readonly name: string;
  readonly url: string;
}

/** What the sidebar reads of a post. */
export interface CountedPost {
  readonly chId: string;
}

export type ChannelCounts = Record<string, number>;

export type ChannelFilterChoice = 'all' | 'selected' | 'unselected';

export interface SidebarHooks {
  /** Shows the topic editor with these channels; the topic-editor overlay unless given. */
  openTopicEditor?: (entries: ChannelEntry[]) => void;
  /** Shows the channel's health in the settings window; its Channels tab unless given. */
  openChannelHealth?: (id: string) => void;
  /** Shows a message dialog; `Alert.show` unless given. */
  alert?: (text: string, title: string) => void;
}

const HIDDEN = 'mt-hidden';
const ROW = 'mt-sidebar-row';
const ALL_ROW = 'mt-sidebar-all';
const ACTIVE = 'mt-active';
const SCROLL_DELAY_MS = 50;

/** The topic-editor entry of a channel, named exactly as the channel is. */
export function editorEntry(channel: SidebarChannel): ChannelEntry {
  return { name: channel.displayName || channel.name || channel.id, url: channel.url || channel.id };
}

/** The marker text of a channel whose page could not be read; null for a channel that loaded. */
export function outcomeText(outcome: ChannelOutcome | undefined): string | null {
  switch (outcome?.kind) {
    case 'no-preview':
      return msg('3f7a9c2e_5b14_4d6e_a8f1_0c2b7e9d4a61', 'No public preview: this channel can only be read in Telegram.');
    case 'no-channel':
      return msg('8b2e4d71_9c3a_4f05_b6e2_1d7a3c5f8e90', 'No such channel.');
    case 'too-large':
      return msg('d02c0c22_e5ab_4434_b24a_899ac680c423', 'Page too large: the channel page is far larger than a real one and was not read.');
    case 'no-posts':
      switch (outcome.cause) {
        case 'none':
          return msg('b7f04c7c_ddb2_4e82_9f7b_17038f772d69', 'No posts: the channel page shows none.');
        case 'too-large':
          return msg('c524073e_73e5_47bb_a31a_8b96ae536cca', 'No posts shown: the posts on the channel page are too large to read.');
        default:
          return msg('f800843e_4f8b_42f8_961a_4408244442c6', 'No posts shown: none of the posts on the channel page has text or a picture that can be shown here.');
      }
    case 'failed':
      return msg('c5d19a3f_2e87_4b6c_9f04_7a1e3b8d2c56', 'Could not load: {reason}', { reason: outcome.reason });
    default:
      return null;
  }
}

/** Opens the settings window at its Channels tab with channel `id` shown. */
export async function openChannelHealth(id: string): Promise<void> {
  try {
    await askToShowChannel(id);
  } catch (error) {
    Logger.warn('The channel to show could not be handed over:', error);
  }
  await TopicBar.openSettings('channels');
}

export class ChannelSidebar {
  _sideMode: SideMode = SideMode.Hide;
  _allChannels: readonly SidebarChannel[] = [];
  _navSelectMap: SelectionMap = {};
  _isSingleMode = false;
  _baseFiltered: readonly CountedPost[] = [];
  _channelQuery = '';
  _channelFilter: ChannelFilterChoice = 'all';
  _pendScrollActive = false;
  _outcomes = new Map<string, ChannelOutcome>();
  private readonly _updated = new Map<string, string>();
  private _unread: ReadonlyMap<string, number> = new Map();
  el_root: HTMLElement | null = null;

  private readonly _settings: { readonly maxPerGroup: number };
  private readonly _actSelects: ActSelection;
  private readonly _onSelectionRequested: (map: SelectionMap) => void;
  private readonly _onCountsChanged: (counts: ChannelCounts) => void;
  private readonly _onSideModeChanged: (mode: SideMode) => void;
  private readonly _openTopicEditor: (entries: ChannelEntry[]) => void;
  private readonly _alert: (text: string, title: string) => void;
  private readonly _openChannelHealth: (id: string) => void;
  private _scrollTimer: ReturnType<typeof setTimeout> | null = null;
  private _keys: SidebarKeys | null = null;
  /** The structure the rows were last built for; null when the sidebar is empty. */
  private _builtKey: string | null = null;

  constructor(
    settings: { readonly maxPerGroup: number },
    actSelection: ActSelection,
    onSelectionRequested: (map: SelectionMap) => void,
    onCountsChanged: (counts: ChannelCounts) => void,
    onSideModeChanged: (mode: SideMode) => void,
    hooks: SidebarHooks = {},
  ) {
    this._settings = settings;
    this._actSelects = actSelection;
    this._onSelectionRequested = onSelectionRequested;
    this._onCountsChanged = onCountsChanged;
    this._onSideModeChanged = onSideModeChanged;
    this._openTopicEditor = hooks.openTopicEditor ?? ((entries) => TopicEditorOverlay.open(entries));
    this._alert = hooks.alert ?? ((text, title) => Alert.show(text, title));
    this._openChannelHealth = hooks.openChannelHealth ?? ((id) => void openChannelHealth(id));
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  get sideMode(): SideMode {
    return this._sideMode;
  }

  render(parent: Element): HTMLElement {
    const root = Html.create1(parent, 'aside', `mt-sidebar ${HIDDEN}`);
    root.setAttribute('aria-label', msg('4a8e2f6c_1d93_4b7a_8e05_c3f9a2d6b148', 'Channels'));
    this.el_root = root;
    this._keys = new SidebarKeys(root);
    return root;
  }

  setSideMode(mode: SideMode, skipIfSame = true): void {
    if (skipIfSame && mode === this._sideMode) return;
    this._sideMode = mode;
    if (mode === SideMode.Show) {
      this.el_root?.classList.remove(HIDDEN);
      this._pendScrollActive = true;
      this.refresh();
    } else {
      this.el_root?.classList.add(HIDDEN);
    }
    this._onSideModeChanged(mode);
  }

  update(baseFiltered: readonly CountedPost[], channels: readonly SidebarChannel[], navMap: SelectionMap, singleMode: boolean): void {
    this._baseFiltered = baseFiltered;
    this._allChannels = channels;
    this._navSelectMap = { ...navMap };
    this._isSingleMode = singleMode;
    this.refresh();
  }

  /** Records how each channel's page was read (by channel id); a marker shows the failures. */
  setChannelOutcome(id: string, outcome: ChannelOutcome): void {
    const before = this._outcomes.get(id);
    if (before && outcomeText(before) === outcomeText(outcome) && before.kind === outcome.kind) return;
    this._outcomes.set(id, outcome);
    const row = this._rowOf(id);
    if (row) this._setStatus(row, outcome);
  }

  clearChannelOutcomes(): void {
    this._outcomes.clear();
    this._updated.clear();
  }

  /**
   * When the channel was last read, as text ("updated 3 hours ago"); a channel that cannot be
   * read now shows it beside its marker, the reason on hover.
   */
  /** Marks every post of a channel read; the row's unread count offers it. */
  onMarkChannelRead: ((id: string) => void) | null = null;

  /** Each channel's unread posts on its row; channels not in `counts` show none. */
  setUnreadCounts(counts: ReadonlyMap<string, number>): void {
    this._unread = counts;
    for (const row of this._channelRows()) this._writeUnread(row);
  }

  // The count is a button: pressed, the channel is read.
  private _writeUnread(row: HTMLElement): void {
    const id = row.dataset.id ?? '';
    const changed = writeUnreadBadge(row, this._unread.get(id) ?? 0, 'button');
    const badge = row.querySelector<HTMLButtonElement>(':scope > .rs-unread');
    if (badge && changed) badge.setAttribute('aria-label', `${markAllLabel()}: ${badge.dataset.unread ?? ''}`);
    if (!badge || badge.dataset.wired === '1') return;
    badge.dataset.wired = '1';
    badge.type = 'button';
    badge.title = markAllLabel();
    badge.addEventListener('click', (event) => {
      event.stopPropagation();
      this.onMarkChannelRead?.(id);
    });
  }

  setChannelUpdated(id: string, text: string | null): void {
    if (text === null) this._updated.delete(id);
    else this._updated.set(id, text);
    const row = this._rowOf(id);
    if (row) this._setStatus(row, this._outcomes.get(id));
  }

  refresh(): void {
    const counts = this._counts();
    this._onCountsChanged(counts);
    const root = this.el_root;
    if (this._sideMode !== SideMode.Show || !root) return;

    // Only the counts changed (a merge, a search): they are written into the rows as they are,
    // which keeps the scroll position and the focus without looking at the layout.
    const key = this._structureKey();
    if (key === this._builtKey && !this._pendScrollActive && root.firstChild) {
      this._writeCounts(root, counts);
      return;
    }
    const scrollTop = root.scrollTop;
    const filterFocused = document.activeElement?.classList.contains('mt-sidebar-search-input') === true;
    const rowFocus = this._keys?.focusPlace() ?? null;
    Html.clear(root);
    this._buildHeader(root);
    this._buildRows(root, counts);
    this._builtKey = key;
    this._applyFilters();
    this._restoreScroll(scrollTop, filterFocused);
    this._keys?.sync(rowFocus);
  }

  clear(): void {
    if (this.el_root) Html.clear(this.el_root);
    this._builtKey = null;
  }

  requestScroll(): void {
    this._pendScrollActive = true;
  }

  // ---- commands

  createTopicFromAct(): void {
    const chosen = this._actSelects.getSelectedChannels(this._allChannels);
    if (chosen.length === 0) return;
    this._openTopicEditor(chosen.map(editorEntry));
  }

  clearAct(): void {
    if (this._actSelects.size === 0) return;
    this._actSelects.clear();
    this.refresh();
  }

  toggleAct(id: string): void {
    const max = this._settings.maxPerGroup;
    if (!this._actSelects.toggle(id, max)) {
      this._alert(msg('445b879a_685a_44ff_82c7_a4338a21c2f6', 'You cannot select more than {max} channels for a single topic.', { max }), msg('74febe0e_5434_418c_a1e5_29cc42ffabdd', 'Warning'));
      return;
    }
    this.refresh();
  }

  navMove(step: -1 | 1): void {
    const rows = this._visibleChannelRows();
    if (rows.length === 0) return;
    const current = rows.findIndex((row) => row.classList.contains(ACTIVE));
    let next: number;
    if (current < 0) next = step > 0 ? 0 : rows.length - 1;
    else next = (current + step + rows.length) % rows.length;
    const id = rows[next].dataset.id ?? '';
    this._onSelectionRequested(this._onlyMap(id));
  }

  createTopicFromNav(): void {
    const channel = this._firstDisplayed();
    if (channel) this._openTopicEditor([editorEntry(channel)]);
  }

  toggleActForNav(): void {
    const channel = this._firstDisplayed();
    if (channel) this.toggleAct(channel.id);
  }

  // ---- building

  /** Everything the rows show except the counts. */
  private _structureKey(): string {
    return JSON.stringify([
      this._allChannels.map((channel) => [channel.id, channel.displayName]),
      this._navSelectMap,
      this._isSingleMode,
      this._actSelects.getSelectedChannels(this._allChannels).map((channel) => channel.id),
      this._hasFilterLine,
    ]);
  }

  private _writeCounts(root: HTMLElement, counts: ChannelCounts): void {
    for (const row of root.querySelectorAll<HTMLElement>(`.${ROW}`)) {
      const count = row.querySelector('.mt-sidebar-count');
      if (!count) continue;
      const text = row.classList.contains(ALL_ROW) ? String(this._baseFiltered.length) : String(counts[row.dataset.id ?? ''] ?? 0);
      if (count.textContent !== text) count.textContent = text;
    }
  }

  private _counts(): ChannelCounts {
    const counts: ChannelCounts = {};
    for (const post of this._baseFiltered) counts[post.chId] = (counts[post.chId] ?? 0) + 1;
    return counts;
  }

  private _isDisplayed(id: string): boolean {
    return this._navSelectMap[id] === true;
  }

  private _onlyMap(id: string): SelectionMap {
    const map: SelectionMap = {};
    for (const channel of this._allChannels) map[channel.id] = channel.id === id;
    return map;
  }

  private _firstDisplayed(): SidebarChannel | null {
    for (const [id, shown] of Object.entries(this._navSelectMap)) {
      if (!shown) continue;
      const channel = this._allChannels.find((candidate) => candidate.id === id);
      if (channel) return channel;
    }
    return null;
  }

  /** Whether the topic is large enough to show the filter line; only then does the filter apply. */
  private get _hasFilterLine(): boolean {
    return this._allChannels.length > this._settings.maxPerGroup;
  }

  private _buildHeader(root: HTMLElement): void {
    const header = Html.create1(root, 'div', 'mt-sidebar-sticky-header');
    const actions = Html.create1(header, 'div', 'mt-sidebar-actions');
    const picked = this._actSelects.size;
    const create = Html.createT(actions, 'button', 'mt-sidebar-btn mt-sidebar-create',
      msg('1b09cfd5_7988_46d3_ae3d_308c6229bc44', 'Create topic ({count})', { count: picked }));
    const clear = Html.createT(actions, 'button', 'mt-sidebar-btn mt-sidebar-clear', msg('04470a4f_369c_4439_b0e0_e2c942bd2f3a', 'Clear'));
    for (const button of [create, clear]) {
      button.type = 'button';
      button.disabled = picked === 0;
    }
    create.addEventListener('click', () => this.createTopicFromAct());
    clear.addEventListener('click', () => this.clearAct());

    if (!this._hasFilterLine) return;
    const line = Html.create1(header, 'div', 'mt-sidebar-filter');
    const input = Html.create1(line, 'input', 'mt-sidebar-search-input');
    input.type = 'search';
    input.placeholder = msg('d4703a75_9614_4855_965c_3717692a80b2', 'Filter channels...');
    input.setAttribute('aria-label', input.placeholder);
    input.value = this._channelQuery;
    const select = Html.create1(line, 'select', 'mt-sidebar-filter-select');
    select.setAttribute('aria-label', input.placeholder);
    const options: Array<[ChannelFilterChoice, string]> = [
      ['all', msg('0c51eae6_9ac0_46f3_b975_1c48ff84417f', 'All')],
      ['selected', msg('0d2bb68f_9ae2_4a27_9518_9fe65b97f59d', 'Selected')],
      ['unselected', msg('e1b69df5_41d5_4dcb_bb46_298cdd6e7f86', 'Unselected')],
    ];
    for (const [value, label] of options) {
      const option = Html.createT(select, 'option', undefined, label);
      option.value = value;
    }
    select.value = this._channelFilter;
    const changed = (): void => {
      this._channelQuery = input.value.toLowerCase();
      this._channelFilter = (select.value as ChannelFilterChoice) || 'all';
      this._applyFilters();
    };
    input.addEventListener('input', changed);
    select.addEventListener('change', changed);
  }

  private _buildRows(root: HTMLElement, counts: ChannelCounts): void {
    const list = Html.create1(root, 'ul', 'mt-sidebar-list');
    const channels = this._allChannels;
    const shown = channels.filter((channel) => this._isDisplayed(channel.id)).length;
    const allDisplayed = channels.every((channel) => this._isDisplayed(channel.id));
    const single = this._isSingleMode;

    if (!single) {
      const all = Html.create1(list, 'li', `${ROW} ${ALL_ROW}`);
      all.dataset.id = 'all';
      all.id = 'all';
      Html.createT(all, 'span', 'mt-sidebar-name',
        allDisplayed ? msg('0cb2ee8c_9fea_4dbb_884c_368ad8dfb878', 'Deselect all') : msg('e5f6a7b8_c9d0_4e1f_a2b3_c4d5e6f7a8b9', 'Select all'));
      Html.createT(all, 'span', 'mt-sidebar-count', String(this._baseFiltered.length));
      if (allDisplayed) all.classList.add(ACTIVE);
      this._clickable(all, msg('1ecf39ac_1c17_4f0b_ba0d_5f56321b5d76', 'View all channels'), () => {
        const map: SelectionMap = {};
        for (const channel of channels) map[channel.id] = !allDisplayed;
        this._onSelectionRequested(map);
      });
    }

    for (const channel of channels) {
      const id = channel.id;
      const displayed = this._isDisplayed(id);
      const row = Html.create1(list, 'li', ROW);
      row.dataset.id = id;
      row.dataset.name = channel.displayName.toLowerCase();
      if (displayed) {
        row.classList.add(ACTIVE, 'mt-active-one');
        row.setAttribute('aria-current', 'true');
      }
      Html.createT(row, 'span', 'mt-sidebar-name', channel.displayName);
      this._writeUnread(row);
      const status = Html.create1(row, 'span', 'mt-sidebar-status');
      this._setStatus(row, this._outcomes.get(id), status);

      const health = Html.createT(row, 'button', 'mt-sidebar-health', 'ⓘ');
      health.type = 'button';
      health.title = msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f26', 'Channel health');
      health.setAttribute('aria-label', `${health.title}: ${channel.displayName}`);
      health.addEventListener('click', (event) => {
        event.stopPropagation();
        this._openChannelHealth(id);
      });

      const act = Html.create1(row, 'button', 'mt-sidebar-act');
      act.type = 'button';
      const picked = this._actSelects.has(id);
      act.textContent = picked ? '✓' : '+';
      act.title = picked
        ? msg('151d1e59_88ef_431c_99c6_b913451de7a0', 'Remove this channel from selection')
        : msg('2e9e8077_1260_4805_b7bd_8fe027813ae7', 'Add this channel to selection');
      act.setAttribute('aria-label', act.title);
      act.setAttribute('aria-pressed', String(picked));
      if (picked) act.classList.add('is-selected');
      act.addEventListener('click', (event) => {
        event.stopPropagation();
        this.toggleAct(id);
      });

      const count = String(counts[id] ?? 0);
      if (single) {
        Html.createT(row, 'span', 'mt-sidebar-count', count);
      } else {
        const button = Html.createT(row, 'button', 'mt-sidebar-count mt-sidebar-count-btn', count);
        button.type = 'button';
        button.title = displayed
          ? msg('d3c4e5f6_a7b8_4901_be2f_3a4b5c6d7e80', 'Remove this channel')
          : msg('c2b3d4e5_f6a7_4890_ad1e_2f3a4b5c6d7f', 'Add this channel');
        button.setAttribute('aria-label', `${button.title}: ${channel.displayName}`);
        button.addEventListener('click', (event) => {
          event.stopPropagation();
          this._onSelectionRequested({ ...this._navSelectMap, [id]: !displayed });
        });
      }

      const idle = displayed && (single || shown === 1);
      if (idle) {
        row.classList.add('mt-sidebar-idle');
      } else {
        const tip = single
          ? msg('b1a2c3d4_e5f6_4789_9c0d_1e2f3a4b5c6e', 'Select this channel only')
          : msg('2deebf5b_82fd_40a6_9cba_28080d9c6b2c', 'Select this channel only');
        this._clickable(row, tip, () => this._onSelectionRequested(this._onlyMap(id)));
      }
    }
  }

  /** A row that acts on click and on Enter or Space, with its tooltip. */
  private _clickable(row: HTMLElement, tip: string, action: () => void): void {
    row.title = tip;
    row.setAttribute('role', 'button');
    row.classList.add('mt-sidebar-clickable');
    row.addEventListener('click', (event) => {
      event.stopPropagation();
      action();
    });
    row.addEventListener('keydown', (event) => {
      if (event.target !== row || (event.key !== 'Enter' && event.key !== ' ')) return;
      event.preventDefault();
      action();
    });
  }

  private _setStatus(row: HTMLElement, outcome: ChannelOutcome | undefined, found?: HTMLElement): void {
    const status = found ?? row.querySelector<HTMLElement>('.mt-sidebar-status');
    if (!status) return;
    const text = outcomeText(outcome);
    status.className = 'mt-sidebar-status';
    if (text === null || !outcome) {
      status.textContent = '';
      status.removeAttribute('title');
      status.removeAttribute('role');
      status.removeAttribute('aria-label');
      status.tabIndex = -1;
      return;
    }
    status.classList.add(`mt-status-${outcome.kind}`);
    status.textContent = outcome.kind === 'failed' || outcome.kind === 'too-large' ? '⚠' : '⊘';
    status.title = text;
    status.setAttribute('role', 'img');
    status.setAttribute('aria-label', text);
    const updated = outcome.kind === 'failed' ? this._updated.get(row.dataset.id ?? '') : undefined;
    if (updated !== undefined) {
      status.textContent = `⚠ ${updated}`;
      status.classList.add('mt-status-updated');
      status.setAttribute('aria-label', `${updated}: ${text}`);
    }
    status.tabIndex = -1; // the arrow keys reach the tooltip from the row
  }

  private _rowOf(id: string): HTMLElement | null {
    for (const row of this.el_root?.querySelectorAll<HTMLElement>(`.${ROW}`) ?? []) if (row.dataset.id === id && !row.classList.contains(ALL_ROW)) return row;
    return null;
  }

  private _channelRows(): HTMLElement[] {
    return [...(this.el_root?.querySelectorAll<HTMLElement>(`.${ROW}:not(.${ALL_ROW})`) ?? [])];
  }

  private _visibleChannelRows(): HTMLElement[] {
    return this._channelRows().filter((row) => !row.classList.contains(HIDDEN));
  }

  // A topic without the filter line shows every channel, whatever filter was stored before.
  private _applyFilters(): void {
    const active = this._hasFilterLine;
    for (const row of this._channelRows()) {
      const id = row.dataset.id ?? '';
      let visible = true;
      if (active) {
        visible = (row.dataset.name ?? '').includes(this._channelQuery);
        if (visible && this._channelFilter === 'selected') visible = this._actSelects.has(id);
        if (visible && this._channelFilter === 'unselected') visible = !this._actSelects.has(id);
      }
      row.classList.toggle(HIDDEN, !visible);
    }
    this._keys?.sync();
  }

  private _restoreScroll(scrollTop: number, filterFocused: boolean): void {
    const root = this.el_root;
    if (!root) return;
    if (this._pendScrollActive) {
      this._pendScrollActive = false;
      if (this._scrollTimer !== null) clearTimeout(this._scrollTimer);
      this._scrollTimer = setTimeout(() => {
        this._scrollTimer = null;
        this._scrollToActive();
      }, SCROLL_DELAY_MS);
    } else {
      root.scrollTop = scrollTop;
    }
    if (filterFocused) {
      const input = root.querySelector<HTMLInputElement>('.mt-sidebar-search-input');
      if (input) {
        input.focus({ preventScroll: true });
        const end = input.value.length;
        input.setSelectionRange(end, end);
      }
    }
  }

  private _scrollToActive(): void {
    const root = this.el_root;
    const row = root?.querySelector<HTMLElement>(`.${ROW}.${ACTIVE}:not(.${ALL_ROW})`) ?? root?.querySelector<HTMLElement>(`.${ROW}.${ACTIVE}`);
    if (root && row) revealRow(root, row);
  }
}

function markAllLabel(): string {
  return msg('2e7b9d41_8c3a_4f62_b0d5_a1e6c8f3d947', 'Mark all as read');
}
