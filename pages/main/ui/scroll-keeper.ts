// Keeps the post under the reader's eyes where it is while the list changes around it: rows
// added below or above, a view rebuilt, a picture or a banner that takes its height late.
//
// The web view has no native scroll anchoring, so the keeper does it by hand. It remembers the
// post at the middle of the window, where the reader's eyes are (the anchor), and how far from
// the window's top it is; after every change of the list, and whenever the list or the page changes size, it
// scrolls by the distance the anchor moved. The reader's own scrolling chooses a new anchor.

/** The elements that stand for posts, one per shown post, in list order. */
export const POST_ITEM_SELECTOR = '.tv-row, .mc-card:not(.mc-banner)';

export interface ScrollAnchor<T> {
  readonly item: T;
  /** The anchor's distance from the window's top edge, in CSS pixels (negative when partly above it). */
  readonly offset: number;
}

/** Where the page scrolls; the window in the application, a stand-in in tests. */
export interface Scroller {
  scrollBy(x: number, y: number): void;
}

/**
 * The index of the last element that starts at or above `line` (the first one when none does),
 * or -1 without elements. The elements follow each other down the page (rows, or cards row by
 * row), so a binary search finds it.
 */
export function lastStartingAbove(elements: ArrayLike<Element>, line: number): number {
  if (elements.length === 0) return -1;
  let low = 0;
  let high = elements.length - 1;
  let found = 0;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (elements[middle].getBoundingClientRect().top <= line) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

export class ScrollKeeper<T> {
  private _anchor: ScrollAnchor<T> | null = null;
  private _hint = -1;
  private _resizeObserver: ResizeObserver | null = null;
  private readonly _onScroll = (): void => this.capture();

  /**
   * `host` holds the view; `items` gives the list the view shows, so that the n-th post element
   * stands for the n-th item; `onSettled` hears which item is under the eyes after every capture.
   */
  constructor(
    private readonly _host: HTMLElement,
    private readonly _items: () => readonly T[],
    private readonly _scroller: Scroller = window,
    private readonly _onSettled: (topIndex: number) => void = () => undefined,
    private readonly _onCorrected: () => void = () => undefined,
  ) {}

  get anchor(): ScrollAnchor<T> | null {
    return this._anchor;
  }

  /** Follows the reader's scrolling, and changes of size of the list and of the page. */
  start(): void {
    window.addEventListener('scroll', this._onScroll, { passive: true });
    if (typeof ResizeObserver === 'undefined') return;
    this._resizeObserver = new ResizeObserver(() => this.keep());
    this._resizeObserver.observe(this._host);
    this._resizeObserver.observe(document.body);
  }

  stop(): void {
    window.removeEventListener('scroll', this._onScroll);
    this._resizeObserver?.disconnect();
    this._resizeObserver = null;
  }

  /** Remembers the post under the reader's eyes (the last one that starts above the window's middle), and where it is. */
  capture(): void {
    const elements = this._host.querySelectorAll<HTMLElement>(POST_ITEM_SELECTOR);
    const index = lastStartingAbove(elements, window.innerHeight / 2);
    const item = index >= 0 ? this._items()[index] : undefined;
    if (item === undefined) {
      this._anchor = null;
      return;
    }
    this._hint = index;
    this._anchor = { item, offset: elements[index].getBoundingClientRect().top };
    this._onSettled(index);
  }

  /** Forgets the anchor: the next change starts from wherever the page is. */
  forget(): void {
    this._anchor = null;
    this._hint = -1;
  }

  /** Scrolls so that the anchor is where it was; then takes the anchor afresh. */
  keep(): void {
    const anchor = this._anchor;
    if (!anchor) return;
    const element = this._elementOf(anchor.item);
    if (!element) {
      this.capture();
      return;
    }
    const moved = element.getBoundingClientRect().top - anchor.offset;
    if (Math.abs(moved) >= 0.5) {
      this._scroller.scrollBy(0, moved);
      this._onCorrected();
    }
    this.capture();
  }

  /** Runs a change of the view with the anchor kept across it. */
  around(change: () => void): void {
    this.capture();
    change();
    this.keep();
  }

  private _elementOf(item: T): HTMLElement | null {
    const items = this._items();
    let index = items[this._hint] === item ? this._hint : -1;
    if (index < 0) index = items.indexOf(item);
    if (index < 0) return null;
    return this._host.querySelectorAll<HTMLElement>(POST_ITEM_SELECTOR)[index] ?? null;
  }
}
