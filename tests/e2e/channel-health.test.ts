// The Channels tab of the settings window in the real application: every followed channel with
// its topics, archived posts, newest post, last update, last failure in words, posts per day and
// the inactive flag; sorting by a header, by mouse and by keyboard, kept after a reload; reached
// from the main window's sidebar with the channel shown; and its three actions (Telegram through
// the system opener, the main window, removal from all topics) in English and Hebrew.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { samplePages, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const visible = (css: string) => `const el = document.querySelector(${JSON.stringify(css)}); return !!el && el.getClientRects().length > 0;`;

interface ShownRow {
  id: string;
  name: string;
  topics: string;
  posts: string;
  newest: string;
  updated: string;
  failure: string;
  chart: string;
  bars: number;
  inactive: boolean;
}

const rowsShown = (app: AppSession) => app.execute<ShownRow[]>(`
  return [...document.querySelectorAll('.ch-row')].map((tr) => ({
    id: tr.dataset.id,
    name: tr.querySelector('.ch-name').textContent,
    topics: tr.querySelector('td.ch-col-topics').textContent,
    posts: tr.querySelector('td.ch-col-posts').textContent,
    newest: tr.querySelector('td.ch-col-newest').textContent,
    updated: tr.querySelector('td.ch-col-updated').textContent,
    failure: tr.querySelector('td.ch-col-failure').textContent,
    chart: tr.querySelector('.ch-chart').getAttribute('aria-label'),
    bars: tr.querySelectorAll('.ch-bar:not(.ch-bar-none)').length,
    inactive: !!tr.querySelector('.ch-inactive'),
  }));`);

/** The open confirmation's text, and then its answer. */
async function confirmShown(app: AppSession): Promise<{ title: string; text: string }> {
  return app.waitFor<{ title: string; text: string }>(`
    const open = [...document.querySelectorAll('[id^="global-confirm-overlay"]')].find((el) => el.style.display === 'flex');
    return open && { title: open.querySelector('.al-title').textContent, text: open.querySelector('.al-text').textContent };`);
}

describe('channel health', () => {
  let server: TestServer;
  let dir: string;
  let app: AppSession;
  let mainWindow: string;
  let optionsWindow = '';

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-health-'));
    const pages = join(dir, 'pages');
    const page = async (req: IncomingMessage, res: ServerResponse, m: RegExpMatchArray) => {
      if (m[1] === 'health_down') {
        req.socket.destroy();
        return;
      }
      const file = join(pages, `${m[1]}.html`);
      if (!existsSync(file)) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(readFileSync(file));
    };
    // No data files: the only topics are the test's own.
    const files = join(dir, 'v1');
    mkdirSync(files);
    server = await startServer({ dataDir: files, extraRoutes: [[/^\/s\/([Hh]ealth_[A-Za-z]+)$/, page]] as never });
    writeReadingChannels(pages, server.url, [
      { name: 'health_he', title: 'ערוץ בריאות', pages: samplePages(true, 1, 12, 3) },
      { name: 'Health_En', title: 'Health English', pages: samplePages(false, 1, 20, 4) },
      { name: 'health_old', title: 'Old Quiet', pages: [[40, 41, 45].map((days) => ({ text: `An old post ${days}`, ageHours: days * 24 }))] },
    ]);

    app = await launchApp({ server });
    await app.run(`const s = ${hooks}.settings; s.locale = 'xx'; await s.save(); return true;`);
    await app.restart();
    mainWindow = await app.currentWindow();
    const link = (name: string) => ({ name, url: `${server.url}/s/${name}` });
    await app.run(`
      const { Topic, settings, readingList } = ${hooks};
      const a = await Topic.fromJson({ name: 'Health A', channels: arguments[0] });
      const b = await Topic.fromJson({ name: 'Health B', channels: arguments[1] });
      settings.localTopics = [a, b];
      settings.sideMode = 1;
      await settings.save();
      await readingList.showTopic(a);
      return true;`,
    ['health_he', 'Health_En', 'health_old', 'health_down', 'nosuchchannel'].map(link), [link('Health_En')]);
    await app.waitFor(`const t = ${hooks}.readingList.table; return !t._isSpinning && !t._isLoading && t._messages.length > 0`, 30_000);
    await app.waitFor(`return document.querySelectorAll('.mt-sidebar-status.mt-status-failed, .mt-sidebar-status.mt-status-no-channel').length === 2`, 30_000);
    await app.run(`await ${hooks}.archive.flushed(); return true`);
  });

  afterAll(async () => {
    await app?.close().catch(() => undefined);
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  const toMain = () => app.switchToWindow(mainWindow);
  const toOptions = () => app.switchToWindow(optionsWindow);
  const reloadOptions = async () => {
    await app.execute('location.reload()');
    await sleep(300);
    await app.pageReady();
    await app.waitFor(`return document.querySelectorAll('.ch-row').length > 0`, 15_000);
  };

  it("opens from a sidebar row's link at the Channels tab with that channel shown, and lists every followed channel", async () => {
    await app.screenshot(join(screenshots, 'sidebar-health-link-xx.png'));
    expect(await app.execute(`return document.querySelector('.mt-sidebar-row[data-id="health_en"] .mt-sidebar-health').getAttribute('aria-label')`))
      .toBe('Channel health: Health_En');
    await app.click('.mt-sidebar-row[data-id="health_en"] .mt-sidebar-health');
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 8000 }).toBe(2);
    optionsWindow = (await app.windowHandles()).find((handle) => handle !== mainWindow)!;
    await toOptions();
    await app.pageReady();
    await app.waitFor(`return document.querySelector('.ch-row.ch-shown')?.dataset.id === 'health_en'`, 15_000);
    expect(await app.execute('return document.querySelector(".nav-tab.active").dataset.tab')).toBe('channels');
    await app.waitFor(`return document.activeElement?.dataset?.id === 'health_en'`);

    const rows = await rowsShown(app);
    const byId = new Map(rows.map((row) => [row.id, row]));
    expect([...byId.keys()].sort()).toEqual(['health_down', 'health_en', 'health_he', 'health_old', 'nosuchchannel']);
    const today = new Date();
    const date = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    expect(byId.get('health_en')).toMatchObject({ name: 'Health English', topics: 'Health A, Health B', posts: '20', failure: '—', inactive: false });
    expect(byId.get('health_en')!.updated.startsWith(date)).toBe(true);
    expect(byId.get('health_en')!.chart).toBe('20 posts in the last 30 days');
    expect(byId.get('health_en')!.bars).toBeGreaterThanOrEqual(1);
    expect(byId.get('health_he')).toMatchObject({ name: 'ערוץ בריאות', topics: 'Health A', posts: '12', inactive: false });
    // Read, but silent for more than thirty days.
    expect(byId.get('health_old')).toMatchObject({ posts: '3', inactive: true, chart: '0 posts in the last 30 days', bars: 0 });
    // Never read: the failure in words, nothing archived.
    expect(byId.get('health_down')).toMatchObject({ posts: '0', updated: 'never', newest: '—' });
    expect(byId.get('health_down')!.failure).toMatch(/^Failed: .+\d{4}-\d\d-\d\d \d\d:\d\d$/);
    expect(byId.get('nosuchchannel')!.failure).toMatch(/^No such channel\d{4}-/);
    expect(await app.text('.ch-summary')).toBe('5 channels followed, 1 of them silent for 30 days or more.');
  });

  it('sorts by each column from the header, by mouse and by keyboard, and keeps the choice', async () => {
    const sortOf = () => app.execute<string>(`const th = document.querySelector('th[aria-sort]'); return th.dataset.column + ' ' + th.getAttribute('aria-sort')`);
    const column = (name: string) => app.execute<string[]>(`return [...document.querySelectorAll('.ch-row')].map((tr) => tr.querySelector(arguments[0]).textContent)`, `td.ch-col-${name}`);
    expect(await sortOf()).toBe('channel ascending');
    await app.click('th[data-column="posts"] .ch-sort');
    expect(await sortOf()).toBe('posts descending');
    const posts = (await column('posts')).map(Number);
    expect(posts).toEqual([...posts].sort((a, b) => b - a));
    await app.click('th[data-column="posts"] .ch-sort');
    expect(await sortOf()).toBe('posts ascending');
    expect((await column('posts')).map(Number)).toEqual([...posts].reverse().sort((a, b) => a - b));

    // The keyboard reaches the headers and sorts with Enter.
    await app.execute(`document.querySelector('th[data-column="failure"] .ch-sort').focus()`);
    await app.press('Enter');
    expect(await sortOf()).toBe('failure descending');
    const failureOrder = await app.execute<string[]>(`return [...document.querySelectorAll('.ch-row')].map((tr) => tr.dataset.id)`);
    expect(failureOrder.slice(0, 2).sort()).toEqual(['health_down', 'nosuchchannel']);

    await app.click('th[data-column="newest"] .ch-sort');
    await app.click('th[data-column="newest"] .ch-sort');
    expect(await sortOf()).toBe('newest ascending');
    const order = await app.execute<string[]>(`return [...document.querySelectorAll('.ch-row')].map((tr) => tr.dataset.id)`);
    await reloadOptions();
    await app.execute(`location.hash === '#channels' || document.querySelector('#tab-button-channels').click()`);
    await app.waitFor(`return document.querySelector('th[aria-sort]')?.dataset.column === 'newest'`);
    expect(await sortOf()).toBe('newest ascending');
    expect(await app.execute<string[]>(`return [...document.querySelectorAll('.ch-row')].map((tr) => tr.dataset.id)`)).toEqual(order);
  });

  it("opens a channel in Telegram through the system's opener and in the main window", async () => {
    await toOptions();
    const opened = app.openedUrls().length;
    await app.click('.ch-row[data-id="health_en"] .ch-open-telegram');
    // Telegram's public address keeps the letter case the topic wrote.
    await expect.poll(() => app.openedUrls().slice(opened), { timeout: 5000 }).toEqual([`${server.url}/Health_En`]);

    await app.click('.ch-row[data-id="health_old"] .ch-open-main');
    await toMain();
    await app.waitFor(`return ${hooks}.controller._channel?.id === 'health_old'`, 15_000);
  });

  it('removes a channel from all topics after a confirmation, and the main window follows', async () => {
    await toOptions();
    await app.click('.ch-row[data-id="health_en"] .ch-remove');
    const asked = await confirmShown(app);
    expect(asked.title).toBe('Remove from all topics');
    expect(asked.text).toBe('Remove “Health English” from Health A, Health B?');
    await app.click('[id^="global-confirm-overlay"] .al-btn-danger');
    await app.waitFor(`return !document.querySelector('.ch-row[data-id="health_en"]')`, 15_000);
    const links = `return ${hooks}.settings.localTopics.map((t) => t.name + ': ' + t.channels.map((c) => c.id).join(' '))`;
    expect(await app.execute(links)).toEqual(['Health A: health_he health_old health_down nosuchchannel', 'Health B: ']);
    await toMain();
    await expect.poll(() => app.execute(links), { timeout: 10_000 }).toEqual(['Health A: health_he health_old health_down nosuchchannel', 'Health B: ']);
  });

  it('reads in Hebrew, asks in Hebrew, and reads well in a narrow and a wide window in both languages', async () => {
    await toOptions();
    for (const language of ['he', 'xx'] as const) {
      await app.run(`const s = ${hooks}.settings; s.locale = arguments[0]; s.theme = 'light'; await s.save(); return true;`, language);
      await reloadOptions();
      await app.waitFor(`return document.body.classList.contains('lang-' + arguments[0])`, 5000, language);
      if (language === 'he') {
        expect(await app.execute(`return [...document.querySelectorAll('th')].map((th) => th.textContent)`))
          .toEqual(['ערוץ', 'נושאים', 'פוסטים', 'הפוסט האחרון', 'עודכן', 'כישלון אחרון', '30 הימים האחרונים', 'פעולות']);
        const shownText = (css: string) => app.execute<string>(`return document.querySelector(arguments[0]).textContent`, css);
        expect(await shownText('.ch-row[data-id="nosuchchannel"] .ch-failure-reason')).toBe('אין ערוץ כזה');
        expect(await shownText('.ch-row[data-id="health_old"] .ch-inactive')).toBe('לא פעיל');
        await app.click('.ch-row[data-id="health_he"] .ch-remove');
        expect(await confirmShown(app)).toEqual({ title: 'הסרה מכל הנושאים', text: 'להסיר את „ערוץ בריאות” מ: Health A?' });
        await app.click('[id^="global-confirm-overlay"] .al-btn-secondary');
        await app.waitFor(`return ![...document.querySelectorAll('[id^="global-confirm-overlay"]')].some((el) => el.style.display === 'flex')`);
        expect(await app.execute(`return document.querySelectorAll('.ch-row').length`)).toBe(4);
      }
      for (const [width, height] of [[800, 600], [1280, 900]] as const) {
        await app.setWindowSize(width, height);
        await app.waitFor('return innerWidth <= arguments[0]', 5000, width);
        await app.waitFor(visible('.ch-row[data-id="health_old"] .ch-remove'));
        await sleep(300);
        await app.screenshot(join(screenshots, `options-channels-${language}-${width}x${height}.png`));
        // Nothing is cut off at the side: the table fits the window.
        expect(await app.execute('return document.documentElement.scrollWidth <= innerWidth + 1')).toBe(true);
      }
    }
  });
});
