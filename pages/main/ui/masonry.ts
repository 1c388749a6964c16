// Cards of different heights packed without gaps. The grid's rows are a few pixels tall; each
// card is given its column and its first row, and spans as many rows as its own height and the
// gap below it need (column-packing.ts decides where). A card keeps its column: cards added
// after it never move it, and when a refresh puts newer cards above, the cards already shown
// keep their columns and their places relative to each other, all moved down by one distance.
// New cards are measured at once, so the grid is packed before anyone reads its layout (the
// scroll keeper does, right after a render). A card that changes height later (a late picture,
// a wider window) is seen by a resize observer, and the grid is packed again in the next
// animation frame: changing the layout from inside the observer's callback would resize what
// it observes within the same frame, which the browser reports as a loop.
import { packColumns, type PackedCell } from '../model/column-packing';

/** The height of one grid row; keep in step with grid-auto-rows in card-grid.css. */
export const MASONRY_ROW_PX = 4;
/** The room below each cell; keep in step with the column gap in card-grid.css. */
export const MASONRY_GAP_PX = 16;

/** The rows a cell of `height` pixels takes, the gap below it included. */
export function masonrySpan(height: number): number {
  return Math.max(1, Math.ceil((height + MASONRY_GAP_PX) / MASONRY_ROW_PX));
}

/** One cell of the grid: which list entry it shows, and where it is. */
interface GridCell extends PackedCell {
  readonly key: string;
  readonly el: HTMLElement;
  /** The place last written into the element's style. */
  placed?: string;
}

/** The number of columns the grid's style gives it now. */
function columnCount(grid: HTMLElement): number {
  const tracks = getComputedStyle(grid).gridTemplateColumns;
  if (!tracks || tracks === 'none') return 1;
  return Math.max(1, tracks.trim().split(/\s+/).length);
}

export class MasonryLayout {
  private readonly _observer: ResizeObserver | null;
  private _grid: HTMLElement | null = null;
  private _columns = 0;
  /** The grid's width when its columns were last counted. */
  private _width = 0;
  private _widthChanged = false;
  /** The cards and banners, in list order. */
  private _cells: GridCell[] = [];
  private readonly _byElement = new Map<Element, GridCell>();
  /** Cells across all columns after the cards (the load-more control): only their height is set. */
  private readonly _spanOnly = new Set<HTMLElement>();
  /** Heights seen by the observer since the last packing. */
  private readonly _heights = new Map<Element, number>();
  private _frame = 0;

  constructor() {
    this._observer =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver((entries) => {
            for (const entry of entries) {
              const target = entry.target as HTMLElement;
              if (target === this._grid) {
                const width = entry.contentBoxSize?.[0]?.inlineSize ?? target.clientWidth;
                if (Math.abs(width - this._width) >= 1) this._widthChanged = true;
                continue;
              }
              // A cell out of the page keeps its place until it shows again.
              if (!target.isConnected) continue;
              const size = entry.borderBoxSize?.[0];
              this._heights.set(target, size ? size.blockSize : target.offsetHeight);
            }
            if (this._frame === 0) this._frame = requestAnimationFrame(() => this._onFrame());
          });
  }

  /**
   * Lays out `grid`, just built afresh with `cells` (each a list entry's key and its element, in
   * list order). With `keep`, the cells whose keys the grid showed before keep their columns and
   * their places relative to each other, and cells before the first of them go above in a band.
   */
  rebuild(grid: HTMLElement, cells: ReadonlyArray<readonly [string, HTMLElement]>, keep: boolean): void {
    const columns = columnCount(grid);
    const kept = keep && grid === this._grid && columns === this._columns ? new Map(this._cells.map((cell) => [cell.key, cell])) : null;
    this.clear();
    this._grid = grid;
    this._columns = columns;
    this._width = grid.clientWidth;
    this._observer?.observe(grid);
    let shownBefore = false;
    const fresh = cells.map(([key, el], index): GridCell => {
      const old = kept?.get(key);
      const cell: GridCell = {
        key,
        el,
        column: old?.column ?? null,
        span: 1,
        // The first card shown before, under newer cards: the cards from here on move as one.
        startsBand: old !== undefined && (old.startsBand || (!shownBefore && index > 0)),
      };
      if (old) shownBefore = true;
      return cell;
    });
    this._add(fresh);
  }

  /** Lays out `cells` (keys and elements, in list order) added after those in the grid. */
  append(cells: ReadonlyArray<readonly [string, HTMLElement]>): void {
    this._add(cells.map(([key, el]) => ({ key, el, column: null, span: 1, startsBand: false })));
  }

  /** Gives `cell` (laid out across all columns after the cards) the rows of its height, from the next frame on. */
  follow(cell: HTMLElement): void {
    this._spanOnly.add(cell);
    this._observer?.observe(cell);
  }

  /** Stops following `cell` (a cell taken out of the grid). */
  untrack(cell: HTMLElement): void {
    this._spanOnly.delete(cell);
    this._heights.delete(cell);
    this._observer?.unobserve(cell);
  }

  /** Forgets every cell (the grid is emptied). */
  clear(): void {
    this._observer?.disconnect();
    if (this._frame !== 0) cancelAnimationFrame(this._frame);
    this._frame = 0;
    this._cells = [];
    this._byElement.clear();
    this._spanOnly.clear();
    this._heights.clear();
  }

  private _add(cells: GridCell[]): void {
    // All heights first, then all places: one layout for the lot.
    const heights = cells.map((cell) => cell.el.getBoundingClientRect().height);
    cells.forEach((cell, i) => {
      cell.span = masonrySpan(heights[i]);
      this._cells.push(cell);
      this._byElement.set(cell.el, cell);
    });
    this._pack();
    for (const cell of cells) this._observer?.observe(cell.el);
  }

  private _onFrame(): void {
    this._frame = 0;
    const grid = this._grid;
    if (!grid?.isConnected) return;
    if (this._widthChanged) {
      this._widthChanged = false;
      const columns = this._countColumnsAfresh(grid);
      if (columns !== this._columns) {
        // Other columns: the cards are packed afresh, in list order.
        this._columns = columns;
        for (const cell of this._cells) {
          cell.column = null;
          cell.startsBand = false;
        }
      }
    }
    for (const [element, height] of this._heights) {
      const cell = this._byElement.get(element);
      if (cell) cell.span = masonrySpan(height);
      else if (this._spanOnly.has(element as HTMLElement)) (element as HTMLElement).style.gridRowEnd = `span ${masonrySpan(height)}`;
    }
    this._heights.clear();
    this._pack();
  }

  /**
   * The grid's columns at its width now. A cell placed in a column the grid no longer has would
   * add that column to the grid, so the cells flow by themselves while the columns are counted.
   */
  private _countColumnsAfresh(grid: HTMLElement): number {
    for (const cell of this._cells) {
      cell.el.style.gridColumn = '';
      cell.el.style.gridRow = `auto / span ${cell.span}`;
      cell.placed = undefined;
    }
    this._width = grid.clientWidth;
    return columnCount(grid);
  }

  private _pack(): void {
    const tops = packColumns(this._cells, this._columns);
    this._cells.forEach((cell, i) => {
      const column = `${(cell.column ?? 0) + 1}`;
      const row = `${tops[i] + 1} / span ${cell.span}`;
      // Only a cell that moves is written, so that an unchanged one costs no layout.
      if (cell.placed === `${column} ${row}`) return;
      cell.placed = `${column} ${row}`;
      cell.el.style.gridColumn = column;
      cell.el.style.gridRow = row;
    });
  }
}
