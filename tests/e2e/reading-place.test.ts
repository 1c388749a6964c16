// The reader's place in the list, in the real application against the local test server: older
// posts loaded by scrolling down, newer posts of a refresh, and late changes of height above
// the window leave the post under the reader's eyes where it was, in every view; newer posts
// wait behind a pill at the top. And the density of the views: cards as tall as their content
// in enough columns, no placeholder picture, table columns without values taking no room.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Cipher } from '../../pages/common/model/cipher';
import { addFreshPosts, readingRoutes, type ReadingPost, sampleText, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

enum Mode { Inline = 1, Window = 2, Grid = 3 }

/**
 * Channels that post at different rates, so that a channel's older page holds posts newer than
 * the oldest listed post of a slower channel: a page of older posts lands between listed rows.
 */
const RATES = [0.4, 0.7, 1, 1.6, 2.5, 4];
const PAGES = 4;
const PER_PAGE = 20;
const channelName = (c: number) => `pace_${c}`;

function pages(c: number): ReadingPost[][] {
  const hebrew = c % 2 === 0;
  return Array.from({ length: PAGES }, (_, page) =>
    Array.from({ length: PER_PAGE }, (_, i) => {
      const index = page * PER_PAGE + i;
      return { text: sampleText(hebrew, index + c, c * 1000 + index), ageHours: 0.2 + index * RATES[c] + c * 0.01, photo: (index + c) % 3 === 0 };
    }),
  );
}

/** Text-only posts without prices or shop links, for the density of the views. */
const PLAIN_POSTS: ReadingPost[] = [
  'Breaking: the city council meets tonight',
  'מבזק: עדכון תוכנה חדש לטלפונים\nכל הפרטים בכתבה המלאה',
  'Review: a month with the new tablet\nGreat screen, average battery',
  'שאלה לקוראים: מה דעתכם על הנושא?',
  'Weather: rain expected over the weekend',
  'הודעה חשובה לכל העוקבים',
].map((text, i) => ({ text: `${text} #${i}`, ageHours: 0.3 + i }));

/** Older pages answer late, so that the list is looked at while they are on the way. */
const OLDER_PAGE_DELAY_MS = 1200;

describe('the reader\'s place and the density of the views', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;

  const url = (name: string) => `${server.url}/s/${name}`;
  const topic = () => RATES.map((_, c) => ({ name: `Pace ${c}`, url: url(channelName(c)) }));

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-place-'));
    const dataDir = join(dir, 'v1');
    mkdirSync(dataDir);
    writeFileSync(join(dataDir, 'data.dat'), Cipher.encJ1({ type: 'banners', banners: [] }).data!);
    const slowOlder = [/^\/s\/pace_\d+$/, (req: IncomingMessage, res: ServerResponse) => {
      const address = new URL(req.url ?? '/', 'http://x');
      const before = address.searchParams.get('before');
      const name = address.pathname.slice(3);
      const file = join(dir, before ? `${name}.before-${before}.html` : `${name}.html`);
      setTimeout(() => {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(readFileSync(file));
      }, before ? OLDER_PAGE_DELAY_MS : 0);
    }];
    server = await startServer({ channelsDir: dir, dataDir, extraRoutes: [slowOlder, ...readingRoutes] as never });
    writeReadingChannels(dir, server.url, [
      ...RATES.map((_, c) => ({ name: channelName(c), title: `Pace ${c}`, pages: pages(c) })),
      { name: 'plain_ch', title: 'Plain news', pages: [PLAIN_POSTS] },
    ]);
    app = await launchApp({ server });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  async function showTopic(channels: Array<{ name: string; url: string }>, tableMode: Mode, sideMode = 1): Promise<number> {
    const shown = await app.run<number | { error: string }>(`
      const { Topic, settings, readingList } = ${hooks};
      const [channels, tableMode, sideMode, n] = arguments;
      // Each case starts from its channels' pages alone: posts earlier cases kept would be painted too.
      await ${hooks}.archive.flushed();
      await window.__vantrellHost.invoke('archive:clear');
      const topic = await Topic.fromJson({ name: 'Place ' + n, channels });
      settings.localTopics = [topic];
      settings.tableMode = tableMode;
      settings.sideMode = sideMode;
      await settings.save();
      await readingList.showTopic(topic);
      window.scrollTo(0, 0);
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      return readingList.table._filtered.length;`, channels, tableMode, sideMode, Math.random());
    if (typeof shown !== 'number') throw new Error(JSON.stringify(shown));
    return shown;
  }

  async function setSize(width: number, height: number): Promise<void> {
    await app.setWindowSize(width, height);
    await app.waitFor('return innerWidth === arguments[0] && innerHeight === arguments[1]', 5000, width, height);
    await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
    await sleep(500);
  }

  const idle = () => app.waitFor(`const t = ${hooks}.readingList.table; return !t._isLoading && !t._isSpinning && !document.querySelector('.sp-spinner')`, 20000);
  const shownCount = () => app.execute<number>(`return document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)').length`);

  /**
   * The post under the reader's eyes: the last one that starts above the middle of the window;
   * its address and how far from the window's top it is.
   */
  const postUnderEyes = () => app.execute<{ url: string; top: number }>(`
    const items = [...document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')];
    const line = innerHeight / 2;
    const index = Math.max(0, items.findLastIndex((e) => e.getBoundingClientRect().top <= line));
    return { url: ${hooks}.readingList.table._filtered[index].url, top: items[index].getBoundingClientRect().top };`);
  /** The posts now in the window, below the header area: their addresses and where they are. */
  const placesInView = () => app.execute<Array<{ url: string; left: number; top: number }>>(`
    const items = [...document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')];
    const below = document.querySelector('.tt-sticky-header').getBoundingClientRect().bottom;
    const posts = ${hooks}.readingList.table._filtered;
    return items.map((e, i) => ({ box: e.getBoundingClientRect(), url: posts[i].url }))
      .filter(({ box }) => box.bottom > below && box.top < innerHeight)
      .map(({ box, url }) => ({ url, left: Math.round(box.left), top: Math.round(box.top) }));`);
  /** Where the posts with these addresses are now. */
  const placesOf = (urls: string[]) => app.execute<Array<{ url: string; left: number; top: number }>>(`
    const items = [...document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')];
    const posts = ${hooks}.readingList.table._filtered;
    return arguments[0].map((url) => {
      const box = items[posts.findIndex((p) => p.url === url)].getBoundingClientRect();
      return { url, left: Math.round(box.left), top: Math.round(box.top) };
    });`, urls);
  /** Where the post with this address is now, from the window's top. */
  const topOf = (postUrl: string) => app.execute<number>(`
    const index = ${hooks}.readingList.table._filtered.findIndex((p) => p.url === arguments[0]);
    return document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')[index].getBoundingClientRect().top;`, postUrl);

  it.each([
    ['expandable table', Mode.Inline],
    ['table + viewer', Mode.Window],
    ['cards', Mode.Grid],
  ])('%s: older posts loaded while scrolling down leave the post under the eyes where it was', async (_name, mode) => {
    await setSize(1280, 900);
    const total = await showTopic(topic(), mode);
    expect(total).toBe(RATES.length * PER_PAGE);
    expect(await shownCount()).toBe(100);
    if (mode === Mode.Inline) await app.execute(`${hooks}.readingList.table.setExpandState(true, true)`);

    // Near the end of the list, then down a wheel's turn at a time until the list loads more:
    // the local posts first, then twice from the server.
    let serverLoads = 0;
    let localLoads = 0;
    for (let load = 0; load < 6 && serverLoads < 2; load++) {
      await app.execute(`const end = document.querySelector('.mt-sentinel').getBoundingClientRect().top; window.scrollBy(0, end - innerHeight - 700)`);
      await sleep(400);
      const before = await shownCount();
      const filtered = await app.execute<number>(`return ${hooks}.readingList.table._filtered.length`);
      let loading = false;
      for (let step = 0; step < 40 && !loading; step++) {
        // A turn of the wheel (the driver's wheel actions move nothing in this web view); pictures
        // that load meanwhile push the end of the list down: then near it again.
        await app.execute(`const end = document.querySelector('.mt-sentinel').getBoundingClientRect().top;
          window.scrollBy(0, end > innerHeight + 1000 ? end - innerHeight - 700 : 250)`);
        // The driver's scripts in quick succession hold back the page's rendering updates, and
        // with them the visibility observer: give it a moment.
        await sleep(250);
        // A local step is over in a moment; a page from the server takes its time.
        loading = await app.execute<boolean>(`return ${hooks}.readingList.table._isLoading`) || (await shownCount()) > before;
      }
      expect(loading, `load ${load}: the wheel reached the end of the list`).toBe(true);
      const seen = await postUnderEyes();
      await idle();
      await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
      const after = await shownCount();
      const moved = (await topOf(seen.url)) - seen.top;
      const from = before === filtered ? 'server' : 'local';
      expect(Math.abs(moved), `${from} load ${before}→${after}: the post under the eyes moved by ${moved} px`).toBeLessThanOrEqual(4);
      expect(after).toBeGreaterThan(before);
      if (from === 'server') serverLoads++;
      else localLoads++;
    }
    expect(serverLoads).toBe(2);
    expect(localLoads).toBeGreaterThan(0);
    expect(await app.execute<number>('return scrollY')).toBeGreaterThan(1000);
  }, 240_000);

  it.each([
    ['expandable table', Mode.Inline],
    ['cards', Mode.Grid],
  ])('%s: a refresh with newer posts leaves the reader and every post in view in place and shows a pill that goes up to them', async (_name, mode) => {
    await setSize(1280, 900);
    await showTopic(topic(), mode);
    await app.execute('window.scrollTo(0, 1500)');
    await sleep(300);
    const seen = await postUnderEyes();
    const inView = await placesInView();
    expect(inView.length).toBeGreaterThan(3);

    const restore = addFreshPosts(dir, channelName(0), ['Fresh news 0', 'Fresh news 1', 'Fresh news 2'], 900);
    try {
      await app.run(`await ${hooks}.controller._refreshView(); return true`);
      await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
      const moved = (await topOf(seen.url)) - seen.top;
      expect(Math.abs(moved), `the post under the eyes moved by ${moved} px`).toBeLessThanOrEqual(4);
      // The cards keep their columns and their places relative to each other, so none moves.
      const after = await placesOf(inView.map((place) => place.url));
      const shifted = after.filter((place, i) => Math.abs(place.left - inView[i].left) > 1 || Math.abs(place.top - inView[i].top) > 4);
      expect(shifted, `posts that moved, of ${JSON.stringify(inView)}`).toEqual([]);
      expect(await app.execute(`const b = document.querySelector('.mt-new-pill'); return b.hidden ? null : b.textContent`)).toBe('↑ 3 new posts');
      await app.screenshot(join(screenshots, `place-pill-${Mode[mode].toLowerCase()}-1280x900.png`));

      await app.click('.mt-new-pill');
      await sleep(300);
      const top = await app.execute<{ scrollY: number; first: string; hidden: boolean }>(`
        return { scrollY, first: document.querySelector('.tv-row .tv-title-text, .mc-card .mc-title').textContent, hidden: document.querySelector('.mt-new-pill').hidden };`);
      expect(top).toEqual({ scrollY: 0, first: 'Fresh news 0', hidden: true });
    } finally {
      restore();
    }
  });

  it('keeps the place when something above the window takes its height late', async () => {
    await setSize(1280, 900);
    await showTopic(topic(), Mode.Inline);
    await app.execute(`${hooks}.readingList.table.setExpandState(true, true)`);
    await app.execute('window.scrollTo(0, 4000)');
    await sleep(300);
    const seen = await postUnderEyes();
    // A picture or banner of 300 px that arrives late in the second row's details, far above.
    await app.execute(`const late = document.createElement('div'); late.style.height = '300px';
      document.querySelectorAll('.ti-details-row .ti-text')[1].prepend(late);`);
    await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
    const moved = (await topOf(seen.url)) - seen.top;
    expect(Math.abs(moved), `the post under the eyes moved by ${moved} px`).toBeLessThanOrEqual(4);
  });

  // Hebrew first; the other tests read the English texts.
  it.each(['he', 'xx'])('cards are as tall as their content in enough columns, with no placeholder, and empty table columns take no room (language %s)', async (language) => {
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
    const channels = [{ name: 'Plain news', url: url('plain_ch') }, ...topic().slice(0, 2)];
    await showTopic(channels, Mode.Grid);
    for (const [width, height, columns] of [[1280, 900, 3], [800, 600, 2]]) {
      await setSize(width, height);
      const grid = await app.execute<{ columns: number; textOnly: number; placeholders: number; tallest: number; shortest: number }>(`
        const grid = document.querySelector('.gr-grid');
        const cards = [...grid.querySelectorAll('.mc-card:not(.mc-banner)')];
        const textOnly = cards.filter((c) => c.classList.contains('mc-text-only'));
        const heights = textOnly.slice(0, 12).map((c) => c.getBoundingClientRect().height);
        return { columns: getComputedStyle(grid).gridTemplateColumns.split(' ').length, textOnly: textOnly.length,
                 placeholders: grid.querySelectorAll('img[class*="thumb-"]').length,
                 tallest: Math.max(...heights), shortest: Math.min(...heights) };`);
      expect(grid.columns, `${width}×${height}`).toBeGreaterThanOrEqual(columns);
      if (width === 800) expect(grid.columns).toBe(2);
      expect(grid.textOnly).toBeGreaterThanOrEqual(PLAIN_POSTS.length);
      expect(grid.placeholders).toBe(0);
      // A card without a picture is as tall as its text (a picture alone is 140 px).
      expect(grid.tallest, `${width}×${height}`).toBeLessThan(230);
      await app.screenshot(join(screenshots, `place-cards-${language}-${width}x${height}.png`));
    }

    // Posts without prices or shop links: the title takes the room of those columns.
    await showTopic([{ name: 'Plain news', url: url('plain_ch') }], Mode.Window);
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await setSize(width, height);
      const widths = await app.execute<Record<string, number>>(`
        const w = (css) => document.querySelector(css).getBoundingClientRect().width;
        return { price: w('th.tv-col-price'), domain: w('th.tv-col-domain'), title: w('th.tv-col-title'), table: w('table.tv-table') };`);
      expect(widths.price, `${width}×${height}`).toBe(0);
      expect(widths.domain, `${width}×${height}`).toBe(0);
      expect(widths.title / widths.table, `${width}×${height}`).toBeGreaterThan(width === 800 ? 0.3 : 0.5);
      await app.screenshot(join(screenshots, `place-table-${language}-${width}x${height}.png`));
    }
    // A post with a price brings the column back.
    await showTopic([{ name: 'Plain news', url: url('plain_ch') }, topic()[0]], Mode.Window);
    expect(await app.execute<number>(`return document.querySelector('th.tv-col-price').getBoundingClientRect().width`)).toBeGreaterThan(40);
    await app.screenshot(join(screenshots, `place-table-prices-${language}-1280x900.png`));
  });
});
