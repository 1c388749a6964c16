// @vitest-environment happy-dom
// The counts the window shows: each topic's is the sum of its channels' (a channel twice in a
// topic counted once, a channel in two topics counted in both), counted only after what was read
// and marked is stored; the title carries the current topic's.
import { describe, expect, it } from 'vitest';
import type { Topic } from '../../../pages/common/model/topic';
import type { ReadMarks } from '../../../pages/main/services/read-marks';
import { UnreadCounter } from '../../../pages/main/ui/unread-counter';

const topic = (id: string, ...channels: string[]) => ({ id, channels: channels.map((c) => ({ id: c })) }) as unknown as Topic;

describe('UnreadCounter', () => {
  it('sums per topic after the writes, and puts the current topic in the title', async () => {
    const order: string[] = [];
    let asked: readonly string[] = [];
    const marks = {
      flushed: async () => void order.push('marks stored'),
      counts: async (ids: readonly string[]) => {
        order.push('counted');
        asked = ids;
        return new Map([['a', 3], ['b', 100], ['c', 0]]);
      },
    } as unknown as ReadMarks;
    const shown: { topics?: ReadonlyMap<string, number>; channels?: ReadonlyMap<string, number> } = {};
    const topics = [topic('t1', 'a', 'b', 'a'), topic('t2', 'b', 'c'), topic('t3')];
    const counter = new UnreadCounter(marks, () => topics, () => topics[1], async () => void order.push('pages stored'), {
      topics: (counts) => (shown.topics = counts),
      channels: (counts) => (shown.channels = counts),
    });
    await counter.refresh();
    expect(order).toEqual(['pages stored', 'marks stored', 'counted']);
    expect([...asked].sort()).toEqual(['a', 'b', 'c']);
    expect(Object.fromEntries(shown.topics ?? [])).toEqual({ t1: 103, t2: 100, t3: 0 });
    expect(shown.channels?.get('b')).toBe(100);
    expect(document.title).toBe('(100) Vantrell');
  });
});
