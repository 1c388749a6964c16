// The archive of read posts in the real application: a topic read once is shown again at the next
// start when the preview host cannot be reached, and painted before a slow host answers; older
// pages read once are not fetched again; a damaged archive is set aside with a notice; and no
// confirmed post is lost when every process is killed during a burst of writes.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { samplePages, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

const CHANNELS = [
  { name: 'archive_he', title: 'ארכיון דילים', hebrew: true, seed: 11 },
  { name: 'archive_en', title: 'Archive Deals', hebrew: false, seed: 12 },
];

/** How the preview host behaves now: answering, answering late, or not at all. */
const host = { mode: 'up' as 'up' | 'slow' | 'down', slowMs: 9000, answered: 0 };

describe('archive', () => {
  let server: TestServer;
  let dir: string;
  let dataDir: string;
  let app: AppSession | null = null;
  const archiveFile = () => join(dataDir, 'profile', 'data', 'archive.db');

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-archive-'));
    dataDir = join(dir, 'app');
    mkdirSync(dataDir);
    const pages = join(dir, 'pages');
    const route = async (req: IncomingMessage, res: ServerResponse, m: RegExpMatchArray, url: URL) => {
      if (host.mode === 'down') {
        req.socket.destroy();
        return;
      }
      if (host.mode === 'slow') await sleep(host.slowMs);
      const before = url.searchParams.get('before');
      const file = join(pages, before ? `${m[1]}.before-${before}.html` : `${m[1]}.html`);
      host.answered++;
      if (!existsSync(file)) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(readFileSync(file));
    };
    // No data files: the only topic is the one the test makes, so each start opens it.
    const files = join(dir, 'v1');
    mkdirSync(files);
    server = await startServer({ dataDir: files, extraRoutes: [[/^\/s\/(archive_[a-z]+)$/, route]] as never });
    writeReadingChannels(pages, server.url, CHANNELS.map((c) => ({ name: c.name, title: c.title, pages: samplePages(c.hebrew, 3, 20, c.seed) })));
  });

  afterAll(async () => {
    await app?.close().catch(() => undefined);
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  async function start(locale = 'xx'): Promise<AppSession> {
    // A case that failed half-way left its window open; the next start must not meet it.
    await stop();
    app = await launchApp({ server, dataDir, killable: true });
    const current = await app.execute<string>(`return ${hooks}.settings.locale`);
    if (current !== locale) {
      await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, locale);
      await app.restart();
    }
    return app;
  }

  async function stop(): Promise<void> {
    await app?.close().catch(() => undefined);
    app = null;
  }

  const listed = (a: AppSession) => a.execute<string[]>(`return ${hooks}.readingList.table._messages.map((p) => p.url)`);
  const settled = (a: AppSession) =>
    a.waitFor(`const t = ${hooks}.readingList.table; return ${hooks}.ready === true && !t._isSpinning && !t._isLoading && t._messages.length > 0`, 30_000);
  const olderRequests = () => server.requests.filter((r) => r.path.startsWith('/s/archive_') && r.search.includes('before=')).map((r) => r.path + r.search);

  async function loadMore(a: AppSession): Promise<void> {
    await a.run(`await ${hooks}.readingList.table._fetchLoop(); return true`);
    await a.run(`await ${hooks}.archive.flushed(); return true`);
  }

  it('shows a topic read once offline, paints it before a slow host answers, and pages back without fetching again', async () => {
    // First start: the topic is read from the network, an older page too.
    let a = await start();
    await a.run(`
      const { Topic, settings, readingList } = ${hooks};
      const topic = await Topic.fromJson({ name: 'Archive topic', channels: arguments[0] });
      settings.localTopics = [topic];
      settings.sideMode = 1;
      await settings.save();
      await readingList.showTopic(topic);
      return true;`, CHANNELS.map((c) => ({ name: c.title, url: `${server.url}/s/${c.name}` })));
    await settled(a);
    await loadMore(a);
    const readOnline = await listed(a);
    expect(readOnline.length).toBe(80); // two channels, two pages of 20 each
    const fetchedOlder = olderRequests();
    expect(fetchedOlder.length).toBe(2);
    const stats = await a.run<{ channels: number; posts: number; bytes: number }>(`return ${hooks}.archive.stats()`);
    expect(stats).toMatchObject({ channels: 2, posts: 80 });
    expect(stats.bytes).toBeGreaterThan(0);
    await stop();

    // Offline: the same posts, and the header and sidebar say when they were read.
    host.mode = 'down';
    for (const [locale, updated] of [['xx', /^⚠? ?updated (just now|a minute ago|\d+ minutes ago)$/], ['he', /^⚠? ?עודכן (זה עתה|לפני דקה|לפני \d+ דקות)$/]] as const) {
      a = await start(locale);
      await settled(a);
      await a.waitFor(`return ${hooks}.readingList.table._messages.length >= arguments[0]`, 20_000, readOnline.length);
      await a.waitFor(`return document.querySelector('.hd-offline')?.textContent !== ''`, 20_000);
      expect(new Set(await listed(a))).toEqual(new Set(readOnline));
      expect(await a.text('.hd-offline')).toMatch(updated);
      // The reason is on hover, in the header and on each row.
      expect(await a.execute<string>(`return document.querySelector('.hd-offline').title`)).not.toBe('');
      expect(await a.execute<string[]>(`return [...document.querySelectorAll('.mt-status-updated')].map((e) => e.title)`)).not.toContain('');
      const rows = await a.execute<string[]>(`return [...document.querySelectorAll('.mt-status-updated')].map((e) => e.textContent)`);
      expect(rows.length).toBe(2);
      for (const row of rows) expect(row).toMatch(updated);
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await a.setWindowSize(width, height);
        await a.waitFor('return innerWidth === arguments[0]', 5000, width);
        await sleep(600);
        await a.screenshot(join(screenshots, `archive-offline-${locale}-${width}x${height}.png`));
      }
      await stop();
    }

    // A slow host: the archived posts are there before any answer arrives; the answers then merge.
    a = await start();
    host.mode = 'slow';
    host.answered = 0;
    const restarted = Date.now();
    await a.restart();
    // The first screen shows first and the rest of the archived posts join it, all before any answer.
    await a.waitFor(`return ${hooks}.readingList.table._messages.length >= arguments[0]`, 20_000, readOnline.length);
    const firstAsked = server.requests.find((r) => r.at >= restarted && r.path.startsWith('/s/archive_'))?.at;
    console.log(`slow host: list painted ${Date.now() - restarted} ms after the restart began, the host first asked after ${firstAsked ? firstAsked - restarted : '-'} ms`);
    expect(host.answered).toBe(0);
    expect(new Set(await listed(a))).toEqual(new Set(readOnline));
    await a.screenshot(join(screenshots, 'archive-slow-host-xx-800x600.png'));
    await settled(a);
    host.mode = 'up';

    // Loading more reads the archive: the older pages already read are not fetched again.
    const before = olderRequests().length;
    await loadMore(a);
    const again = olderRequests().slice(before);
    for (const request of again) expect(fetchedOlder).not.toContain(request);
    expect((await listed(a)).length).toBeGreaterThan(80);
    await stop();
  }, 6 * 60_000);

  it('paints the newest posts of a topic\'s archive first; the rest joins below, fills the page and does not move the reader', async () => {
    // Three channels of 60 archived posts each, their times interleaved; the host does not answer.
    host.mode = 'down';
    const own = mkdtempSync(join(tmpdir(), 'vantrell-archive-screen-'));
    const names = ['archive_sa', 'archive_sb', 'archive_sc'];
    const a = await launchApp({ server, dataDir: own });
    try {
      await a.waitFor(`return ${hooks}.ready === true`, 30_000);
      const urls = await a.run<string[]>(`
        const { Topic, settings } = ${hooks};
        const [names, origin] = arguments;
        const now = Date.now();
        const urls = [];
        for (let i = 0; i < 60; i++) names.forEach((name, c) => urls.push({ name, c, i, url: 'https://t.me/' + name + '/' + (2000 - i) }));
        for (const [c, name] of names.entries()) {
          const posts = urls.filter((u) => u.c === c).map(({ i, url }) => ({ number: 2000 - i, url, published: now - (i * 3 + c) * 60_000,
            text: 'Post ' + i + ' of ' + name, html: 'Post ' + i + ' of <b>' + name + '</b>' }));
          await window.__vantrellHost.invoke('archive:put', { channel: { id: name, title: name }, posts });
        }
        const channels = (list) => list.map((name) => ({ name, url: origin + '/s/' + name }));
        settings.localTopics = [await Topic.fromJson({ name: 'Other', channels: channels(['archive_none']) }), await Topic.fromJson({ name: 'Screen', channels: channels(names) })];
        await settings.save();
        return urls.map((u) => u.url);`, names, server.url);
      // The window takes in the new topics at its next start, which opens the first.
      await a.restart();
      await a.waitFor(`return ${hooks}?.ready === true && ${hooks}.top.topics.getAll().length === 2`, 30_000);
      // The first screen, then the rest, as the list is handed them; where the reader's post sits
      // when the rest comes in.
      await a.run(`
        const { readingList, top } = ${hooks};
        const table = readingList.table;
        const seen = window.__screen = { first: null, rest: [], moved: null };
        const setItems = table.setItems.bind(table);
        const addItems = table.addItems.bind(table);
        const row = (index) => document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')[index];
        table.setItems = (posts) => {
          setItems(posts);
          if (seen.first === null) {
            seen.first = posts.map((p) => p.url);
            // The reader has scrolled to the 20th post.
            row(20).scrollIntoView();
            seen.url = table._filtered[20].url;
          }
        };
        table.addItems = (posts, ...rest) => {
          // Where the reader's post is just before the rest comes in.
          if (seen.rest.length === 0) {
            seen.before = row(table._filtered.findIndex((p) => p.url === seen.url)).getBoundingClientRect().top;
          }
          const added = addItems(posts, ...rest);
          seen.rest.push(added.length);
          if (seen.rest.length === 1) requestAnimationFrame(() => {
            const at = table._filtered.findIndex((p) => p.url === seen.url);
            seen.moved = row(at).getBoundingClientRect().top - seen.before;
          });
          return added;
        };
        top.toolbar.selectTopic(top.topics.getAll().find((t) => t.name === 'Screen'));
        return true;`);
      await a.waitFor(`return ${hooks}.readingList.table._messages.length === 150 && window.__screen.moved !== null`, 20_000);
      const seen = await a.execute<{ first: string[]; rest: number[]; moved: number; url: string }>('return window.__screen');
      // The newest 30 over all three channels, newest first; each channel's share (50) in the end,
      // the list's first page (100) shown.
      expect(seen.first).toEqual(urls.slice(0, 30));
      expect(seen.rest[0]).toBe(120);
      expect(Math.abs(seen.moved), `the reader's post moved by ${seen.moved} px`).toBeLessThanOrEqual(1);
      expect(await a.execute<string[]>(`return ${hooks}.readingList.table._filtered.map((p) => p.url)`)).toEqual(
        urls.filter((url) => Number(url.slice(url.lastIndexOf('/') + 1)) > 1950),
      );
      expect(await a.execute<number>(`return document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)').length`)).toBe(100);
    } finally {
      await a.close();
      rmSync(own, { recursive: true, force: true });
    }
  }, 3 * 60_000);

  it('fills the first page when the network\'s posts join a few archived ones', async () => {
    // One channel of the topic was read before, the other never: the archive paints the first
    // channel's page alone, and the network's answer must make it a whole first page of both.
    host.mode = 'up';
    const own = mkdtempSync(join(tmpdir(), 'vantrell-archive-fill-'));
    const a = await launchApp({ server, dataDir: own });
    try {
      await a.waitFor(`return ${hooks}.ready === true`, 30_000);
      const channels = CHANNELS.map((c) => ({ name: c.title, url: `${server.url}/s/${c.name}` }));
      const show = (list: typeof channels, name: string) => a.run(`
        const { Topic, settings, readingList } = ${hooks};
        const topic = await Topic.fromJson({ name: arguments[1], channels: arguments[0] });
        settings.localTopics = [topic];
        settings.sideMode = 1;
        await settings.save();
        await readingList.showTopic(topic);
        await ${hooks}.archive.flushed();
        return true;`, list, name);
      await show(channels.slice(0, 1), 'One read before');
      expect(await a.run<number>(`return ${hooks}.archive.stats().then((s) => s.posts)`)).toBe(20);
      await show(channels, 'Both');
      await settled(a);
      const shown = () => a.execute<number>(`return document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)').length`);
      await a.waitFor(`return document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)').length >= 40`, 10_000).catch(() => undefined);
      expect(await shown()).toBe(40); // both channels' first pages of 20
      expect(await a.execute<number>(`return ${hooks}.readingList.table._filtered.length`)).toBe(40);
    } finally {
      await a.close();
      rmSync(own, { recursive: true, force: true });
    }
  }, 3 * 60_000);

  it('the settings tell the archive\'s size, keep the chosen retention and clear it', async () => {
    host.mode = 'up';
    for (const locale of ['he', 'xx']) {
      const a = await start(locale);
      await a.navigate('options/options.html#global');
      await a.waitFor(`return ${hooks}.ready === true && !!document.querySelector('#tab-global .st-archive-size')`, 20_000);
      await a.click('[data-tab="global"]');
      await a.waitFor(`return /\\d/.test(document.querySelector('.st-archive-size').textContent)`, 10_000);
      const options = await a.execute<string[]>(`return [...document.querySelectorAll('#tab-global .st-archive select option')].map((o) => o.value)`);
      expect(options).toEqual(['30', '180', '365', '0']);
      expect(await a.execute<string>(`return document.querySelector('#tab-global .st-archive select').value`)).toBe('180');
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await a.setWindowSize(width, height);
        await a.waitFor('return innerWidth === arguments[0]', 5000, width);
        await a.execute(`document.querySelector('.st-archive').scrollIntoView()`);
        await sleep(500);
        await a.screenshot(join(screenshots, `archive-settings-${locale}-${width}x${height}.png`));
      }
      if (locale === 'xx') {
        expect(await a.text('.st-archive-size')).toMatch(/^[\d.]+ (KB|MB) \(\d+ posts from \d+ channels\)$/);
        await a.execute(`const select = document.querySelector('#tab-global .st-archive select'); select.value = '30'; select.dispatchEvent(new Event('change'))`);
        await a.click('#tab-global .st-btn-backup');
        await a.waitFor(`return ${hooks}.settings.archiveKeepDays === 30`, 10_000);
        await a.click('.st-archive-clear');
        await a.click('.al-btn-danger');
        await a.waitFor(`return document.querySelector('.st-archive-size').textContent.includes('(0 posts from 0 channels)')`, 10_000);
      }
      await stop();
    }
  }, 4 * 60_000);

  it('sets a damaged archive aside with one notice and starts a new one', async () => {
    mkdirSync(join(dataDir, 'profile', 'data'), { recursive: true });
    for (const suffix of ['', '-wal', '-shm']) rmSync(archiveFile() + suffix, { force: true });
    writeFileSync(archiveFile(), Buffer.alloc(16384, 0x5a));
    host.mode = 'up';
    const a = await start();
    await a.waitFor(`return [...document.querySelectorAll('.al-wrapper')].some((e) => e.textContent.includes('damaged'))`, 20_000);
    const aside = readdirSync(join(dataDir, 'profile', 'data')).filter((name) => name.startsWith('archive.db.damaged-') && !name.endsWith('-wal') && !name.endsWith('-shm'));
    expect(aside.length).toBe(1);
    expect(a.appOutput()).toContain('moved aside');
    await a.screenshot(join(screenshots, 'archive-damaged-notice-xx.png'));
    const stats = await a.run<{ posts: number }>(`return ${hooks}.archive.stats()`);
    expect(stats.posts).toBeGreaterThanOrEqual(0);
    await stop();
    rmSync(join(dataDir, 'profile', 'data', aside[0]), { force: true });
  }, 3 * 60_000);

  it('keeps every confirmed post when all processes are killed during a burst of writes (5 trials)', async () => {
    const confirmed = new Set<number>();
    for (let trial = 1; trial <= 5; trial++) {
      const a = await launchApp({ server, dataDir, killable: true });
      await a.waitFor(`return ${hooks}.ready === true`, 30_000);
      const seen = server.requests.length;
      await a.execute(`
        const [trial, origin] = arguments;
        const host = window.__vantrellHost;
        (async () => {
          for (let i = 1; ; i++) {
            const number = trial * 10000 + i;
            const post = { number, url: 'https://t.me/burst/' + number, published: Date.now(), text: 'burst ' + number, html: '<b>burst</b> ' + 'x'.repeat(i % 500) };
            await host.invoke('archive:put', { channel: { id: 'burst', title: 'Burst' }, posts: [post] });
            host.invoke('fetch_url', { url: origin + '/status/200?put=' + number }).catch(() => {});
          }
        })();`, trial, server.url);
      const reports = () => server.requests.slice(seen).filter((r) => r.path === '/status/200' && r.search.startsWith('?put='));
      const killAfter = 5 + Math.floor(Math.random() * 60);
      for (let wait = 0; wait < 400 && reports().length < killAfter; wait++) await sleep(25);
      await a.crash();
      await a.close();
      await sleep(50);
      for (const report of reports()) confirmed.add(Number(new URLSearchParams(report.search).get('put')));
    }
    const a = await launchApp({ server, dataDir });
    await a.waitFor(`return ${hooks}.ready === true`, 30_000);
    const stored = await a.run<number[]>(`
      const answer = await window.__vantrellHost.invoke('archive:newest', { channels: ['burst'], perChannel: 100000 });
      return JSON.parse(answer).posts.map((p) => p.number);`);
    await a.close();
    const kept = new Set(stored);
    const lost = [...confirmed].filter((number) => !kept.has(number));
    console.log(`archive crash trials: 5 kills of every process, ${confirmed.size} confirmed posts, ${lost.length} lost`);
    expect(confirmed.size).toBeGreaterThan(20);
    expect(lost).toEqual([]);
  }, 6 * 60_000);
});
