// The pages' storage in the real application: confirmed saves survive the kill of every process,
// the web view's storage of earlier versions is taken over once, and a settings page shown inside
// the main window shares the one storage and its change notifications.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

/** The value saved as item `i` of trial `t`: the page and this test compute it alike. */
const valueOf = (t: number, i: number) => ({ t, i, text: 'שלום ' + 'x'.repeat(Math.abs(i * 37) % 700), list: [i, String(i)] });

describe('storage', () => {
  let server: TestServer;
  let root: string;

  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.close();
  });

  function freshRoot(): string {
    root = mkdtempSync(join(tmpdir(), 'vantrell-storage-e2e-'));
    return root;
  }

  it('keeps every confirmed save when all processes are killed at once (50 trials)', async () => {
    freshRoot();
    const trials = 50;
    const saved = new Map<string, unknown>(); // key -> value confirmed stored
    const removing = new Set<string>(); // keys about to be removed: stored or not
    const removed = new Set<string>(); // keys confirmed removed
    const counters: number[] = []; // per trial, the highest confirmed counter
    let confirmedTotal = 0;
    const lost = new Set<string>();

    const check = async (app: AppSession): Promise<void> => {
      const stored = await app.run<Record<string, unknown>>(`return ${hooks}.storage.get(null);`);
      for (const [key, value] of saved) {
        if (removing.has(key) && !(key in stored)) continue;
        if (JSON.stringify(stored[key]) !== JSON.stringify(value)) lost.add(`${key} (saved)`);
      }
      for (const key of removed) if (key in stored) lost.add(`${key} (removed, came back)`);
      const counter = Number(stored.counter ?? 0);
      if (counters.length > 0 && counter < counters[counters.length - 1]) lost.add(`counter ${counter} < ${counters.at(-1)}`);
    };

    try {
      for (let trial = 1; trial <= trials; trial++) {
        const app = await launchApp({ server, dataDir: root, killable: true, page: 'options/options.html' });
        await check(app);
        const seenBefore = server.requests.length;
        // Saves one after another, each reported to the test server only once it is confirmed.
        await app.execute(`
          const valueOf = ${valueOf.toString()}; // written into the script: the pages' policy allows no eval
          const trial = arguments[1];
          const report = (what) => window.__vantrellHost.invoke('fetch_url', { url: arguments[2] + '/status/200?' + what }).catch(() => {});
          const storage = ${hooks}.storage;
          window.__saveError = null;
          (async () => {
            for (let i = 1; ; i++) {
              const key = 't' + trial + '-' + i;
              const n = trial * 100000 + i;
              if (i % 4 === 0) {
                await storage.set({ [key]: valueOf(trial, i), [key + 'b']: valueOf(trial, -i), counter: n });
                report('saved=' + key + '&saved=' + key + 'b&n=' + n);
              } else {
                await storage.set({ [key]: valueOf(trial, i), counter: n });
                report('saved=' + key + '&n=' + n);
              }
              if (i % 7 === 0) {
                // Said before it happens (and heard by the server), so a kill in between is no loss.
                const gone = 't' + trial + '-' + (i - 1);
                await report('removing=' + gone);
                await storage.remove(gone);
                report('removed=' + gone);
              }
            }
          })().catch((error) => { window.__saveError = String(error); });`, valueOf.toString(), trial, server.url);
        const reports = () => server.requests.slice(seenBefore).filter((r) => r.path === '/status/200');
        const killAfter = 3 + Math.floor(Math.random() * 40);
        for (let wait = 0; wait < 400 && reports().length < killAfter; wait++) await new Promise((r) => setTimeout(r, 25));
        await new Promise((r) => setTimeout(r, Math.floor(Math.random() * 30)));
        const saveError = await app.execute('return window.__saveError').catch((error: unknown) => {
          throw new Error(`trial ${trial}: ${String(error)}\nthe application's last output:\n${app.appOutput().slice(-4000)}`);
        });
        await app.crash();
        await app.close();
        await new Promise((r) => setTimeout(r, 50)); // a report sent just before the kill
        let highest = 0;
        for (const report of reports()) {
          const params = new URLSearchParams(report.search);
          for (const key of params.getAll('saved')) {
            const [t, i] = key.replace(/^t/, '').replace(/b$/, '').split('-').map(Number);
            saved.set(key, valueOf(t, key.endsWith('b') ? -i : i));
            removed.delete(key);
            confirmedTotal++;
          }
          for (const key of params.getAll('removing')) removing.add(key);
          for (const key of params.getAll('removed')) {
            saved.delete(key);
            removed.add(key);
          }
          highest = Math.max(highest, Number(params.get('n') ?? 0));
        }
        expect(saveError, `trial ${trial}`).toBeNull();
        expect(highest, `trial ${trial} confirmed no save`).toBeGreaterThan(0);
        counters.push(highest);
      }
      const app = await launchApp({ server, dataDir: root });
      await check(app);
      await app.close();
      console.log(`storage crash trials: ${trials} kills of every process, ${confirmedTotal} confirmed saves, ` +
        `${removed.size} confirmed removals, ${lost.size} lost`);
      expect([...lost]).toEqual([]);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  }, 20 * 60 * 1000);

  it("takes over the web view's earlier storage once, on the first start with the new store", async () => {
    freshRoot();
    const entries = [{ name: 'Deals', url: `${server.url}/s/deals` }];
    try {
      let app = await launchApp({ server, dataDir: root });
      // What an earlier version left in the web view's storage, in the same encoding.
      await app.execute(`
        localStorage.setItem('ss_0003', 'U2FsdGVkX1-cipher_text');
        localStorage.setItem('pendingTopicSelection', '\\u0001json:' + JSON.stringify(arguments[0]));`, entries);
      await app.close();
      const data = join(root, 'profile/data');
      for (const name of readdirSync(data)) if (name.startsWith('storage.db')) rmSync(join(data, name));

      app = await launchApp({ server, dataDir: root });
      expect(await app.run(`return ${hooks}.storage.get(['ss_0003', 'pendingTopicSelection']);`))
        .toEqual({ ss_0003: 'U2FsdGVkX1-cipher_text', pendingTopicSelection: entries });
      await app.run(`await ${hooks}.storage.remove('ss_0003'); await ${hooks}.storage.set({ pendingTopicSelection: [] });`);
      await app.close();

      // Once only: what the pages removed or changed since stays so.
      app = await launchApp({ server, dataDir: root });
      // Everything stored, less what the window keeps of its own (when each topic was last looked at).
      expect(await app.run(`const all = await ${hooks}.storage.get(null); delete all.topicsLookedAt; delete all.unreadOnly; return all;`))
        .toEqual({ pendingTopicSelection: [] });
      expect(await app.execute(`return localStorage.getItem('ss_0003')`)).toBe('U2FsdGVkX1-cipher_text');
      await app.close();
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });

  it('copies a damaged store aside and tells of it once, in the main window, with the copy', async () => {
    freshRoot();
    try {
      let app = await launchApp({ server, dataDir: root });
      await app.run(`
        const { Topic, settings } = ${hooks};
        settings.localTopics = [await Topic.fromJson({ name: 'Kept', channels: [{ name: 'A', url: arguments[0] }] })];
        settings.filterWords = ['x'.repeat(3000)];
        await settings.save();`, `${server.url}/s/techreview`);
      await app.close();
      // The last 4 KB of the file overwritten.
      const data = join(root, 'profile/data');
      const file = join(data, 'storage.db');
      const bytes = readFileSync(file);
      for (let i = bytes.length - 4096; i < bytes.length; i++) bytes[i] = (i * 131 + 7) % 251;
      writeFileSync(file, bytes);

      app = await launchApp({ server, dataDir: root });
      const copies = readdirSync(data).filter((name) => /^storage\.db\.damaged-\d{8}T\d{6}Z$/.test(name));
      expect(copies.length).toBe(1);
      expect(readFileSync(join(data, copies[0])).equals(bytes)).toBe(true);
      const notice = await app.waitFor<string>(`return [...document.querySelectorAll('[role="dialog"]')].map((d) => d.textContent).find((t) => t.includes('storage.db.damaged-'))`);
      expect(notice).toContain(join(data, copies[0]));
      mkdirSync(join(projectRoot, 'build/screenshots'), { recursive: true });
      await app.screenshot(join(projectRoot, 'build/screenshots/storage-damaged-notice-he.png'));
      await app.execute(`[...document.querySelectorAll('.al-wrapper')].find((w) => w.textContent.includes('storage.db.damaged-')).querySelector('.al-btn-primary').click()`);
      // Closed: the notice is done with.
      await app.waitFor(`return ${hooks}.storage.get(['storage-damaged-copy']).then((found) => !('storage-damaged-copy' in found))`);
      await app.close();

      // Told once.
      app = await launchApp({ server, dataDir: root });
      await app.run(`await new Promise((r) => setTimeout(r, 1500)); return true`);
      expect(await app.execute(`return [...document.querySelectorAll('[role="dialog"]')].some((d) => d.textContent.includes('storage.db.damaged-') && d.offsetParent !== null)`)).toBe(false);
      await app.close();
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });

  it('shares the storage and its notifications with a settings page shown inside the main window', async () => {
    const app = await launchApp({ server });
    try {
      await app.execute(`
        window.__changes = [];
        // Only this test's keys: the window keeps its own keys too (when a topic was last looked at).
        const own = (changes) => Object.keys(changes).some((key) => key === 'fromFrame' || key === 'fromMain');
        window.__ownChanges = own;
        ${hooks}.storage.onChanged.addListener((changes) => own(changes) && window.__changes.push(changes));
        const frame = document.createElement('iframe');
        frame.id = 'editor-frame';
        frame.src = '/options/options.html#groups';
        document.body.append(frame);`);
      const frame = `document.getElementById('editor-frame').contentWindow`;
      await app.waitFor(`return ${frame}.__vantrellAutomation?.ready`);
      await app.run(`
        ${frame}.__changes = [];
        ${frame}.__vantrellAutomation.storage.onChanged.addListener((changes) => window.__ownChanges(changes) && ${frame}.__changes.push(changes));
        await ${frame}.__vantrellAutomation.storage.set({ fromFrame: ['a'] });
        await ${hooks}.storage.set({ fromMain: 2 });`);
      await app.waitFor(`return window.__changes.length === 2 && ${frame}.__changes.length === 2`);
      expect(await app.execute(`return [window.__changes, ${frame}.__changes]`)).toEqual([
        [{ fromFrame: { newValue: ['a'] } }, { fromMain: { newValue: 2 } }],
        [{ fromFrame: { newValue: ['a'] } }, { fromMain: { newValue: 2 } }],
      ]);
      expect(await app.run(`return ${frame}.__vantrellAutomation.storage.get(['fromFrame', 'fromMain']);`))
        .toEqual({ fromFrame: ['a'], fromMain: 2 });
      expect(await app.execute(`return localStorage.length`)).toBe(0);
    } finally {
      await app.close();
    }
  });
});
