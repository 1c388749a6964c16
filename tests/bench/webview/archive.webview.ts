// The archive of read posts in the real application: a start painted from the archive (20
// channels of 200 archived posts, the preview host holding every answer back), a topic switch
// painted from it, the archive's size per post and the cost of writing a post. Anchors, measured
// in the same run: the same start and switch painted from a local preview host with an empty
// archive, and the pages' key-value storage writing the same records.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { samplePages, writeReadingChannels } from '../../support/reading-channels';
import { startServer, type TestServer } from '../../support/server.mjs';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { printFigure, printRatio } from '../figures';

const CHANNELS = 20;
const POSTS = 200;
const RUNS = 3;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
/** The steps of a start painted from the archive, in order. */
const START_STEPS = ['settings-read', 'catalogue-read', 'topics-read', 'window-built', 'topic-chosen', 'archive-asked', 'archive-answered', 'archive-parsed', 'archive-listed', 'first-list-painted'];
/** The steps of a topic switch painted from the archive, in order. */
const SWITCH_STEPS = ['archive-asked', 'archive-answered', 'archive-parsed', 'archive-listed', 'list-painted'];

/** Adds each step's time since the step before it (the first since `from`) to `into`. */
function collectSplit(marks: Record<string, number>, from: string, steps: readonly string[], into: Record<string, number[]>): void {
  let previous = marks[from];
  if (previous === undefined) return;
  for (const step of steps) {
    const at = marks[step];
    if (at === undefined) continue;
    (into[step] ??= []).push(Math.max(0, at - previous));
    previous = Math.max(previous, at);
  }
}

/** Prints where the time of a figure goes, step by step. */
function printSplit(title: string, steps: readonly string[], split: Record<string, number[]>): void {
  for (const step of steps) if (split[step]?.length) printFigure('split', `${title}: … → ${step}`, split[step], 'ms', 1);
}

/** Whether the preview host holds its answers back (the archive alone can paint). */
const host = { held: false };

describe('archive', () => {
  let server: TestServer;
  let dir: string;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-archive-bench-'));
    const pages = join(dir, 'pages');
    const files = join(dir, 'v1');
    mkdirSync(files, { recursive: true });
    const route = async (req: IncomingMessage, res: ServerResponse, m: RegExpMatchArray) => {
      if (host.held) await sleep(60_000);
      const { readFileSync, existsSync } = await import('node:fs');
      const file = join(pages, `${m[1]}.html`);
      if (!existsSync(file)) return void res.writeHead(404).end();
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(readFileSync(file));
    };
    server = await startServer({ dataDir: files, extraRoutes: [[/^\/s\/(bench_\d+)$/, route]] as never });
    writeReadingChannels(pages, server.url, Array.from({ length: 2 * CHANNELS }, (_, c) => ({ name: `bench_${c + 1}`, title: `Bench ${c + 1}`, pages: samplePages(c % 2 === 0, 1, 20, c) })));
  });
  afterAll(async () => {
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  /** Two topics of 20 channels each; the first opens at start. */
  async function makeTopics(app: AppSession): Promise<void> {
    await app.run(`
      const { Topic, settings } = ${hooks};
      const [origin, count] = arguments;
      const channels = (from) => Array.from({ length: count }, (_, c) => ({ name: 'Bench ' + (from + c), url: origin + '/s/bench_' + (from + c) }));
      settings.localTopics = [await Topic.fromJson({ name: 'A', channels: channels(1) }), await Topic.fromJson({ name: 'B', channels: channels(count + 1) })];
      settings.refreshInterval = 0;
      await settings.save();
      return true;`, server.url, CHANNELS);
  }

  /** Fills the archive with `POSTS` posts of each channel; the write cost per post, and the storage's for the same records. */
  async function fillArchive(app: AppSession): Promise<{ archive: number; storage: number }> {
    return app.run(`
      const [channels, posts] = arguments;
      const host = window.__vantrellHost;
      const now = Date.now();
      const records = (c) => Array.from({ length: posts }, (_, i) => {
        const number = 1000 + i;
        const text = 'Deal ' + c + '-' + i + ': wireless earbuds with noise cancelling, only 149 ₪\\nhttps://shop.example/item/' + i;
        return { number, url: 'https://t.me/bench_' + c + '/' + number, published: now - (posts - i) * 600000, text,
          html: text.replace('\\n', '<br>').replace(/(https:[^ ]+)/, '<a href="$1" target="_blank" rel="noopener">$1</a>'),
          link: '', views: '1.2K', image: 'https://cdn.example/p/' + c + '-' + i + '.jpg', videoThumb: '', videoDuration: '',
          hasVideo: false, outsideVideo: false, prices: { ils: 149, usd: null, ilsList: [149], usdList: [] } };
      });
      let archive = 0;
      let storage = 0;
      for (let c = 1; c <= channels; c++) {
        const list = records(c);
        for (let from = 0; from < posts; from += 20) {
          const page = list.slice(from, from + 20);
          let t = performance.now();
          await host.invoke('archive:put', { channel: { id: 'bench_' + c, title: 'Bench ' + c }, posts: page });
          archive += performance.now() - t;
          t = performance.now();
          await host.invoke('storage:set', { entries: page.map((p) => ['bench:' + c + ':' + p.number, JSON.stringify(p)]) });
          storage += performance.now() - t;
        }
      }
      await host.invoke('storage:remove', { keys: Array.from({ length: channels * posts }, (_, i) => 'bench:' + (1 + Math.floor(i / posts)) + ':' + (1000 + (i % posts))) });
      return { archive: archive / (channels * posts), storage: storage / (channels * posts) };`, CHANNELS, POSTS);
  }

  /** The window's timeline marks (see pages/common/base/timeline.ts) by name, in ms since the page's origin. */
  async function marks(app: AppSession): Promise<Record<string, number>> {
    return app.run(`
      const found = {};
      for (const entry of performance.getEntriesByType('mark')) found[entry.name] = entry.startTime;
      return found;`);
  }

  /** From the page script's start to the first painted list, in ms, and the times of the steps between. */
  async function startToPaint(profile: string, steps?: Record<string, number[]>): Promise<number> {
    const app = await launchApp({ server, dataDir: profile });
    const ms = await app.waitFor<number>(`
      const painted = performance.getEntriesByName('first-list-painted')[0];
      const start = performance.getEntriesByName('page-script-start')[0];
      return painted && start ? painted.startTime - start.startTime : undefined`, 60_000);
    if (steps) collectSplit(await marks(app), 'page-script-start', START_STEPS, steps);
    await app.close();
    return ms;
  }

  /** Chooses topic `name` (B first when `from` is given) and gives the ms from the choice to its painted list. */
  async function switchTo(app: AppSession, name: string): Promise<number> {
    return app.run(`
      const { top, readingList } = ${hooks};
      const topic = top.topics.getAll().find((t) => t.name === arguments[0]);
      const table = readingList.table;
      const t = performance.now();
      top.toolbar.selectTopic(topic);
      while (!(table._filtered.length > 0 && table._filtered[0].url.includes('/bench_')))
        await new Promise((r) => setTimeout(r, 1));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return performance.now() - t;`, name);
  }

  /** The steps of the last topic switch, since the topic was chosen. */
  async function switchSplit(app: AppSession, into: Record<string, number[]>): Promise<void> {
    await app.waitFor(`return performance.getEntriesByName('list-painted')[0]?.startTime > performance.getEntriesByName('topic-chosen')[0]?.startTime || undefined`, 10_000);
    collectSplit(await marks(app), 'topic-chosen', SWITCH_STEPS, into);
  }

  /** Chooses topic B and waits until it has settled. */
  async function away(app: AppSession): Promise<void> {
    await app.run(`
      const { top } = ${hooks};
      top.toolbar.selectTopic(top.topics.getAll().find((t) => t.name === 'B'));
      await new Promise((r) => setTimeout(r, 300));
      return true;`);
  }

  it('prints start and topic switch painted from the archive, its size and write cost', { timeout: 20 * 60_000 }, async () => {
    const archived = mkdtempSync(join(tmpdir(), 'vantrell-archive-bench-a-'));
    const network = mkdtempSync(join(tmpdir(), 'vantrell-archive-bench-n-'));
    try {
      const first = await launchApp({ server, dataDir: archived });
      await makeTopics(first);
      const cost = await fillArchive(first);
      const stats = await first.run<{ channels: number; posts: number; bytes: number }>(`return ${hooks}.archive.stats()`);
      await first.close();
      printFigure('figure', 'archive size per post', [stats.bytes / Math.max(1, stats.posts)], 'bytes', 0, `${stats.posts} posts, ${(stats.bytes / 1048576).toFixed(1)} MB`);
      const write = printFigure('figure', 'archive write per post (pages of 20)', [cost.archive], 'ms', 3);
      const kv = printFigure('anchor', 'key-value storage write per post (same records)', [cost.storage], 'ms', 3);
      printRatio('archive write / storage write', write, kv);

      const second = await launchApp({ server, dataDir: network });
      await makeTopics(second);
      await second.close();

      const fromArchive: number[] = [];
      const fromNetwork: number[] = [];
      const startSplit: Record<string, number[]> = {};
      for (let run = 0; run < RUNS; run++) {
        host.held = true;
        fromArchive.push(await startToPaint(archived, startSplit));
        host.held = false;
        // The network anchor starts each time from an empty archive.
        for (const name of ['archive.db', 'archive.db-wal', 'archive.db-shm']) rmSync(join(network, 'profile', 'data', name), { force: true });
        fromNetwork.push(await startToPaint(network));
      }
      const start = printFigure('figure', `start → list painted from the archive (${CHANNELS}×${POSTS} posts)`, fromArchive, 'ms', 1, 'from the page script\'s start; host holding answers');
      const anchor = printFigure('anchor', `start → list painted from the local preview host`, fromNetwork, 'ms', 1, 'empty archive, 20 channels of 20 posts');
      printRatio('archive start / network start', start, anchor);
      printSplit('start', START_STEPS, startSplit);

      host.held = true;
      const app = await launchApp({ server, dataDir: archived });
      await app.waitFor(`return performance.getEntriesByName('first-list-painted').length > 0`, 60_000);
      const switchArchive: number[] = [];
      const switchSteps: Record<string, number[]> = {};
      for (let run = 0; run < RUNS; run++) {
        await away(app);
        switchArchive.push(await switchTo(app, 'A'));
        await switchSplit(app, switchSteps);
      }
      host.held = false;
      const switchNetwork: number[] = [];
      for (let run = 0; run < RUNS; run++) {
        await away(app);
        await app.run(`await window.__vantrellHost.invoke('archive:clear'); return true`);
        switchNetwork.push(await switchTo(app, 'A'));
      }
      await app.close();
      const sw = printFigure('figure', 'topic switch → list painted from the archive', switchArchive, 'ms', 1, `${CHANNELS}×${POSTS} archived posts; host holding answers`);
      const swAnchor = printFigure('anchor', 'topic switch → list painted from the local preview host', switchNetwork, 'ms', 1, 'empty archive, 20 channels of 20 posts');
      printRatio('archive switch / network switch', sw, swAnchor);
      printSplit('switch', SWITCH_STEPS, switchSteps);

    } finally {
      rmSync(archived, { recursive: true, force: true });
      rmSync(network, { recursive: true, force: true });
    }
  });
});
