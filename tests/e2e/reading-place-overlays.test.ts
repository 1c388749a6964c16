// What floats over the reading list in the real window, in both languages at 800×600 and
// 1280×900: the channel sidebar stays below the window's sticky header once the page is
// scrolled, with its controls in reach; the tables' header row and the expanded row's picture
// stick below that header, and the keys and the read marks take the header row's bottom as the
// top of the list; the "new posts" pill sits below the header and clear of the table's header
// row; the card grid follows changes of size without a resize-observer loop.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { addFreshPosts, readingRoutes, samplePages, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const SIZES = [[800, 600], [1280, 900]] as const;

enum Mode { Inline = 1, Window = 2, Grid = 3 }

interface Box { top: number; bottom: number; left: number; right: number }

describe('the sidebar and the pill over the reading list', () => {
  let dir: string;
  let server: TestServer;
  let app: AppSession;
  let freshId = 5000;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-overlays-'));
    server = await startServer({ channelsDir: dir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, [
      { name: 'over_he', title: 'מבצעים', pages: samplePages(true, 1, 30, 3) },
      { name: 'over_en', title: 'Deals', pages: samplePages(false, 1, 30, 4) },
    ]);
    app = await launchApp({ server });
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const setSize = (width: number, height: number) => app.resizeTo(width, height);
  const frames = () => app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');

  async function showTopic(tableMode: Mode): Promise<void> {
    const shown = await app.run<number | { error: string }>(`
      const { Topic, settings, readingList } = ${hooks};
      // Each case starts from the channels' pages alone, without the fresh posts of an earlier one.
      await ${hooks}.archive.flushed();
      await window.__vantrellHost.invoke('archive:clear');
      const topic = await Topic.fromJson({ name: 'Over ' + Math.random(), channels: arguments[0] });
      settings.localTopics = [topic];
      settings.tableMode = arguments[1];
      settings.sideMode = 1;
      await settings.save();
      await readingList.showTopic(topic);
      window.scrollTo(0, 0);
      return readingList.table._filtered.length;`, [
      { name: 'מבצעים', url: `${server.url}/s/over_he` },
      { name: 'Deals', url: `${server.url}/s/over_en` },
    ], tableMode);
    expect(shown).toBe(60);
    await frames();
  }

  /** The window's header, the table's header row (and whether a click there reaches it), and the focused row. */
  const listTop = () => app.execute<{ header: Box; head: Box; headReached: boolean; focused: Box | null; scrollY: number }>(`
    const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
    const cell = document.querySelector('#tt-table .tv-head th');
    const r = cell.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const focused = document.activeElement?.closest('.tv-row');
    return { header: box(document.querySelector('.tt-sticky-header')), head: box(cell), headReached: !!hit && !!hit.closest('.tv-head'),
             focused: focused ? box(focused) : null, scrollY };`);

  /** The boxes of the window's header, the sidebar, the sidebar's first control and whether a click at its middle reaches it. */
  const sidebarState = () => app.execute<{ header: Box; sidebar: Box; control: Box; reached: boolean; scrollY: number }>(`
    const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
    const control = document.querySelector('.mt-sidebar-sticky-header button, .mt-sidebar-sticky-header input');
    const r = control.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { header: box(document.querySelector('.tt-sticky-header')), sidebar: box(document.querySelector('.mt-sidebar')),
             control: box(control), reached: !!hit && (hit === control || control.contains(hit)), scrollY };`);

  describe.each(['he', 'xx'] as const)('in %s', (language) => {
    beforeAll(async () => {
      await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
      await app.restart();
    });

    it.each(SIZES)('at %i×%i the scrolled sidebar stays below the header with its controls in reach', async (width, height) => {
      await setSize(width, height);
      await showTopic(Mode.Window);
      await app.execute('window.scrollTo(0, 900)');
      await frames();
      const state = await sidebarState();
      expect(state.scrollY).toBeGreaterThan(500);
      expect(state.sidebar.top, 'the sidebar starts below the header').toBeGreaterThanOrEqual(state.header.bottom - 0.5);
      expect(state.sidebar.bottom, 'the sidebar ends in the window').toBeLessThanOrEqual(height + 0.5);
      expect(state.control.top).toBeGreaterThanOrEqual(state.header.bottom - 0.5);
      expect(state.reached, 'a click on the sidebar\'s first control reaches it').toBe(true);
      await app.screenshot(join(screenshots, `overlays-sidebar-${language}-${width}x${height}.png`));
    });

    describe.each([['expandable', Mode.Inline], ['viewer', Mode.Window]] as const)('in the %s table', (view, mode) => {
      it.each(SIZES)('at %i×%i the header row sticks below the window\'s header, and j/k and arrows keep the focused row below it', async (width, height) => {
        await setSize(width, height);
        await showTopic(mode);
        await app.execute('window.scrollTo(0, 900)');
        await frames();
        const state = await listTop();
        expect(state.scrollY).toBeGreaterThan(500);
        expect(state.head.top, 'the header row starts at the window\'s header').toBeCloseTo(state.header.bottom, 0);
        expect(state.head.bottom - state.head.top, 'the header row shows whole').toBeGreaterThan(20);
        // A click at the header row's middle reaches the header row, not a post beneath it.
        expect(state.headReached).toBe(true);
        await app.screenshot(join(screenshots, `overlays-head-${view}-${language}-${width}x${height}.png`));

        // From outside the list, j focuses the first row in view: the first one below the header row.
        await app.execute('document.activeElement?.blur()');
        await app.press('j');
        for (const key of ['k', 'ArrowUp', 'k', 'j', 'ArrowDown', 'k', 'k']) {
          if (key !== 'j') await app.press(key);
          await frames();
          const now = await listTop();
          expect(now.focused, `a row has the focus after ${key}`).not.toBeNull();
          expect(now.focused!.top, `the row focused after ${key} shows below the header row`).toBeGreaterThanOrEqual(now.head.bottom - 0.5);
          expect(now.focused!.bottom, `the row focused after ${key} ends in the window`).toBeLessThanOrEqual(height + 0.5);
        }
        expect((await listTop()).scrollY, 'the keys moved up past where the page was').toBeLessThan(state.scrollY);
      });

      it('a row counts as read once it passes the header row\'s bottom, and not when it only showed under it', async () => {
        await setSize(1280, 900);
        await showTopic(mode);
        // Before the list settles: one row stands half under the header row, two rows further down shows whole.
        const rows = await app.execute<{ hidden: number; whole: number }>(`
          window.scrollTo(0, 900);
          const header = document.querySelector('.tt-sticky-header').getBoundingClientRect().bottom;
          const rows = [...document.querySelectorAll('.tv-row')];
          const first = rows.findIndex((r) => r.getBoundingClientRect().top > header + 60);
          window.scrollBy(0, rows[first].getBoundingClientRect().top - header - 4);
          const t = ${hooks}.readingList.table;
          for (const r of [rows[first], rows[first + 2]]) t.reads.markUnread(t.reads.postOf(r));
          return { hidden: first, whole: first + 2 };`);
        await frames();
        await sleep(300);
        const read = () => app.execute<boolean[]>(`
          const rows = document.querySelectorAll('.tv-row');
          return [arguments[0], arguments[1]].map((i) => rows[i].classList.contains('rs-read'));`, rows.hidden, rows.whole);
        expect(await read()).toEqual([false, false]);
        // The half-hidden row goes up under the window's header: it was never seen whole.
        await app.execute('window.scrollBy(0, 30)');
        await frames();
        await sleep(300);
        expect(await read()).toEqual([false, false]);
        // The whole row goes 12 px under the header row's bottom, still below the window's header.
        const moved = await app.execute<{ top: number; header: number }>(`
          const head = document.querySelector('#tt-table .tv-head th').getBoundingClientRect().bottom;
          const row = document.querySelectorAll('.tv-row')[arguments[0]];
          window.scrollBy(0, row.getBoundingClientRect().top - (head - 12));
          return { top: row.getBoundingClientRect().top, header: document.querySelector('.tt-sticky-header').getBoundingClientRect().bottom };`, rows.whole);
        expect(moved.top).toBeGreaterThan(moved.header);
        await expect.poll(read, { timeout: 3000 }).toEqual([false, true]);
      });
    });

    it('at 1280×900 the expanded row\'s picture sticks below the window\'s header and clear of the header row', async () => {
      await setSize(1280, 900);
      await showTopic(Mode.Inline);
      await app.execute('window.scrollTo(0, 900)');
      await frames();
      await app.execute(`[...document.querySelectorAll('.tv-row')].find((r) => r.getBoundingClientRect().top > 300).click()`);
      await frames();
      const media = await app.execute<{ stick: number; header: number; head: number }>(`
        const m = document.querySelector('.ti-details-row:not(.ti-hidden) .ti-media');
        return { stick: parseFloat(getComputedStyle(m).top), header: document.querySelector('.tt-sticky-header').getBoundingClientRect().height,
                 head: document.querySelector('#tt-table .tv-head th').getBoundingClientRect().height };`);
      expect(media.stick, 'where the picture sticks').toBeGreaterThanOrEqual(media.header + media.head);
      await app.screenshot(join(screenshots, `overlays-media-${language}-1280x900.png`));
    });

    it.each(SIZES)('at %i×%i the new-posts pill sits below the header and clear of the table\'s header row', async (width, height) => {
      await setSize(width, height);
      await showTopic(Mode.Window);
      await app.execute('window.scrollTo(0, 900)');
      await frames();
      const restore = addFreshPosts(dir, 'over_en', ['Fresh deal one', 'Fresh deal two'], freshId);
      freshId += 10;
      try {
        await app.run(`await ${hooks}.controller._refreshView(); return true`);
        await frames();
        // Scrolled, and back at the top of the page where the table's header row shows.
        for (const scroll of [null, 0]) {
          if (scroll !== null) {
            await app.execute('window.scrollTo(0, arguments[0])', scroll);
            await frames();
          }
          const state = await app.execute<{ pill: Box | null; header: Box; head: Box }>(`
            const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
            const pill = document.querySelector('.mt-new-pill');
            return { pill: pill.hidden ? null : box(pill), header: box(document.querySelector('.tt-sticky-header')), head: box(document.querySelector('.tv-head')) };`);
          expect(state.pill, `the pill shows (scroll ${scroll})`).not.toBeNull();
          const pill = state.pill!;
          expect(pill.top, 'below the window\'s header').toBeGreaterThanOrEqual(state.header.bottom);
          // Where the table's header row shows below the window's header, the pill stays clear of it.
          if (state.head.bottom > state.header.bottom) expect(pill.top, 'below the table\'s header row').toBeGreaterThanOrEqual(state.head.bottom);
          await app.screenshot(join(screenshots, `overlays-pill-${language}-${width}x${height}-${scroll === null ? 'scrolled' : 'top'}.png`));
        }
      } finally {
        restore();
      }
    });
  });

  it('the card grid follows new sizes and newer posts without a resize-observer loop', async () => {
    await app.execute(`window.__loopErrors = []; window.addEventListener('error', (e) => window.__loopErrors.push(String(e.message)))`);
    await showTopic(Mode.Grid);
    for (const [width, height] of [...SIZES, ...SIZES]) {
      await setSize(width, height);
      await app.execute('window.scrollTo(0, 700)');
      await frames();
    }
    const restore = addFreshPosts(dir, 'over_he', ['מבצע חדש', 'עוד מבצע'], freshId);
    freshId += 10;
    try {
      await app.run(`await ${hooks}.controller._refreshView(); return true`);
      await frames();
      await sleep(300);
    } finally {
      restore();
    }
    expect(await app.execute<string[]>('return window.__loopErrors')).toEqual([]);
    // Nor anywhere else in this file's run: the window's messages reach the application's output.
    expect(app.appOutput()).not.toContain('ResizeObserver loop');
  });
});
