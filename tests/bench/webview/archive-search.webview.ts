// The search box over a large archive in the real application: 200,000 archived posts (written by
// the host's own search benchmark, build/archive_search_bench), the two-term query typed with the
// scope "Whole archive", timed from the end of the typing pause to the frame that shows the first
// screen of results, and to the frame that shows its first 100. Beside it, measured in the same
// run on the same file: the host's index query alone and the linear scan of the same posts.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { projectRoot, startServer, type TestServer } from '../../support/server.mjs';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { printFigure, printRatio } from '../figures';

const RUNS = 7;
const QUERY = 'מחיר דירה';
const tool = join(projectRoot, 'build/archive_search_bench');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
// Run without blocking the test runner, which must keep answering while they work.
const run = promisify(execFile);

/** A median the host's benchmark printed on the line that starts with `label`. */
function hostMedian(output: string, label: string): number {
  const line = output.split('\n').find((l) => l.trim().startsWith(label));
  const match = line ? /median\s+([\d.]+) ms/.exec(line) : null;
  if (!match) throw new Error(`no "${label}" in the host benchmark's output:\n${output}`);
  return Number(match[1]);
}

describe('archive search', () => {
  let server: TestServer;
  let dir: string;
  let archive: string;

  beforeAll(async () => {
    await run('cmake', ['--build', join(projectRoot, 'build'), '--target', 'archive_search_bench']);
    dir = mkdtempSync(join(tmpdir(), 'vantrell-search-bench-'));
    mkdirSync(join(dir, 'profile', 'data'), { recursive: true });
    archive = join(dir, 'profile', 'data', 'archive.db');
    await run(tool, ['--write', archive]);
    const files = join(dir, 'v1');
    mkdirSync(files);
    // The preview host never answers: the list holds what the archive gives.
    server = await startServer({
      dataDir: files,
      extraRoutes: [[/^\/s\/(bench_\d+)$/, async () => await sleep(120_000)]] as never,
    });
  }, 10 * 60_000);
  afterAll(async () => {
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  /** Types `text` into the search box and resolves once the search has started after the pause. */
  async function type(app: AppSession, text: string): Promise<void> {
    await app.run(`
      const input = document.querySelector('.tb-search-input');
      const before = performance.getEntriesByName('search-started')[0]?.startTime ?? -1;
      input.value = arguments[0];
      input.dispatchEvent(new Event('input', { bubbles: true }));
      while ((performance.getEntriesByName('search-started')[0]?.startTime ?? -1) === before) await new Promise((r) => setTimeout(r, 5));
      return true;`, text);
  }

  /** Opens the topic afresh (a list without earlier results) and waits for its archived posts. */
  async function openTopic(app: AppSession): Promise<void> {
    await app.run(`
      const { top } = ${hooks};
      const before = performance.getEntriesByName('list-painted')[0]?.startTime ?? -1;
      top.toolbar.selectTopic(top.topics.getAll()[0]);
      while ((performance.getEntriesByName('list-painted')[0]?.startTime ?? -1) === before) await new Promise((r) => setTimeout(r, 5));
      await new Promise((r) => setTimeout(r, 300));
      return true;`);
  }

  it('prints the two-term query to its first 100 results in the window, beside the host query and the linear scan', { timeout: 20 * 60_000 }, async () => {
    // A topic of three of the archive's channels, which the next start opens.
    const first = await launchApp({ server, dataDir: dir });
    await first.waitFor(`return ${hooks}?.ready === true`, 60_000);
    await first.run(`
      const { Topic, settings } = ${hooks};
      const channels = ['bench_0', 'bench_1', 'bench_2'].map((name) => ({ name, url: arguments[0] + '/s/' + name }));
      settings.localTopics = [await Topic.fromJson({ name: 'Search', channels })];
      settings.refreshInterval = 0;
      await settings.save();
      return true;`, server.url);
    await first.close();

    const app = await launchApp({ server, dataDir: dir });
    const window: number[] = [];
    const firstScreen: number[] = [];
    // From the typing pause: each step's time after the one before it.
    const steps = {
      'search-asked': 'the archive asked',
      'search-arrived': "its answer arrived (the host's query and carriage; the list filtered meanwhile)",
      'search-answered': 'the answer read (parsed, posts built)',
      'search-listed': 'matched and listed (filter, merge, rows built)',
      'search-first-painted': 'the first screen painted',
      'search-painted': 'the rest of the first page read, joined below, painted',
    } as const;
    const split: Record<string, number[]> = Object.fromEntries(Object.keys(steps).map((name) => [name, []]));
    let results = 0;
    let idle: Record<string, number[]> = {};
    try {
      await app.waitFor(`return performance.getEntriesByName('first-list-painted').length > 0 || undefined`, 60_000);
      await app.waitFor(`return document.querySelector('.as-scope') !== null`, 10_000);
      await app.click('.as-scope');
      await app.waitFor(`return document.querySelector('.as-scope').getAttribute('aria-pressed') === 'true'`, 5_000);
      for (let sample = 0; sample < RUNS; sample++) {
        await type(app, '');
        await openTopic(app);
        await type(app, QUERY);
        const times = await app.waitFor<{ at: Record<string, number>; shown: number }>(`
          const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
          const started = at('search-started');
          if (!(at('search-painted') > started)) return undefined;
          return { at: Object.fromEntries(arguments[0].map((name) => [name, at(name) - started])), shown: ${hooks}.readingList.table.displayCount };`, 30_000, Object.keys(steps));
        window.push(times.at['search-painted']);
        firstScreen.push(times.at['search-first-painted']);
        let before = 0;
        for (const name of Object.keys(steps)) {
          split[name].push(times.at[name] - before);
          before = times.at[name];
        }
        results = times.shown;
        await sleep(500);
      }
      // The same archive call with nothing else going on, from the page: the host's query, its
      // encoding and the carriage, for the first screen and for the first page.
      idle = await app.run<Record<string, number[]>>(`
        const [query, runs] = arguments;
        const out = {};
        for (const limit of [30, 100]) {
          out[limit] = [];
          for (let i = 0; i < runs; i++) {
            const start = performance.now();
            await window.__vantrellHost.invoke('archive:search', { anyOf: [query.split(' ')], limit });
            out[limit].push(performance.now() - start);
          }
        }
        return out;`, QUERY, RUNS);
    } finally {
      await app.close();
    }
    const host = await run(tool, ['--on', archive], { maxBuffer: 1 << 20 });
    process.stdout.write(host.stdout);
    const index = hostMedian(host.stdout, 'index, first 100 candidates, every channel');
    const scan = hostMedian(host.stdout, 'anchor: linear scan until 100 match');

    const figure = printFigure('figure', 'window: two-term query → first 100 results painted', window, 'ms', 1, `"${QUERY}", Whole archive, 200,000 posts; ${results} shown`);
    printFigure('figure', 'window: two-term query → first screen of results painted', firstScreen, 'ms', 1, 'the results that fill the window');
    for (const [name, what] of Object.entries(steps)) printFigure('split', `window: … ${what}`, split[name], 'ms', 1);
    for (const [limit, times] of Object.entries(idle)) printFigure('split', `window: the archive call alone, idle, ${limit} candidates`, times, 'ms', 1);
    printFigure('figure', 'host: index query → first 100 candidates', [index], 'ms', 2, 'median of the host benchmark');
    const anchor = printFigure('anchor', 'host: linear scan until 100 match', [scan], 'ms', 2, 'median of the host benchmark');
    printRatio('window search / linear scan', figure, anchor);
    printRatio('window search / host index query', figure, index);
  });
});
