// The reading list inside the real application: 1,000 posts of 20 channels, read from preview
// pages of the local test server by the product's own flow and parser. Figures per view mode:
// merging the posts and rendering the first 100; a re-filter for a typed search; appending the
// next 100 as the scroll would; each alone, with the page's layout, and up to the painted frame.
// The anchor, measured in the same run, is the bare cost of 100 plain table rows of six text
// cells (the posts' titles), built and laid out; the measure of the painted frame is checked on
// 100 boxes with and without a blurred shadow, whose cost is almost all paint.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { Cipher } from '../../../pages/common/model/cipher';
import { readingRoutes, samplePages, writeReadingChannels } from '../../support/reading-channels';
import { startServer, type TestServer } from '../../support/server.mjs';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { printFigure, printRatio } from '../figures';

const CHANNELS = 20;
const POSTS_PER_CHANNEL = 50;
const RUNS = 12;
/** Runs up to the painted frame: each waits for two frames. */
const PAINTED_RUNS = 6;

/** The time of every run, in milliseconds. */
type Time = number[];

interface Figures {
  posts: number;
  anchor: Time;
  modes: Array<{ mode: string; first: Time; firstLaid: Time; append: Time; appendLaid: Time }>;
  filter: Time;
  search: Time;
  searchShown: number;
}

describe('reading list in the web view', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-list-bench-'));
    const dataDir = join(dir, 'v1');
    mkdirSync(dataDir);
    writeFileSync(join(dataDir, 'data.dat'), Cipher.encJ1({ type: 'banners', banners: [] }).data!);
    server = await startServer({ channelsDir: dir, dataDir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, Array.from({ length: CHANNELS }, (_, c) => ({
      name: `bench_${c + 1}`,
      title: c % 2 === 0 ? `ערוץ מבצעים ${c + 1}` : `Deals channel ${c + 1}`,
      pages: samplePages(c % 2 === 0, 1, POSTS_PER_CHANNEL, c + 1),
    })));
    app = await launchApp({ server });
    await app.setWindowSize(1280, 900);
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('prints merge-and-first-render, re-filter and append times per view mode', async () => {
    const figures = await app.run<Figures | { error: string }>(`
      const { Channel, DateLimitedFlow, readingList } = ${hooks};
      const [origin, count, runs] = arguments;
      const table = readingList.table;
      const channels = Array.from({ length: count }, (_, c) => Channel.fromUrlName(origin + '/s/bench_' + (c + 1), 'bench_' + (c + 1)));
      const posts = await new DateLimitedFlow({ ef_fetchDateLimit: 0 }, 7).start(channels);
      table.doTopicRefresh(channels, false, 'l_bench');
      table.setSideMode(1);

      // Every run's time. performance.now() moves in whole milliseconds here, so the anchor (a few
      // milliseconds) is timed as a batch of four.
      const timed = (fn, before, batch = 1) => {
        const all = [];
        for (let i = 0; i < runs; i++) {
          let spent = 0;
          for (let b = 0; b < batch; b++) {
            before?.();
            const start = performance.now();
            fn();
            spent += performance.now() - start;
          }
          all.push(spent / batch);
        }
        return all;
      };
      const layout = () => document.body.offsetHeight;
      const host = document.createElement('table');
      table.el_table.before(host);
      const anchor = timed(() => {
        for (let i = 0; i < 100; i++) {
          const row = host.insertRow();
          for (let c = 0; c < 6; c++) row.insertCell().textContent = posts[i].displayTitle;
        }
        layout();
      }, () => { host.replaceChildren(); layout(); }, 4);
      host.remove();

      const modes = [];
      for (const [mode, name] of [[1, 'expandable table'], [2, 'table + viewer'], [3, 'cards']]) {
        table.setTableMode(mode);
        const reset = () => { table.clear(true); for (const p of posts) p.isNew = false; };
        const first = timed(() => table.addItems(posts), reset);
        const firstLaid = timed(() => { table.addItems(posts); layout(); }, reset);
        const grow = () => { const from = table._displayCount; table._displayCount = Math.min(from + 100, table._filtered.length); table._renderItems(true, from); };
        const append = timed(grow, () => { reset(); table.addItems(posts); layout(); });
        const appendLaid = timed(() => { grow(); layout(); }, () => { reset(); table.addItems(posts); layout(); });
        modes.push({ mode: name, first, firstLaid, append, appendLaid });
      }

      table.setTableMode(2);
      table.clear(true);
      table.addItems(posts);
      const words = ['w', 'wi', 'wir', 'wire', 'wirel', 'wirele', 'wireles', 'wireless'];
      let w = 0;
      const filter = timed(() => { table._searchQuery = words[w++ % words.length]; table._applyFilters(); });
      w = 0;
      const search = timed(() => { table.setSearchQuery(words[w++ % words.length]); layout(); });
      const searchShown = table._filtered.length;
      table.setSearchQuery('');
      window.__benchPosts = posts;
      return { posts: posts.length, anchor, modes, filter, search, searchShown };`, server.url, CHANNELS, RUNS);
    if ('error' in figures) throw new Error(figures.error);

    // Up to the painted frame. A frame's callbacks run before its style, layout and paint, so the
    // callback of the frame after it runs once that frame is drawn; a timer set in the first
    // callback runs before the paint here, and would miss it.
    const untilPainted = `const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const beforePaint = () => new Promise((r) => requestAnimationFrame(() => { document.body.offsetHeight; setTimeout(r, 0); }));`;

    // The measure checked on a known-costly paint: 100 boxes with and without a blurred shadow,
    // which costs little to lay out and much to paint in software.
    const check = await app.run<Record<string, Time> | { error: string }>(`
      ${untilPainted}
      const [runs] = arguments;
      const host = document.createElement('div');
      host.style.cssText = 'position: fixed; inset: 0; z-index: 100; display: flex; flex-wrap: wrap; gap: 8px; padding: 8px; background: #fff';
      document.body.append(host);
      const boxes = (shadow) => {
        for (let i = 0; i < 100; i++) {
          const box = document.createElement('div');
          box.textContent = 'card ' + i;
          box.style.cssText = 'width: 110px; height: 70px; background: #fafafa; border-radius: 8px' + (shadow ? '; box-shadow: 0 12px 60px 12px rgba(0, 0, 0, 0.45)' : '');
          host.append(box);
        }
      };
      const timed = async (shadow, until) => {
        const all = [];
        for (let i = 0; i < runs; i++) {
          host.replaceChildren();
          await painted();
          const start = performance.now();
          boxes(shadow);
          await until();
          all.push(performance.now() - start);
        }
        return all;
      };
      const out = {};
      for (const [name, until] of [['painted', painted], ['beforePaint', beforePaint]]) {
        out[name + 'Plain'] = await timed(false, until);
        out[name + 'Shadow'] = await timed(true, until);
      }
      host.remove();
      return out;`, PAINTED_RUNS * 3);
    if ('error' in check) throw new Error(String(check.error));

    // Up to the painted frame, one script per view mode (each waits for frames).
    const painted: Record<string, { first: Time; append: Time }> = {};
    for (const [mode, name] of [[1, 'expandable table'], [2, 'table + viewer'], [3, 'cards']] as const) {
      const times = await app.run<{ first: Time; append: Time } | { error: string }>(`
        ${untilPainted}
        const { readingList } = ${hooks};
        const [mode, runs] = arguments;
        const table = readingList.table;
        const posts = window.__benchPosts;
        const layout = () => document.body.offsetHeight;
        // The work, the frame's style and layout, and its paint.
        const timed = async (fn, before) => {
          const all = [];
          for (let i = 0; i < runs; i++) {
            before();
            await painted();
            const start = performance.now();
            fn();
            await painted();
            all.push(performance.now() - start);
          }
          return all;
        };
        table.setTableMode(mode);
        const reset = () => { table.clear(true); for (const p of posts) p.isNew = false; };
        const grow = () => { const from = table._displayCount; table._displayCount = Math.min(from + 100, table._filtered.length); table._renderItems(true, from); };
        const first = await timed(() => table.addItems(posts), reset);
        const append = await timed(grow, () => { reset(); table.addItems(posts); layout(); });
        return { first, append };`, mode, PAINTED_RUNS);
      if ('error' in times) throw new Error(times.error);
      painted[name] = times;
    }

    console.log(`reading list: ${figures.posts} posts of ${CHANNELS} channels, ${RUNS} runs of each; load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`);
    const anchor = printFigure('anchor', '100 plain rows of six text cells, built and laid out', figures.anchor, 'ms', 1, 'batches of 4');
    // The measure of the painted frame, checked: what a blurred shadow adds to 100 boxes.
    const plain = printFigure('anchor', '100 plain boxes up to the painted frame', check.paintedPlain, 'ms', 1, 'two frames');
    const shadowed = printFigure('anchor', '100 boxes with a blurred shadow, the same', check.paintedShadow, 'ms', 1, 'two frames');
    printRatio('blurred shadow / plain, up to the painted frame', shadowed, plain);
    const plainEarly = printFigure('anchor', '100 plain boxes to a timer after the frame', check.beforePaintPlain, 'ms', 1, 'the earlier measure');
    const shadowedEarly = printFigure('anchor', '100 boxes with a blurred shadow, the same', check.beforePaintShadow, 'ms', 1, 'the earlier measure');
    printRatio('blurred shadow / plain, to a timer after the frame', shadowedEarly, plainEarly);
    for (const m of figures.modes) {
      printFigure('figure', `${m.mode}: addItems + first 100 rendered`, m.first, 'ms', 1);
      const laid = printFigure('figure', `${m.mode}: the same with layout`, m.firstLaid, 'ms', 1, 'target ≤ 50 ms');
      printRatio(`${m.mode}: first 100 with layout / anchor`, laid, anchor);
      printFigure('figure', `${m.mode}: first 100 up to the painted frame`, painted[m.mode].first, 'ms', 1, 'target ≤ 50 ms');
      printFigure('figure', `${m.mode}: next 100 appended`, m.append, 'ms', 1);
      printFigure('figure', `${m.mode}: next 100 appended with layout`, m.appendLaid, 'ms', 1, 'target ≤ 50 ms');
      printFigure('figure', `${m.mode}: next 100 appended up to the painted frame`, painted[m.mode].append, 'ms', 1, 'target ≤ 50 ms');
    }
    printFigure('figure', `typed search over ${figures.posts} posts: re-filter`, figures.filter, 'ms', 1, 'target ≤ 16 ms');
    printFigure('figure', 'typed search: with the new first rows laid out', figures.search, 'ms', 1, `${figures.searchShown} posts shown`);
  });
});
