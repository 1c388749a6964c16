// The reading list in the real application against the local test server: a topic of several
// channels in each of the three views and both languages, loading more by button and by
// scrolling, the viewer's keys, the sidebar, the share and link bars, failure markers, banners
// of each kind, and hostile texts, names and addresses that stay inert.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Cipher } from '../../pages/common/model/cipher';
import { copyFixtureChannels, pictureColour, readingRoutes, samplePages, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');

const GENERATED = [
  { name: 'gadgets_he', title: 'גאדג׳טים בזול', hebrew: true, seed: 1 },
  { name: 'tech_en', title: 'Tech Daily', hebrew: false, seed: 2 },
  { name: 'deals_he', title: 'דילים חמים', hebrew: true, seed: 3 },
  { name: 'gear_en', title: 'Gear Deals', hebrew: false, seed: 4 },
];
const HOSTILE_NAME = '<img src=x onerror="window.__xss=\'name\'">Evil & Co';
const FIXTURES = ['techreview.html', 'techreview.before-500.html', 'techreview.before-480.html', 'dealsil.html', 'quietchan.html', 'nosuchchannel.html', 'xsschan.html', 'mixedfeed.html'];
const PER_PAGE = 25;
const PAGES = 3;

enum Mode { Inline = 1, Window = 2, Grid = 3 }
enum Side { Show = 1, Hide = 2 }

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** A data server file of banners, sealed as the data server publishes it. */
function writeBanners(dir: string, payload: unknown): void {
  writeFileSync(join(dir, 'data.dat'), Cipher.encJ1(payload).data!);
}

const QUIET_BANNERS = {
  type: 'banners',
  blockSize: 20,
  banners: [
    { size: 'T', html: '<div><strong>Vantrell</strong> — all your channels in one table.</div>' },
    { size: 'G', html: '<div><strong>Vantrell</strong> — טיפ: אפשר לסמן מילים חשובות.</div>' },
    { size: 'V', html: '<div>Share a post with the buttons.</div>' },
  ],
};

interface Context {
  server: TestServer;
  app: AppSession;
  dataDir: string;
}

async function startApp(banners: unknown, extraRoutes: unknown[] = []): Promise<Context & { dir: string }> {
  const dir = mkdtempSync(join(tmpdir(), 'vantrell-list-'));
  const dataDir = join(dir, 'v1');
  mkdirSync(dataDir);
  writeBanners(dataDir, banners);
  const server = await startServer({ channelsDir: dir, dataDir, extraRoutes: [...extraRoutes, ...readingRoutes] as never });
  copyFixtureChannels(dir, server.url, FIXTURES);
  writeReadingChannels(dir, server.url, [
    ...GENERATED.map((c) => ({ name: c.name, title: c.title, pages: samplePages(c.hebrew, PAGES, PER_PAGE, c.seed) })),
    { name: 'hostile_ch', title: HOSTILE_NAME, avatar: false, pages: [[
      { text: '<script>window.__xss="text"</script> <img src=x onerror="window.__xss=\'text\'"> Deal 10 ₪', ageHours: 0.2 },
      { text: 'javascript:window.__xss=1 "><svg onload=window.__xss=2>', ageHours: 0.3, photo: true },
    ]] },
  ]);
  const app = await launchApp({ server });
  // The tests read the English texts; a test that looks at Hebrew switches and switches back.
  await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
  await app.restart();
  return { server, app, dataDir, dir };
}

type Rgb = [number, number, number];

/** The colours of a screenshot at the given points (CSS pixels times the device pixel ratio). */
function pixelsOf(file: string, points: Array<[number, number]>, ratio = 1): Rgb[] {
  const format = points
    .map(([x, y]) => {
      const at = `p{${Math.round(x * ratio)},${Math.round(y * ratio)}}`;
      return ['r', 'g', 'b'].map((c) => `%[fx:int(255*${at}.${c}+0.5)]`).join(',');
    })
    .join(' ');
  const out = execFileSync('convert', [file, '-format', format, 'info:'], { encoding: 'utf8' });
  return out.trim().split(' ').map((rgb) => rgb.split(',').map(Number) as Rgb);
}

const luminance = ([r, g, b]: Rgb) => 0.2126 * r + 0.7152 * g + 0.0722 * b;
const hexRgb = (hex: string): Rgb => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as Rgb;

function helpers(ctx: () => Context) {
  const channel = (name: string, title = name) => ({ name: title, url: `${ctx().server.url}/s/${name}` });

  let topics = 0;

  /** Stores a new topic with these channels and modes, shows it, and gives the number of listed posts. */
  async function showTopic(channels: Array<{ name: string; url: string }>, tableMode: Mode, sideMode = Side.Show, extra: Record<string, unknown> = {}): Promise<number> {
    const result = await ctx().app.run<number | { error: string }>(`
      const { Topic, settings, readingList } = ${hooks};
      const [channels, tableMode, sideMode, extra] = arguments;
      const topic = await Topic.fromJson({ name: 'Topic ' + arguments[4], channels, ...extra });
      settings.localTopics = [topic];
      settings.tableMode = tableMode;
      settings.sideMode = sideMode;
      await settings.save();
      await readingList.showTopic(topic);
      // Cards are laid out lazily (content-visibility): until a frame has been drawn, a card's
      // contents have no box a click could reach.
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      return readingList.table._filtered.length;`, channels, tableMode, sideMode, extra, ++topics);
    if (typeof result !== 'number') throw new Error(JSON.stringify(result));
    return result;
  }

  async function setSize(width: number, height: number): Promise<void> {
    await ctx().app.setWindowSize(width, height);
    await ctx().app.waitFor('return innerWidth === arguments[0] && innerHeight === arguments[1]', 5000, width, height);
    // Let the new size lay out and paint before a screenshot.
    await ctx().app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
    await sleep(800);
  }

  const idle = () => ctx().app.waitFor(`const t = ${hooks}.readingList.table; return !t._isLoading && !t._isSpinning && !document.querySelector('.sp-spinner')`);
  const texts = (css: string) => ctx().app.execute<string[]>('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', css);
  const count = (css: string) => ctx().app.execute<number>('return document.querySelectorAll(arguments[0]).length', css);
  /**
   * Empties the archive once every page read so far is stored: a case that counts the posts of a
   * load starts without the posts earlier cases read, which would be painted beside them.
   */
  const freshArchive = () => ctx().app.run(`await ${hooks}.archive.flushed(); await window.__vantrellHost.invoke('archive:clear'); return true`);
  return { channel, showTopic, setSize, idle, texts, count, freshArchive };
}

describe('reading list', () => {
  let c: Context & { dir: string };
  const h = helpers(() => c);
  const topic = () => [
    ...GENERATED.map((g) => h.channel(g.name, g.title)),
    h.channel('techreview', 'Tech Review'),
    h.channel('dealsil', 'דילים ישראל'),
  ];

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    c = await startApp(QUIET_BANNERS);
  });
  afterAll(async () => {
    await c?.app.close();
    await c?.server.close();
    if (c?.dir) rmSync(c.dir, { recursive: true, force: true });
  });

  // Hebrew first, so that the tests after this one read the English texts.
  it.each(['he', 'xx'])('shows a topic in each view, texts in their own direction (language %s), at 800×600 and 1280×900', async (language) => {
    const { app } = c;
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
    expect(await app.execute('return getComputedStyle(document.body).direction')).toBe(language === 'he' ? 'rtl' : 'ltr');

    for (const mode of [Mode.Inline, Mode.Window, Mode.Grid]) {
      const total = await h.showTopic(topic(), mode);
      expect(total).toBe(4 * PER_PAGE + 14 + 13);
      const shown = await app.execute<Record<string, unknown>>(`
        const rows = [...document.querySelectorAll('.tv-row')];
        return { rows: rows.length, cards: document.querySelectorAll('.mc-card:not(.mc-banner)').length,
                 details: document.querySelectorAll('.ti-details-row').length,
                 control: document.querySelector('.tv-more-btn-load')?.textContent,
                 header: document.querySelector('.hd-count').textContent,
                 parity: rows.slice(0, 3).map((r) => r.classList.contains('tv-row-even') ? 'even' : 'odd'),
                 numbers: rows.slice(0, 3).map((r) => r.querySelector('.tv-num').textContent),
                 lastCell: document.querySelector('.gr-grid')?.lastElementChild?.className ?? null };`);
      const isTable = mode !== Mode.Grid;
      expect(shown).toMatchObject({
        rows: isTable ? 100 : 0,
        cards: isTable ? 0 : 100,
        details: mode === Mode.Inline ? 100 : 0,
        control: language === 'xx' ? 'Load more items (100 of 127)' : expect.stringMatching(/100.*127/),
        header: language === 'xx' ? '100/127 messages' : expect.stringMatching(/100\/127/),
      });
      if (isTable) expect(shown).toMatchObject({ parity: ['even', 'odd', 'even'], numbers: ['1', '2', '3'] });
      else expect(shown.lastCell).toContain('tv-more-btn-load');

      // Each post's title follows the post's own direction, whatever the page's.
      const directions = await app.execute<Array<[boolean, string]>>(`
        const list = ${hooks}.readingList.table._filtered;
        const cells = [...document.querySelectorAll('.tv-cell-title, .mc-text')];
        return cells.slice(0, 30).map((cell, i) => [list[i].isRtl, getComputedStyle(cell).direction]);`);
      expect(directions.some(([rtl]) => rtl) && directions.some(([rtl]) => !rtl)).toBe(true);
      for (const [rtl, direction] of directions) expect(direction).toBe(rtl ? 'rtl' : 'ltr');

      if (mode === Mode.Inline) await app.click('.tv-row .tv-cell-num');
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await h.setSize(width, height);
        await app.screenshot(join(screenshots, `list-${Mode[mode].toLowerCase()}-${language}-${width}x${height}.png`));
      }
      if (mode === Mode.Grid) {
        // A focused card opens the viewer with the Enter key.
        await app.execute(`document.querySelector('.mc-card:not(.mc-banner)').focus()`);
        await app.press('Enter');
        await app.waitFor(`return getComputedStyle(document.getElementById('mv-overlay')).display !== 'none'`);
        for (const [width, height] of [[800, 600], [1280, 900]]) {
          await h.setSize(width, height);
          await app.screenshot(join(screenshots, `viewer-${language}-${width}x${height}.png`));
        }
        await app.press('Escape');
      }
    }
  });

  // Hebrew first, so that the tests after this one read the English texts.
  it.each(['he', 'xx'])('shows a video too big for the preview page as its thumbnail under a play badge that opens the post outside (language %s)', async (language) => {
    const { app, server } = c;
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
    const postUrl = 'https://t.me/mixedfeed/805';
    const thumbName = 'mf805_keynote_thumb.jpg';
    const label = language === 'he' ? 'הפעלת הסרטון בטלגרם (1:12:40)' : 'Play the video in Telegram (1:12:40)';
    const opened = () => app.openedUrls().filter((url) => url === postUrl).length;
    const viewerOpen = () => app.execute<boolean>(`const o = document.getElementById('mv-overlay'); return !!o && getComputedStyle(o).display !== 'none'`);
    /** Waits for one more opening of the post outside, and no second one. */
    const expectOpenedOnce = async (before: number, how: string) => {
      await expect.poll(opened, { timeout: 5000, message: how }).toBe(before + 1);
      await sleep(300);
      expect(opened(), how).toBe(before + 1);
    };

    /**
     * Marks the box `css` finds at `index` as the one under test, brings it into view, and checks
     * in the page and in a screenshot that its thumbnail and badge are painted.
     */
    const checkPainted = async (css: string, index: number, shot: string) => {
      const found = await app.run<Record<string, unknown>>(`
        document.querySelectorAll('[data-test-box]').forEach((e) => e.removeAttribute('data-test-box'));
        const box = document.querySelectorAll(arguments[0])[arguments[1]];
        box.setAttribute('data-test-box', '');
        box.scrollIntoView({ block: 'center' });
        const image = box.querySelector('img');
        await new Promise((r) => image.complete ? r() : image.addEventListener('load', r, { once: true }));
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        await new Promise((r) => setTimeout(r, 400));
        const rect = (e) => { const b = e.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; };
        const badge = box.querySelector('.vb-badge');
        const disc = rect(badge.querySelector('.vb-disc'));
        const duration = badge.querySelector('.vb-duration');
        const hit = document.elementFromPoint(disc.x + disc.w / 2, disc.y + disc.h / 2);
        return { src: image.getAttribute('src'), loaded: image.complete && image.naturalWidth > 0,
                 image: rect(image), badge: rect(badge), disc, triangle: rect(badge.querySelector('.vb-triangle')),
                 onTop: badge.contains(hit), label: badge.getAttribute('aria-label'), tag: badge.tagName,
                 duration: duration.textContent, durationDirection: getComputedStyle(duration).direction,
                 page: getComputedStyle(document.body).direction, ratio: devicePixelRatio };`, css, index);
      expect(found, shot).toMatchObject({
        src: `${server.url}/pic/${thumbName}`, loaded: true, onTop: true, label, tag: 'BUTTON',
        duration: '1:12:40', durationDirection: 'ltr', page: language === 'he' ? 'rtl' : 'ltr',
      });
      type Rect = { x: number; y: number; w: number; h: number };
      const image = found.image as Rect;
      const badge = found.badge as Rect;
      const disc = found.disc as Rect;
      const triangle = found.triangle as Rect;
      // The badge sits in the middle of the thumbnail, in either writing direction.
      expect(Math.abs(badge.x + badge.w / 2 - (image.x + image.w / 2)), shot).toBeLessThan(2);
      expect(Math.abs(badge.y + badge.h / 2 - (image.y + image.h / 2)), shot).toBeLessThan(2);

      const file = join(screenshots, `${shot}.png`);
      await app.screenshot(file);
      // A point of the thumbnail's plain background (the test server's picture is 640×400, shown
      // covering its box; the web view gives an SVG picture's shown size as its natural size).
      const [nw, nh] = [640, 400];
      const scale = Math.max(image.w / nw, image.h / nh);
      const plain: [number, number] = [image.x + (image.w - nw * scale) / 2 + 150 * scale, image.y + (image.h - nh * scale) / 2 + 150 * scale];
      const [thumb, backdrop, tip, behindTip] = pixelsOf(file, [
        plain,
        [disc.x + 9, disc.y + disc.h / 2],
        // A quarter of the way down, a triangle pointing right is white near its left edge, not near its right.
        [triangle.x + triangle.w * 0.15, triangle.y + triangle.h * 0.3],
        [triangle.x + triangle.w * 0.85, triangle.y + triangle.h * 0.3],
      ], found.ratio as number);
      const expected = hexRgb(pictureColour(thumbName));
      thumb.forEach((value, i) => expect(Math.abs(value - expected[i]), `${shot}: thumbnail ${thumb} against ${expected}`).toBeLessThan(8));
      expect(luminance(backdrop), `${shot}: backdrop ${backdrop}`).toBeLessThan(90);
      expect(luminance(tip), `${shot}: triangle ${tip}`).toBeGreaterThan(220);
      expect(luminance(behindTip), `${shot}: beside the triangle ${behindTip}`).toBeLessThan(90);
      return image;
    };

    for (const mode of [Mode.Grid, Mode.Inline]) {
      await h.showTopic([h.channel('mixedfeed', 'Mixed Feed')], mode);
      const index = await app.execute<number>(`return ${hooks}.readingList.table._filtered.findIndex((p) => p.url === arguments[0])`, postUrl);
      expect(index).toBeGreaterThanOrEqual(0);
      // A details row is filled when it first opens: the open one is the only one with a picture box.
      // Cards without a picture have no picture box: the post's box is found through its card.
      const cardBox = mode !== Mode.Grid ? 0 : await app.execute<number>(`const cards = [...document.querySelectorAll('.mc-card:not(.mc-banner)')];
        return [...document.querySelectorAll('.mc-card:not(.mc-banner) .mc-image-box')].indexOf(cards[arguments[0]].querySelector('.mc-image-box'))`, index);
      const [boxes, nth] = mode === Mode.Grid ? ['.mc-card:not(.mc-banner) .mc-image-box', cardBox] : ['.ti-details-row.ti-visible-row .ti-image-box', 0];
      if (mode === Mode.Inline) await app.execute(`document.querySelectorAll('.tv-row')[arguments[0]].click()`, index);
      let image = { w: 0, h: 0 };
      for (const [width, height] of [[800, 600], [1600, 1000]]) {
        await h.setSize(width, height);
        image = await checkPainted(boxes, nth, `video-${Mode[mode].toLowerCase()}-${language}-${width}x${height}`);
      }

      // The thumbnail away from the badge, then the badge: each opens the post outside, once, and nothing else.
      for (const [what, act] of [
        ['thumbnail', () => app.clickAt('[data-test-box] img', -0.3 * image.w, 0.35 * image.h)],
        ['badge', () => app.click('[data-test-box] .vb-badge')],
      ] as const) {
        const before = opened();
        await act();
        await expectOpenedOnce(before, `${Mode[mode]} ${what}`);
        expect(await viewerOpen(), `${Mode[mode]} ${what}`).toBe(false);
        expect(await app.execute(`return location.href.split('#')[0]`)).toBe('app://localhost/index.html');
        if (mode === Mode.Inline) expect(await h.count('.ti-details-row.ti-visible-row')).toBe(1);
      }
    }

    // By keyboard: from the card, Tab reaches the badge and Enter opens the post outside.
    await h.showTopic([h.channel('mixedfeed', 'Mixed Feed')], Mode.Grid);
    const index = await app.execute<number>(`return ${hooks}.readingList.table._filtered.findIndex((p) => p.url === arguments[0])`, postUrl);
    await app.execute(`document.querySelectorAll('.mc-card:not(.mc-banner)')[arguments[0]].focus()`, index);
    await app.press('Tab');
    expect(await app.execute(`const e = document.activeElement; return [e.tagName, e.getAttribute('aria-label')]`)).toEqual(['BUTTON', label]);
    let before = opened();
    await app.press('Enter');
    await expectOpenedOnce(before, 'Enter on the badge');
    expect(await viewerOpen()).toBe(false);

    // The post viewer shows the same thumbnail and badge.
    await app.execute(`document.querySelectorAll('.mc-card:not(.mc-banner)')[arguments[0]].focus()`, index);
    await app.press('Enter');
    await app.waitFor(`const o = document.getElementById('mv-overlay'); return o && getComputedStyle(o).display !== 'none'`);
    const position = await app.execute<string>(`return document.querySelector('#mv-overlay .mv-position').textContent`);
    for (const [width, height] of [[800, 600], [1600, 1000]]) {
      await h.setSize(width, height);
      await checkPainted('#mv-overlay .mv-image-box', 0, `video-viewer-${language}-${width}x${height}`);
    }
    before = opened();
    await app.click('[data-test-box] .vb-badge');
    await expectOpenedOnce(before, 'viewer badge');
    expect(await viewerOpen()).toBe(true);
    expect(await app.execute(`return document.querySelector('#mv-overlay .mv-position').textContent`)).toBe(position);
    await app.press('Escape');
  });

  it('loads more by the button, then from the server, and by scrolling', async () => {
    const { app, server } = c;
    await h.setSize(1280, 900);
    await h.freshArchive();
    await h.showTopic(topic(), Mode.Inline);
    // The button alone: the reader stays at the end of the list, where the scroll would load on.
    await app.execute(`const t = ${hooks}.readingList.table; t._observer.disconnect(); window.__observer = t._observer; t._observer = null;`);
    await app.click('.tv-more-btn-load');
    await h.idle();
    expect(await h.count('.tv-row')).toBe(127);
    expect(await h.texts('.tv-more-btn-load')).toEqual(['Load more from server...']);

    const before = server.requests.filter((r) => r.search.includes('before=')).length;
    await app.click('.tv-more-btn-load');
    await h.idle();
    const older = server.requests.filter((r) => r.search.includes('before=')).length - before;
    // The next page of every channel that has one, in one batch (the fixture has none for dealsil).
    expect(older).toBe(6);
    const rows = await h.count('.tv-row');
    expect(rows).toBe(Math.min(227, 127 + 4 * PER_PAGE + 3));
    expect(await app.execute(`return ${hooks}.readingList.table._filtered.length`)).toBe(127 + 4 * PER_PAGE + 3);
    await app.execute(`const t = ${hooks}.readingList.table; t._observer = window.__observer; t._observer.observe(t.el_sentinel)`);

    // The card view grows as the end of the list comes into view (from the first pages alone:
    // the older pages just read would be painted too).
    await h.freshArchive();
    await h.showTopic(topic(), Mode.Grid);
    for (const expected of [127, 227]) {
      await app.execute('window.scrollTo(0, document.documentElement.scrollHeight)');
      // Scripts run by the driver in quick succession hold back the page's rendering updates, and
      // with them the visibility observer: look only every half second.
      let cards = 0;
      for (let i = 0; i < 40 && cards < expected; i++) {
        await sleep(500);
        cards = await h.count('.mc-card:not(.mc-banner)');
      }
      // The reader stays at the end of the list, so while it is in view the list may go on loading.
      expect(cards).toBeGreaterThanOrEqual(expected);
      await h.idle();
    }
    expect(await h.count('.mc-card:not(.mc-banner)')).toBeGreaterThanOrEqual(227);
  });

  it('walks the list in the viewer with its keys and loads older posts past the end', async () => {
    const { app } = c;
    // Fourteen rows leave the end of the list in view; keep the scroll loading out of this test.
    await app.execute(`const t = ${hooks}.readingList.table; t._observer.disconnect(); window.__observer = t._observer; t._observer = null;`);
    await h.freshArchive();
    await h.showTopic([h.channel('techreview', 'Tech Review')], Mode.Window);
    const position = () => app.execute<string>(`return document.querySelector('#mv-overlay .mv-position')?.textContent ?? ''`);
    const isOpen = () => app.execute<boolean>(`return getComputedStyle(document.getElementById('mv-overlay')).display !== 'none'`);

    await app.click('.tv-row .tv-cell-num');
    expect(await position()).toBe('1 / 14');
    expect(await h.count('#mv-overlay .mv-prev.mv-disabled-btn, #mv-overlay .mv-arrow-newer.mv-disabled-btn')).toBe(2);
    // In English the older post lies to the right, along the reading direction.
    for (const [key, expected] of [['ArrowUp', '1 / 14'], ['ArrowLeft', '1 / 14'], ['ArrowDown', '2 / 14'], ['ArrowRight', '3 / 14'], ['ArrowLeft', '2 / 14'], ['ArrowUp', '1 / 14']] as const) {
      await app.press(key);
      expect(await position(), key).toBe(expected);
    }
    expect(await app.execute(`return document.activeElement?.closest('#mv-overlay') !== null`)).toBe(true);
    await app.press('Escape');
    expect(await isOpen()).toBe(false);
    expect(await h.count('.mv-arrow')).toBe(0);
    expect(await app.execute('return document.activeElement?.classList.contains("tv-row")')).toBe(true);

    // Reopened on the last post: one key press is one step, and past the end older pages load.
    await app.execute(`document.querySelectorAll('.tv-row')[13].click()`);
    expect(await position()).toBe('14 / 14');
    await app.press('ArrowDown');
    await app.waitFor(`return document.querySelector('#mv-overlay .mv-position')?.textContent === '15 / 17'`);
    await app.press('ArrowDown');
    await app.press('ArrowDown');
    expect(await position()).toBe('17 / 17');
    await app.press('ArrowDown');
    await app.waitFor(`return document.querySelector('#mv-overlay .mv-position')?.textContent === '18 / 19'`);
    await app.press('ArrowDown');
    await app.press('ArrowDown');
    await h.idle();
    expect(await position()).toBe('19 / 19');
    expect(await app.execute(`const b = document.querySelector('#mv-overlay .mv-next'); return [b.textContent, b.classList.contains('mv-btn-loading')]`)).toEqual(['▼', false]);
    await app.press('Escape');
    await app.execute(`const t = ${hooks}.readingList.table; t._observer = window.__observer; t._observer.observe(t.el_sentinel)`);
  });

  it('selects channels in the sidebar by click and by key, and leaves typing alone', async () => {
    const { app } = c;
    await h.showTopic(topic(), Mode.Window, Side.Show);
    const shownChannels = async () => [...new Set(await h.texts('.tv-ch-link'))];
    const active = () => app.execute<string[]>(`return [...document.querySelectorAll('.mt-sidebar-row.mt-active:not(.mt-sidebar-all) .mt-sidebar-name')].map((e) => e.textContent)`);

    await app.click('.mt-sidebar-row[data-id="tech_en"]');
    expect(await active()).toEqual(['Tech Daily']);
    expect(await shownChannels()).toEqual(['Tech Daily']);
    await app.press('s');
    expect(await active()).toEqual(['דילים חמים']);
    await app.press('ArrowUp', ['Shift']);
    expect(await active()).toEqual(['Tech Daily']);
    await app.press('d');
    expect(await h.texts('.mt-sidebar-create')).toEqual(['Create topic (1)']);
    await app.press('f');
    expect(await h.texts('.mt-sidebar-create')).toEqual(['Create topic (0)']);

    await app.execute(`const i = document.createElement('input'); i.id = 'typing'; document.body.prepend(i); i.focus();`);
    await app.press('s');
    await app.press('e');
    expect(await active()).toEqual(['Tech Daily']);
    expect(await app.execute(`return document.getElementById('typing').value`)).toBe('se');
    await app.execute(`document.getElementById('typing').remove()`);

    await app.press('e');
    expect(await app.execute(`return document.querySelector('.mt-sidebar').classList.contains('mt-hidden')`)).toBe(true);
    await app.press('e');
    await app.click('.mt-sidebar-all');
    expect(await h.count('.mt-sidebar-row.mt-active:not(.mt-sidebar-all)')).toBe(6);
    await app.click('.mt-sidebar-all');
    expect(await h.texts('.mt-no-items h3')).toEqual(['No channels selected. Please select a channel from the sidebar or top menu to view messages.']);
  });

  it('shares through the opener with the exact address and copies to the clipboard', async () => {
    const { app, server } = c;
    await h.freshArchive();
    await h.showTopic([h.channel('tech_en', 'Tech Daily')], Mode.Inline);
    await app.click('.tv-row .tv-cell-num');
    const post = await app.execute<{ url: string; text: string }>(`const p = ${hooks}.readingList.table._filtered[0]; return { url: p.url, text: p.text }`);
    expect(post.url).toMatch(/^https:\/\/t\.me\/tech_en\/\d+$/);
    // A picture that loads late moves the bars under a click: let the open row settle first.
    await app.waitFor(`return [...document.querySelectorAll('.ti-visible-row img')].every((image) => image.complete)`);
    await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');

    await app.click('.ti-visible-row .sb-telegram');
    const expected = `${server.url}/share/url?url=${encodeURIComponent(post.url)}&text=${encodeURIComponent(post.text)}`;
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain(expected);
    await app.click('.ti-visible-row .lb-open');
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain(post.url);

    await app.click('.ti-visible-row .lb-copy');
    await app.waitFor(`return document.querySelector('.ti-visible-row .lb-copy').classList.contains('lb-copied')`);
    expect(await h.texts('.ti-visible-row .lb-copy .lb-text')).toEqual(['Copied!']);
    expect(await app.run('return navigator.clipboard.readText()')).toBe(post.url);
    await app.click('.ti-visible-row .sb-copy');
    await app.waitFor(`return document.querySelector('.ti-visible-row .sb-copy').classList.contains('sb-copied')`);
    expect(await app.run('return navigator.clipboard.readText()')).toBe(`${post.text}\n\nSource: ${post.url}`);
    await app.waitFor(`return !document.querySelector('.ti-visible-row .lb-copy').classList.contains('lb-copied')`, 4000);
    expect(await h.texts('.ti-visible-row .lb-copy .lb-text')).toEqual(['Copy link']);
  });

  it('marks the channels whose pages could not be read, and why', async () => {
    const { app } = c;
    await h.showTopic([
      h.channel('tech_en', 'Tech Daily'),
      h.channel('nopreview', 'Closed club'),
      h.channel('nosuchchannel', 'Nobody'),
      h.channel('broken', 'Broken'),
      h.channel('quietchan', 'Quiet'),
    ], Mode.Window, Side.Show);
    const marks = await app.execute<Record<string, string>>(`
      return Object.fromEntries([...document.querySelectorAll('.mt-sidebar-row:not(.mt-sidebar-all)')]
        .map((row) => [row.dataset.id, row.querySelector('.mt-sidebar-status').getAttribute('title') ?? '']));`);
    expect(marks).toEqual({
      tech_en: '',
      nopreview: 'No public preview: this channel can only be read in Telegram.',
      nosuchchannel: 'No such channel.',
      broken: `Could not load: error decoding response body for url (${c.server.url}/s/broken)`,
      quietchan: 'No posts: the channel page shows none.',
    });
    await app.screenshot(join(screenshots, 'sidebar-failures-xx.png'));
  });

  it('shows hostile titles, names and addresses as text in every view and in the viewer', async () => {
    const { app } = c;
    for (const mode of [Mode.Inline, Mode.Window, Mode.Grid]) {
      await h.showTopic([h.channel('hostile_ch', 'x'), h.channel('xsschan', 'xss')], mode);
      // Posts made by hand with what a broken parser could pass on.
      await app.run(`
        const { Post, readingList } = ${hooks};
        const evil = '<img src=x onerror="window.__xss=\\'field\\'">';
        const made = [];
        for (const [i, image, icon, url] of [
          [1, 'javascript:window.__xss="img"', 'javascript:window.__xss="icon"', 'javascript:window.__xss="url"'],
          [2, '" onerror="window.__xss=1', 'x" onerror="window.__xss=2', 'https://t.me/s/a" onclick="window.__xss=3'],
        ]) {
          const post = new Post(evil + ' title ' + i, image);
          post.url = url;
          post.addChlInfo(evil + ' name ' + i, icon);
          post.addDate(new Date(Date.now() - i * 60000).toISOString());
          post.addContent({ html: '&lt;img src=x onerror=window.__xss=4&gt; text ' + i, link: '', views: '' });
          made.push(post);
        }
        readingList.table.addItems(made);
        readingList.table.setExpandState(true, true);
        return true;`);
      await sleep(300);
      // Open every post in the viewer where the view has one, and click every link of the list.
      const openers = mode === Mode.Inline ? 0 : await h.count(mode === Mode.Grid ? '.mc-card:not(.mc-banner)' : '.tv-row');
      for (let i = 0; i < openers; i++) {
        // A channel link clicked in the viewer opens that channel in place of the list, so a
        // later post may be gone; what matters is that no click runs anything.
        await app.execute(`document.querySelectorAll(arguments[0])[arguments[1]]?.click()`, mode === Mode.Grid ? '.mc-card:not(.mc-banner)' : '.tv-row', i);
        await app.execute(`document.querySelectorAll('#mv-overlay a').forEach((a) => a.click())`);
        await app.press('Escape');
      }
      await app.execute(`document.querySelectorAll('#tt-table a').forEach((a) => a.click())`);
      await sleep(500);
      const state = await app.execute<Record<string, unknown>>(`
        const scope = [...document.querySelectorAll('#tt-table, .mt-sidebar, #mv-overlay')];
        const all = scope.flatMap((el) => [el, ...el.querySelectorAll('*')]);
        return { xss: window.__xss ?? null, url: location.href.split('#')[0],
                 handlers: all.filter((el) => [...el.attributes].some((a) => a.name.startsWith('on'))).length,
                 scripts: all.filter((el) => ['SCRIPT', 'SVG', 'svg', 'IFRAME'].includes(el.tagName)).length,
                 badAddresses: all.filter((el) => ['href', 'src'].some((n) => /^\\s*(javascript|vbscript):/i.test(el.getAttribute(n) ?? ''))).length,
                 names: [...document.querySelectorAll('.tv-ch-link, .mc-ch-link')].map((a) => a.textContent).filter((t) => t.includes('<img')).length };`);
      expect(state, Mode[mode]).toMatchObject({ xss: null, url: 'app://localhost/index.html', handlers: 0, scripts: 0, badAddresses: 0 });
      expect(state.names as number, Mode[mode]).toBeGreaterThan(0);
    }
    // The hostile channel title and post text read by the parser are shown literally (the topic
    // again: a channel link clicked above may have opened a channel in its place).
    await h.showTopic([h.channel('hostile_ch', 'x'), h.channel('xsschan', 'xss')], Mode.Grid);
    expect(await h.texts('.mc-ch-link')).toContain(HOSTILE_NAME);
    const titles = await h.texts('.mc-title');
    expect(titles.some((t) => t.includes('<script>window.__xss="text"</script>'))).toBe(true);
  });
});

describe('banners', () => {
  let c: Context & { dir: string };
  const h = helpers(() => c);
  const FRAME_PAGE = `<!doctype html><html><head><title>Offer</title></head><body style="margin:0;font:16px sans-serif;background:#fef3c7">
    <a id="offer" href="https://shop.example/frame-offer">Frame offer</a></body></html>`;
  const HOSTILE_FRAME = `<!doctype html><html><body><a id="x" href="https://evil.example/clicked">x</a><script>
    const r = {};
    const probe = (name, fn) => { try { r[name] = String(fn()); } catch (e) { r[name] = 'blocked'; } };
    probe('doc', () => parent.document.title);
    probe('storage', () => localStorage.length);
    probe('host', () => typeof parent.__vantrellHost.invoke);
    probe('hooks', () => typeof parent.__vantrellAutomation);
    probe('popup', () => window.open('https://evil.example/popup') ? 'opened' : 'none');
    // Many requests to open, none after a click; then, at every click anywhere, a burst of them.
    for (let i = 0; i < 70; i++) parent.postMessage({ type: 'open_url', url: 'https://evil.example/unasked-' + i }, '*');
    let ticks = 0;
    const timer = setInterval(() => {
      parent.postMessage({ type: 'open_url', url: 'https://evil.example/timer' }, '*');
      if (++ticks > 40) clearInterval(timer);
    }, 50);
    try { document.getElementById('x').focus(); window.focus(); } catch (e) { /* focus taken without a click */ }
    window.addEventListener('click', () => {
      for (let i = 0; i < 5; i++) parent.postMessage({ type: 'open_url', url: 'https://evil.example/burst-' + i }, '*');
    }, true);
    parent.postMessage({ type: 'open_url', url: 'javascript:parent.__xss=1' }, '*');
    parent.postMessage({ type: 'open_url', url: 'file:///etc/passwd' }, '*');
    parent.postMessage({ action: 'close-topic-editor' }, '*');
    probe('top', () => { top.location.href = 'https://evil.example/navigated'; return 'tried'; });
    new Image().src = '/probe?' + encodeURIComponent(JSON.stringify(r)) + '&n=' + Math.random();
  </script></body></html>`;

  const routes = [
    [/^\/banner\/offer\.html$/, (_req: unknown, res: { writeHead: (s: number, h: object) => void; end: (b: string) => void }) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(FRAME_PAGE);
    }],
    [/^\/banner\/hostile\.html$/, (_req: unknown, res: { writeHead: (s: number, h: object) => void; end: (b: string) => void }) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(HOSTILE_FRAME);
    }],
  ];

  beforeAll(async () => {
    c = await startApp({ type: 'banners', banners: [] }, routes);
  });
  afterAll(async () => {
    await c?.app.close();
    await c?.server.close();
    if (c?.dir) rmSync(c.dir, { recursive: true, force: true });
  });

  /** Publishes `banners` (one position in every block of `blockSize`), restarts, and shows the topic. */
  async function withBanners(banners: unknown[], mode: Mode, blockSize = 1): Promise<void> {
    writeBanners(c.dataDir, { type: 'banners', blockSize, banners });
    await c.app.restart();
    await c.app.run(`await ${hooks}.readingList.table.banners.loaded; return true`);
    await h.freshArchive();
    await h.showTopic([h.channel('tech_en', 'Tech Daily')], mode);
  }

  it('places a picture banner whose link opens outside', async () => {
    const { app } = c;
    const picture = "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='728' height='90'%3E%3Crect width='728' height='90' fill='%23b45309'/%3E%3C/svg%3E";
    await withBanners([{ size: 'T', image: picture, link: 'https://shop.example/picture' }, { size: 'G', html: 'cards only' }], Mode.Window, 5);
    expect(await h.count('.tv-banner-row .bn-image')).toBe(5); // 25 posts, one in every block of 5
    expect(await h.count('.bn-html')).toBe(0); // the card banner is not for tables
    await app.click('.tv-banner-row .bn-link');
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('https://shop.example/picture');
    expect(await app.execute(`return location.href.split('#')[0]`)).toBe('app://localhost/index.html');
  });

  it('places sanitised markup banners that run nothing', async () => {
    const { app } = c;
    await withBanners([{ size: 'G', html: '<div class="promo" onclick="window.__bn=1">Promo <a href="https://shop.example/markup">go</a><img src="/nothing.png" onerror="window.__bn=2"><script>window.__bn=3</script><iframe srcdoc="<script>parent.__bn=4</script>"></iframe><a href="javascript:window.__bn=5">js</a></div>' }], Mode.Grid);
    expect(await h.count('.mc-banner .bn-html')).toBe(PER_PAGE);
    await app.click('.mc-banner .bn-html a[href^="https"]');
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('https://shop.example/markup');
    await app.execute(`document.querySelectorAll('.bn-html a, .bn-html div').forEach((a) => a.click())`);
    await sleep(500);
    expect(await app.execute(`return { bn: window.__bn ?? null, bad: document.querySelectorAll('.bn-html script, .bn-html iframe, .bn-html [onclick], .bn-html [onerror]').length }`)).toEqual({ bn: null, bad: 0 });
    expect(app.openedUrls().some((u) => u.startsWith('javascript'))).toBe(false);
    await h.setSize(1280, 900);
    await app.screenshot(join(screenshots, 'banners-cards.png'));
  });

  it('runs a frame banner in its own origin and routes its link clicks to the opener', async () => {
    const { app, server } = c;
    await withBanners([{ size: 'V', frame: `${server.url}/banner/offer.html` }], Mode.Window);
    await app.click('.tv-row .tv-cell-num');
    await app.waitFor(`const f = document.querySelector('#mv-overlay .bn-frame'); return f && f.hasAttribute('srcdoc')`);
    expect(await app.execute(`return document.querySelector('#mv-overlay .bn-frame').getAttribute('sandbox')`)).toBe('allow-scripts');
    await sleep(300);
    await app.switchToFrame('#mv-overlay .bn-frame');
    await app.click('#offer');
    const frameUrl = await app.execute<string>('return location.href');
    await app.switchToFrame(null);
    expect(frameUrl).toBe('about:srcdoc');
    await expect.poll(() => app.openedUrls(), { timeout: 15000 }).toContain('https://shop.example/frame-offer');
    await h.setSize(1280, 900);
    await app.screenshot(join(screenshots, 'banners-viewer-frame.png'));
    await app.press('Escape');
  });

  it('gives a hostile frame banner nothing of the application', async () => {
    const { app, server } = c;
    const storedBefore = await app.execute<number>('return localStorage.length');
    writeBanners(c.dataDir, { type: 'banners', blockSize: 100, banners: [{ size: 'T', frame: `${server.url}/banner/hostile.html` }] });
    await app.restart();
    await app.run(`await ${hooks}.readingList.table.banners.loaded; return true`);
    const opened = app.openedUrls().length;
    await h.freshArchive();
    await h.showTopic(GENERATED.map((g) => h.channel(g.name, g.title)), Mode.Window);
    expect(await h.count('.tv-row')).toBe(100);
    expect(await h.count('.tv-banner-row .bn-frame')).toBe(1); // one position in the block of 100
    // The frame reports what its script could reach, if it ran at all: from its own address, when it
    // ran before it was rebuilt. As rebuilt, the frame's document runs under the pages' security
    // policy, which lets no inline script run.
    await sleep(3000);
    const probes = server.requests.filter((r) => r.path === '/probe').map((r) => JSON.parse(decodeURIComponent(r.search.slice(1).split('&n=')[0])));
    for (const probe of probes) expect(probe).toEqual({ doc: 'blocked', storage: 'blocked', host: 'blocked', hooks: 'blocked', popup: 'none', top: 'blocked' });
    expect(await app.execute(`return [location.href.split('#')[0], window.__xss ?? null, localStorage.length]`)).toEqual(['app://localhost/index.html', null, storedBefore]);
    expect(await app.execute(`return document.getElementById('settings-iframe-overlay')?.style.display ?? 'none'`)).toBe('none');
    // Nothing it asked for without a click was opened.
    await sleep(2500);
    expect(app.openedUrls().slice(opened)).toEqual([]);
    expect((await app.windowHandles()).length).toBe(1);

    // One click into the frame opens one address, however many it asks for. Under the pages'
    // security policy the frame's script does not run: the click opens the link it hit, once.
    await app.execute(`document.querySelector('.tv-banner-row .bn-frame').scrollIntoView({ block: 'center' })`);
    await sleep(300);
    await app.switchToFrame('.tv-banner-row .bn-frame');
    await app.click('#x');
    await app.switchToFrame(null);
    await expect.poll(() => app.openedUrls().slice(opened).length, { timeout: 5000 }).toBeGreaterThan(0);
    await sleep(2500);
    expect(app.openedUrls().slice(opened)).toEqual(['https://evil.example/clicked']);
    // A later click: one more (a click's activation lasts a few seconds; clicks within it count once).
    await sleep(4000);
    await app.switchToFrame('.tv-banner-row .bn-frame');
    await app.click('#x');
    await app.switchToFrame(null);
    await sleep(2500);
    expect(app.openedUrls().slice(opened)).toEqual(['https://evil.example/clicked', 'https://evil.example/clicked']);
  });
});
