// The reading list of the main window: every post loaded for the current topic or channel, one
// copy per message, newest first; filter words hide, the search keeps, the channel selection
// restricts; shown a hundred at a time through one of three views, asking its owner for older
// posts or deeper search pages when the shown list runs out. It owns the sidebar, the viewer,
// the banner placer and the spinner, and serves the sidebar's keyboard commands.
import './message-table.css';
import { Logger } from '../../common/base/logger';
import { msg } from '../../common/base/locale';
import { SideMode, TableMode } from '../../common/model/topic';
import { Html } from '../../common/ui/html';
import { ActSelection, NavSelection, type Selection, type SelectionMap } from '../model/channel-selection';
import { DateFormatter } from '../model/date-formatter';
import { emptyReason } from '../model/empty-reason';
import { Highlighter, type HighlightCallback, type HighlightInput, type Markup, SanitisedContent } from '../model/highlight';
import { MessageKeyCache } from '../model/message-key';
import {
  controlCountText,
  headerCountText,
  mergePosts,
  needsFullRender,
  PER_PAGE,
  shownCountAfterMerge,
  sortNewestFirst,
  uniqueNewestFirst,
} from '../model/message-list';
import { firstArrivedAfter, sinceText } from '../model/new-since';
import type { Post } from '../model/post';
import { QueryFilter } from '../model/query-filter';
import type { ChannelOutcome } from '../services/channel-page';
import { BannerPlacer, type BannerPlacerOptions } from './banner-placer';
import { CardGrid } from './card-grid';
import { type ChannelCounts, ChannelSidebar, type SidebarChannel, type SidebarHooks } from './channel-sidebar';
import { DETAILS_ROW_CLASS, ExpandableTable, GLOBAL_EXPAND_CLASS, postOfRow } from './expandable-table';
import { FallbackImages } from './fallback-images';
import { ListKeys } from './list-keys';
import { PostViewer } from './post-viewer';
import { NewPostsPill } from './new-posts-pill';
import { PriceBadges } from './price-badges';
import type { ListView, LoadMoreSlot, RenderContext } from './render-context';
import { ReadTracker } from './read-tracker';
import { POST_ITEM_SELECTOR, ScrollKeeper } from './scroll-keeper';
import { Spinner } from './spinner';
import { ViewerTable } from './viewer-table';
import { HEAD_CELL_SELECTOR } from './table-view';

/** The settings the list reads. */
export interface ListSettings {
  readonly ef_filterWords: readonly string[];
  readonly ef_highlightWords: readonly string[];
  readonly fallbackImageGrid: string;
  readonly fallbackImageMsg: string;
  readonly dateFormat: string;
  readonly maxPerGroup: number;
}

/** Hooks for tests and for the window: where banners and the sidebar's dialogs come from. */
export interface MessageTableHooks {
  banners?: BannerPlacerOptions;
  sidebar?: SidebarHooks;
}

const BANNER_BLOCK_SIZE = 20;
const LOCAL_STEP_PAUSE_MS = 300;
const PASS_PAUSE_MS = 50;
const SAFETY_PASSES = 3;
const NO_ITEMS_CLASS = 'mt-no-items';
/** The "New since" divider. */
export const DIVIDER_CLASS = 'rs-divider';
/** The card the "New since" label sits on. */
const SINCE_CARD_CLASS = 'rs-since';
const EXHAUSTED_CLASS = 'mt-btn-exhausted';
const VIEW_CLASSES = ['gr-grid', 'tv-container'];
/** The height of the window's sticky header, which the owner keeps on the root element. */
export const STICKY_HEIGHT_VAR = '--tt-sticky-height';

/** Input types that take typed text; keys typed there are not commands. */
const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit']);

/** Whether the focus is where the user types (text input, text area, drop-down list, editable element). */
export function isTypingTarget(element: Element | null): boolean {
  if (!element) return false;
  if ((element as HTMLElement).isContentEditable) return true;
  const tag = element.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return tag === 'INPUT' && !NON_TEXT_INPUTS.has((element as HTMLInputElement).type);
}

/**
 * The combination name of a key event: the physical key (so letters work the same in any layout),
 * lower-cased without the "key" prefix, after "ctrl+", "alt+", "shift+" in that order, or "no+"
 * without a modifier.
 */
export function keyCombo(event: Pick<KeyboardEvent, 'code' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'>): string {
  const key = (event.code ?? '').toLowerCase().replace(/^key/, '');
  let prefix = '';
  if (event.metaKey) prefix += 'meta+';
  if (event.ctrlKey) prefix += 'ctrl+';
  if (event.altKey) prefix += 'alt+';
  if (event.shiftKey) prefix += 'shift+';
  return (prefix === '' ? 'no+' : prefix) + key;
}

export class MessageTable {
  _messages: Post[] = [];
  _baseFiltered: Post[] = [];
  _filtered: Post[] = [];
  _allChannels: readonly SidebarChannel[] = [];
  _navSelectMap: SelectionMap = {};
  _searchQuery = '';
  private _outsideChannelsShown = false;
  _isSingleMode = false;
  _displayCount = 0;
  readonly _perPage = PER_PAGE;
  _isLoading = false;
  _isSpinning = false;
  _isTableExpanded = false;
  _tableMode: TableMode;
  readonly _dedupCache = new MessageKeyCache();
  readonly _searchEngine = new QueryFilter();
  readonly _viewer = new PostViewer();
  readonly _banners: BannerPlacer;
  readonly _navSelects = new NavSelection();
  readonly _actSelects = new ActSelection();
  readonly _sidebar: ChannelSidebar;
  el_root: HTMLElement | null = null;
  el_table: HTMLElement | null = null;
  el_sentinel: HTMLElement | null = null;
  _spinner: Spinner | null = null;
  _observer: IntersectionObserver | null = null;
  _listKeys: ListKeys | null = null;
  _keeper: ScrollKeeper<Post> | null = null;
  readonly _newPill = new NewPostsPill(() => this._scrollToNewest());
  private _cardGrid: CardGrid | null = null;
  /** What is read of the shown posts, and marking as the reader goes. */
  readonly reads = new ReadTracker();
  private _unreadOnly = false;
  // When the reader last looked at the topic shown: the posts that arrived since sit under a divider.
  private _newSince: number | null = null;

  private readonly _settings: ListSettings;
  private readonly _sideModeAtStart: SideMode;
  private readonly _highlighter: Highlighter;
  private _keyHandler: ((event: KeyboardEvent) => void) | null = null;
  private _spinDepth = 0;
  // How each channel's first page was read by the last load; an empty list tells why from them.
  private readonly _outcomes = new Map<string, ChannelOutcome>();
  /** Reads the current topic or channel again; the empty list offers it as "Try again". */
  onRetry: (() => void) | null = null;
  private _scrollPending = false;
  // Every clear starts a new epoch; a load that finishes in an older epoch belongs to a list that
  // was replaced (another topic or channel) and is dropped.
  private _epoch = 0;

  constructor(
    settings: ListSettings,
    tableMode: TableMode,
    sideMode: SideMode,
    private readonly _onUpdateHeader: (text: string) => void,
    private readonly _onFetchMore: () => Promise<Post[]>,
    private readonly _checkHasMore: () => boolean,
    private readonly _onCountsChanged: (counts: ChannelCounts) => void,
    private readonly _onSidebarSelectionChanged: (selection: Selection<SidebarChannel>) => void,
    private readonly _onSearchMore: (query: string) => Promise<void>,
    private readonly _checkHasMoreSearch: (query: string) => boolean,
    private readonly _onSideMode: (mode: SideMode) => void,
    hooks: MessageTableHooks = {},
  ) {
    this._settings = settings;
    this._tableMode = tableMode;
    this._sideModeAtStart = sideMode;
    this._banners = new BannerPlacer(BANNER_BLOCK_SIZE, hooks.banners);
    this._highlighter = new Highlighter(
      () => this._settings.ef_highlightWords ?? [],
      () => this._searchEngine.getHighlightTerms(this._searchQuery),
      () => this._searchEngine.getPriceTerms(this._searchQuery),
    );
    this._sidebar = new ChannelSidebar(
      settings,
      this._actSelects,
      (map) => this._onSidebarRequest(map),
      (counts) => this._onCountsChanged(counts),
      (mode) => this._onSideMode(mode),
      hooks.sidebar,
    );
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  get sidebar(): ChannelSidebar {
    return this._sidebar;
  }

  get viewer(): PostViewer {
    return this._viewer;
  }

  get banners(): BannerPlacer {
    return this._banners;
  }

  /** Changes with every clear; a load started in an earlier epoch is dropped when it finishes. */
  get listEpoch(): number {
    return this._epoch;
  }

  get tableMode(): TableMode {
    return this._tableMode;
  }

  get displayCount(): number {
    return this._displayCount;
  }

  get filtered(): readonly Post[] {
    return this._filtered;
  }

  render(parent: Element): HTMLElement {
    const root = Html.create1(parent, 'div', 'mt-layout-container');
    this.el_root = root;
    this._sidebar.render(root);
    const wrapper = Html.create1(root, 'div', 'mt-main-wrapper');
    this._newPill.render(wrapper);
    this.el_table = Html.create2(wrapper, 'div', 'tt-table mt-table-host', 'tt-table');
    this._listKeys = new ListKeys(this.el_table);
    this.el_sentinel = Html.create1(wrapper, 'div', 'mt-sentinel');
    this.el_sentinel.setAttribute('aria-hidden', 'true');
    this._spinner = new Spinner(wrapper, '');
    this._sidebar.setSideMode(this._sideModeAtStart, false);
    this._installKeys();
    this._startInfiniteScroll();
    this._keeper = new ScrollKeeper(
      this.el_table,
      () => this._filtered,
      window,
      (top) => {
        if (top === 0) this._newPill.hide();
      },
      () => this.reads.quiet(),
    );
    this._keeper.start();
    return root;
  }

  /** Removes the document-level listeners and the observer. */
  dispose(): void {
    if (this._keyHandler) document.removeEventListener('keydown', this._keyHandler);
    this._keyHandler = null;
    this._observer?.disconnect();
    this._observer = null;
    this._keeper?.stop();
    this._keeper = null;
    this._cardGrid?.dispose();
    this.reads.dispose();
  }

  setSingleMode(flag: boolean): void {
    this._isSingleMode = flag;
    this._sidebar.update(this._baseFiltered, this._allChannels, this._navSelectMap, flag);
  }

  setSideMode(mode: SideMode, onlyIfChanged = true): void {
    this._sidebar.setSideMode(mode, onlyIfChanged);
  }

  /** Tells the sidebar how a channel's page was read. */
  setChannelOutcome(channelId: string, outcome: ChannelOutcome): void {
    this._outcomes.set(channelId, outcome);
    this._sidebar.setChannelOutcome(channelId, outcome);
  }

  // ---- the posts

  setItems(posts: readonly Post[]): void {
    this._messages = uniqueNewestFirst(posts, (post) => this._dedupCache.keyOf(post));
    this.refreshFiltering();
  }

  /**
   * Merges posts; gives those added or put in place of an older copy. With `epoch`, posts of a
   * load that started before the last clear are dropped.
   */
  addItems(posts: readonly Post[], isPagination = false, epoch?: number): Post[] {
    if (epoch !== undefined && epoch !== this._epoch) {
      Logger.debug('MessageTable dropped a result of a replaced list');
      return [];
    }
    if (!posts || posts.length === 0) return [];
    // Where the reader is, taken while the view still shows the list it was built from.
    this._keeper?.capture();
    const previousLength = this._filtered.length;
    const lastListed = this._filtered[previousLength - 1];
    const { added, genuinelyNew } = mergePosts(this._messages, posts, (post) => this._dedupCache.keyOf(post));
    if (added.length === 0) return added;

    sortNewestFirst(this._messages);
    this._applyFilters();
    this._displayCount = shownCountAfterMerge({
      shown: this._displayCount,
      previousLength,
      filteredLength: this._filtered.length,
      genuinelyNew,
      isPagination,
    });
    this._logState('addItems');
    if (needsFullRender(lastListed, added)) this._renderItems(false, 0, true);
    else this._renderItems(true, previousLength);
    if (!isPagination && genuinelyNew > 0 && previousLength > 0) this._showNewPill(genuinelyNew);
    return added;
  }

  /**
   * Merges posts that sort below the listed ones (older) and shows the list up to a full page:
   * a first screen painted alone grows to the page it starts. With `epoch`, as `addItems`.
   */
  addBelow(posts: readonly Post[], epoch?: number): void {
    if (epoch !== undefined && epoch !== this._epoch) return;
    const grow = (): void => {
      this.addItems(posts, false, epoch);
      const before = this._displayCount;
      const page = Math.min(Math.max(before, this._perPage), this._filtered.length);
      if (page <= before) return;
      this._displayCount = page;
      this._logState('addBelow');
      this._renderItems(true, before);
    };
    // The load-more control at the end is built anew, which can shorten a short page for a moment
    // and move a reader near its end: the place is kept across the whole change.
    if (this._keeper) this._keeper.around(grow);
    else grow();
  }

  /** Whether posts of channels outside the view (found by a search of every archived channel) are listed. */
  setOutsideChannelsShown(shown: boolean): void {
    if (shown === this._outsideChannelsShown) return;
    this._outsideChannelsShown = shown;
    // Until a search brings posts of other channels, the choice changes nothing listed: the list
    // is not built again for the first letter typed.
    const map = this._navSelectMap;
    if (Object.keys(map).length === 0 || !this._messages.some((post) => !(post.chId in map))) return;
    this.refreshFiltering();
  }

  /** Whether only unread posts are listed. Posts read meanwhile stay until the list is filtered again. */
  setUnreadOnly(unreadOnly: boolean): void {
    if (unreadOnly === this._unreadOnly) return;
    this._unreadOnly = unreadOnly;
    this.refreshFiltering();
  }

  /** Posts that arrived after `since` (epoch ms) sit under a "New since" divider; null: none. */
  setNewSince(since: number | null): void {
    this._newSince = since;
    if (this.el_table) this._placeDivider(this.el_table);
  }

  get unreadOnly(): boolean {
    return this._unreadOnly;
  }

  setSearchQuery(query: string): void {
    this._searchQuery = query ?? '';
    this.refreshFiltering();
  }

  refreshFiltering(): void {
    // A new selection or search is a new list: it starts where the page is.
    this._keeper?.forget();
    this._newPill.hide();
    this._applyFilters();
    this._displayCount = Math.min(this._perPage, this._filtered.length);
    this._logState('refreshFiltering');
    this._renderItems(false, 0);
  }

  clear(keepMarks = false): void {
    this._epoch++;
    this._keeper?.forget();
    this._newPill.hide();
    this._messages = [];
    this._filtered = [];
    this._baseFiltered = [];
    this._displayCount = 0;
    if (this.el_table) {
      Html.clear(this.el_table);
      this.el_table.classList.remove(...VIEW_CLASSES);
    }
    this._sidebar.clearChannelOutcomes();
    this._outcomes.clear();
    if (keepMarks) {
      this._sidebar.update([], this._allChannels, this._navSelectMap, this._isSingleMode);
    } else {
      this._actSelects.clear();
      this._sidebar.clear();
    }
    this._logState('clear');
  }

  clearNewStatus(): void {
    let changed = false;
    for (const post of this._messages) {
      if (!post.isNew) continue;
      post.isNew = false;
      changed = true;
    }
    if (changed) this._renderItems(false, 0, false, true);
  }

  // ---- the view selection

  doTopicRefresh(channels: readonly SidebarChannel[], singleMode: boolean, topicId: string | null): Selection<SidebarChannel> {
    const selection = this._navSelects.dataRefresh(channels, singleMode, topicId);
    this._sidebar.requestScroll();
    this._updateLocal(selection, channels, singleMode);
    return selection;
  }

  doSelectionUpdate(map: SelectionMap, channels: readonly SidebarChannel[], singleMode: boolean, sidebarOnly = false): Selection<SidebarChannel> {
    const selection = this._navSelects.forceUpdate(map, channels, singleMode);
    this._sidebar.requestScroll();
    this._updateLocal(selection, channels, singleMode);
    if (sidebarOnly) this._sidebar.refresh();
    else this.refreshFiltering();
    return selection;
  }

  private _updateLocal(selection: Selection<SidebarChannel>, channels: readonly SidebarChannel[], singleMode: boolean): void {
    this._navSelectMap = { ...selection.data };
    this._allChannels = channels;
    this._isSingleMode = singleMode;
    this._actSelects.syncWithChannels(channels);
    this._sidebar.update(this._baseFiltered, channels, this._navSelectMap, singleMode);
  }

  private _onSidebarRequest(map: SelectionMap): void {
    const single = this._isSingleMode;
    const selection = this.doSelectionUpdate(map, this._allChannels, single, single);
    this._onSidebarSelectionChanged(selection);
  }

  // ---- display modes

  setExpandState(expanded: boolean, resetRows = false): void {
    this._isTableExpanded = expanded;
    const host = this.el_table;
    host?.classList.toggle(GLOBAL_EXPAND_CLASS, expanded);
    if (resetRows) for (const post of this._filtered) post.isExpanded = null;
    if (!host) return;
    for (const details of host.querySelectorAll<HTMLElement>(`.${DETAILS_ROW_CLASS}`)) {
      const row = details.previousElementSibling as HTMLElement | null;
      const post = postOfRow(row);
      if (!row || !post) continue;
      const own = post.isExpanded;
      ExpandableTable.expand(own === null ? null : post, own ?? expanded, row, details);
    }
  }

  setTableMode(mode: TableMode): void {
    this._tableMode = mode;
    if (this._messages.length > 0) this._renderItems(false, 0);
  }

  /** Runs `work` under the spinner; `work` may change the spinner's text. */
  async spinDoIt<T>(text: string, work: (setText: (text: string) => void) => Promise<T>): Promise<T> {
    this._spinDepth++;
    this._isSpinning = true;
    this._spinner?.show(text, 'sp-400');
    try {
      return await work((next) => this._spinner?.show(next, 'sp-400'));
    } finally {
      this._spinDepth--;
      if (this._spinDepth === 0) {
        this._isSpinning = false;
        this._spinner?.hide();
        if (this._filtered.length === 0) this._renderItems(false, 0);
        if (this._scrollPending) {
          this._scrollPending = false;
          this._rearmScroll();
        }
      }
    }
  }

  // ---- header values

  get headerText(): string {
    return headerCountText(this._displayCount, this._filtered.length);
  }

  get newestDate(): Date | null {
    return this._displayCount > 0 ? (this._filtered[0]?.date ?? null) : null;
  }

  get oldestDate(): Date | null {
    return this._displayCount > 0 ? (this._filtered[this._displayCount - 1]?.date ?? null) : null;
  }

  // ---- filtering and rendering

  private get _isSearchContext(): boolean {
    return (this._isSingleMode || this._allChannels.length === 1) && this._searchQuery.trim() !== '';
  }

  private _applyFilters(): void {
    let posts = this._searchEngine.del(this._messages, this._settings.ef_filterWords);
    posts = this._searchEngine.add(posts, this._searchQuery);
    this._baseFiltered = posts;
    this._sidebar.update(this._baseFiltered, this._allChannels, this._navSelectMap, this._isSingleMode);
    const map = this._navSelectMap;
    const outside = this._outsideChannelsShown;
    if (Object.keys(map).length > 0) posts = posts.filter((post) => map[post.chId] === true || (outside && !(post.chId in map)));
    if (this._unreadOnly) posts = posts.filter((post) => !this.reads.isRead(post));
    this._filtered = posts;
  }

  private _emptyText(): string {
    if (!Object.values(this._navSelectMap).some((shown) => shown)) {
      return msg('a0b1c2d3_e4f5_4678_8a9b_0c1d2e3f4a5b', 'No channels selected. Please select a channel from the sidebar or top menu to view messages.');
    }
    if (this._searchQuery !== '') return msg('f5e4d3c2_b1a0_4987_a6b5_c4d3e2f1a0b9', 'No messages found matching your search.');
    return msg('c9d8e7f6_a5b4_4321_9c8b_7a6b5c4d3e2f', 'No messages found matching current filter settings.');
  }

  /**
   * Renders a pass of the current view. Rows added after the shown ones move nothing above them;
   * any other pass keeps the post at the window's top where it was (`captured`: the place was
   * taken before the list changed). With `keepsPlaces`, the pass rebuilds the same list (posts
   * merged in, marks changed): the posts shown before keep their places in the view.
   */
  _renderItems(isAppend: boolean, startIndex: number, captured = false, keepsPlaces = captured): void {
    const keeper = this._keeper;
    if (isAppend || !keeper) {
      this._renderPass(isAppend, startIndex, keepsPlaces);
    } else if (captured) {
      this._renderPass(isAppend, startIndex, keepsPlaces);
      keeper.keep();
    } else {
      keeper.around(() => this._renderPass(isAppend, startIndex, keepsPlaces));
    }
  }

  private _renderPass(isAppend: boolean, startIndex: number, keepsPlaces: boolean): void {
    const host = this.el_table;
    if (!host) return;
    if (this._filtered.length === 0 && this._messages.length > 0) {
      this._showError(this._emptyText(), false);
      return;
    }
    if (!isAppend) {
      Html.clear(host);
      host.classList.remove(...VIEW_CLASSES);
    }
    const ctx = this._context(host, isAppend, startIndex, keepsPlaces);
    this._viewFor(this._tableMode).render(ctx);
    host.classList.add('mt-table-host');
    this.setExpandState(this._isTableExpanded, false);
    this._listKeys?.sync();
    this.reads.sync(host, this._filtered);
    this._placeDivider(host);
  }

  // The divider goes above the first shown post that arrived since the last look: in the tables a
  // row of its own; in the cards a label on the top edge of that card, since a line among the
  // packed cards would send them to other columns under the reader's eyes. The label takes no room,
  // so placing or moving it never moves a card.
  private _placeDivider(host: HTMLElement): void {
    host.querySelector(`.${DIVIDER_CLASS}`)?.remove();
    host.querySelector(`.${SINCE_CARD_CLASS}`)?.classList.remove(SINCE_CARD_CLASS);
    const since = this._newSince;
    const index = firstArrivedAfter(this._filtered, this._displayCount, since);
    if (since === null || index < 0) return;
    const item = host.querySelectorAll<HTMLElement>(POST_ITEM_SELECTOR)[index];
    if (!item?.parentElement) return;
    const text = msg('5b7e2c90_4d1a_4f36_8e0b_a9c3d5f7e214', 'New since {time}', { time: sinceText(since, Date.now()) });
    if (item.tagName !== 'TR') {
      item.classList.add(SINCE_CARD_CLASS);
      const label = Html.createT(item, 'div', `${DIVIDER_CLASS} rs-divider-label`, text);
      label.setAttribute('role', 'separator');
      label.setAttribute('aria-label', text);
      return;
    }
    const divider = document.createElement('tr');
    const cell = Html.createT(divider, 'td', 'rs-divider-cell', text);
    cell.colSpan = (item as HTMLTableRowElement).cells.length || 1;
    divider.className = DIVIDER_CLASS;
    divider.setAttribute('role', 'separator');
    divider.setAttribute('aria-label', text);
    item.parentElement.insertBefore(divider, item);
  }

  /** The post that has the focus is read. */
  markFocusedRead(): void {
    const item = document.activeElement?.closest(POST_ITEM_SELECTOR) ?? null;
    const post = this.reads.postOf(item);
    if (post) this.reads.markRead(post);
  }

  /** The next (+1) or previous (-1) post gets the focus; from outside the list, the first post in view. */
  focusStep(delta: 1 | -1): void {
    this._listKeys?.step(delta);
  }

  private _viewFor(mode: TableMode): ListView {
    if (mode === TableMode.TableWindow || mode === TableMode.TableInline) {
      // The tables take the grid's place: it no longer follows the cards it had.
      this._cardGrid?.dispose();
      return mode === TableMode.TableWindow ? new ViewerTable() : new ExpandableTable();
    }
    // The grid stays, so that its cards keep their places from one pass to the next.
    this._cardGrid ??= new CardGrid();
    return this._cardGrid;
  }

  private _context(host: HTMLElement, isAppend: boolean, startIndex: number, keepsPlaces: boolean): RenderContext {
    const settings = this._settings;
    const ctx: RenderContext = {
      el_root: host,
      messages: this._filtered,
      displayCount: this._displayCount,
      isAppend,
      keepsPlaces,
      startIndex,
      banners: this._banners,
      thumbGrid: new FallbackImages(settings.fallbackImageGrid),
      thumbMsg: new FallbackImages(settings.fallbackImageMsg),
      dateBox: new DateFormatter(settings.dateFormat),
      priceBox: new PriceBadges(this._highlighter.priceHighlight),
      onItemClick: (post) => this._showItemDetails(post, ctx),
      onLoadMore: () => void this._loadMoreItems(),
      showError: (text) => this._showError(text, true),
      updateHeader: (text) => this._onUpdateHeader(text),
      highlightText: (input: HighlightInput, callback?: HighlightCallback): Markup => this._highlightText(input, callback),
      hasHighlight: (post) => this._highlighter.matches([post.displayTitle, post.text], SanitisedContent.of(post), post),
      handleLoadMore: (slot) => this._handleLoadMore(slot),
      markRead: (post) => this.reads.markRead(post),
      markUnread: (post) => this.reads.markUnread(post),
    };
    return ctx;
  }

  /** Plain strings are escaped; only sanitised content is treated as markup. */
  _highlightText(input: HighlightInput, callback?: HighlightCallback, words?: readonly string[]): Markup {
    return this._highlighter.highlight(input, callback, words);
  }

  /** Why nothing was read: from how the channels' pages answered the last load. */
  private _nothingReadText(): string {
    switch (emptyReason(this._allChannels.length, [...this._outcomes.values()])) {
      case 'no-channels':
        return msg('baa07baa_dbd3_40bc_a9c6_ba3bfc576472', 'This topic has no channels yet. Add channels to it in the settings.');
      case 'unreachable':
        return msg('dbd87899_8157_43aa_8d63_ac054e214623', 'No channel answered: the preview host cannot be reached. Check the internet connection and try again.');
      case 'no-preview':
        return this._outcomes.size === 1
          ? msg('2fbdb45f_d19b_480f_aeb7_d3bd2b0d0bb2', 'This channel has no public preview: it can only be read in Telegram.')
          : msg('5cbb4919_aeba_4c6f_bf90_4ebdd7c9589f', 'None of these channels has a public preview: they can only be read in Telegram.');
      case 'no-such-channel':
        return msg('21c9eda7_41ca_4faf_b8ec_0e6ed9e272dd', "No such channel: check the channel's link.");
      case 'date-limit':
        return msg('2a33559d_222b_48f4_aac1_ebc2e19c0e66', 'Nothing within the date limit: the newest posts are older than the limit set in the settings.');
      case 'no-posts':
        return msg('c2b1a9d0_eb1c_4a3a_bcdb_095c566b26c8', 'No posts yet: the channels answered, but have nothing to show.');
      default:
        return msg('84ca2a5b_c29a_4bc9_bc5e_998eff9c878d', 'Nothing to show yet.');
    }
  }

  _showError(text: string, refreshAllowed = true): void {
    const host = this.el_table;
    if (!host) return;
    Html.clear(host);
    host.classList.remove(...VIEW_CLASSES);
    if (this._isSpinning) return; // the spinner's end renders again
    const panel = Html.create1(host, 'div', NO_ITEMS_CLASS);
    const heading = Html.create1(panel, 'h3', 'mt-no-items-title');
    const button = (cls: string, label: string, action: () => void): void => {
      const control = Html.createT(panel, 'button', cls, label);
      control.type = 'button';
      control.style.marginTop = '20px';
      control.addEventListener('click', action);
    };
    if (this._isSearchContext) {
      if (this._checkHasMoreSearch(this._searchQuery)) {
        heading.textContent = msg('e3d4c5b6_a7f8_4912_b3c4_d5e6f7a8b9c0', 'No local messages found for this search.');
        button('tv-more-btn-search', msg('6af8faef_bd5e_4062_a3b6_e4a57ba6487a', 'Search more on server'), () => void this._loadMoreItems());
      } else {
        heading.textContent = msg('b353292c_86c6_4f94_a75e_ddb1425d0f92', 'No more search results found');
      }
      return;
    }
    // A list with nothing read says why, whatever the view would have said.
    const nothingRead = this._messages.length === 0;
    heading.textContent = nothingRead ? this._nothingReadText() : text;
    panel.dataset.reason = nothingRead ? emptyReason(this._allChannels.length, [...this._outcomes.values()]) : 'filtered';
    if (this._checkHasMore()) {
      button('tv-more-btn-load', msg('7e15c36d_d732_4ac9_9e3d_238ac5b373a8', 'Load more from server...'), () => void this._loadMoreItems());
    } else if (refreshAllowed && this._allChannels.length > 0) {
      const retry = this.onRetry;
      button('mt-refresh-btn', msg('bffc6161_d774_45a0_adc4_16c619445b22', 'Try again'), () => (retry ? retry() : location.reload()));
    }
  }

  _handleLoadMore(slot: LoadMoreSlot): void {
    const existing = slot.find();
    const hadFocus = existing !== null && existing === document.activeElement;
    if (existing) slot.remove(existing);
    const control = slot.create();
    slot.append(control);
    // A reader on the control by keyboard stays on it; the next arrow key goes on to the new posts.
    if (hadFocus) control.focus({ preventScroll: true });
    const total = this._filtered.length;
    const shown = this._displayCount;
    const act = (label: string, cls?: string): void => {
      control.textContent = label;
      if (cls) control.classList.add(cls);
      control.addEventListener('click', (event) => {
        event.stopPropagation();
        void this._loadMoreItems();
      });
    };
    const exhausted = (label: string): void => {
      control.textContent = label;
      control.classList.add(EXHAUSTED_CLASS);
      control.disabled = true;
    };
    if (shown < total) {
      act(msg('66660669_6c4d_421d_9387_38dd6543b822', 'Load more items ({displayCount} of {total})', { displayCount: shown, total }));
    } else if (this._isSearchContext) {
      if (this._checkHasMoreSearch(this._searchQuery)) act(msg('db906e79_c8aa_416d_8503_42c4af9f6030', 'Search more on server'), 'tv-search-more-btn');
      else exhausted(msg('3e6f78ee_1fc1_4d5f_9863_14f107715e45', 'No more search results found'));
    } else if (this._checkHasMore()) {
      act(msg('44c1771e_4126_431b_933b_31f9e8668e12', 'Load more from server...'));
    } else {
      exhausted(msg('80311fe5_3be5_456f_800d_1fd65b066de1', 'No more messages to display'));
    }
    this._onUpdateHeader(controlCountText(shown, total));
  }

  // ---- newer posts above the reader

  /** Counts newer posts that came in above the window's top edge, so the reader can go up to them. */
  private _showNewPill(count: number): void {
    const first = this.el_table?.querySelector(POST_ITEM_SELECTOR);
    // A table's header row sticks below the window's header: the pill stays clear of both.
    const head = this.el_table?.querySelector(HEAD_CELL_SELECTOR)?.getBoundingClientRect().height ?? 0;
    const covered = (parseFloat(getComputedStyle(document.documentElement).getPropertyValue(STICKY_HEIGHT_VAR)) || 0) + head;
    if (!first || first.getBoundingClientRect().top >= covered) return;
    this._newPill.add(count, head);
  }

  private _scrollToNewest(): void {
    this._newPill.hide();
    window.scrollTo(0, 0);
    this._keeper?.capture();
  }

  // ---- loading more

  /**
   * The one entry for the buttons, the infinite scroll and the viewer. When the shown part grew,
   * the end of the list is looked at again: if it is still in view, the scroll loads on.
   */
  async _loadMoreItems(): Promise<void> {
    const before = this._displayCount;
    const epoch = this._epoch;
    await this._loadMore();
    if (epoch === this._epoch && this._displayCount > before) this._rearmScroll();
  }

  private async _loadMore(): Promise<void> {
    Logger.debug('LoadMore', { displayCount: this._displayCount, filtered: this._filtered.length });
    if (this._displayCount === 0 && this._filtered.length > 0) {
      this._displayCount = Math.min(this._perPage, this._filtered.length);
      this._logState('_loadMoreItems initial');
      this._renderItems(false, 0);
      return;
    }
    if (this._isLoading) return;
    if (this._displayCount < this._filtered.length) return this._loadMoreLocal();
    if (this._isSearchContext) return this._searchLoop();
    return this._fetchLoop();
  }

  private async _loadMoreLocal(): Promise<void> {
    const epoch = this._epoch;
    await this.spinDoIt('', async () => {
      this._isLoading = true;
      try {
        await Html.wait(LOCAL_STEP_PAUSE_MS);
        if (epoch !== this._epoch) return;
        const before = this._displayCount;
        this._displayCount = Math.min(before + this._perPage, this._filtered.length);
        this._logState('_loadMoreLocal');
        if (this._displayCount > before) this._renderItems(true, before);
      } finally {
        this._isLoading = false;
      }
    });
  }

  private async _fetchLoop(): Promise<void> {
    if (!this._checkHasMore()) return;
    await this._loop(
      () => this._checkHasMore(),
      async (epoch) => {
        const posts = await this._onFetchMore();
        if (posts && posts.length > 0) this.addItems(posts, true, epoch);
      },
      'MessageTable PaginationLoop: Safety limit reached to prevent infinite loop.',
      'Failed to load more items',
    );
  }

  private async _searchLoop(): Promise<void> {
    const query = this._searchQuery;
    if (!this._checkHasMoreSearch(query)) return;
    await this._loop(
      () => this._checkHasMoreSearch(query),
      () => this._onSearchMore(query),
      'MessageTable SearchLoop: Safety limit reached to prevent infinite loop.',
      'Failed to load more search items',
    );
  }

  /** Repeats `step` while more may come, until the list grew, at most three passes. */
  private async _loop(hasMore: () => boolean, step: (epoch: number) => Promise<void>, limitText: string, errorText: string): Promise<void> {
    const epoch = this._epoch;
    await this.spinDoIt('', async () => {
      this._isLoading = true;
      try {
        let pass = 0;
        while (hasMore()) {
          pass++;
          if (pass > SAFETY_PASSES) {
            Logger.debug(limitText, { pass, limit: SAFETY_PASSES });
            break;
          }
          const before = this._filtered.length;
          try {
            await step(epoch);
          } catch (error) {
            Logger.error(errorText, error);
            break;
          }
          if (epoch !== this._epoch || this._filtered.length > before) break;
          await Html.wait(PASS_PAUSE_MS);
        }
      } finally {
        this._isLoading = false;
      }
    });
    if (epoch !== this._epoch) return;
    if (this._filtered.length === 0) this.refreshFiltering();
    else this._renderItems(true, this._displayCount);
  }

  /** Observes the sentinel afresh, so that its current visibility is reported once more. */
  private _rearmScroll(): void {
    if (!this._observer || !this.el_sentinel) return;
    this._observer.unobserve(this.el_sentinel);
    this._observer.observe(this.el_sentinel);
  }

  private _startInfiniteScroll(): void {
    if (!this.el_sentinel || typeof IntersectionObserver === 'undefined') return;
    this._observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting) || this._isLoading) return;
        // A topic or channel load runs under the spinner: look again when it is over.
        if (this._isSpinning) this._scrollPending = true;
        else void this._loadMoreItems();
      },
      { rootMargin: '300px' },
    );
    this._observer.observe(this.el_sentinel);
  }

  // ---- the viewer

  private _showItemDetails(post: Post, ctx: RenderContext): void {
    const list = this._filtered;
    let index = list.indexOf(post);
    if (index < 0) {
      index = list.findIndex((candidate) =>
        candidate.url && post.url ? candidate.url === post.url : candidate.timestamp === post.timestamp && candidate.text === post.text,
      );
    }
    if (index < 0) index = 0;
    this._viewer.open(
      list,
      index,
      async () => {
        await this._loadMoreItems();
        return this._filtered;
      },
      ctx,
    );
  }

  // ---- keyboard commands

  private _installKeys(): void {
    if (this._keyHandler) return;
    const sidebar = this._sidebar;
    const actions: Record<string, () => void> = {
      'no+e': () => sidebar.setSideMode(sidebar.sideMode === SideMode.Show ? SideMode.Hide : SideMode.Show),
      'no+z': () => sidebar.createTopicFromAct(),
      'no+f': () => sidebar.clearAct(),
      'no+a': () => sidebar.navMove(-1),
      'no+s': () => sidebar.navMove(1),
      'no+x': () => sidebar.createTopicFromNav(),
      'no+d': () => sidebar.toggleActForNav(),
      'shift+arrowup': () => sidebar.navMove(-1),
      'shift+arrowdown': () => sidebar.navMove(1),
    };
    this._keyHandler = (event: KeyboardEvent) => {
      if (isTypingTarget(document.activeElement)) return;
      const action = actions[keyCombo(event)];
      if (!action) return;
      event.preventDefault();
      event.stopPropagation();
      action();
    };
    document.addEventListener('keydown', this._keyHandler);
  }

  private _logState(step: string): void {
    Logger.debug(`MessageTable state changed (${step}):`, { displayCount: this._displayCount, filtered: this._filtered.length });
  }
}
