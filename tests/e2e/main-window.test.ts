// The main window as a whole in the real application against the local test server: the topic
// the address names, a topic loading with its progress, channel links inside posts, refreshes that
// mark new posts and raise each alert once (also across a restart), grouped alerts, and loads that
// overlap (a topic, a link or a refresh tick during a load) ending on the last choice.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { readingRoutes, writeReadingChannels, type ReadingPost } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const screenshots = join(projectRoot, 'build/screenshots');
const THEMES = ['light', 'dark', 'auto', 'sunrise', 'nature', 'sky'];

const ALPHA = Array.from({ length: 9 }, (_, i) => `alpha${i + 1}`);
const BETA = ['beta1', 'beta2'];
const GAMMA = ['gamma1'];
/** A word no post holds until a test writes it; the notify word of the alert tests. */
const ALERT_WORD = 'Zephyrdeal';

/** Where the posts' times count from: fresh posts are minutes older than this, the others hours older. */
const STARTED = Date.now();

/** Per-channel answer delays, changed by the tests while the server runs. */
const delays = new Map<string, number>();

let channelsDir = '';

/**
 * A channel's first page: its posts, newest first, an hour apart (all within the alert window).
 * Posts given as `fresh` come before them, minutes old. Post numbers follow the count of posts, so
 * a test that needs a post no earlier test alerted for gives the channel a count of its own.
 */
function writeChannel(origin: string, name: string, texts: readonly string[], fresh: readonly string[] = []): void {
  // Times count from the start of the tests, so a post written again keeps its time, as on the
  // real pages (a later time would make it a newer copy of itself).
  const since = (Date.now() - STARTED) / 3_600_000;
  const posts: ReadingPost[] = [
    ...fresh.map((text, i) => ({ text, ageHours: since + 0.05 + 0.01 * i })),
    ...texts.map((text, i) => ({ text, ageHours: since + 0.2 + i })),
  ];
  writeReadingChannels(channelsDir, origin, [{ name, title: name.replace(/\d+$/, (n) => ` ${n}`).replace(/^./, (c) => c.toUpperCase()), pages: [posts] }]);
  const file = join(channelsDir, `${name}.html`);
  const floored = (iso: string) => new Date(Math.floor(Date.parse(iso) / 10_000) * 10_000).toISOString();
  writeFileSync(file, readFileSync(file, 'utf8').replace(/datetime="([^"]+)"/g, (_, iso: string) => `datetime="${floored(iso)}"`));
}

/** Puts raw markup where `marker` stands in a channel's page (the generator escapes texts). */
function replaceInPage(name: string, marker: string, html: string): void {
  const file = join(channelsDir, `${name}.html`);
  writeFileSync(file, readFileSync(file, 'utf8').replace(marker, html));
}

function baseTexts(name: string, count = 3): string[] {
  return Array.from({ length: count }, (_, i) => `${name.toUpperCase()}POST ${i + 1}`);
}

/** Channel pages answered after the delay the test set for them. */
const delayedChannels: [RegExp, (req: IncomingMessage, res: ServerResponse, m: RegExpMatchArray) => Promise<void>] = [
  /^\/s\/((?:alpha|beta|gamma)\d+)$/,
  async (_req, res, m) => {
    await sleep(delays.get(m[1]) ?? 0);
    let body: Buffer;
    try {
      body = readFileSync(join(channelsDir, `${m[1]}.html`));
    } catch {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': String(body.length) });
    res.end(body);
  },
];

describe('main window', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;
  let dataDir: string;

  const topicJson = (name: string, names: readonly string[], extra: Record<string, unknown> = {}) => ({
    name,
    channels: names.map((n) => ({ name: n, url: `${server.url}/s/${n}` })),
    tableMode: 1,
    ...extra,
  });

  const resetChannels = () => {
    delays.clear();
    for (const name of [...ALPHA, ...BETA, ...GAMMA]) writeChannel(server.url, name, baseTexts(name));
  };

  /** The posts the list holds now, by their first words. */
  const listed = () => app.execute<string[]>(`return ${hooks}.controller._messageTable._filtered.map((p) => p.text.split(' ')[0])`);
  const title = () => app.execute<string>(`return document.querySelector('.hd-title').textContent`);
  const settled = () => app.run(`await ${hooks}.controller.settled(); return true`);
  /** Waits until no load runs and no spinner shows. */
  const idle = () => app.waitFor(`const c = ${hooks}.controller; return c._loading === 0 && !document.querySelector('.sp-spinner')`, 20000);
  const clickTab = (name: string) => app.execute(`[...document.querySelectorAll('.tt-tab')].find((t) => t.textContent === arguments[0]).click()`, name);

  async function storeTopics(extraSettings: Record<string, unknown> = {}): Promise<void> {
    await app.run(`
      const { Topic, settings } = ${hooks};
      const [topics, extra] = arguments;
      settings.localTopics = await Promise.all(topics.map((t) => Topic.fromJson(t)));
      Object.assign(settings, extra);
      await settings.save();
      return true;`, [topicJson('Alpha', ALPHA), topicJson('Beta', BETA), topicJson('Gamma', GAMMA)], { locale: 'xx', notifyWords: [], ...extraSettings });
  }

  /** Opens the main page afresh at `fragment` (a new query forces a real load) and waits for its first topic. */
  let loads = 0;
  async function openAt(fragment: string): Promise<void> {
    await app.navigate(`index.html?load=${++loads}${fragment}`);
    await app.pageReady();
    await settled();
    await idle();
  }

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-main-'));
    channelsDir = join(dir, 'channels');
    mkdirSync(channelsDir);
    // No data server files: the only topics are the user's own.
    const dataFiles = join(dir, 'v1');
    mkdirSync(dataFiles);
    server = await startServer({ channelsDir, dataDir: dataFiles, extraRoutes: [delayedChannels, ...readingRoutes] as never });
    resetChannels();
    // Notifications were allowed at an earlier start.
    dataDir = join(dir, 'app');
    mkdirSync(join(dataDir, 'profile', 'data'), { recursive: true });
    writeFileSync(join(dataDir, 'profile', 'data', 'notification-permissions.json'), JSON.stringify({ allowed: ['app://localhost'], denied: [] }));
    app = await launchApp({ server, dataDir });
    await storeTopics();
  }, 120_000);

  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  beforeEach(async () => {
    resetChannels();
  });

  it('opens the topic the address names: a position, an out-of-range number, a hash', async () => {
    await openAt('#2');
    expect(await title()).toBe('Beta');
    expect(await app.execute(`return document.querySelector('.tt-tab.active')?.textContent`)).toBe('Beta');
    expect((await listed()).every((word) => word.startsWith('BETA'))).toBe(true);
    const gammaHash = await app.execute<string>(`return ${hooks}.top.topics.getAll()[2].hash`);
    // The chosen topic's hash goes into the address, so a reload comes back to it.
    expect(await app.execute(`return location.hash`)).toBe('#' + (await app.execute<string>(`return ${hooks}.top.topics.getAll()[1].hash`)));

    await openAt('#9');
    expect(await title()).toBe('Alpha');

    await openAt('#' + gammaHash);
    expect(await title()).toBe('Gamma');
    expect(await listed()).toEqual(['GAMMA1POST', 'GAMMA1POST', 'GAMMA1POST']);
  });

  it('loads a topic under the spinner with the progress after each batch', async () => {
    await openAt('#3');
    for (const name of ALPHA) delays.set(name, 400);
    await app.execute(`
      window.__spinnerTexts = [];
      new MutationObserver(() => {
        const text = document.querySelector('.sp-spinner .sp-text')?.textContent;
        if (text && window.__spinnerTexts.at(-1) !== text) window.__spinnerTexts.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await clickTab('Alpha');
    await settled();
    await idle();
    const texts = await app.execute<string[]>('return window.__spinnerTexts');
    expect(texts).toEqual(expect.arrayContaining(['Loading channels...', 'Loading 7/9 channels ...']));
    expect(texts.indexOf('Loading channels...')).toBeLessThan(texts.indexOf('Loading 7/9 channels ...'));
    expect((await listed()).length).toBe(27);
    expect(await app.text('.hd-count')).not.toBe('');
  });

  it('opens a channel from a link inside a post, lets reserved links go their way, and goes back to a tab', async () => {
    writeChannel(server.url, 'alpha1', ['ALPHA1POST tip LINKMARK and SHAREMARK', ...baseTexts('alpha1', 2)]);
    replaceInPage('alpha1', 'LINKMARK', '<a href="https://t.me/beta2" target="_blank">Beta Two</a>');
    replaceInPage('alpha1', 'SHAREMARK', '<a href="https://t.me/share/url?url=https%3A%2F%2Fexample.org" target="_blank">share</a>');
    await openAt('#1');
    await app.execute(`${hooks}.controller._messageTable.setExpandState(true, true)`);
    await app.waitFor(`return document.querySelector('#tt-table a[href*="beta2"]') !== null`);

    // Clicked as the page sees a click (the links sit in expanded rows that may lie under the
    // sticky header, where a pointer click would land on the header).
    await app.execute(`document.querySelector('#tt-table a[href*="share/url"]').click()`);
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContainEqual(expect.stringContaining('/share/url'));
    expect(await title()).toBe('Alpha');

    await app.execute(`document.querySelector('#tt-table a[href*="beta2"]').click()`);
    // The link's text names the channel until its page gives the channel's own title.
    await app.waitFor(`return document.querySelector('.hd-title').textContent === 'Beta 2'`);
    await idle();
    expect(await listed()).toEqual(['BETA2POST', 'BETA2POST', 'BETA2POST']);
    expect(await app.execute(`return document.querySelectorAll('.tt-tab.active').length`)).toBe(0);
    expect(app.openedUrls().some((url) => url.includes('beta2'))).toBe(false);

    await clickTab('Gamma');
    await settled();
    await idle();
    expect(await title()).toBe('Gamma');
    expect(await listed()).toEqual(['GAMMA1POST', 'GAMMA1POST', 'GAMMA1POST']);
  });

  it('marks refreshed posts new and raises each alert once, also after a restart; six at once are grouped', async () => {
    await storeTopics({ notifyWords: [ALERT_WORD] });
    await openAt('#2');
    const before = app.notifications().length;

    writeChannel(server.url, 'beta1', baseTexts('beta1'), [`${ALERT_WORD} one`, `${ALERT_WORD} two`]);
    await app.run(`await ${hooks}.controller._refreshView(); return true`);
    expect(await app.execute(`return document.querySelectorAll('#tt-table .mt-is-new').length`)).toBe(2);
    await expect.poll(() => app.notifications().length - before, { timeout: 5000 }).toBe(2);
    expect(app.notifications().slice(before).map((n) => n.title)).toEqual(['Beta 1', 'Beta 1']);

    // The same posts again: nothing new, no alert; their new marks are gone.
    await app.run(`await ${hooks}.controller._refreshView(); return true`);
    expect(await app.execute(`return document.querySelectorAll('#tt-table .mt-is-new').length`)).toBe(0);
    await app.restart();
    await openAt('#2');
    expect((await listed()).filter((word) => word === ALERT_WORD)).toHaveLength(2);
    await sleep(1500);
    expect(app.notifications().length - before).toBe(2);

    writeChannel(server.url, 'beta2', baseTexts('beta2'), Array.from({ length: 6 }, (_, i) => `${ALERT_WORD} batch ${i}`));
    await app.run(`await ${hooks}.controller._refreshView(); return true`);
    await expect.poll(() => app.notifications().length - before, { timeout: 5000 }).toBe(3);
    expect(app.notifications().at(-1)).toEqual({ title: 'Vantrell Alerts', body: 'You have 6 new messages matching your search!', action: 'Open' });
    await storeTopics();
  });

  describe('overlapping loads end on the last choice', () => {
    beforeEach(async () => {
      // Alpha's posts would all raise alerts if any of them reached the list.
      for (const name of ALPHA) writeChannel(server.url, name, [`${ALERT_WORD} ${name}`, ...baseTexts(name)]);
      await storeTopics({ notifyWords: [ALERT_WORD] });
      // These cases rewrite the channels' pages; posts kept from the pages of earlier cases would
      // be painted beside them, as posts read before are.
      await app.run(`await window.__vantrellHost.invoke('archive:clear'); return true`);
      await openAt('#2');
    });

    afterAll(async () => {
      await storeTopics();
    });

    async function expectOnly(prefix: string, count: number): Promise<void> {
      // Let the slow pages of the earlier choice arrive before looking.
      await sleep(2500);
      await idle();
      const words = await listed();
      expect(words).toHaveLength(count);
      expect(words.every((word) => word.startsWith(prefix))).toBe(true);
    }

    it('a topic chosen while another loads', async () => {
      const alerts = app.notifications().length;
      for (const name of ALPHA) delays.set(name, 1500);
      await clickTab('Alpha');
      await sleep(200);
      await clickTab('Gamma');
      await expectOnly('GAMMA', 3);
      expect(await title()).toBe('Gamma');
      expect(app.notifications().length).toBe(alerts);
    });

    it('a channel link clicked while a topic loads', async () => {
      const alerts = app.notifications().length;
      for (const name of ALPHA) delays.set(name, 1500);
      await clickTab('Alpha');
      await sleep(200);
      await app.execute(`const a = document.createElement('a'); a.id = 'mw-link'; a.href = 'https://t.me/beta1'; a.textContent = 'Beta One';
                         document.querySelector('.hd-title').after(a);`);
      await app.click('#mw-link');
      await expectOnly('BETA1', 3);
      expect(await title()).toBe('Beta 1');
      expect(app.notifications().length).toBe(alerts);
    });

    it('a refresh tick during a load, and a refresh overtaken by a topic choice', async () => {
      const alerts = app.notifications().length;
      delays.set('beta1', 1500);
      writeChannel(server.url, 'beta1', baseTexts('beta1', 8), [`${ALERT_WORD} late`]);
      await clickTab('Gamma');
      await settled();
      await clickTab('Beta');
      await sleep(200);
      // The tick finds the load running and leaves the list to it.
      await app.run(`await ${hooks}.controller._refreshView(); return true`);
      await expectOnly('', 12);
      await expect.poll(() => app.notifications().length - alerts, { timeout: 5000 }).toBe(1);

      // A refresh of Beta still on the wire when Gamma is chosen brings nothing into Gamma's list.
      writeChannel(server.url, 'beta2', baseTexts('beta2', 10), [`${ALERT_WORD} later`]);
      delays.set('beta2', 1500);
      await app.execute(`void ${hooks}.controller._refreshView()`);
      await sleep(200);
      await clickTab('Gamma');
      await expectOnly('GAMMA', 3);
      expect(app.notifications().length - alerts).toBe(1);
    });
  });

  it('looks right in every theme, in Hebrew and in English', async () => {
    writeChannel(server.url, 'beta1', ['BETA1POST with a highlighted Zephyrdeal word', ...baseTexts('beta1', 5)]);
    for (const language of ['xx', 'he']) {
      await storeTopics({ locale: language, highlightWords: [ALERT_WORD] });
      await app.restart();
      await openAt('#2');
      await app.setWindowSize(1280, 900);
      for (const theme of THEMES) {
        await app.execute(`${hooks}.controller._theme.update(arguments[0])`, theme);
        await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
        await sleep(300);
        expect(await app.execute(`return document.documentElement.dir || getComputedStyle(document.body).direction`)).toBe(language === 'he' ? 'rtl' : 'ltr');
        await app.screenshot(join(screenshots, `main-${theme}-${language}.png`));
      }
      await app.execute(`${hooks}.controller._theme.update('light')`);
    }
    await storeTopics();
    await app.restart();
  });
});

describe('main window on a first start with nothing to read', () => {
  let app: AppSession;
  let server: TestServer;
  let dir: string;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-first-'));
    mkdirSync(join(dir, 'v1'));
    server = await startServer({ channelsDir: dir, dataDir: join(dir, 'v1') });
    // No data server answers: no topics come from it and no popular channels.
    app = await launchApp({ server, config: { dataServer: 'http://127.0.0.1:9' } });
  }, 120_000);

  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('says what to do next and opens the channel browser from there, in both languages', async () => {
    for (const language of ['xx', 'he']) {
      await app.run(`const s = ${hooks}.settings; s.locale = arguments[0]; await s.save(); return true`, language);
      await app.restart();
      await app.waitFor(`return document.querySelector('.wp-welcome') && !document.querySelector('.wp-welcome').hidden`);
      expect(await app.text('.wp-title')).toBe(language === 'xx' ? 'Welcome! You have no topics yet' : 'ברוכים הבאים! עדיין אין לכם נושאים');
      expect(await app.execute(`return document.querySelectorAll('.wp-actions button').length`)).toBe(3);
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await app.setWindowSize(width, height);
        await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
        await sleep(300);
        await app.screenshot(join(screenshots, `main-first-start-${language}-${width}.png`));
      }
    }
    await app.click('.wp-channels');
    await app.waitFor(`return document.querySelector('#cb-overlay')?.style.display === 'flex'`);
  });
});
