// The toolbar row under the header: search box, channel selector, expand-all, show/hide-channels
// and the view-mode selector. It also puts the topic tabs into the topic bar's placeholder.
import { msg } from '../../../common/base/locale';
import type { Channel } from '../../../common/model/channel';
import { SideMode, TableMode, type Topic } from '../../../common/model/topic';
import { Html } from '../../../common/ui/html';
import { ChannelSelector } from './channel-selector';
import { TopicTabs } from './topic-tabs';
import type { SelectionMap, TopicCatalogue, ToolbarCallbacks } from './toolbar-types';
import { ViewModeSelector } from './view-mode-selector';
import './toolbar.css';

/** Pause in typing after which the search box's text is applied. */
export const SEARCH_PAUSE_MS = 300;

export class Toolbar {
  private readonly _placeholder: HTMLElement;
  private readonly _callbacks: ToolbarCallbacks;
  private _sideMode: SideMode;
  private _isExpanded = false;
  private _isSingleMode = false;
  private _isChannelContext = false;
  private _searchTimer: ReturnType<typeof setTimeout> | null = null;

  private readonly _tabs: TopicTabs;
  private readonly _channelSelector: ChannelSelector;
  private readonly _viewModeSelector: ViewModeSelector;

  private el_root: HTMLElement | null = null;
  private el_search: HTMLInputElement | null = null;
  private el_expandBtn: HTMLButtonElement | null = null;
  private el_sideBtn: HTMLButtonElement | null = null;
  private el_unreadBtn: HTMLButtonElement | null = null;
  private _unreadOnly = false;

  constructor(
    placeholder: HTMLElement,
    catalogue: TopicCatalogue,
    tableMode: TableMode,
    sideMode: SideMode,
    callbacks: ToolbarCallbacks,
  ) {
    this._placeholder = placeholder;
    this._callbacks = callbacks;
    this._sideMode = sideMode;
    this._tabs = new TopicTabs(catalogue, (topic) => this._topicChosen(topic));
    this._channelSelector = new ChannelSelector((map, channels) => callbacks.onChannelsSelected(map, channels));
    this._viewModeSelector = new ViewModeSelector(tableMode, (mode) => {
      this._updateExpandVisibility();
      callbacks.onTableMode(mode);
    });
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  get sideMode(): SideMode {
    return this._sideMode;
  }

  get tableMode(): TableMode {
    return this._viewModeSelector.selected;
  }

  render(parent: HTMLElement): void {
    this._tabs.render(this._placeholder);

    const row = Html.create1(parent, 'div', 'tb-row');
    this.el_root = row;

    const search = Html.create1(row, 'label', 'tb-search');
    Html.createT(search, 'span', 'tb-search-icon', '🔍').setAttribute('aria-hidden', 'true');
    const input = Html.create1(search, 'input', 'tb-search-input');
    input.type = 'search';
    input.placeholder = msg('ed88515d_bf11_4e55_8923_526fdd90960e', 'Search…');
    input.setAttribute('aria-label', msg('3de87aed_830f_4abc_ba9f_11eea0400ca4', 'Search…'));
    input.addEventListener('input', () => this._searchChanged());
    this.el_search = input;

    this._channelSelector.render(row);
    this._updateSelectorVisibility();

    Html.create1(row, 'div', 'tb-spacer');

    const expand = Html.create1(row, 'button', 'tb-btn tb-expand');
    expand.type = 'button';
    expand.addEventListener('click', () => {
      this._isExpanded = !this._isExpanded;
      this._paintExpand();
      this._callbacks.onExpand(this._isExpanded);
    });
    this.el_expandBtn = expand;
    this._paintExpand();
    this._updateExpandVisibility();

    const unread = Html.createT(row, 'button', 'tb-btn tb-unread', msg('0d5a8f27_c4e1_4b93_9f60_7b2e1a8c5d34', 'Unread only'));
    unread.type = 'button';
    unread.addEventListener('click', () => {
      this.setUnreadOnly(!this._unreadOnly);
      this._callbacks.onUnreadOnly(this._unreadOnly);
    });
    this.el_unreadBtn = unread;
    this.setUnreadOnly(this._unreadOnly);

    const side = Html.create1(row, 'button', 'tb-btn tb-side');
    side.type = 'button';
    side.addEventListener('click', () => this.setSideMode(this._sideMode === SideMode.Show ? SideMode.Hide : SideMode.Show));
    this.el_sideBtn = side;
    this.setSideMode(this._sideMode, false);

    this._viewModeSelector.render(row);
  }

  /** Puts the focus into the search box, its text selected for typing over. */
  focusSearch(): void {
    this.el_search?.focus();
    this.el_search?.select();
  }

  /** Sets the view mode (the table-mode callback runs when it changes). */
  setTableMode(mode: TableMode): void {
    this._viewModeSelector.setMode(mode, true);
    this._updateExpandVisibility();
  }

  /** Stores the mode, updates the button and reports it; with `skipIfSame`, an unchanged mode does nothing. */
  setSideMode(mode: SideMode, skipIfSame = true): void {
    if (skipIfSame && mode === this._sideMode) return;
    this._sideMode = mode;
    this._paintSide();
    this._callbacks.onSideMode(mode);
  }

  setSingleMode(flag: boolean): void {
    this._isSingleMode = flag;
    this._updateSelectorVisibility();
  }

  setChannelContext(flag: boolean): void {
    this._isChannelContext = flag;
    this._updateSelectorVisibility();
  }

  selectTopic(topic: Topic): void {
    this._tabs.select(topic);
  }

  deselectAllTopics(): void {
    this._tabs.deselect();
  }

  /** Shows the unread-only toggle pressed or not (the callback does not run). */
  setUnreadOnly(on: boolean): void {
    this._unreadOnly = on;
    this.el_unreadBtn?.setAttribute('aria-pressed', String(on));
    this.el_unreadBtn?.classList.toggle('is-on', on);
  }

  /** The unread posts of each topic (by id), on its tab. */
  setUnreadCounts(counts: ReadonlyMap<string, number>): void {
    this._tabs.setUnreadCounts(counts);
  }

  updateTopics(catalogue: TopicCatalogue): void {
    this._tabs.update(catalogue);
  }

  updateChannelCounts(counts: Readonly<Record<string, number>>): void {
    this._channelSelector.updateCounts(counts);
  }

  updateChannelSelectorByMap(map: SelectionMap): void {
    this._channelSelector.setSelectedByMap(map);
  }

  /** Sets the expand-all state and its text; nothing is reported. */
  setExpandState(flag: boolean): void {
    this._isExpanded = flag;
    this._paintExpand();
  }

  /** Channels for the selector outside a topic change (a channel opened on its own). */
  updateChannels(channels: readonly Channel[], map: SelectionMap): void {
    this._channelSelector.updateChannels(channels, map);
  }

  destroy(): void {
    if (this._searchTimer !== null) clearTimeout(this._searchTimer);
    this._searchTimer = null;
    this._tabs.destroy();
    this._channelSelector.destroy();
    this._viewModeSelector.destroy();
  }

  // ---- parts

  private _topicChosen(topic: Topic): void {
    this._channelSelector.updateChannels(topic.channels, {});
    this._callbacks.onTopic(topic);
  }

  private _searchChanged(): void {
    if (this._searchTimer !== null) clearTimeout(this._searchTimer);
    this._searchTimer = setTimeout(() => {
      this._searchTimer = null;
      this._callbacks.onSearch((this.el_search?.value ?? '').trim());
    }, SEARCH_PAUSE_MS);
  }

  private _paintExpand(): void {
    const button = this.el_expandBtn;
    if (!button) return;
    button.textContent = this._isExpanded
      ? msg('ac381355_2253_4984_83f0_e2e16325bce5', '📕 Close messages')
      : msg('5c30872f_7747_43b6_9e37_a3ab8f2d79ff', '📖 Open messages');
    button.setAttribute('aria-expanded', String(this._isExpanded));
  }

  /** The expand-all button belongs to the expandable table only. */
  private _updateExpandVisibility(): void {
    if (this.el_expandBtn) this.el_expandBtn.style.display = this.tableMode === TableMode.TableInline ? '' : 'none';
  }

  /**
   * Show: "hide channels"; Hide: "show channels". With no sidebar at all (None) the button would
   * do nothing, so it is hidden.
   */
  private _paintSide(): void {
    const button = this.el_sideBtn;
    if (!button) return;
    if (this._sideMode === SideMode.Show) {
      button.textContent = msg('12063d01_7570_46d6_bcfe_e83a810f74c3', '👁️ Hide channels');
      button.setAttribute('aria-expanded', 'true');
    } else if (this._sideMode === SideMode.Hide) {
      button.textContent = msg('54c8e6e1_6450_4f01_b8d5_fa4518d6a369', '👁️ Show channels');
      button.setAttribute('aria-expanded', 'false');
    }
    button.style.display = this._sideMode === SideMode.None ? 'none' : '';
  }

  private _updateSelectorVisibility(): void {
    if (this._isChannelContext || this._isSingleMode) this._channelSelector.hide();
    else this._channelSelector.show();
  }
}
