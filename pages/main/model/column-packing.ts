// Packs cells of different heights into columns (the card grid's masonry), in list order: each
// cell goes under the cell above it in its column. A cell keeps the column it was given, so a
// cell that grows later only pushes the cells below it in its own column. A cell may start a
// band: it and the cells after it start below the lowest cell before it, whatever the column,
// so that cells put above a band move every cell of the band by the same distance.

export interface PackedCell {
  /** The column, from 0; null for a cell not placed yet, which gets the shortest column. */
  column: number | null;
  /** The rows the cell takes. */
  span: number;
  /** Whether the cell and those after it start below every cell before it. */
  startsBand: boolean;
}

/**
 * The top row (from 0) of each cell of `cells` in `columns` columns. Cells without a column, or
 * with one beyond the last, get the shortest column at their turn (the first of equals).
 */
export function packColumns(cells: PackedCell[], columns: number): number[] {
  const count = Math.max(1, columns);
  const bottoms = new Array<number>(count).fill(0);
  return cells.map((cell) => {
    if (cell.startsBand) bottoms.fill(Math.max(...bottoms));
    if (cell.column === null || cell.column >= count) cell.column = bottoms.indexOf(Math.min(...bottoms));
    const top = bottoms[cell.column];
    bottoms[cell.column] = top + cell.span;
    return top;
  });
}
