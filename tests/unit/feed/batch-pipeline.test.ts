// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
//
// How a start's batches overlap: a page fetch whose answers the test hands out one by one, in any
// order, and the real page parser reading them. Every answer tells when the parser takes its text,
// so the log shows which fetches were on the wire while which page was read.
import { describe, expect, it } from 'vitest';
import { Channel } from '../../../pages/common/model/channel';
import { DateLimitedFlow } from '../../../pages/main/services/batch-flow';
import type { ChannelOutcome } from '../../../pages/main/services/channel-page';
import type { PageFetchAnswer } from '../../../pages/common/services/bridge/page-fetch';
import type { Post } from '../../../pages/main/model/post';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { channelPageHtml, type FlowChannel } from './flow-pages';

fixHappyDomForPurify();

const ORIGIN = 'https://t.me';
// Long enough that the test's own steps never outlast it, even on a loaded machine.
const HOLD_MS = 1000;
const noLimit = { ef_fetchDateLimit: 0 };

/** A channel of two pages with one post each: "<name> p1" (1 hour old), "<name> p2". */
const twoPages = (name: string): FlowChannel => ({ name, pages: [[{ text: `${name} p1`, ageHours: 1 }], [{ text: `${name} p2`, ageHours: 2 }]] });

/**
 * A page fetch held by the test. `log` records "fetch <name>" when a fetch is asked for and
 * "read <name>" when the parser takes the answer's text; `answer(name)` lets a waiting fetch
 * come back with its page, `fail(name)` with an error.
 */
function heldFetch(channels: FlowChannel[]) {
  const log: string[] = [];
  const waiting = new Map<string, (answer: PageFetchAnswer) => void>();
  // "<name>" for a first page, "<name>/2" for the older one.
  const nameOf = (url: string) => new URL(url).pathname.replace('/s/', '') + (new URL(url).searchParams.has('before') ? '/2' : '');
  const fetch = (url: string): Promise<PageFetchAnswer> => {
    const name = nameOf(url);
    log.push(`fetch ${name}`);
    return new Promise((resolve) => waiting.set(name, resolve));
  };
  const take = (name: string): ((answer: PageFetchAnswer) => void) => {
    const resolve = waiting.get(name);
    if (!resolve) throw new Error(`no fetch of ${name} is waiting (log: ${log.join(', ')})`);
    waiting.delete(name);
    return resolve;
  };
  const answer = (name: string): void => {
    const [channelName, page] = name.split('/');
    const channel = channels.find((c) => c.name === channelName)!;
    const html = channelPageHtml(ORIGIN, channel, page ? 1 : 0);
    take(name)({
      get text() {
        log.push(`read ${name}`);
        return html;
      },
    });
  };
  const fail = (name: string): void => take(name)({ error: `${name} did not answer` });
  return { log, fetch, answer, fail, waiting };
}

/**
 * Lets every pending promise reaction and the tasks they queue run (the flow reads each answer in
 * a task of its own), in far less time than an answer waits for the rest of its batch.
 */
async function settle(): Promise<void> {
  for (let turn = 0; turn < 5; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
}

const names = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => `${prefix}${i + 1}`);
const recordsOf = (list: FlowChannel[]) => list.map((c) => Channel.fromUrlName(`${ORIGIN}/s/${c.name}`, c.name));
const textsOf = (posts: Post[]) => posts.map((post) => post.text);

describe('a start with more than one batch', () => {
  it('puts the next batch on the wire once the batch before it has come back, before reading it', async () => {
    const channels = names('c', 15).map(twoPages);
    const held = heldFetch(channels);
    const progress: string[] = [];
    const flow = new DateLimitedFlow(noLimit, 7, { pageFetcher: held.fetch, readHoldMs: HOLD_MS });
    const started = flow.start(recordsOf(channels), (done, total) => progress.push(`progress ${done}/${total}`));
    const log = held.log;
    const at = (entry: string) => log.indexOf(entry);

    await settle();
    expect(log).toEqual(names('fetch c', 7));
    // Six of the first batch back, in reverse order: nothing of the second batch goes out yet,
    // and the answers wait a moment for the rest of their batch before they are read.
    for (const name of names('c', 6).reverse()) held.answer(name);
    await settle();
    expect(log.filter((entry) => entry.startsWith('fetch'))).toHaveLength(7);
    expect(log.some((entry) => entry.startsWith('read'))).toBe(false);
    // The last one is slow: the six are read while it is out.
    await new Promise((resolve) => setTimeout(resolve, HOLD_MS * 1.5));
    expect(names('read c', 6).every((entry) => at(entry) > 0)).toBe(true);

    held.answer('c7');
    await settle();
    // The last answer of the first batch sent out the second batch before the parser took it.
    expect(names('fetch c', 14).slice(7).every((entry) => at(entry) > at('read c6') && at(entry) < at('read c7'))).toBe(true);
    expect(progress).toEqual(['progress 7/15']);
    // The third batch waits for the whole second one.
    for (const name of names('c', 13).slice(7)) held.answer(name);
    await settle();
    expect(at('fetch c15')).toBe(-1);
    expect(progress).toEqual(['progress 7/15']);

    // The second batch's answers came close together: its last one sends the third batch before
    // any of them is read.
    held.answer('c14');
    await settle();
    expect(names('read c', 14).slice(7).every((entry) => at('fetch c15') < at(entry))).toBe(true);
    expect(progress).toEqual(['progress 7/15', 'progress 14/15']);
    held.answer('c15');

    // Posts in entry order whatever the order of the answers; every channel's older page queued.
    expect(textsOf(await started)).toEqual(channels.map((c) => `${c.name} p1`));
    expect(progress).toEqual(['progress 7/15', 'progress 14/15', 'progress 15/15']);
    expect(flow.hasMore()).toBe(true);
  });

  it('when a batch\'s answers come back together, sends the next batch before reading any of them', async () => {
    const channels = names('t', 9).map(twoPages);
    const held = heldFetch(channels);
    const flow = new DateLimitedFlow(noLimit, 7, { pageFetcher: held.fetch, readHoldMs: HOLD_MS });
    const started = flow.start(recordsOf(channels));
    await settle();
    for (const name of names('t', 7)) held.answer(name);
    await settle();
    const firstRead = held.log.findIndex((entry) => entry.startsWith('read'));
    expect(held.log.indexOf('fetch t8')).toBeLessThan(firstRead);
    expect(held.log.indexOf('fetch t9')).toBeLessThan(firstRead);
    held.answer('t8');
    held.answer('t9');
    expect(textsOf(await started)).toEqual(channels.map((c) => `${c.name} p1`));
  });

  it('keeps the rules of each batch: failures add nothing, a batch that kept nothing queues no page', async () => {
    // Batch 1: c1 fails, c2 has posts. Batch 2: d1 only fails, d2 is a page without posts: it
    // kept nothing, so d2's older page is dropped. Batch 3: e1 is read.
    const channels = [twoPages('c1'), twoPages('c2'), twoPages('d1'), { ...twoPages('d2'), pages: [[], [{ text: 'd2 p2', ageHours: 2 }]] }, twoPages('e1')];
    const held = heldFetch(channels);
    const outcomes: Array<[string, ChannelOutcome['kind']]> = [];
    const flow = new DateLimitedFlow(noLimit, 2, { pageFetcher: held.fetch, onOutcome: (channel, outcome) => outcomes.push([channel.id, outcome.kind]) });
    const started = flow.start(recordsOf(channels));

    await settle();
    held.answer('c2');
    held.fail('c1');
    await settle();
    held.answer('d2');
    held.fail('d1');
    await settle();
    held.answer('e1');

    expect(textsOf(await started)).toEqual(['c2 p1', 'e1 p1']);
    expect(outcomes).toEqual([['c1', 'failed'], ['c2', 'ok'], ['d1', 'failed'], ['d2', 'no-posts'], ['e1', 'ok']]);
    // Older pages of c2 and e1 only, in entry order.
    const older = flow.continue();
    await settle();
    expect(held.log.filter((entry) => entry.startsWith('fetch') && entry.endsWith('/2'))).toEqual(['fetch c2/2', 'fetch e1/2']);
    held.answer('e1/2');
    held.answer('c2/2');
    expect(textsOf(await older)).toEqual(['c2 p2', 'e1 p2']);
  });

  it('a newer start stops an older one with a batch on the wire: nothing of it is kept or sent any more', async () => {
    const old = names('o', 21).map(twoPages);
    const fresh = [twoPages('f1')];
    const held = heldFetch([...old, ...fresh]);
    const progress: number[] = [];
    const flow = new DateLimitedFlow(noLimit, 7, { pageFetcher: held.fetch });
    const first = flow.start(recordsOf(old), (done) => progress.push(done));

    await settle();
    for (const name of names('o', 7)) held.answer(name);
    await settle();
    expect(progress).toEqual([7]);
    // The second batch is on the wire when a new start comes.
    const second = flow.start(recordsOf(fresh));
    await settle();
    held.answer('f1');
    expect(textsOf(await second)).toEqual(['f1 p1']);

    for (const name of names('o', 14).slice(7)) held.answer(name);
    expect(await first).toEqual([]);
    expect(progress).toEqual([7]);
    // The third batch of the old list never went out, and the queue is the new list's.
    expect(held.log.filter((entry) => entry.startsWith('fetch o'))).toHaveLength(14);
    expect(held.waiting.size).toBe(0);
    expect(flow.hasMore()).toBe(true);
  });
});
