// What is read, in the real application: posts become read when opened in the viewer, expanded,
// or scrolled past the top after being fully in view, never when rows flash by during a load or on
// a list too short to scroll; "mark all as read" with its undo, "mark as unread", the m key; the
// unread counts on the tabs, the sidebar rows and the window title after a refresh brings two new
// posts and after a restart, with the "New since" divider above what arrived since the last look;
// the unread-only toggle kept across starts; alerts skip posts already read.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { samplePages, writeReadingChannels, type ReadingChannel, type ReadingPost } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('read state', () => {
  let server: TestServer;
  let dir: string;
  let pagesDir: string;
  let dataDir: string;
  let app: AppSession | null = null;
  // Pages are written as of one moment, so a page written again later keeps its posts' times.
  let written = 0;
  const channels: ReadingChannel[] = [
    { name: 'rs_news', title: 'News Room', pages: samplePages(false, 1, 20, 3) },
    { name: 'rs_deals', title: 'דילים', pages: samplePages(true, 1, 20, 4) },
    { name: 'rs_short', title: 'Short', pages: samplePages(false, 1, 3, 5) },
  ];

  function writePages(): void {
    const realNow = Date.now;
    Date.now = () => written;
    try {
      writeReadingChannels(pagesDir, server.url, channels);
    } finally {
      Date.now = realNow;
    }
  }

  /** Two new posts at the top of a channel's page, newer than all before. */
  function addTwoPosts(name: string, word: string): void {
    const channel = channels.find((c) => c.name === name) as ReadingChannel;
    const posts: ReadingPost[] = [
      { text: `${word} fresh one`, ageHours: 0.2 - (Date.now() - written) / 3_600_000 },
      { text: `${word} fresh two`, ageHours: 0.3 - (Date.now() - written) / 3_600_000 },
    ];
    channel.pages[0] = [...posts, ...channel.pages[0]];
    writePages();
  }

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-read-'));
    pagesDir = join(dir, 'pages');
    dataDir = join(dir, 'app');
    mkdirSync(dataDir);
    const route = (_req: IncomingMessage, res: ServerResponse, m: RegExpMatchArray) => {
      const file = join(pagesDir, `${m[1]}.html`);
      if (!existsSync(file)) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(readFileSync(file));
    };
    const files = join(dir, 'v1');
    mkdirSync(files);
    server = await startServer({ dataDir: files, extraRoutes: [[/^\/s\/(rs_[a-z]+)$/, route]] as never });
    written = Date.now();
    writePages();
  });

  afterAll(async () => {
    await app?.close().catch(() => undefined);
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  async function start(locale = 'xx'): Promise<AppSession> {
    app = await launchApp({ server, dataDir });
    const current = await app.execute<string>(`return ${hooks}.settings.locale`);
    if (current !== locale) {
      await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, locale);
      await app.restart();
    }
    await app.waitFor(`return ${hooks}.ready === true`, 30_000);
    return app;
  }

  async function stop(): Promise<void> {
    await app?.close();
    app = null;
  }

  const settled = (a: AppSession) =>
    a.waitFor(`const t = ${hooks}.readingList.table; return ${hooks}.ready === true && !t._isSpinning && !t._isLoading && t._messages.length > 0`, 30_000);
  /** The counts as the window shows them, once it has counted after everything stored. */
  async function counts(a: AppSession): Promise<{ tabs: Record<string, number>; rows: Record<string, number>; title: string }> {
    await a.run(`await ${hooks}.reading.tracker.marks.flushed(); await ${hooks}.reading.counted(); return true`);
    return a.execute(`
      const number = (el) => Number(el.querySelector(':scope > .rs-unread')?.dataset.unread ?? 0);
      const tabs = {};
      for (const tab of document.querySelectorAll('.tt-tab')) tabs[tab.title] = number(tab);
      const rows = {};
      for (const row of document.querySelectorAll('.mt-sidebar-row:not(.mt-sidebar-all)')) rows[row.dataset.id] = number(row);
      return { tabs, rows, title: document.title };`);
  }
  /** The indexes of the listed posts that look read, and those the tracker counts read. */
  const readRows = (a: AppSession) =>
    a.execute<{ look: number[]; state: number[] }>(`
      const t = ${hooks}.readingList.table;
      const rows = [...document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')];
      return { look: rows.flatMap((r, i) => r.classList.contains('rs-read') ? [i] : []),
               state: t._filtered.slice(0, rows.length).flatMap((p, i) => t.reads.isRead(p) ? [i] : []) };`);
  const setMode = (a: AppSession, mode: number) => a.execute(`${hooks}.readingList.table.setTableMode(arguments[0])`, mode);

  it('marks what is opened, expanded, scrolled past or keyed, never what flashes by or a short list; counts follow', async () => {
    const a = await start();
    await a.run(`
      const { Topic, settings } = ${hooks};
      const reading = await Topic.fromJson({ name: 'Reading', channels: arguments[0] });
      const short = await Topic.fromJson({ name: 'Short', channels: arguments[1] });
      settings.localTopics = [reading, short];
      settings.sideMode = 1;
      settings.tableMode = 2;
      await settings.save();
      return true;`,
      channels.slice(0, 2).map((c) => ({ name: c.title, url: `${server.url}/s/${c.name}` })),
      [{ name: 'Short', url: `${server.url}/s/rs_short` }]);
    // Started again with the topics as tabs; the first one opens.
    await a.restart();
    await settled(a);
    await a.setWindowSize(800, 600);
    await a.waitFor('return innerWidth === 800', 5000);
    await setMode(a, 2);
    // A topic never read has nothing archived to count yet.
    expect(await counts(a)).toEqual({ tabs: { Reading: 40, Short: 0 }, rows: { rs_news: 20, rs_deals: 20 }, title: '(40) Vantrell' });
    expect((await readRows(a)).state).toEqual([]);

    // Scrolled past: rows fully in view, then moved more than a few pixels over the top edge.
    await a.execute('window.scrollTo(0, 0)');
    await sleep(400);
    const before = await a.execute<Array<{ top: number; bottom: number }>>(`
      return [...document.querySelectorAll('.tv-row')].map((r) => { const b = r.getBoundingClientRect(); return { top: b.top, bottom: b.bottom }; });`);
    const edge = await a.execute<number>(`return document.querySelector('.tt-sticky-header').getBoundingClientRect().bottom`);
    const scrolled = 150;
    for (let step = 0; step < 5; step++) {
      await a.execute('window.scrollBy(0, 30)');
      await sleep(120);
    }
    await sleep(500);
    const expected = before.flatMap((r, i) => (r.top >= edge - 1 && r.bottom <= 600 && r.top - scrolled < edge - 8 ? [i] : []));
    expect(expected.length).toBeGreaterThan(0);
    const afterScroll = await readRows(a);
    expect(afterScroll.state).toEqual(expected);
    expect(afterScroll.look).toEqual(expected);

    // Rows that flash by while a refresh inserts two new posts above are not read.
    addTwoPosts('rs_news', 'Newsflash');
    const tabsBefore = (await counts(a)).tabs.Reading;
    await a.run(`await ${hooks}.top.header.refresh(); return true`);
    await a.waitFor(`return ${hooks}.readingList.table._messages.length === 42`, 20_000);
    await sleep(800);
    const afterRefresh = await readRows(a);
    expect(afterRefresh.state.length).toBe(expected.length);
    const afterCounts = await counts(a);
    expect(afterCounts.tabs.Reading).toBe(tabsBefore + 2);
    expect(afterCounts.rows.rs_news + afterCounts.rows.rs_deals).toBe(afterCounts.tabs.Reading);
    expect(afterCounts.title).toBe(`(${afterCounts.tabs.Reading}) Vantrell`);

    // The table opening the viewer: the post shown is read; "Mark as unread" there takes it back.
    await a.execute('window.scrollTo(0, 0)');
    await sleep(300);
    const unreadIndex = async () => a.execute<number>(`
      const t = ${hooks}.readingList.table;
      const rows = [...document.querySelectorAll('.tv-row')];
      return rows.findIndex((r, i) => !t.reads.isRead(t._filtered[i]) && r.getBoundingClientRect().top > document.querySelector('.tt-sticky-header').getBoundingClientRect().bottom + 4 && r.getBoundingClientRect().bottom < innerHeight - 4);`);
    const isRead = (index: number) => a.execute<boolean>(`const t = ${hooks}.readingList.table; return t.reads.isRead(t._filtered[arguments[0]])`, index);
    const opened = await unreadIndex();
    expect(opened).toBeGreaterThanOrEqual(0);
    await a.execute(`document.querySelectorAll('.tv-row')[arguments[0]].click()`, opened);
    await a.waitFor(`return !!document.querySelector('.mv-viewer')`, 5000);
    expect(await isRead(opened)).toBe(true);
    await a.click('.mv-unread-btn');
    expect(await isRead(opened)).toBe(false);
    await a.press('Escape');
    await a.waitFor(`return !document.querySelector('.mv-viewer')`, 5000);
    expect(await a.execute<boolean>(`return document.querySelectorAll('.tv-row')[arguments[0]].classList.contains('rs-read')`, opened)).toBe(false);

    // The expandable table: a row opened is read.
    await setMode(a, 1);
    await sleep(300);
    const expanded = await unreadIndex();
    await a.execute(`document.querySelectorAll('.tv-row')[arguments[0]].click()`, expanded);
    expect(await isRead(expanded)).toBe(true);
    await a.execute(`document.querySelectorAll('.tv-row')[arguments[0]].click()`, expanded);

    // The m key marks the focused post.
    const keyed = await unreadIndex();
    await a.execute(`document.querySelectorAll('.tv-row')[arguments[0]].focus({ preventScroll: true })`, keyed);
    await a.press('m');
    expect(await isRead(keyed)).toBe(true);
    expect(await a.execute<boolean>(`return document.querySelectorAll('.tv-row')[arguments[0]].classList.contains('rs-read')`, keyed)).toBe(true);
    const marked = await counts(a);
    expect(marked.tabs.Reading).toBe(afterCounts.tabs.Reading - 2);

    // A list shorter than the window: nothing passes the top, nothing is read.
    await a.setWindowSize(1280, 900);
    await a.waitFor('return innerWidth === 1280', 5000);
    await a.click('.tt-tab[title="Short"]');
    await a.waitFor(`const t = ${hooks}.readingList.table; return t._messages.length === 3 && !t._isSpinning`, 20_000);
    for (let step = 0; step < 4; step++) {
      await a.execute('window.scrollBy(0, 60)');
      await sleep(120);
    }
    await sleep(400);
    expect((await readRows(a)).state).toEqual([]);
    expect((await counts(a)).tabs.Short).toBe(3);

    // Mark all as read, for a topic and for one channel, each with its undo.
    await a.click('.tt-tab[title="Reading"]');
    await settled(a);
    const reference = await counts(a);
    expect(reference.tabs).toEqual({ Reading: marked.tabs.Reading, Short: 3 });
    await a.click('.hd-mark-all');
    await a.waitFor(`return !document.querySelector('.rs-toast').hidden`, 5000);
    let now = await counts(a);
    expect(now.tabs.Reading).toBe(0);
    expect(now.rows).toEqual({ rs_news: 0, rs_deals: 0 });
    expect(now.title).toBe('Vantrell');
    expect((await readRows(a)).look.length).toBeGreaterThan(10);
    await a.click('.rs-toast-undo');
    await a.waitFor(`return document.querySelector('.rs-toast').hidden`, 5000);
    await sleep(300);
    expect(await counts(a)).toEqual(reference);
    await a.click('.mt-sidebar-row[data-id="rs_deals"] > .rs-unread');
    now = await counts(a);
    expect(now.rows.rs_deals).toBe(0);
    expect(now.rows.rs_news).toBe(marked.rows.rs_news);
    await a.click('.rs-toast-undo');
    await sleep(300);
    expect(await counts(a)).toEqual(reference);
    // How read posts look beside unread ones, in both views of a table and in the cards.
    await a.execute('window.scrollTo(0, 0)');
    for (const [mode, name] of [[2, 'table'], [3, 'cards']] as const) {
      await setMode(a, mode);
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await a.setWindowSize(width, height);
        await a.waitFor('return innerWidth === arguments[0]', 5000, width);
        await sleep(500);
        await a.screenshot(join(screenshots, `read-state-marks-${name}-xx-${width}x${height}.png`));
      }
    }
    await stop();
  }, 5 * 60_000);

  it('keeps counts across a restart, puts what arrived since under a divider, and remembers the unread-only toggle', async () => {
    addTwoPosts('rs_deals', 'מבצע');
    // Notifications were allowed at an earlier start.
    writeFileSync(join(dataDir, 'profile', 'data', 'notification-permissions.json'), JSON.stringify({ allowed: ['app://localhost'], denied: [] }));
    let a = await start();
    await settled(a);
    const shown = await counts(a);
    expect(shown.rows.rs_deals).toBeGreaterThanOrEqual(2);
    const divider = await a.execute<{ text: string; next: string } | null>(`
      const d = document.querySelector('.rs-divider');
      return d ? { text: d.textContent, next: ${hooks}.readingList.table._filtered[0].text } : null;`);
    expect(divider?.text).toMatch(/^New since \d\d:\d\d$/);
    // The newest post of all arrived since: the divider is above it, and only the two new posts are under it before the rest.
    const under = await a.execute<string[]>(`
      const t = ${hooks}.readingList.table;
      return t._filtered.filter((p) => p.arrivedAt > t._newSince).map((p) => p.text.split('\\n')[0]);`);
    expect(under.sort()).toEqual(['מבצע fresh one', 'מבצע fresh two']);

    // Alerts: of two posts whose words are watched, the one read never alerts.
    const pair = await a.execute<{ read: string; unread: string }>(`
      const t = ${hooks}.readingList.table;
      const id = (p) => /#(\\d+)/.exec(p.text)[1];
      return { read: id(t._filtered.find((p) => t.reads.isRead(p) && /#\\d+/.test(p.text))), unread: id(t._filtered.find((p) => !t.reads.isRead(p) && /#\\d+/.test(p.text))) };`);
    const alertsBefore = a.notifications().length;
    await a.run(`
      const { settings, readingList, top } = ${hooks};
      settings.notifyWords = arguments[0];
      await settings.save();
      await readingList.showTopic(top.topics.getAll()[0]);
      return true;`, [pair.read, pair.unread]);
    await expect.poll(() => a.notifications().length - alertsBefore, { timeout: 8000 }).toBe(1);
    await sleep(1000);
    const alerts = a.notifications().slice(alertsBefore).map((n) => n.body);
    expect(alerts).toHaveLength(1);
    expect(alerts[0]).toContain(`#${pair.unread}`);
    await a.run(`const { settings } = ${hooks}; settings.notifyWords = []; await settings.save(); return true;`);

    // Unread only: the read posts leave the list; the choice is kept.
    await a.click('.tb-unread');
    await a.waitFor(`return ${hooks}.readingList.table.unreadOnly === true`, 5000);
    const listed = await a.execute<number>(`return ${hooks}.readingList.table._filtered.length`);
    expect(listed).toBe(shown.tabs.Reading);
    for (const locale of ['xx', 'he']) {
      if (locale === 'he') {
        // Started in Hebrew straight away, with two more posts that arrived meanwhile.
        await a.execute(`const s = ${hooks}.settings; s.locale = 'he'; return s.save()`);
        await stop();
        addTwoPosts('rs_news', 'חדשות');
        a = await start('he');
        await settled(a);
        expect(await a.text('.rs-divider')).toMatch(/^חדש מאז \d\d:\d\d$/);
      }
      expect(await a.execute<string>(`return document.querySelector('.tb-unread').getAttribute('aria-pressed')`)).toBe('true');
      expect(await a.execute<number>(`return ${hooks}.readingList.table._filtered.length`)).toBe(locale === 'he' ? listed + 2 : listed);
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await a.setWindowSize(width, height);
        await a.waitFor('return innerWidth === arguments[0]', 5000, width);
        await a.execute('window.scrollTo(0, 0)');
        await sleep(600);
        await a.screenshot(join(screenshots, `read-state-${locale}-${width}x${height}.png`));
      }
    }
    await a.click('.tb-unread');
    await a.waitFor(`return ${hooks}.readingList.table.unreadOnly === false`, 5000);
    await stop();
  }, 5 * 60_000);

  it('puts the "New since" label on the first card that arrived since, without moving a card', async () => {
    for (const locale of ['xx', 'he']) {
      // Started once in the language with the cards, then again after two posts arrived.
      await (await start(locale)).execute(`const s = ${hooks}.settings; s.tableMode = 3; return s.save()`);
      await stop();
      addTwoPosts('rs_news', locale === 'he' ? 'ערב' : 'evening');
      const a = await start(locale);
      await settled(a);
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await a.setWindowSize(width, height);
        await a.waitFor('return innerWidth === arguments[0]', 5000, width);
        await a.execute('window.scrollTo(0, 0)');
        await sleep(600);
        const label = await a.execute<{ text: string; inCard: boolean; first: boolean; cards: number } | null>(`
          const t = ${hooks}.readingList.table;
          const label = document.querySelector('.rs-divider');
          if (!label) return null;
          const cards = [...document.querySelectorAll('.mc-card:not(.mc-banner)')];
          const first = t._filtered.findIndex((p) => p.arrivedAt > t._newSince);
          return { text: label.textContent, inCard: label.parentElement.classList.contains('mc-card'),
                   first: cards.indexOf(label.parentElement) === first, cards: document.querySelectorAll('.gr-grid .rs-divider').length };`);
        expect(label?.text).toMatch(locale === 'he' ? /^חדש מאז \d\d:\d\d$/ : /^New since \d\d:\d\d$/);
        expect(label?.inCard).toBe(true);
        expect(label?.first).toBe(true);
        expect(label?.cards).toBe(1);
        // The label comes and goes over its card: no card moves or changes its size.
        const moved = await a.run<number>(`
          const t = ${hooks}.readingList.table;
          const boxes = () => [...document.querySelectorAll('.mc-card:not(.mc-banner)')].map((c) => c.getBoundingClientRect());
          const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const since = t._newSince;
          const before = boxes();
          t.setNewSince(null);
          await frame();
          const without = boxes();
          t.setNewSince(since);
          await frame();
          const after = boxes();
          let most = 0;
          for (let i = 0; i < before.length; i++)
            for (const other of [without[i], after[i]])
              most = Math.max(most, Math.abs(other.top - before[i].top), Math.abs(other.left - before[i].left), Math.abs(other.height - before[i].height));
          return most;`);
        expect(moved).toBe(0);
        expect(await a.execute<number>('return document.querySelectorAll(".rs-divider").length')).toBe(1);
        await a.screenshot(join(screenshots, `read-state-cards-divider-${locale}-${width}x${height}.png`));
      }
      await a.execute(`const s = ${hooks}.settings; s.tableMode = 2; return s.save()`);
      await stop();
    }
  }, 5 * 60_000);

  it('marks what real wheel scrolling passes over the top, and nothing more when the wheel goes on at the bottom', async () => {
    // The web view scrolls a wheel's steps smoothly and stops at the end of the page: no elastic
    // overscroll. Marking must still stop where the scrolling does.
    const a = await start();
    await setMode(a, 2);
    await settled(a);
    await a.setWindowSize(800, 600);
    await a.waitFor('return innerWidth === 800', 5000);
    await a.run(`
      const t = ${hooks}.readingList.table;
      for (const post of t._filtered) if (t.reads.isRead(post)) t.reads.markUnread(post);
      await t.reads.marks.flushed();
      window.scrollTo(0, 0);
      return true;`);
    await sleep(600);
    const env = { ...process.env, DISPLAY: inject('display') };
    const list = await a.execute<{ x: number; y: number }>(`
      const box = document.querySelector('.tv-row').getBoundingClientRect();
      return { x: Math.round(screenX + box.left + box.width / 2), y: Math.round(screenY + (outerHeight - innerHeight) + innerHeight * 0.7) };`);
    execFileSync('xdotool', ['mousemove', String(list.x), String(list.y)], { env });
    const atEnd = () => a.execute<boolean>('return scrollY >= document.scrollingElement.scrollHeight - innerHeight - 1');
    for (let turn = 0; turn < 40 && !(await atEnd()); turn++) {
      execFileSync('xdotool', ['click', '--repeat', '3', '--delay', '40', '5'], { env });
      await sleep(250);
    }
    expect(await atEnd()).toBe(true);
    await sleep(800);
    const passed = await a.execute<{ over: number[]; below: number[] }>(`
      const edge = document.querySelector('.tt-sticky-header').getBoundingClientRect().bottom;
      const rows = [...document.querySelectorAll('.tv-row')];
      return { over: rows.flatMap((r, i) => r.getBoundingClientRect().top < edge - 8 ? [i] : []),
               below: rows.flatMap((r, i) => r.getBoundingClientRect().top >= edge ? [i] : []) };`);
    const marked = (await readRows(a)).state;
    expect(marked.length).toBeGreaterThan(0);
    expect(passed.below.filter((i) => marked.includes(i))).toEqual([]);
    expect(marked.every((i) => passed.over.includes(i))).toBe(true);

    // The wheel goes on at the bottom: the page stays at its end and nothing more is marked.
    await a.execute(`
      window.__beyond = 0;
      const watch = () => { window.__beyond = Math.max(window.__beyond, scrollY - (document.scrollingElement.scrollHeight - innerHeight));
        if (!window.__stopWatch) requestAnimationFrame(watch); };
      window.__stopWatch = false;
      requestAnimationFrame(watch);`);
    for (let turn = 0; turn < 5; turn++) {
      execFileSync('xdotool', ['click', '--repeat', '6', '--delay', '20', '5'], { env });
      await sleep(200);
    }
    await sleep(800);
    expect(await a.execute<number>('window.__stopWatch = true; return window.__beyond')).toBeLessThanOrEqual(0);
    expect((await readRows(a)).state).toEqual(marked);
    await stop();
  }, 5 * 60_000);
});
