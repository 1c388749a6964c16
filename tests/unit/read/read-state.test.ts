// The window's copy of what is read: the high-water mark with its exceptions, as the host keeps
// it, changed by marks in any order; the badge text; records from the host checked.
import { describe, expect, it } from 'vitest';
import { readRecordOf, ReadStates, unreadBadgeText } from '../../../pages/main/model/read-state';

const readOf = (states: ReadStates, numbers: number[]) => numbers.filter((n) => states.isRead('news', n));

describe('ReadStates', () => {
  it.each([
    ['nothing known', null, [], []],
    ['up to the mark, less the unread ones', { readUpto: 5, read: [], unread: [3] }, [], [1, 2, 4, 5]],
    ['above the mark only those marked', { readUpto: 2, read: [7], unread: [] }, [], [1, 2, 7]],
    ['marked read below the mark again', { readUpto: 5, read: [], unread: [3] }, [['read', 3]], [1, 2, 3, 4, 5]],
    ['marked unread above the mark', { readUpto: 2, read: [7], unread: [] }, [['unread', 7]], [1, 2]],
    ['a channel never read, marked', null, [['read', 6]], [6]],
    ['all read up to the newest', { readUpto: 2, read: [4], unread: [1] }, [['all', 6]], [1, 2, 3, 4, 5, 6]],
  ] as const)('%s', (_name, record, steps, read) => {
    const states = new ReadStates();
    if (record) states.load([{ channel: 'news', ...record, read: [...record.read], unread: [...record.unread] }]);
    for (const [op, n] of steps) {
      if (op === 'read') states.markRead('news', n);
      else if (op === 'unread') states.markUnread('news', n);
      else states.markAllUpTo('news', n);
    }
    expect(readOf(states, [1, 2, 3, 4, 5, 6, 7, 8])).toEqual(read);
    expect(states.isRead('other', 1)).toBe(false);
  });

  it('tells whether a mark changed anything', () => {
    const states = new ReadStates();
    expect([states.markRead('news', 3), states.markRead('news', 3), states.markUnread('news', 3), states.markUnread('news', 3)]).toEqual([true, false, true, false]);
  });
});

describe('unreadBadgeText', () => {
  it.each([[0, ''], [-1, ''], [1, '1'], [99, '99'], [100, '99+'], [12345, '99+']])('%d', (count, text) => {
    expect(unreadBadgeText(count)).toBe(text);
  });
});

describe('readRecordOf', () => {
  it.each([
    ['a good record', { channel: 'a', readUpto: 3, read: [5], unread: [1] }, { channel: 'a', readUpto: 3, read: [5], unread: [1] }],
    ['bad numbers dropped', { channel: 'a', readUpto: 3, read: [5, -1, 'x', 1.5], unread: null }, { channel: 'a', readUpto: 3, read: [5], unread: [] }],
    ['no channel', { readUpto: 3 }, null],
    ['not an object', 'x', null],
  ])('%s', (_name, value, expected) => {
    expect(readRecordOf(value)).toEqual(expected);
  });
});
