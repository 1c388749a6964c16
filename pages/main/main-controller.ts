// The main window: builds the topic bar, header, toolbar and reading list, opens the topic the
// address names (else the first), loads channels with progress, opens channels from links, runs
// the search steps and the automatic refresh, and follows settings saved by the other window.
//
// Loads overlap freely (a topic chosen while another loads, a link clicked, a refresh tick), so
// every load belongs to one choice: a topic, a channel opened on its own, or a single-mode
// channel. A result that arrives after a newer choice is dropped, with its alerts, so the list
// always ends on the last choice.
import { exposeForAutomation } from '../common/base/automation';
import { msg } from '../common/base/locale';
import { Logger } from '../common/base/logger';
import { markStep, markStepOnce, Step } from '../common/base/timeline';
import { Channel } from '../common/model/channel';
import type { Topic } from '../common/model/topic';
import { AutoTopics } from '../common/services/auto-topics';
import { channelLinkOf, isPostLink, OPEN_CHANNEL_EVENT } from '../common/services/bridge/router';
import type { Settings } from '../common/services/settings';
import { Html } from '../common/ui/html';
import { Theme } from '../common/ui/theme';
import { fragmentOf, topicFromFragment } from './model/address-topic';
import type { SelectionMap } from './model/channel-choice';
import type { Selection } from './model/channel-selection';
import type { Post } from './model/post';
import { ArchiveKeeper } from './ui/archive-keeper';
import { ArchiveSearch } from './ui/archive-search';
import { ChannelLoader } from './services/batch-flow';
import { ChannelRefresher } from './services/channel-refresher';
import { ChannelBrowser } from './ui/browsers/channel-browser';
import { CollectionsBrowser } from './ui/browsers/collections-browser';
import type { SidebarChannel } from './ui/channel-sidebar';
import { MessageTable, type MessageTableHooks, STICKY_HEIGHT_VAR } from './ui/message-table';
import { ShortcutKeys } from './ui/shortcut-keys';
import { ShortcutsDialog } from './ui/shortcuts-dialog';
import { Header } from './ui/toolbar/header';
import { Toolbar } from './ui/toolbar/toolbar';
import { TopicBar } from './ui/toolbar/topic-bar';
import { UndoToast } from './ui/undo-toast';
import { UnreadCounter } from './ui/unread-counter';
import { ReadingMarksStore } from './services/reading-marks-store';
import { WelcomePanel } from './ui/welcome-panel';

type ChannelDetail = { url?: unknown; name?: unknown };

export class MainController {
  readonly _settings: Settings;
  readonly _topics = new AutoTopics();
  _topic: Topic | null = null;
  _channel: Channel | null = null;
  _single: Channel | null = null;
  _theme: Theme | null = null;
  _channelLoader: ChannelLoader | null = null;
  _channelRefresher: ChannelRefresher | null = null;
  _channelBrowser: ChannelBrowser | null = null;
  _topicBrowser: CollectionsBrowser | null = null;
  _topicBar: TopicBar | null = null;
  _header: Header | null = null;
  _toolbar: Toolbar | null = null;
  _messageTable: MessageTable | null = null;
  _welcome: WelcomePanel | null = null;
  _shortcuts: ShortcutKeys | null = null;
  /** The unread counts on the tabs, the sidebar rows and the window title. */
  _unread: UnreadCounter | null = null;
  /** When each topic was last looked at, and the unread-only choice. */
  readonly _readingMarks = new ReadingMarksStore();
  readonly _toast = new UndoToast();
  /** The posts read before, painted first and kept as they are read. */
  readonly _archive: ArchiveKeeper;
  /** The search box's answer from the archive. */
  readonly _archiveSearch = new ArchiveSearch(() => this._refreshHeaderCount());

  /** Settles once the window is built and the first topic (if any) is chosen. */
  readonly ready: Promise<void>;

  // Every choice (topic, channel on its own, single-mode channel) takes the next number; a load
  // or refresh that finishes under an older number is dropped.
  private _choice = 0;
  // Channel loads running now; a refresh tick meanwhile is skipped (the load brings the news).
  private _loading = 0;
  // The last topic loading; tests and callers wait for it.
  private _topicLoad: Promise<void> = Promise.resolve();
  private readonly _hooks: MessageTableHooks;
  private _settingsPending = false;
  // Channels opened from a bare link, shown under their username until their page names them.
  private readonly _provisionalNames = new WeakSet<Channel>();
  private _topicsSignature = '';
  // The unread-only choice, asked for while the window is built.
  private _unreadOnlyAhead: Promise<boolean> = Promise.resolve(false);

  constructor(settings: Settings, hooks: MessageTableHooks = {}) {
    this._settings = settings;
    this._hooks = hooks;
    this._archive = new ArchiveKeeper(settings, () => this._topics.getAll());
    this._readAhead();
    this.ready = this._init();
  }

  /**
   * Reads what the first list needs while the topics are read and the window is built: the
   * reading marks, and the archived first page of the topic the window will most likely open (the
   * one the address names, else the first of the user's own). A wrong guess costs one small read;
   * the load then reads its own.
   */
  private _readAhead(): void {
    this._readingMarks.readAhead();
    this._unreadOnlyAhead = this._readingMarks.unreadOnly();
    const local = this._settings.loadLocalTopics();
    const topic = topicFromFragment(fragmentOf(location.hash), local) ?? local[0];
    if (!topic || topic.isMegaTopic || topic.isSingleMode) return;
    void topic.ensureLoaded().then(() => {
      if (topic.channels.length > 0) this._archive.readAhead(topic.channels);
    });
  }

  private async _init(): Promise<void> {
    this._theme = Theme.start(this._settings);
    try {
      await this._topics.loadTopics();
    } catch (error) {
      Logger.error('Topics could not be loaded:', error);
    }
    markStepOnce(Step.topicsRead);
    this._channelLoader = new ChannelLoader(this._settings, this._archive.flowOptions);
    this._channelRefresher = new ChannelRefresher(this._settings, () => void this._refreshView());
    this.render(document.body);
    this._topicsSignature = topicsSignature(this._topics.getAll());
    markStepOnce(Step.windowBuilt);

    const unreadOnly = await this._unreadOnlyAhead;
    this._toolbar?.setUnreadOnly(unreadOnly);
    this._messageTable?.setUnreadOnly(unreadOnly);
    const fromAddress = this._topicFromAddress();
    await Html.wait(0);
    const first = fromAddress ?? this._topics.getAll()[0] ?? null;
    if (first) this._toolbar?.selectTopic(first);
    this._updateWelcome();

    this._shortcuts = new ShortcutKeys({
      step: (delta) => this._messageTable?.focusStep(delta),
      search: () => this._toolbar?.focusSearch(),
      refresh: () => void this._refreshView().catch((error: unknown) => Logger.error('Refresh failed:', error)),
      help: () => ShortcutsDialog.show(),
      markRead: () => this._messageTable?.markFocusedRead(),
    });
    this._shortcuts.install();

    document.addEventListener('click', (event) => this._onDocumentClick(event), true);
    window.addEventListener(OPEN_CHANNEL_EVENT, (event) => this._onOpenChannel(event as CustomEvent<ChannelDetail>));
    this._channelRefresher.autoRefresh();
    this._archive.afterStart();
    this._unread?.schedule();
  }

  // ---- building the window

  render(parent: HTMLElement): void {
    const root = Html.create1(null, 'div', 'tt-root is-host');
    parent.prepend(root);
    const settings = this._settings;

    this._channelBrowser = new ChannelBrowser(this._topics, settings);
    this._topicBrowser = new CollectionsBrowser(settings, () => void this._onCollectionsImported());

    const sticky = Html.create1(root, 'div', 'tt-sticky-header');
    // What floats over the list (the new-posts pill) sits below the sticky header.
    if (typeof ResizeObserver !== 'undefined') {
      new ResizeObserver(() => document.documentElement.style.setProperty(STICKY_HEIGHT_VAR, `${sticky.offsetHeight}px`)).observe(sticky);
    }
    const topicBar = new TopicBar(this._channelBrowser, this._topicBrowser);
    topicBar.render(sticky);
    this._topicBar = topicBar;
    const header = new Header();
    header.render(sticky);
    this._header = header;

    const toolbar = new Toolbar(topicBar.placeholder, this._topics, settings.ef_tableMode, settings.ef_sideMode, {
      onTableMode: (mode) => this._messageTable?.setTableMode(mode),
      onSideMode: (mode) => this._messageTable?.setSideMode(mode),
      onExpand: (state) => this._messageTable?.setExpandState(state, true),
      onSearch: (query) => {
        markStep(Step.searchStarted);
        // The archive is asked first: it answers while the list filters what it holds.
        this._searchArchive(query);
        this._messageTable?.setSearchQuery(query);
      },
      onChannelsSelected: (map, channels) => this._onChannelsSelected(map, channels),
      onTopic: (topic) => {
        this._topicLoad = this._loadTopic(topic).catch((error: unknown) => Logger.error('Failed to load the topic:', error));
      },
      onUnreadOnly: (on) => {
        this._messageTable?.setUnreadOnly(on);
        this._readingMarks.setUnreadOnly(on);
      },
    });
    this._toolbar = toolbar;

    const flow = () => this._loader.batchFlow;
    const table: MessageTable = new MessageTable(
      settings,
      toolbar.tableMode,
      toolbar.sideMode,
      (text) => this._updateHeader(text),
      () => flow().continue(),
      // While channels load, their older pages are not asked for: the queue is still being filled.
      () => this._loading === 0 && flow().hasMore(),
      (counts) => toolbar.updateChannelCounts(counts),
      (selection) => this._onSelectionChange(selection),
      (query) => this._searchStep(query),
      (query) => this._loader.searchFlow(query).hasMore(),
      (mode) => toolbar.setSideMode(mode),
      this._hooks,
    );
    this._messageTable = table;
    this._unread = new UnreadCounter(
      table.reads.marks,
      () => this._topics.getAll(),
      () => this._topic,
      () => this._archive.archive.flushed(),
      { topics: (counts) => toolbar.setUnreadCounts(counts), channels: (counts) => table.sidebar.setUnreadCounts(counts) },
    );
    table.reads.onChanged = () => this._unread?.schedule();
    this._welcome = new WelcomePanel({
      browseChannels: () => void this._channelBrowser?._open(),
      browseCollections: () => void this._topicBrowser?.open(),
      openSettings: () => void TopicBar.openSettings('topics'),
    });
    this._welcome.render(root);
    table.render(root);
    this._loader.batchFlow.onOutcome = (channel, outcome) => {
      table.setChannelOutcome(channel.id, outcome);
      if ('title' in outcome && outcome.title) this._nameFromPage(channel, outcome.title);
    };
    table.onRetry = () => void this.reloadView();
    header.onRefresh = () => this.refreshNow();
    header.onMarkAllRead = () => void this._markAllRead(this._idsInView(), this._headerTitle());
    table.sidebar.onMarkChannelRead = (id) => {
      const channel = this._channelsInView()?.find((candidate) => candidate.id === id);
      void this._markAllRead([id], channel?.displayName ?? id);
    };
    this._toast.render(root);
    this._archive.showIn(table, header);
    toolbar.render(sticky);
    this._archiveSearch.renderScope(sticky.querySelector('.tb-search'));

    this._updateHeader('');

    // Only another window's saves are news here: this window applies its own changes as it makes
    // them. A save reports each of its keys; one handling follows a burst of them.
    settings.onChange((foreign) => {
      if (!foreign || this._settingsPending) return;
      this._settingsPending = true;
      setTimeout(() => {
        this._settingsPending = false;
        void this._onSettingsChanged();
      }, 0);
    });
  }

  private get _loader(): ChannelLoader {
    if (!this._channelLoader) throw new Error('MainController: the loader is made before the window');
    return this._channelLoader;
  }

  private get _table(): MessageTable {
    if (!this._messageTable) throw new Error('MainController: the list is not built yet');
    return this._messageTable;
  }

  /** The topic the address fragment names: a 1-based position, else a topic's hash. */
  private _topicFromAddress(): Topic | null {
    const topic = topicFromFragment(fragmentOf(location.hash), this._topics.getAll());
    Logger.debug('Topic in Hash:', topic?.name ?? null);
    return topic;
  }

  /** The helpful first-start panel shows while there is nothing to read and nothing to choose. */
  private _updateWelcome(): void {
    this._welcome?.show(!this._topic && !this._channel && this._topics.getAll().length === 0);
  }

  // ---- topics and channels

  /** A topic tab was chosen: the topic becomes the active one and its channels load. */
  async _loadTopic(topic: Topic): Promise<void> {
    const choice = ++this._choice;
    markStep(Step.topicChosen);
    const table = this._table;
    const toolbar = this._toolbar as Toolbar;
    this._channel = null;
    this._single = null;
    this._loader.resetSearches();
    table.clear();
    await table.spinDoIt(msg('99064e1f_1ed5_493c_93ff_50738ed046e4', 'Loading...'), () => topic.ensureLoaded());
    if (choice !== this._choice) return;
    // The topic left was looked at until now; the one chosen shows what arrived since its last look.
    if (this._topic && this._topic.id !== topic.id) void this._readingMarks.look(this._topic.id, Date.now());
    const since = await this._readingMarks.lastLook(topic.id);
    if (choice !== this._choice) return;
    table.setNewSince(since);

    this._topic = topic;
    this._settings.setActiveTopic(topic);
    this._updateWelcome();
    this._applyModes();
    this._channelRefresher?.autoRefresh();

    const single = topic.isSingleMode;
    table.setSingleMode(single);
    toolbar.setSingleMode(single);
    toolbar.setChannelContext(false);
    const selection = table.doTopicRefresh(topic.channels, single, topic.id);
    toolbar.updateChannelSelectorByMap(selection.data);

    if (single) this._single = topic.channels.find((channel) => channel.id === firstSelectedId(selection.data)) ?? null;
    this._updateHeader(table.headerText);
    if (single) {
      const first = this._single;
      if (first) await this._loadChannels([first], msg('fce0270a_dcd5_4a72_b81c_3d4a97c58aed', 'Loading channels...'), choice);
      return;
    }
    const chosen = topic.channels.filter((channel) => selection.data[channel.id] === true);
    const channels = chosen.length > 0 ? chosen : topic.channels;
    await this._loadChannels(channels, msg('a12e0c7b_0417_4486_a3ab_02205136a3b4', 'Loading channels...'), choice);
  }

  /** A channel from a link or from another window, read on its own. */
  async _loadSingleChannel(channel: Channel): Promise<void> {
    const choice = ++this._choice;
    const table = this._table;
    const toolbar = this._toolbar as Toolbar;
    if (this._topic) void this._readingMarks.look(this._topic.id, Date.now());
    this._topic = null;
    this._single = null;
    this._channel = channel;
    table.setNewSince(null);
    this._loader.resetSearches();
    this._updateWelcome();
    toolbar.deselectAllTopics();
    table.setSingleMode(true);
    toolbar.setSingleMode(true);
    toolbar.setChannelContext(true);
    const map: SelectionMap = { [channel.id]: true };
    table.doSelectionUpdate(map, [channel], true, true);
    toolbar.updateChannels([channel], map);
    await this._loadChannels([channel], msg('7d83da86_732e_4bc8_abd8_73d78c5ff86c', 'Loading channels...'), choice);
  }

  /** Loads `channels` into the list under the spinner, with progress after each batch. */
  private async _loadChannels(channels: readonly Channel[], text: string, choice: number): Promise<void> {
    Logger.debug('Loading Channels');
    const table = this._table;
    table.clear(true);
    this._loading++;
    // What was read before is painted while the network is asked; the network's posts merge into it.
    const epoch = table.listEpoch;
    // What was read is known before anything is painted, so the list does not change its look (or,
    // showing unread posts only, its rows) under the reader.
    // Both are asked for before the load stores its first page, so neither waits behind its writes;
    // what was read is dressed as soon as it is known (showing unread posts only, the list is
    // filtered again then, before the reader has begun).
    const isCurrent = () => choice === this._choice && table.listEpoch === epoch;
    const archived = this._archive.paint(channels, isCurrent, (shown) => {
      markFirstList(shown);
      this._refreshHeaderCount();
    });
    void table.reads.load(channels.map((channel) => channel.id)).then(() => {
      if (!isCurrent()) return;
      if (table.unreadOnly) table.refreshFiltering();
      else table.reads.redress();
    });
    this._header?.setBusy(true);
    let posts: Post[];
    try {
      posts = await table.spinDoIt(text, (setText) =>
        this._loader.batchFlow.start(channels, (loaded, total) => {
          if (choice === this._choice) setText(msg('74474a72_6d17_4914_93a4_f2d6bba3cf9e', 'Loading {loaded}/{total} channels ...', { loaded, total }));
        }),
      );
    } finally {
      this._loading--;
      if (this._loading === 0) this._header?.setBusy(false);
    }
    const painted = await archived;
    if (choice !== this._choice) {
      Logger.debug('A load of an earlier choice finished; its posts are dropped');
      return;
    }
    this._header?.setUpdated(new Date());
    if (painted > 0) table.addItems(posts, false, epoch);
    else table.setItems(posts);
    this._archive.afterLoad(channels, this._loader.batchFlow);
    markFirstList(table.filtered.length);
    void this._channelRefresher?.checkAndNotify(this._unreadOnes(posts));
    this._refreshHeaderCount();
    this._unread?.schedule();
    this._lookedAtList();
    this._archiveSearch.channelsChanged(this._idsInView());
    Logger.debug('Loaded ', channels.length, this._headerTitle());
  }

  private _onChannelsSelected(map: SelectionMap, channels: readonly Channel[]): void {
    const single = this._topic?.isSingleMode ?? false;
    const selection = this._table.doSelectionUpdate(map, channels, single, false);
    this._onSelectionChange(selection);
  }

  /** A selection from the sidebar or the channel selector. */
  private _onSelectionChange(selection: Selection<SidebarChannel>): void {
    const topic = this._topic;
    if (!topic) {
      this._refreshHeaderCount();
      return;
    }
    this._toolbar?.updateChannelSelectorByMap(selection.data);
    if (!topic.isSingleMode) return;
    const first = selection.firstCh as Channel | null;
    if (!first || first.id === this._single?.id) return;
    this._single = first;
    const choice = ++this._choice;
    this._loader.resetSearches();
    this._loadChannels([first], msg('21f25853_741e_4d2f_9761_639746fc1531', 'Loading channels...'), choice).catch((error: unknown) =>
      Logger.error('Failed to load the channel:', error),
    );
  }

  // ---- links

  /** Channel links anywhere in the window open the channel here; everything else goes its way. */
  private _onDocumentClick(event: MouseEvent): void {
    const anchor = event.target instanceof Element ? event.target.closest('a') : null;
    const href = anchor?.getAttribute('href');
    if (!anchor || !href) return;
    // A link to one post opens that post in the browser, as the router decides for every post link.
    if (isPostLink(href)) return;
    const link = channelLinkOf(href);
    if (!link) return;
    event.preventDefault();
    event.stopPropagation();
    const username = link.slice(link.lastIndexOf('/') + 1);
    // The link's text stands in until the channel's page gives its title.
    const channel = Channel.fromUrlName(link, (anchor.textContent ?? '').trim() || username);
    this._provisionalNames.add(channel);
    void this._loadSingleChannel(channel).catch((error: unknown) => Logger.error('Failed to open the channel:', error));
  }

  private _onOpenChannel(event: CustomEvent<ChannelDetail>): void {
    const url = event.detail?.url;
    const link = typeof url === 'string' ? channelLinkOf(url) : null;
    if (!link) return;
    const given = typeof event.detail?.name === 'string' ? event.detail.name.trim() : '';
    // A link names no channel: its username stands in until the channel's page gives the title.
    const channel = Channel.fromUrlName(link, given || link.slice(link.lastIndexOf('/') + 1));
    if (!given) this._provisionalNames.add(channel);
    void this._loadSingleChannel(channel).catch((error: unknown) => Logger.error('Failed to open the channel:', error));
  }

  /** A channel opened on its own under its username takes the title its page shows. */
  private _nameFromPage(channel: Channel, title: string): void {
    if (channel !== this._channel || !this._provisionalNames.delete(channel)) return;
    channel.name = title;
    const map: SelectionMap = { [channel.id]: true };
    this._toolbar?.updateChannels([channel], map);
    this._table.sidebar.refresh();
    this._refreshHeaderCount();
  }

  // ---- search, refresh, settings

  /** The list asks for deeper search pages: the search flow for `query` over the channels read now. */
  private async _searchStep(query: string): Promise<void> {
    const channels = this._channelsInView();
    if (!channels) return;
    const choice = this._choice;
    const search = this._loader.searchFlow(query);
    const posts = search.isStarted() ? await search.continue() : await search.start(channels);
    if (choice !== this._choice || posts.length === 0) return;
    this._table.addItems(posts, true);
    void this._channelRefresher?.checkAndNotify(this._unreadOnes(posts));
  }

  /** The search box's text is answered from the archive too. */
  private _searchArchive(query: string): void {
    if (this._messageTable) this._archiveSearch.search(query, this._idsInView(), this._messageTable);
  }

  /** The topic's list is in front of the reader with everything loaded so far, once it is archived. */
  private _lookedAtList(): void {
    const topic = this._topic;
    if (!topic) return;
    void this._archive.archive.flushed().then(() => {
      if (this._topic === topic) return this._readingMarks.look(topic.id, Date.now());
    });
  }

  /** Marks every post of `channels` read, with an Undo for a few seconds. */
  private async _markAllRead(channels: readonly string[], name: string): Promise<void> {
    const table = this._messageTable;
    if (!table || channels.length === 0) return;
    const undo = await table.reads.markAllRead(channels, table.filtered);
    if (!undo) return;
    this._toast.show(msg('4b8e1d62_7a3c_4f95_8d20_c6e9a1b3f574', 'Marked as read: {name}', { name }), () => void table.reads.undo(undo));
  }

  /** A post already read never alerts. */
  private _unreadOnes(posts: readonly Post[]): Post[] {
    const reads = this._messageTable?.reads;
    return reads ? posts.filter((post) => !reads.isRead(post)) : [...posts];
  }

  private _idsInView(): string[] {
    return (this._channelsInView() ?? []).map((channel) => channel.id);
  }

  /** The channels being read: the single channel, the topic's channels or the channel on its own. */
  private _channelsInView(): readonly Channel[] | null {
    if (this._topic) return this._topic.isSingleMode && this._single ? [this._single] : this._topic.channels;
    if (this._channel) return [this._channel];
    return null;
  }

  /** A refresh tick: the channels read now, fetched again and merged; new matches raise alerts. */
  async _refreshView(): Promise<void> {
    if (this._loading > 0) {
      Logger.debug('AutoRefresh skipped: a load is running');
      return;
    }
    const channels = this._channelsInView();
    if (!channels) return;
    if (this._topic) Logger.debug('AutoRefresh Started for Topic:', this._topic.name);
    else Logger.debug('AutoRefresh Started for Channel:', this._channel?.displayName);
    const choice = this._choice;
    const table = this._table;
    table.clearNewStatus();
    this._header?.setBusy(true);
    let posts: Post[];
    try {
      posts = await this._loader.batchFlow.start(channels);
    } finally {
      if (this._loading === 0) this._header?.setBusy(false);
    }
    if (choice !== this._choice) {
      Logger.debug('AutoRefresh of an earlier choice dropped');
      return;
    }
    this._header?.setUpdated(new Date());
    let added: Post[] = [];
    if (posts.length > 0) added = table.addItems(posts);
    this._unread?.schedule();
    this._lookedAtList();
    if (added.length > 0) {
      this._refreshHeaderCount();
      await this._channelRefresher?.checkAndNotify(this._unreadOnes(added));
    }
    Logger.debug(`AutoRefresh Done [${added.length}]`);
  }

  /** The current topic or channel read again from the start, as when it was chosen. */
  async reloadView(): Promise<void> {
    if (this._topic) {
      if (this._topic.isSingleMode && this._single) {
        await this._loadChannels([this._single], msg('a12e0c7b_0417_4486_a3ab_02205136a3b4', 'Loading channels...'), ++this._choice);
        return;
      }
      this._topicLoad = this._loadTopic(this._topic);
      await this._topicLoad;
    } else if (this._channel) {
      await this._loadSingleChannel(this._channel);
    }
  }

  /**
   * The refresh button: an empty list is read again from the start, a list with posts takes in
   * what is new, as the automatic refresh does. Nothing while a load runs (it brings the news).
   */
  async refreshNow(): Promise<void> {
    if (this._loading > 0) return;
    if (this._table.filtered.length === 0 && this._table._messages.length === 0) await this.reloadView();
    else await this._refreshView();
  }

  private async _onSettingsChanged(): Promise<void> {
    try {
      await this._topics.loadTopics();
    } catch (error) {
      Logger.error('Topics could not be reloaded:', error);
    }
    const toolbar = this._toolbar as Toolbar;
    // The tabs are built again only when the topics changed, so an unrelated save leaves them be.
    const signature = topicsSignature(this._topics.getAll());
    if (signature !== this._topicsSignature) {
      this._topicsSignature = signature;
      toolbar.updateTopics(this._topics);
    }
    this._applyModes();
    if (!this._topic) {
      this._table.refreshFiltering();
      this._refreshHeaderCount();
    }
    this._updateWelcome();
    this._channelRefresher?.autoRefresh();
    this._unread?.schedule();
    // The theme follows the settings by itself (Theme.start listens to every change).
  }

  /** The effective view and sidebar modes on the list and the toolbar; the list is drawn again only for a new view mode. */
  private _applyModes(): void {
    const table = this._table;
    const toolbar = this._toolbar as Toolbar;
    const tableMode = this._settings.ef_tableMode;
    const sideMode = this._settings.ef_sideMode;
    if (tableMode !== table.tableMode) table.setTableMode(tableMode);
    if (tableMode !== toolbar.tableMode) toolbar.setTableMode(tableMode);
    table.setSideMode(sideMode);
    toolbar.setSideMode(sideMode);
  }

  private async _onCollectionsImported(): Promise<void> {
    try {
      await this._settings.load();
      await this._topics.loadTopics();
    } catch (error) {
      Logger.error('Reload after import failed:', error);
    }
    this._topicsSignature = topicsSignature(this._topics.getAll());
    this._toolbar?.updateTopics(this._topics);
    this._updateWelcome();
    this._unread?.schedule();
  }

  // ---- the header

  private _headerTitle(): string {
    const topic = this._topic;
    if (topic) {
      if (topic.isSingleMode && this._single) {
        return msg('0f4c2121_7c30_4c38_aff6_8daf23581f06', '{topic} ▸ {channel}', { topic: topic.name, channel: this._single.displayName });
      }
      return topic.name;
    }
    if (this._channel) return this._channel.displayName;
    return msg('808daee0_1829_4a7d_a077_d30e7d04a60d', 'Select topic');
  }

  _updateHeader(countText: string): void {
    const table = this._messageTable;
    this._header?.update(this._headerTitle(), this._archiveSearch.decorate(countText), table?.newestDate ?? null, table?.oldestDate ?? null, null);
  }

  private _refreshHeaderCount(): void {
    if (this._messageTable) this._updateHeader(this._messageTable.headerText);
  }

  /** Waits for the last topic loading (and its channels) to finish. */
  async settled(): Promise<void> {
    await this.ready;
    let seen: Promise<void> | null = null;
    while (seen !== this._topicLoad) {
      seen = this._topicLoad;
      await seen;
    }
  }

  /** For tests and tools: choose `topic` as a tab click would and wait until its posts are shown. */
  async showTopic(topic: Topic): Promise<void> {
    await this.ready;
    this._toolbar?.selectTopic(topic);
    await this.settled();
  }

  expose(): void {
    exposeForAutomation({ controller: this, archive: this._archive.automation });
  }
}

/** The name of the performance mark set when the first posts of the window are painted. */
export const FIRST_LIST_MARK = Step.firstListPainted;

/**
 * Marks the frame after posts were put into the list: every such frame (the list painted) and the
 * first of the window, for the start-time figures.
 */
function markFirstList(count: number): void {
  if (count === 0) return;
  requestAnimationFrame(() => requestAnimationFrame(() => {
    markStep(Step.listPainted);
    markStepOnce(FIRST_LIST_MARK);
  }));
}

/** What the tabs show of the topics: their ids, names and kinds, in order. */
function topicsSignature(topics: readonly Topic[]): string {
  return JSON.stringify(topics.map((topic) => [topic.id, topic.name, topic.isRemote]));
}

/** The first channel id mapped to true, or null. */
function firstSelectedId(map: SelectionMap): string | null {
  return Object.keys(map).find((id) => map[id] === true) ?? null;
}
