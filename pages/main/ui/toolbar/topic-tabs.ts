// The row of topic tabs: one tab per topic of the catalogue on a single line of fixed height;
// tabs that do not fit move, from the last one backwards, into an overflow list opened by the More
// button, which names the current topic while its tab is in that list.
import { msg } from '../../../common/base/locale';
import type { Topic } from '../../../common/model/topic';
import { Html } from '../../../common/ui/html';
import { fitTabs, MoreButtonState, moreButtonWanted, type TabStrip } from '../../model/tab-overflow';
import { writeUnreadBadge } from '../unread-badge';
import { arrowKeysMoveFocus, rovingTabStop } from './menu-keys';
import type { TopicCatalogue } from './toolbar-types';
import './topic-bar.css';

const ARROW = '▾';
/** A tab lower than the first one by more than this has wrapped to a second line. */
const WRAP_TOLERANCE_PX = 5;

/** One topic's tab in the row and its item in the overflow list. */
export class TopicTabItem {
  readonly topic: Topic;
  readonly el_tab: HTMLButtonElement;
  readonly el_item: HTMLButtonElement;

  constructor(topic: Topic, el_tab: HTMLButtonElement, el_item: HTMLButtonElement) {
    this.topic = topic;
    this.el_tab = el_tab;
    this.el_item = el_item;
  }

  showMain(): void {
    this.el_tab.style.display = '';
    this.el_item.style.display = 'none';
  }

  showDrop(): void {
    this.el_tab.style.display = 'none';
    this.el_item.style.display = '';
  }

  clsUpdate(cls: string, on: boolean): void {
    this.el_tab.classList.toggle(cls, on);
    this.el_item.classList.toggle(cls, on);
  }
}

export class TopicTabs {
  private _catalogue: TopicCatalogue;
  private readonly _onTopicSelected: (topic: Topic) => void;
  private _topic: Topic | null = null;
  private _items: TopicTabItem[] = [];
  private _isDropOpen = false;
  private _frame: number | null = null;
  private _observer: ResizeObserver | null = null;
  private readonly _more = new MoreButtonState();

  private el_root: HTMLElement | null = null;
  private el_row: HTMLElement | null = null;
  private el_overflow: HTMLElement | null = null;
  private el_list: HTMLElement | null = null;
  private el_more: HTMLButtonElement | null = null;

  private readonly _onDocumentClick = (): void => this._closeDrop();
  private readonly _onResize = (): void => this._requestLayout();

  constructor(catalogue: TopicCatalogue, onTopicSelected: (topic: Topic) => void) {
    this._catalogue = catalogue;
    this._onTopicSelected = onTopicSelected;
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  /** The current topic, or null. */
  get topic(): Topic | null {
    return this._topic;
  }

  render(parent: HTMLElement): void {
    const root = Html.create1(parent, 'div', 'tt-tabs');
    this.el_root = root;
    this.el_row = Html.create1(root, 'div', 'tt-tab-row');
    this.el_row.setAttribute('role', 'tablist');
    this.el_row.setAttribute('aria-label', msg('6b1f0c52_7d3e_4a9b_b2c8_3e5f1a7d9c40', 'Topics'));

    const overflow = Html.create1(root, 'div', 'tt-overflow');
    overflow.style.display = 'none';
    this.el_overflow = overflow;
    const more = Html.create1(overflow, 'button', 'tt-more');
    more.type = 'button';
    more.setAttribute('aria-haspopup', 'menu');
    more.setAttribute('aria-expanded', 'false');
    this.el_more = more;
    const list = Html.create1(overflow, 'div', 'tt-drop');
    list.setAttribute('role', 'menu');
    list.style.display = 'none';
    this.el_list = list;
    this._paintMore();

    more.addEventListener('click', (event) => {
      event.stopPropagation();
      if (this._isDropOpen) this._closeDrop();
      else this._openDrop();
    });
    overflow.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !this._isDropOpen) return;
      event.stopPropagation();
      this._closeDrop();
      more.focus();
    });
    document.addEventListener('click', this._onDocumentClick);
    // The tabs are one Tab stop; the arrows along the line (in reading order) move between them.
    const tabs = () => this._items.map((item) => item.el_tab);
    arrowKeysMoveFocus(this.el_row, tabs, 'horizontal', (tab) => rovingTabStop(tabs(), tab));
    arrowKeysMoveFocus(list, () => this._items.map((item) => item.el_item), 'vertical');
    more.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowDown' || this._isDropOpen || event.altKey || event.ctrlKey || event.shiftKey) return;
      event.preventDefault();
      this._openDrop();
    });

    this._build();

    window.addEventListener('resize', this._onResize);
    if (typeof ResizeObserver !== 'undefined') {
      this._observer = new ResizeObserver(() => this._requestLayout());
      this._observer.observe(parent.parentElement ?? parent);
    }
  }

  /** Rebuilds the tabs from `catalogue`, keeping the current topic by id. */
  update(catalogue: TopicCatalogue): void {
    this._catalogue = catalogue;
    this._build();
  }

  select(topic: Topic): void {
    this._topic = topic;
    this._markActive();
    this._layout();
    this._onTopicSelected(topic);
  }

  deselect(): void {
    this._topic = null;
    this._markActive();
    this._layout();
  }

  destroy(): void {
    document.removeEventListener('click', this._onDocumentClick);
    window.removeEventListener('resize', this._onResize);
    if (this._frame !== null) cancelAnimationFrame(this._frame);
    this._frame = null;
    this._observer?.disconnect();
    this._observer = null;
  }

  // ---- building

  private _build(): void {
    const row = this.el_row;
    const list = this.el_list;
    if (!row || !list) return;
    Html.clear(row);
    Html.clear(list);
    this._items = [];
    this._more.update(false, '', false);
    this._paintMore();

    const previous = this._topic;
    let found = false;
    for (const topic of this._catalogue.getAll()) {
      const tab = Html.createT(row, 'button', 'tt-tab', topic.name);
      tab.type = 'button';
      tab.title = topic.name;
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-selected', 'false');
      const item = Html.createT(list, 'button', 'tt-drop-item', topic.name);
      item.type = 'button';
      item.setAttribute('role', 'menuitem');
      item.style.display = 'none';
      const entry = new TopicTabItem(topic, tab, item);
      entry.clsUpdate('is-remote', topic.isRemote);
      tab.addEventListener('click', () => this.select(topic));
      item.addEventListener('click', (event) => {
        event.stopPropagation();
        this.select(topic);
        this._closeDrop();
      });
      this._items.push(entry);
      if (previous && topic.id === previous.id) {
        this._topic = topic;
        found = true;
      }
    }

    this._resetTabStop();
    if (!previous) {
      this._layout();
    } else if (!found && this._items.length > 0) {
      this.select(this._items[0].topic);
    } else {
      // Still there (or the catalogue is empty): selected again, so the topic is loaded again.
      this.select(this._topic as Topic);
    }
  }

  private _markActive(): void {
    const id = this._topic?.id;
    for (const item of this._items) {
      const active = id !== undefined && item.topic.id === id;
      item.clsUpdate('active', active);
      item.el_tab.setAttribute('aria-selected', String(active));
    }
    this._resetTabStop();
  }

  /** The Tab stop of the tab row: the current topic's tab while it is in the row, else the first tab. */
  private _resetTabStop(): void {
    const tabs = this._items.map((item) => item.el_tab);
    const current = this._items.find((item) => item.topic.id === this._topic?.id)?.el_tab ?? null;
    rovingTabStop(tabs, current && current.style.display !== 'none' ? current : null);
  }

  // ---- layout

  /** One layout pass at the next animation frame; a new request replaces a pending one. */
  private _requestLayout(): void {
    if (this._frame !== null) cancelAnimationFrame(this._frame);
    this._frame = requestAnimationFrame(() => {
      this._frame = null;
      this._layout();
    });
  }

  /**
   * Each tab shows its topic's unread posts ("99+" above 99), the exact number in `data-unread`;
   * topics not in `counts` show none.
   */
  setUnreadCounts(counts: ReadonlyMap<string, number>): void {
    let changed = false;
    for (const item of this._items) {
      const count = counts.get(item.topic.id) ?? 0;
      for (const element of [item.el_tab, item.el_item]) changed = writeUnreadBadge(element, count) || changed;
    }
    if (changed) this._requestLayout();
  }

  private _layout(): void {
    const row = this.el_row;
    const more = this.el_more;
    const overflow = this.el_overflow;
    if (!row || !more || !overflow) return;
    if (row.offsetWidth === 0 && row.offsetHeight === 0) return;
    // An open overflow list stays open across the layout, with the focus where the reader had it.
    const reopen = this._isDropOpen ? document.activeElement : undefined;
    this._closeDrop();
    if (this._items.length === 0) return;

    more.classList.add('tt-no-transition');
    const items = this._items;
    const currentIndex = this._topic ? items.findIndex((item) => item.topic.id === this._topic?.id) : -1;
    const strip: TabStrip = {
      count: items.length,
      current: currentIndex,
      showAllInRow: () => {
        overflow.style.display = 'none';
        for (const item of items) item.showMain();
      },
      showOverflowArea: () => {
        overflow.style.display = '';
      },
      moveToList: (index) => items[index].showDrop(),
      updateMore: (visible) => {
        const current = currentIndex >= 0 ? items[currentIndex].topic : null;
        const wanted = moreButtonWanted(currentIndex, visible, current?.name ?? '', current?.isRemote ?? false);
        if (this._more.update(wanted.active, wanted.text, wanted.remote)) this._paintMore();
      },
      firstLineCount: () => {
        // One layout for all the reads: tabs are read in order and stop at the first wrapped one.
        const firstTop = items[0].el_tab.getBoundingClientRect().top;
        let onFirstLine = 1;
        while (onFirstLine < items.length
          && items[onFirstLine].el_tab.getBoundingClientRect().top - firstTop <= WRAP_TOLERANCE_PX) onFirstLine += 1;
        return onFirstLine;
      },
    };
    fitTabs(strip);
    this._resetTabStop();
    if (reopen !== undefined) this._openDrop(reopen);
    // Reading the width applies the state without transition before the effects come back.
    void more.offsetWidth;
    more.classList.remove('tt-no-transition');
  }

  /** The More button's content and classes from its state: the topic's name as text, or the plain form. */
  private _paintMore(): void {
    const more = this.el_more;
    if (!more) return;
    const state = this._more;
    Html.clear(more);
    if (state.isActive) {
      Html.createT(more, 'span', 'tt-more-text', state.text);
    } else {
      Html.createT(more, 'span', 'tt-more-text', msg('773ada93_6059_412e_b66c_2d5bb52cc550', 'More topics'));
    }
    Html.createT(more, 'span', 'tt-more-arrow', ARROW).setAttribute('aria-hidden', 'true');
    more.classList.toggle('active-dropdown', state.isActive);
    more.classList.toggle('is-remote', state.isActive && state.isRemote);
  }

  // ---- overflow list

  /** Opens the overflow list with the focus on `focus` when it is a shown item there, else on its first item. */
  private _openDrop(focus: Element | null = null): void {
    if (!this.el_list || !this.el_more) return;
    this.el_list.style.display = 'flex';
    this.el_more.setAttribute('aria-expanded', 'true');
    this._isDropOpen = true;
    const shown = [...this.el_list.children].filter((child) => (child as HTMLElement).style.display !== 'none');
    const target = focus && shown.includes(focus) ? focus : focus === this.el_more ? this.el_more : shown[0];
    (target as HTMLElement | undefined)?.focus();
  }

  private _closeDrop(): void {
    if (!this.el_list || !this.el_more) return;
    this.el_list.style.display = 'none';
    this.el_more.setAttribute('aria-expanded', 'false');
    this._isDropOpen = false;
  }
}

