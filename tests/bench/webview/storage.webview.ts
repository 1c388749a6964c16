// Saving and reading the pages' storage inside the real application: a settings save (fourteen
// keys of encrypted text), a large topics value, and a read of the fourteen keys. Anchors from the
// same run: the bridge's round trip doing next to nothing (greet), and the web view's own localStorage,
// which answers at once but keeps nothing through a crash.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { printFigure } from '../figures';

const RUNS = 60;

describe('storage in the web view', () => {
  let app: AppSession;

  beforeAll(async () => {
    app = await launchApp({ page: 'options/options.html' });
  });
  afterAll(async () => {
    await app?.close();
  });

  it('prints the time of a confirmed save and of a read', async () => {
    const figures = await app.run<Record<string, number[]>>(`
      const storage = ${hooks}.storage;
      const runs = arguments[0];
      const cipher = (n) => 'U2FsdGVkX1' + 'abcdefghij_-'.repeat(Math.ceil(n / 12)).slice(0, n);
      const settings = (run) => Object.fromEntries(Array.from({ length: 14 }, (_, k) =>
        ['ss_' + String(k + 1).padStart(4, '0'), cipher(120 + k * 20) + run]));
      const topics = (run) => ({ tt_topics: cipher(50000) + run });
      const time = async (work) => {
        const times = [];
        for (let run = 0; run < runs; run++) {
          const started = performance.now();
          await work(run);
          times.push(performance.now() - started);
        }
        return times;
      };
      const keys = Object.keys(settings(0));
      return {
        'settings save (14 keys)': await time((run) => storage.set(settings(run))),
        'topics save (50 KB)': await time((run) => storage.set(topics(run))),
        'settings read (14 keys)': await time(() => storage.get(keys)),
        'anchor: bridge round trip (greet)': await time(() => window.__vantrellHost.invoke('greet', { name: '' })),
        'anchor: localStorage settings write (not durable)': await time((run) => {
          for (const [key, value] of Object.entries(settings(run))) localStorage.setItem('bench-' + key, value);
        }),
      };`, RUNS);
    if (!figures || 'error' in figures) throw new Error(`the benchmark failed: ${JSON.stringify(figures)}`);
    console.log(`storage: ${RUNS} runs of each, one call per run:`);
    for (const [name, times] of Object.entries(figures)) {
      const anchor = name.startsWith('anchor: ');
      printFigure(anchor ? 'anchor' : 'figure', anchor ? name.slice('anchor: '.length) : name, times, 'ms', 1);
    }
  });
});
