// Cards of different heights packed without gaps. The grid's rows are a few pixels tall and each
// cell spans as many of them as its own height and the gap below it need; the grid's placement
// then puts every cell, in list order, into the column that frees up first. A cell never moves
// for the cells added after it, so appending older posts leaves the ones on screen in place.
// New cards are measured at once, so the grid is packed before anyone reads its layout (the
// scroll keeper does, right after a render); a cell that changes height later (a late banner, a
// wider window) takes its new room on the next frame, through a resize observer.

/** The height of one grid row; keep in step with grid-auto-rows in card-grid.css. */
export const MASONRY_ROW_PX = 4;
/** The room below each cell; keep in step with the column gap in card-grid.css. */
export const MASONRY_GAP_PX = 16;

/** The rows a cell of `height` pixels takes, the gap below it included. */
export function masonrySpan(height: number): number {
  return Math.max(1, Math.ceil((height + MASONRY_GAP_PX) / MASONRY_ROW_PX));
}

export class MasonryLayout {
  private readonly _observer: ResizeObserver | null;

  constructor() {
    this._observer =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver((entries) => {
            for (const entry of entries) {
              const size = entry.borderBoxSize?.[0];
              const height = size ? size.blockSize : (entry.target as HTMLElement).offsetHeight;
              // A cell out of the page (display none) keeps its place until it shows again.
              if (height === 0 && !(entry.target as HTMLElement).isConnected) continue;
              const span = `span ${masonrySpan(height)}`;
              const style = (entry.target as HTMLElement).style;
              if (style.gridRowEnd !== span) style.gridRowEnd = span;
            }
          });
  }

  /** Lays out `cells` (new cells in the grid) from their heights now, and again whenever these change. */
  place(cells: Iterable<HTMLElement>): void {
    const list = [...cells];
    // All heights first, then all spans: one layout for the lot.
    const heights = list.map((cell) => cell.getBoundingClientRect().height);
    list.forEach((cell, i) => {
      cell.style.gridRowEnd = `span ${masonrySpan(heights[i])}`;
    });
    this.follow(list);
  }

  /** Lays out `cells` from their heights as the next frame draws them, and whenever these change. */
  follow(cells: Iterable<Element>): void {
    if (!this._observer) return;
    for (const cell of cells) this._observer.observe(cell);
  }

  /** Stops following `cell` (a cell taken out of the grid). */
  untrack(cell: Element): void {
    this._observer?.unobserve(cell);
  }

  /** Stops following every cell (the grid is emptied). */
  clear(): void {
    this._observer?.disconnect();
  }
}
