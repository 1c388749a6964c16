// Loading a topic of 20 channels inside the real application: the date-limited flow, the page
// bridge, the host's fetch_url and the web view's parser, against the local test server answering
// each page after 200 ms. The network bound is three batches one after another: 600 ms.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { startServer, type TestServer } from '../../support/server.mjs';
import { writeChannels, type FlowChannel } from '../../unit/feed/flow-pages';
import { launchApp, type AppSession } from '../../e2e/harness';

const CHANNELS = 20;
const POSTS_PER_PAGE = 20;
const DELAY_MS = 200;
const RUNS = 6;
const NETWORK_BOUND_MS = Math.ceil(CHANNELS / 7) * DELAY_MS;
const body = 'מבצע חם! Wireless earbuds with noise cancelling, 30 hours of battery.\nOnly 149 ₪ instead of 299 ₪ https://shop.example.co.il/item/123';

describe('topic load in the web view', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-flow-webview-'));
    server = await startServer({ channelsDir: dir });
    const channels: FlowChannel[] = Array.from({ length: CHANNELS }, (_, c) => ({
      name: `flow_bench_${c + 1}`,
      pages: [Array.from({ length: POSTS_PER_PAGE }, (_, p) => ({ text: `${body}\n#${c}-${p}`, ageHours: POSTS_PER_PAGE - p }))],
    }));
    writeChannels(dir, server.url, channels);
    app = await launchApp({ server });
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('prints the time from start to all posts as a ratio to the network bound', async () => {
    const times = await app.run<number[]>(`
      const { Channel, DateLimitedFlow } = window.__vantrellAutomation;
      const [origin, count, delay, runs, expected] = arguments;
      const channels = Array.from({ length: count }, (_, c) =>
        Channel.fromUrlName(origin + '/s/flow_bench_' + (c + 1) + '?delay=' + delay, 'flow_bench_' + (c + 1)));
      const times = [];
      for (let i = 0; i < runs; i++) {
        const flow = new DateLimitedFlow({ ef_fetchDateLimit: 0 }, 7);
        const started = performance.now();
        const posts = await flow.start(channels);
        times.push(performance.now() - started);
        if (posts.length !== expected) throw new Error('expected ' + expected + ' posts, got ' + posts.length);
      }
      return times;`, server.url, CHANNELS, DELAY_MS, RUNS, CHANNELS * POSTS_PER_PAGE);
    if (!Array.isArray(times)) throw new Error(`the load failed: ${JSON.stringify(times)}`);
    const measured = times.slice(1); // the first run warms up
    const mean = measured.reduce((a, b) => a + b, 0) / measured.length;
    console.log(`web view: ${CHANNELS} channels × ${POSTS_PER_PAGE} posts, ${DELAY_MS} ms per page, network bound ${NETWORK_BOUND_MS} ms`);
    console.log(`web view: start → all posts mean ${mean.toFixed(0)} ms = ${(mean / NETWORK_BOUND_MS).toFixed(2)} × the network bound (runs: ${measured.map((t) => t.toFixed(0)).join(', ')} ms)`);
  });
});
