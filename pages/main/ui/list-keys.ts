// The reading list from the keyboard: one Tab stop for the whole list (the row or card last
// focused), arrow keys from post to post (tables: up and down; cards: along the reading
// direction and line by line), Home and End, and the load-more control after the last post.
// Enter and Space on a post are the views' own (open, expand).
import './list-keys.css';
import { boxBelowOrAbove, keyStep, stepIndex } from '../model/key-steps';
import { isRightToLeft } from './direction';
import { HEAD_CELL_SELECTOR, LOAD_MORE_CLASS } from './table-view';

/** The posts of every view: table rows and cards (banner cells are not posts). */
export const LIST_ITEM_SELECTOR = '.tv-row, .mc-card:not(.mc-banner)';
const GRID_CLASS = 'gr-grid';
/** Room kept between a focused post and the header area or the window's bottom edge. */
const EDGE_PX = 8;

export class ListKeys {
  private readonly _host: HTMLElement;
  private _current: HTMLElement | null = null;
  // The post the focus left for the load-more control: reading goes on after it once more posts came.
  private _beforeControl: HTMLElement | null = null;

  constructor(host: HTMLElement) {
    this._host = host;
    host.addEventListener('keydown', (event) => this._onKeyDown(event));
    host.addEventListener('focusin', (event) => {
      const item = this._itemOf(event.target);
      if (item) this._makeCurrent(item);
    });
  }

  /** After every render pass: exactly one post holds the Tab stop, the last focused one while it is shown. */
  sync(): void {
    const current = this._current;
    if (current && current.isConnected && this._host.contains(current)) {
      current.tabIndex = 0;
      return;
    }
    this._current = null;
    const first = this._host.querySelector<HTMLElement>(LIST_ITEM_SELECTOR);
    if (first) this._makeCurrent(first);
  }

  /**
   * The next (+1) or previous (-1) post from the focused one; when the focus is elsewhere, the
   * first post in view is focused, so reading starts where the eyes are.
   */
  step(delta: 1 | -1): void {
    const items = this._items();
    if (items.length === 0) return;
    const from = this._referenceIndex(items);
    if (from === null) {
      this.focusItem(this._firstInView(items));
      return;
    }
    this._go(items, from, delta);
  }

  /** Focuses `item` and brings it into view below the header area. */
  focusItem(item: HTMLElement | null | undefined): void {
    if (!item) return;
    item.focus({ preventScroll: true });
    const top = this._topEdge();
    const box = item.getBoundingClientRect();
    // The first post shows with the page at its very top, with whatever room the list keeps above it.
    if (box.top < top + EDGE_PX) {
      if (item === this._host.querySelector(LIST_ITEM_SELECTOR)) window.scrollTo(0, 0);
      else window.scrollBy(0, box.top - top - EDGE_PX);
    } else if (box.bottom > window.innerHeight - EDGE_PX) window.scrollBy(0, Math.min(box.bottom - window.innerHeight + EDGE_PX, box.top - top - EDGE_PX));
  }

  private _onKeyDown(event: KeyboardEvent): void {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.defaultPrevented) return;
    const target = event.target as HTMLElement | null;
    const onControl = !!target?.classList?.contains(LOAD_MORE_CLASS);
    if (!onControl && this._itemOf(target) !== target) return;
    const flow = this._host.classList.contains(GRID_CLASS);
    const step = keyStep(event.key, flow ? 'flow' : 'vertical', isRightToLeft());
    if (step === null) return;
    const items = this._items();
    if (items.length === 0) return;
    event.preventDefault();
    const from = this._referenceIndex(items) ?? 0;
    if (step === 'up' || step === 'down') {
      if (onControl) {
        if (step === 'up') this.focusItem(items[from]);
        else this._go(items, from, 1);
        return;
      }
      const next = boxBelowOrAbove(items.map((item) => item.getBoundingClientRect()), from, step);
      if (next >= 0) this.focusItem(items[next]);
      else if (step === 'down') this._focusControl(items[from]);
      return;
    }
    if (onControl && step === -1) {
      this.focusItem(items[from]);
      return;
    }
    this._go(items, from, step);
  }

  /** One step from `from`; past the last post, the load-more control. */
  private _go(items: HTMLElement[], from: number, step: 1 | -1 | 'first' | 'last'): void {
    const onControl = document.activeElement?.classList.contains(LOAD_MORE_CLASS) ?? false;
    if (step === 1 && from === items.length - 1 && !onControl) {
      this._focusControl(items[from]);
      return;
    }
    // From the control, "next" is the post after the one the focus left it from.
    const index = onControl && step === 1 ? Math.min(from + 1, items.length - 1) : stepIndex(from, items.length, step);
    this.focusItem(items[index]);
  }

  private _focusControl(last: HTMLElement | undefined): void {
    const control = this._host.querySelector<HTMLButtonElement>(`.${LOAD_MORE_CLASS}`);
    if (!control || control.disabled) return;
    this._beforeControl = last ?? null;
    this.focusItem(control);
  }

  /** The index the keys start from: the focused post, or the post before the load-more control; null when the focus is outside the list. */
  private _referenceIndex(items: HTMLElement[]): number | null {
    const active = document.activeElement as HTMLElement | null;
    if (!active || !this._host.contains(active)) return null;
    if (active.classList.contains(LOAD_MORE_CLASS)) {
      const before = this._beforeControl ? items.indexOf(this._beforeControl) : -1;
      return before >= 0 ? before : items.length - 1;
    }
    const item = this._itemOf(active);
    const index = item ? items.indexOf(item) : -1;
    return index >= 0 ? index : null;
  }

  private _firstInView(items: HTMLElement[]): HTMLElement | undefined {
    const top = this._topEdge();
    return items.find((item) => item.getBoundingClientRect().bottom > top + EDGE_PX) ?? items[0];
  }

  /** Where the list shows from: below the window's header and, in a table, its header row stuck beneath it. */
  private _topEdge(): number {
    const header = document.querySelector('.tt-sticky-header');
    const head = this._host.querySelector(HEAD_CELL_SELECTOR);
    return Math.max(header ? header.getBoundingClientRect().bottom : 0, head ? head.getBoundingClientRect().bottom : 0);
  }

  private _items(): HTMLElement[] {
    return [...this._host.querySelectorAll<HTMLElement>(LIST_ITEM_SELECTOR)];
  }

  private _itemOf(target: EventTarget | null): HTMLElement | null {
    if (!(target instanceof Element)) return null;
    const item = target.closest<HTMLElement>(LIST_ITEM_SELECTOR);
    return item && this._host.contains(item) ? item : null;
  }

  private _makeCurrent(item: HTMLElement): void {
    if (this._current === item) {
      item.tabIndex = 0;
      return;
    }
    if (this._current) this._current.tabIndex = -1;
    this._current = item;
    item.tabIndex = 0;
  }
}
