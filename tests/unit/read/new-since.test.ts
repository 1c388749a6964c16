// Where the "New since" divider goes, and the time it shows.
import { describe, expect, it } from 'vitest';
import { firstArrivedAfter, sinceText } from '../../../pages/main/model/new-since';

const posts = (...times: number[]) => times.map((arrivedAt) => ({ arrivedAt }));

describe('firstArrivedAfter', () => {
  it.each([
    ['no last look', posts(5, 4), 2, null, -1],
    ['the newest arrived since', posts(9, 8, 2, 1), 4, 5, 0],
    ['a post arrived since further down (a channel read for the first time)', posts(3, 2, 9, 1), 4, 5, 2],
    ['nothing arrived since', posts(3, 2), 2, 5, -1],
    ['arrived since, but not shown yet', posts(3, 2, 9), 2, 5, -1],
    ['arrived at the very time of the look is not new', posts(5), 1, 5, -1],
  ])('%s', (_name, list, shown, since, index) => {
    expect(firstArrivedAfter(list, shown, since)).toBe(index);
  });
});

describe('sinceText', () => {
  const now = new Date(2026, 11, 17, 18, 30).getTime();
  it.each([
    ['today: the time', new Date(2026, 11, 17, 14, 5).getTime(), '14:05'],
    ['an earlier day: with its date', new Date(2026, 11, 16, 9, 7).getTime(), '2026-12-16 09:07'],
  ])('%s', (_name, since, text) => {
    expect(sinceText(since, now)).toBe(text);
  });
});
