// Loading a topic of 20 channels inside the real application: the date-limited flow, the page
// bridge, the host's fetch_url and the web view's parser, against the local test server with the
// benchmark's realistic pages (about 130 KB, 20 posts each). With every page answered after
// 200 ms, the network alone needs three batches one after another: 600 ms. The second anchor is
// the same load with no delay, measured in alternation with the first: the local cost (bridge,
// host fetch, parsing) that overlapping can hide under the network time but not remove. The third
// is the transport alone: the same three batches of delayed pages fetched through the host one
// batch after another, nothing read, which is as fast as the load can be on this machine before
// any page is parsed.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { buildChannelPage } from '../../../tools/bench/bench-page';
import { startServer, type TestServer } from '../../support/server.mjs';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { afterWarmUp, printFigure, printRatio } from '../figures';

const CHANNELS = 20;
const DELAY_MS = 200;
const RUNS = 10;
const BATCH = 7;
const BATCHES = Math.ceil(CHANNELS / BATCH);
const NETWORK_BOUND_MS = BATCHES * DELAY_MS;

describe('topic load in the web view', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-topic-bench-'));
    for (let c = 1; c <= CHANNELS; c++) writeFileSync(join(dir, `topic_bench_${c}.html`), buildChannelPage(`topic_bench_${c}`));
    server = await startServer({ channelsDir: dir });
    app = await launchApp({ server });
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('prints the time from start to all posts beside the network bound and the local cost', async () => {
    // One round of the three per script call (the driver stops a script after 30 s). The first
    // round is a warm-up; the kinds alternate so that all of them see the same machine.
    const times = { delayed: [] as number[], local: [] as number[], transport: [] as number[], posts: 0 };
    for (let run = 0; run < RUNS + 1; run++) {
      const pair = await app.run<[number, number, number, number] | { error: string }>(`
        const { Channel, DateLimitedFlow, fetchRemote } = ${hooks};
        const [origin, count, delay, batch] = arguments;
        const channels = (query) => Array.from({ length: count }, (_, c) =>
          Channel.fromUrlName(origin + '/s/topic_bench_' + (c + 1) + query, 'topic_bench_' + (c + 1)));
        const load = async (list) => {
          const flow = new DateLimitedFlow({ ef_fetchDateLimit: 0 }, batch);
          const started = performance.now();
          const posts = await flow.start(list);
          return [performance.now() - started, posts.length];
        };
        const transport = async (list) => {
          const started = performance.now();
          for (let from = 0; from < list.length; from += batch) {
            const bodies = await Promise.all(list.slice(from, from + batch).map((channel) => fetchRemote(channel.url)));
            if (bodies.some((body) => !body)) throw new Error('a page did not come');
          }
          return performance.now() - started;
        };
        const [delayedMs, posts] = await load(channels('?delay=' + delay));
        const [localMs, again] = await load(channels(''));
        const transportMs = await transport(channels('?delay=' + delay));
        if (posts === 0 || posts !== again) throw new Error('the loads differ: ' + posts + ' and ' + again + ' posts');
        return [delayedMs, localMs, transportMs, posts];`, server.url, CHANNELS, DELAY_MS, BATCH);
      if ('error' in pair) throw new Error(`the load failed: ${pair.error}`);
      times.delayed.push(pair[0]);
      times.local.push(pair[1]);
      times.transport.push(pair[2]);
      times.posts = pair[3];
    }
    console.log(`topic load: ${CHANNELS} channels, ${times.posts} posts, pages of ${(Buffer.byteLength(buildChannelPage('topic_bench_1')) / 1024).toFixed(0)} KB; ${RUNS} runs of each after one warm-up run`);
    const delayed = printFigure('figure', `topic load, ${DELAY_MS} ms per page`, afterWarmUp(times.delayed), 'ms', 0);
    const local = printFigure('anchor', 'topic load, no delay (the local cost)', afterWarmUp(times.local), 'ms', 0);
    const transport = printFigure('anchor', `the transport alone: ${BATCHES} batches through the host, unread`, afterWarmUp(times.transport), 'ms', 0);
    console.log(`${'anchor'.padEnd(6)}  ${`network bound: ${BATCHES} batches × ${DELAY_MS} ms`.padEnd(58)} ${NETWORK_BOUND_MS} ms`);
    printRatio('topic load / network bound', delayed, NETWORK_BOUND_MS);
    printRatio('topic load / (network bound + local cost)', delayed, NETWORK_BOUND_MS + local.median);
    printRatio('the transport alone / network bound', transport, NETWORK_BOUND_MS);
  });
});
