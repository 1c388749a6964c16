// Packing cards into columns: list order into the shortest column, columns kept once given, and
// a band of newer cards above that moves the cards below it all by one distance.
import { describe, expect, it } from 'vitest';
import { packColumns, type PackedCell } from '../../../pages/main/model/column-packing';

const cells = (...spans: number[]): PackedCell[] => spans.map((span) => ({ column: null, span, startsBand: false }));

describe('packing cells into columns', () => {
  it.each([
    ['equal cells fill the columns row by row', [10, 10, 10, 10, 10], 2, [0, 1, 0, 1, 0], [0, 0, 10, 10, 20]],
    ['a tall cell leaves its column to the short ones', [30, 10, 10, 10], 2, [0, 1, 1, 1], [0, 0, 10, 20]],
    ['ties go to the first column', [5, 5, 5], 3, [0, 1, 2], [0, 0, 0]],
    ['one column stacks everything', [4, 6, 8], 1, [0, 0, 0], [0, 4, 10]],
  ])('%s', (_case, spans, columns, expectedColumns, expectedTops) => {
    const list = cells(...spans);
    expect(packColumns(list, columns)).toEqual(expectedTops);
    expect(list.map((cell) => cell.column)).toEqual(expectedColumns);
  });

  it('keeps the columns given, and a cell that grows pushes down only its own column', () => {
    const list = cells(10, 20, 10, 10, 10);
    expect(packColumns(list, 2)).toEqual([0, 0, 10, 20, 20]);
    expect(list.map((cell) => cell.column)).toEqual([0, 1, 0, 0, 1]);
    list[0].span = 50;
    expect(packColumns(list, 2)).toEqual([0, 0, 50, 60, 20]);
    expect(list.map((cell) => cell.column)).toEqual([0, 1, 0, 0, 1]);
  });

  it('newer cells put above a band move every cell of the band by the same distance', () => {
    const shown = cells(12, 30, 8, 20, 16, 10);
    const before = packColumns(shown, 3);
    const columns = shown.map((cell) => cell.column);
    const newer = cells(25, 7, 7);
    shown[0].startsBand = true;
    const tops = packColumns([...newer, ...shown], 3);
    const moved = tops.slice(newer.length).map((top, i) => top - before[i]);
    expect(new Set(moved)).toEqual(new Set([25]));
    expect(shown.map((cell) => cell.column)).toEqual(columns);
    // The newer cells sit above, in list order.
    expect(tops.slice(0, newer.length)).toEqual([0, 0, 0]);
  });

  it('gives a cell whose column is gone (fewer columns now) the shortest one', () => {
    const list = cells(10, 10, 10);
    packColumns(list, 3);
    expect(packColumns(list, 2)).toEqual([0, 0, 10]);
    expect(list.map((cell) => cell.column)).toEqual([0, 1, 0]);
  });
});
