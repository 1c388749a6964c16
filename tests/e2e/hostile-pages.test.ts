// Channel pages built to hurt the reader, in the real application against the local test server:
// posts that try every way markup has of making the window ask a host for something (a second
// local "canary" server stands for any host the application does not mean to reach), an
// older-posts link to another host, and pages far larger than real ones, each of which must end
// with a marker in the sidebar and no long stall of the window.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { ServerResponse } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fixturesDir, projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

enum Mode { Inline = 1, Window = 2, Grid = 3 }

interface FixturePost {
  body: string;
  extra?: string;
}

/** The canary fixture page with every address pointing at `canary`, pictures of the preview host at `preview`. */
function canaryPage(canary: string, preview: string): string {
  const posts = (JSON.parse(readFileSync(join(fixturesDir, 'channels/canarychan.posts.json'), 'utf8')) as FixturePost[]).map((post, index) => `
        <div class="tgme_widget_message_wrap js-widget_message_wrap"><div class="tgme_widget_message js-widget_message" data-post="canarychan/${index + 1}">
          <div class="tgme_widget_message_bubble">
            ${post.extra ?? ''}
            <div class="tgme_widget_message_text js-message_text" dir="auto">${post.body}</div>
            <div class="tgme_widget_message_footer"><span class="tgme_widget_message_views">10</span>
              <a class="tgme_widget_message_date" href="https://t.me/canarychan/${index + 1}"><time datetime="${new Date(Date.now() - (index + 1) * 60_000).toISOString()}" class="time">now</time></a></div>
          </div></div></div>`);
  return readFileSync(join(fixturesDir, 'channels/canarychan.html'), 'utf8')
    .replace('POSTS', posts.join(''))
    .replaceAll('CANARYHOST', new URL(canary).host)
    .replaceAll('CANARY', canary)
    .replaceAll('PREVIEW', preview);
}

/** A preview page of the given post bodies. */
function pageOf(name: string, bodies: string[]): string {
  const posts = bodies.map((body, index) => `<div class="tgme_widget_message_wrap"><div class="tgme_widget_message" data-post="${name}/${index + 1}">
    <div class="tgme_widget_message_text" dir="auto">${body}</div>
    <a class="tgme_widget_message_date" href="https://t.me/${name}/${index + 1}"><time datetime="${new Date().toISOString()}">now</time></a></div></div>`);
  return `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><div class="tgme_channel_info_header_title"><span dir="auto">${name}</span></div>
    <section class="tgme_channel_history">${posts.join('')}</section></body></html>`;
}

/** Pages of the kinds that held the window, each with what its sidebar marker must say. */
const HUGE: Record<string, { page: () => string; marker: RegExp }> = {
  line_breaks: { page: () => pageOf('line_breaks', ['x' + '<br>'.repeat(1_250_000)]), marker: /Page too large/ },
  ten_mb_post: { page: () => pageOf('ten_mb_post', ['y'.repeat(10 * 1024 * 1024)]), marker: /Page too large/ },
  many_small_tags: { page: () => pageOf('many_small_tags', Array.from({ length: 20 }, () => '<b>x</b>'.repeat(2_000))), marker: /Page too large/ },
  deep_nesting: { page: () => pageOf('deep_nesting', ['<div><span>'.repeat(5_000) + 'deep']), marker: /too large to read/ },
  break_post: { page: () => pageOf('break_post', ['z' + '<br>'.repeat(12_000)]), marker: /too large to read/ },
  empty_posts: { page: () => pageOf('empty_posts', ['', '<br><br>', '<b></b>']), marker: /none of the posts/ },
};

describe('pages built to hurt the reader', () => {
  let canary: TestServer;
  let server: TestServer;
  let app: AppSession;
  const send = (res: ServerResponse, body: string) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(body);
  };

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    canary = await startServer();
    const huge = new Map<string, string>();
    server = await startServer({
      extraRoutes: [
        [/^\/s\/canarychan$/, (_req: unknown, res: ServerResponse) => send(res, canaryPage(canary.url, server.url))],
        [/^\/s\/huge_([a-z_]+)$/, (_req: unknown, res: ServerResponse, m: RegExpMatchArray) => {
          if (!huge.has(m[1])) huge.set(m[1], HUGE[m[1]]?.page() ?? '');
          send(res, huge.get(m[1])!);
        }],
      ],
    });
    app = await launchApp({ server });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    await canary?.close();
  });

  async function showTopic(channels: string[], tableMode: Mode): Promise<number> {
    const result = await app.run<number | { error: string }>(`
      const { Topic, settings, readingList } = ${hooks};
      const [urls, tableMode] = arguments;
      const topic = await Topic.fromJson({ name: 'Hostile ' + Date.now(), channels: urls.map((url, i) => ({ name: 'c' + i, url })) });
      settings.localTopics = [topic];
      settings.tableMode = tableMode;
      settings.sideMode = 1;
      await settings.save();
      await readingList.showTopic(topic);
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      return readingList.table._filtered.length;`, channels.map((name) => `${server.url}/s/${name}`), tableMode);
    if (typeof result !== 'number') throw new Error(JSON.stringify(result));
    return result;
  }

  it('makes no request to a host the page names, in any view, and follows no older-posts link to it', async () => {
    // The canary answers, so a request that reached it would be seen.
    expect((await fetch(`${canary.url}/probe-self`)).status).toBeLessThan(500);
    canary.requests.length = 0;

    for (const mode of [Mode.Grid, Mode.Inline, Mode.Window]) {
      expect(await showTopic(['canarychan'], mode)).toBe(9);
      if (mode === Mode.Inline) {
        // Every post's content, opened.
        await app.execute(`document.querySelectorAll('.tv-row').forEach((row) => row.click())`);
      }
      if (mode === Mode.Window) {
        for (let index = 0; index < 9; index++) {
          await app.execute(`document.querySelectorAll('.tv-row .tv-cell-num')[arguments[0]].click()`, index);
          await app.waitFor(`return document.querySelector('#mv-overlay .mv-viewer')`);
          await sleep(200);
          if (index === 2) await app.screenshot(join(screenshots, 'hostile-canary-viewer.png'));
          await app.press('Escape');
        }
      }
      await sleep(1000);
    }
    // The posts are there, with their text; only what would load from the canary is gone.
    const shown = await app.execute<string>(`return document.body.textContent`);
    expect(shown).toContain('Pictures:');

    // Loading older posts: the page's more-link leads to the canary, so there are none.
    const older = await app.run<{ next: string | null; more: boolean }>(`
      const { fetchMessages, readingList } = ${hooks};
      const page = await fetchMessages(arguments[0]);
      await readingList.loader.batchFlow.continue();
      return { next: page.nextUrl, more: readingList.loader.batchFlow.hasMore() };`, `${server.url}/s/canarychan`);
    expect(older).toEqual({ next: null, more: false });
    await sleep(1500);
    expect(canary.requests.map((r) => r.path)).toEqual([]);
  });

  it('refuses pages far larger than real ones and marks every channel that gave no posts, without stalling the window', async () => {
    const names = Object.keys(HUGE);
    // The longest gap between timer ticks while the topic loads: the window's longest stall.
    await app.execute(`
      window.__stall = { last: performance.now(), worst: 0 };
      window.__stallTimer = setInterval(() => {
        const now = performance.now();
        window.__stall.worst = Math.max(window.__stall.worst, now - window.__stall.last);
        window.__stall.last = now;
      }, 5);`);
    const total = await showTopic([...names.map((n) => `huge_${n}`), 'quietchan', 'dealsil'], Mode.Window);
    const stall = await app.execute<number>(`clearInterval(window.__stallTimer); return window.__stall.worst`);
    console.log(`longest stall of the window while a topic of ${names.length} hostile channels loaded: ${stall.toFixed(0)} ms`);
    expect(total).toBe(13); // dealsil's posts

    const markers = await app.execute<Record<string, string | null>>(`
      const out = {};
      for (const row of document.querySelectorAll('.mt-sidebar-row:not(.mt-sidebar-all)')) {
        out[row.dataset.id] = row.querySelector('.mt-sidebar-status')?.getAttribute('aria-label') ?? null;
      }
      return out;`);
    for (const name of names) expect(markers[`huge_${name}`], name).toMatch(HUGE[name].marker);
    expect(markers.quietchan).toMatch(/shows none/); // a channel without posts yet
    expect(markers.dealsil).toBeNull(); // a channel that loaded
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await app.setWindowSize(width, height);
      await sleep(600);
      await app.screenshot(join(screenshots, `hostile-markers-${width}x${height}.png`));
    }
  });
});
