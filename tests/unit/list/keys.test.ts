// Where the keys move: along a column, a row or a flow of boxes, in both writing directions; which
// key presses are the window's shortcuts; how the viewer steps; where a title's addresses are.
import { describe, expect, it } from 'vitest';
import { splitAddresses } from '../../../pages/main/model/address-runs';
import { boxBelowOrAbove, keyStep, stepIndex } from '../../../pages/main/model/key-steps';

describe('keyStep', () => {
  it.each([
    // key, axis, right to left, step
    ['ArrowDown', 'vertical', false, 1], ['ArrowUp', 'vertical', true, -1], ['ArrowRight', 'vertical', false, null],
    ['ArrowRight', 'horizontal', false, 1], ['ArrowLeft', 'horizontal', false, -1],
    ['ArrowLeft', 'horizontal', true, 1], ['ArrowRight', 'horizontal', true, -1], ['ArrowDown', 'horizontal', true, null],
    ['ArrowLeft', 'flow', true, 1], ['ArrowRight', 'flow', false, 1], ['ArrowDown', 'flow', true, 'down'], ['ArrowUp', 'flow', false, 'up'],
    ['Home', 'flow', true, 'first'], ['End', 'vertical', false, 'last'], ['j', 'vertical', false, null], ['Enter', 'flow', false, null],
  ] as const)('%s along %s (right to left: %s) is %s', (key, axis, rtl, step) => {
    expect(keyStep(key, axis, rtl)).toBe(step);
  });

  it.each([
    [3, 10, 1, 4], [9, 10, 1, 9], [0, 10, -1, 0], [5, 10, 'first', 0], [5, 10, 'last', 9],
    [-1, 10, 1, 0], [-1, 10, -1, 9], [0, 0, 1, -1],
  ] as const)('from %i of %i, %s goes to %i', (index, count, step, expected) => {
    expect(stepIndex(index, count, step)).toBe(expected);
  });
});

describe('boxBelowOrAbove', () => {
  const box = (left: number, top: number, width = 100, height = 80) => ({ left, right: left + width, top, bottom: top + height });
  // Three columns of 100 px with 10 px gaps; the last line holds one card.
  const grid = [box(0, 0), box(110, 0), box(220, 0), box(0, 90), box(110, 90), box(220, 90), box(0, 180)];
  // A masonry of two columns: the right column's cards are offset, so the next line by height is the other column.
  const masonry = [box(0, 0, 100, 50), box(110, 0, 100, 120), box(0, 60, 100, 200), box(110, 130, 100, 60)];

  it.each([
    ['a grid, down in the middle', grid, 1, 'down', 4],
    ['a grid, up from the second line', grid, 5, 'up', 2],
    ['a grid, down to a short last line', grid, 5, 'down', 6],
    ['a grid, down from the last line', grid, 6, 'down', -1],
    ['a grid, up from the first line', grid, 0, 'up', -1],
    ['a masonry, down stays in its column', masonry, 1, 'down', 3],
    ['a masonry, down in the left column', masonry, 0, 'down', 2],
  ] as const)('%s', (_name, boxes, from, direction, expected) => {
    expect(boxBelowOrAbove(boxes, from, direction)).toBe(expected);
  });
});

describe('splitAddresses', () => {
  it.each([
    ['no address', 'מבצע חם היום', [['מבצע חם היום', false]]],
    ['an address inside a Hebrew title', 'מבצע https://shop.example.co.il/deal?id=7 עכשיו!', [['מבצע ', false], ['https://shop.example.co.il/deal?id=7', true], [' עכשיו!', false]]],
    ['closing punctuation stays with the text', 'See (www.example.com/a).', [['See (', false], ['www.example.com/a', true], [').', false]]],
    ['a host with a path, no scheme', 'ali.example.com/item/5 מחיר', [['ali.example.com/item/5', true], [' מחיר', false]]],
    ['a bare host name without a path is text', 'example.com sale', [['example.com sale', false]]],
    ['an empty title', '', [['', false]]],
  ])('%s', (_name, text, runs) => {
    expect(splitAddresses(text).map((run) => [run.text, run.isAddress])).toEqual(runs);
  });
});
