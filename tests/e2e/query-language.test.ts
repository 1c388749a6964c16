// The query language in the real application: a search in Cyrillic and in Persian script, a price
// condition with its highlighted badges, either-or, and the settings window's warning about words
// that match nothing, in both languages.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readingRoutes, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');

const CHANNELS = [
  { name: 'kvartiry_ru', title: 'Квартиры', pages: [[
    { text: 'Сдаётся КВАРТИРА в центре, 4,200 ₪ в месяц', ageHours: 1 },
    { text: 'Продам диван, почти новый — 900 ₪', ageHours: 2 },
    { text: 'Квартира у моря: 6,500 ₪', ageHours: 3 },
  ]] },
  { name: 'dirot_il', title: 'דירות להשכרה', pages: [[
    { text: 'דחוף! דירת 3 חדרים בחיפה, 3,900 ש"ח', ageHours: 1.5 },
    { text: 'דירה בתל אביב 7,800 ₪', ageHours: 2.5 },
  ]] },
  { name: 'farsi_ch', title: 'کانال', pages: [[
    { text: 'من می‌خواهم یک آپارتمان اجاره کنم', ageHours: 0.5 },
    { text: 'urgent: laptop $650', ageHours: 4 },
  ]] },
];

describe('query language in the application', () => {
  let dir = '';
  let server: TestServer;
  let app: AppSession;

  const shown = () => app.execute<string[]>(`return ${hooks}.readingList.table._filtered.map((p) => p.text)`);
  async function search(query: string): Promise<void> {
    await app.execute(`const i = document.querySelector('.tb-search-input'); i.value = ''; i.dispatchEvent(new Event('input', { bubbles: true }))`);
    await app.waitFor(`return ${hooks}.readingList.table._searchQuery === ''`);
    await app.type('.tb-search-input', query);
    await app.waitFor(`return ${hooks}.readingList.table._searchQuery === arguments[0]`, 5000, query);
    await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
  }

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-query-'));
    const dataDir = join(dir, 'v1');
    mkdirSync(dataDir);
    server = await startServer({ channelsDir: dir, dataDir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, CHANNELS);
    app = await launchApp({ server });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
    const count = await app.run<number>(`
      const { Topic, settings, readingList } = ${hooks};
      const topic = await Topic.fromJson({ name: 'Rentals', channels: arguments[0] });
      settings.localTopics = [topic];
      settings.tableMode = 1;
      await settings.save();
      await readingList.showTopic(topic);
      return readingList.table._filtered.length;`, CHANNELS.map((c) => ({ name: c.title, url: `${server.url}/s/${c.name}` })));
    expect(count).toBe(7);
  });

  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it('finds a Cyrillic word in another case and highlights it', async () => {
    await search('квартира');
    expect(await shown()).toEqual(['Сдаётся КВАРТИРА в центре, 4,200 ₪ в месяц', 'Квартира у моря: 6,500 ₪']);
    const marked = await app.execute<string[]>(`return [...document.querySelectorAll('.tv-highlight-search')].map((e) => e.textContent)`);
    expect(marked).toContain('КВАРТИРА');
  });

  it('finds a Persian word whether typed with its zero-width non-joiner or with a space', async () => {
    await search('می‌خواهم');
    expect(await shown()).toEqual(['من می‌خواهم یک آپارتمان اجاره کنم']);
    await search('"می خواهم"');
    expect(await shown()).toEqual(['من می‌خواهم یک آپارتمان اجاره کنم']);
  });

  it('keeps the posts with a price under the amount and highlights their badges', async () => {
    await search('₪<5000');
    expect(await shown()).toEqual(['Сдаётся КВАРТИРА в центре, 4,200 ₪ в месяц', 'דחוף! דירת 3 חדרים בחיפה, 3,900 ש"ח', 'Продам диван, почти новый — 900 ₪']);
    const badges = await app.execute<string[]>(`return [...document.querySelectorAll('.prc-badge.prc-match .prc-main')].map((e) => e.textContent)`);
    expect(badges).toEqual(['4,200₪', '3,900₪', '900₪']);
    await app.screenshot(join(screenshots, 'query-price-search.png'));
  });

  it('takes either side of a lone "|"', async () => {
    await search('דחוף | urgent');
    expect(await shown()).toEqual(['דחוף! דירת 3 חדרים בחיפה, 3,900 ש"ח', 'urgent: laptop $650']);
    await search('₪3000..4000 | $<800');
    expect(await shown()).toEqual(['דחוף! דירת 3 חדרים בחיפה, 3,900 ש"ח', 'urgent: laptop $650']);
  });

  it.each([
    ['xx', 'match nothing'],
    ['he', 'לא מתאימות'],
  ])('the settings window flags a word that matches nothing (%s)', async (locale, words) => {
    await app.run(`const s = ${hooks}.settings; s.locale = arguments[0]; s.filterWords = ['spam', '₪']; s.notifyWords = ['₪3000..4500']; await s.save(); return true`, locale);
    await app.execute('window.__leaving = true');
    await app.navigate('options/options.html#global');
    await app.execute('if (window.__leaving) location.reload()');
    await app.waitFor(`return !window.__leaving && ${hooks}?.ready`);
    const warnings = await app.execute<Array<{ text: string; visible: boolean }>>(`
      return [...document.querySelectorAll('#tab-global .st-warning')].map((w) => ({ text: w.textContent, visible: !w.hidden && w.offsetHeight > 0 }));`);
    expect(warnings).toHaveLength(2);
    expect(warnings[0].visible).toBe(true);
    expect(warnings[0].text).toContain(words);
    expect(warnings[0].text).toContain('“₪”');
    expect(warnings[1].visible).toBe(false);
    // The examples read left to right in either language, so "<" never shows as ">".
    const examples = await app.execute<string[]>(`return [...document.querySelectorAll('#tab-global .st-syntax-example')].map((e) => getComputedStyle(e).direction)`);
    expect(new Set(examples)).toEqual(new Set(['ltr']));
    await app.execute(`document.querySelector('#tab-global .st-syntax').open = true; document.querySelector('#tab-global .st-warning').scrollIntoView({ block: 'start' })`);
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await app.setWindowSize(width, height);
      await app.run('await new Promise((r) => setTimeout(r, 600)); return true');
      await app.screenshot(join(screenshots, `options-empty-word-${locale}-${width}.png`));
    }
  });
});
