// The search box answers from the archive in the real application: a post archived long ago and
// not in the list is found (a word after a Hebrew prefix letter, and a two-letter word), the
// header says how many the archive held, and the scope choice beside the search box reaches
// every archived channel; in both languages, at two window sizes.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readingRoutes, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');

const CHANNELS = [
  { name: 'dirot_search', title: 'דירות', pages: [[
    { text: 'דירת 3 חדרים בחיפה', ageHours: 1 },
    { text: 'מחסן להשכרה', ageHours: 2 },
  ]] },
  { name: 'gadgets_search', title: 'Gadgets', pages: [[{ text: 'A new phone', ageHours: 1.5 }]] },
];
const OLD = 'דירה ישנה והמחיר 3,000 ש"ח';
const OLD_TV = 'An old tv set, works';
const ELSEWHERE = 'המחיר הכי טוב בעיר';

describe('search over the archive in the application', () => {
  let dir = '';
  let server: TestServer;
  let app: AppSession;

  const shown = () => app.execute<string[]>(`return ${hooks}.readingList.table._filtered.map((p) => p.text)`);
  const header = () => app.execute<string>(`return document.querySelector('.tt-sticky-header').textContent`);
  async function search(query: string): Promise<void> {
    await app.execute(`const i = document.querySelector('.tb-search-input'); i.value = ''; i.dispatchEvent(new Event('input', { bubbles: true }))`);
    await app.waitFor(`return ${hooks}.readingList.table._searchQuery === ''`);
    if (query !== '') {
      await app.type('.tb-search-input', query);
      await app.waitFor(`return ${hooks}.readingList.table._searchQuery === arguments[0]`, 5000, query);
    }
    await app.run(`await ${hooks}.controller._archiveSearch.settled; await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true`);
  }

  /** Archives 60 posts of a channel newer than the one that holds `text`, so only the newer are painted. */
  async function archive(channel: string, ageDays: number, texts: string[]): Promise<void> {
    await app.run(`
      const [channel, ageDays, texts] = arguments;
      const day = 86400000;
      const posts = [];
      texts.forEach((text, i) => posts.push({ number: 1 + i, url: 'https://t.me/' + channel + '/' + (1 + i), published: Date.now() - ageDays * day - i * 60000, text, html: text }));
      for (let n = 10; n < 70; n++) posts.push({ number: n, url: 'https://t.me/' + channel + '/' + n, published: Date.now() - 20 * day + n * 60000, text: 'filler ' + n, html: 'filler ' + n });
      await window.__vantrellHost.invoke('archive:put', { channel: { id: channel, title: channel }, posts });
      return true;`, channel, ageDays, texts);
  }

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-archive-search-'));
    const dataDir = join(dir, 'v1');
    mkdirSync(dataDir);
    server = await startServer({ channelsDir: dir, dataDir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, CHANNELS);
    app = await launchApp({ server });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
    await app.waitFor(`return ${hooks}.ready === true`, 30_000);
    await archive('dirot_search', 40, [OLD, OLD_TV]);
    await archive('elsewhere_search', 50, [ELSEWHERE]);
    await app.run(`
      const { Topic, settings, readingList } = ${hooks};
      const topic = await Topic.fromJson({ name: 'Rentals', channels: arguments[0] });
      settings.localTopics = [topic];
      settings.tableMode = 1;
      await settings.save();
      await readingList.showTopic(topic);
      return true;`, CHANNELS.map((c) => ({ name: c.title, url: `${server.url}/s/${c.name}` })));
    const texts = await app.execute<string[]>(`return ${hooks}.readingList.table._messages.map((p) => p.text)`);
    expect(texts).toContain('A new phone');
    expect(texts).not.toContain(OLD);
  });

  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('finds an archived post that is not in the list, by a word after a prefix letter', async () => {
    await search('מחיר');
    expect(await shown()).toEqual([OLD]);
    expect(await header()).toContain('1 found in the archive');
  });

  it('finds a two-letter word by reading the archived posts', async () => {
    await search('tv');
    expect(await shown()).toEqual([OLD_TV]);
    await search('');
    expect(await header()).not.toContain('found in the archive');
  });

  it('reaches every archived channel by the scope choice, and back', async () => {
    await search('מחיר');
    expect(await shown()).toEqual([OLD]);
    await app.execute(`document.querySelector('.as-scope').click()`);
    await app.run(`await ${hooks}.controller._archiveSearch.settled; return true`);
    expect(await shown()).toEqual([OLD, ELSEWHERE]);
    expect(await header()).toContain('2 found in the archive');
    expect(await app.execute(`return document.querySelector('.as-scope').textContent`)).toBe('Whole archive');
    await app.execute(`document.querySelector('.as-scope').click()`);
    await app.run(`await ${hooks}.controller._archiveSearch.settled; return true`);
    expect(await shown()).toEqual([OLD]);
    expect(await app.execute(`return document.querySelector('.as-scope').getAttribute('aria-pressed')`)).toBe('false');
  });

  it('paints the first screen of many results first, and the rest of the page joins below without moving the reader', async () => {
    // 130 archived posts hold the word, older than the channel's painted posts, newest first by number.
    const total = 130;
    await app.run(`
      const [count] = arguments;
      const day = 86400000;
      const posts = Array.from({ length: count }, (_, i) => ({ number: 200 + i, url: 'https://t.me/dirot_search/' + (200 + i),
        published: Date.now() - 30 * day + i * 60000, text: 'שולחן עץ מספר ' + i, html: 'שולחן עץ מספר ' + i }));
      await window.__vantrellHost.invoke('archive:put', { channel: { id: 'dirot_search', title: 'dirot_search' }, posts });
      // When the rest joins, the reader is at the end of the first screen, where a list that grows
      // below most easily moves what is under the eyes.
      const table = ${hooks}.readingList.table;
      const addBelow = table.addBelow;
      window.__joins = [];
      table.addBelow = function (...args) {
        window.scrollTo(0, document.documentElement.scrollHeight);
        const rows = () => [...document.querySelectorAll('.tv-row')];
        const index = rows().findLastIndex((e) => e.getBoundingClientRect().top <= innerHeight / 2);
        const join = { shown: this.displayCount, index, url: this._filtered[index].url, top: rows()[index].getBoundingClientRect().top };
        addBelow.apply(this, args);
        join.after = this.displayCount;
        join.topAfter = rows()[this._filtered.findIndex((p) => p.url === join.url)].getBoundingClientRect().top;
        window.__joins.push(join);
      };
      return true;`, total);
    try {
      await search('שולחן');
      const joins = await app.execute<Array<{ shown: number; index: number; after: number; top: number; topAfter: number }>>('return window.__joins');
      expect(joins).toHaveLength(1);
      expect(joins[0].shown).toBe(30);
      expect(joins[0].index).toBeGreaterThan(10);
      expect(joins[0].after).toBe(100);
      expect(joins[0].topAfter).toBe(joins[0].top);
      // Newest first, each once, and in the end every one of them found.
      const texts = await shown();
      expect(texts).toEqual(Array.from({ length: total }, (_, i) => `שולחן עץ מספר ${total - 1 - i}`));
      expect(await header()).toContain(`${total} found in the archive`);
    } finally {
      await app.execute(`delete ${hooks}.readingList.table.addBelow; return true`);
      await search('');
    }
  });

  it.each([
    ['xx', 'found in the archive', 'Whole archive'],
    ['he', 'נמצאו בארכיון', 'כל הארכיון'],
  ])('shows the count and the scope choice in its language (%s)', async (locale, found, everywhere) => {
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, locale);
    await app.restart();
    await app.waitFor(`return ${hooks}.ready === true && ${hooks}.readingList.table._messages.length > 0`, 30_000);
    await app.run(`await ${hooks}.controller.settled(); return true`);
    await search('מחיר');
    await app.execute(`document.querySelector('.as-scope').click()`);
    await app.run(`await ${hooks}.controller._archiveSearch.settled; await new Promise((r) => setTimeout(r, 300)); return true`);
    expect(await shown()).toEqual([OLD, ELSEWHERE]);
    expect(await header()).toContain(found);
    expect(await app.execute(`return document.querySelector('.as-scope').textContent`)).toBe(everywhere);
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await app.setWindowSize(width, height);
      await app.run('await new Promise((r) => setTimeout(r, 600)); return true');
      await app.screenshot(join(screenshots, `archive-search-${locale}-${width}.png`));
    }
  });
});
