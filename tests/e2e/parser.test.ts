// Channel pages fetched and parsed in the real web view: real page shapes, prices under the C and
// a Hebrew locale, page shapes built to freeze the window, and hostile post content kept inert.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

interface PageSummary {
  count: number;
  nextUrl: string | null;
  posts: Array<{ id: string; title: string; ils: number | null; usd: number | null; image: string | null; rtl: boolean; text: string }>;
}

describe('channel pages in the web view', () => {
  let app: AppSession;
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => { await app?.close(); });

  // Fetches through the page bridge and the host's fetch_url, parses with the web view's parser.
  const load = (url: string) => app.executeAsync<PageSummary>(`
    const done = arguments[arguments.length - 1];
    ${hooks}.fetchMessages(arguments[0]).then((r) => done({
      count: r.messages.length, nextUrl: r.nextUrl,
      posts: r.messages.map((p) => ({ id: p.url.split('/').pop(), title: p.displayTitle, ils: p.priceILS,
                                       usd: p.priceUSD, image: p.image, rtl: p.isRtl, text: p.text })) }),
      (e) => done({ count: -1, nextUrl: String(e), posts: [] }));`, url);

  it('reads a page and follows its older pages to the end', async () => {
    const counts: number[] = [];
    let next: string | null = `${app.server.url}/s/techreview`;
    while (next && counts.length < 5) {
      const page: PageSummary = await load(next);
      counts.push(page.count);
      next = page.nextUrl;
    }
    expect(counts).toEqual([14, 3, 2]);
  });

  it('takes titles, pictures and the reply fix as a reader sees them', async () => {
    const page = await load(`${app.server.url}/s/techreview`);
    const byId = new Map(page.posts.map((p) => [p.id, p]));
    expect(byId.get('511')!.text).toBe('Update: the X1 dropped to $449 at the same shop');
    expect(page.posts.filter((p) => p.image?.startsWith('https://')).length).toBeGreaterThan(5);
  });

  it('finds shekel and dollar prices in Hebrew posts', async () => {
    const page = await load(`${app.server.url}/s/dealsil`);
    const byId = new Map(page.posts.map((p) => [p.id, p]));
    expect([byId.get('601')!.ils, byId.get('607')!.ils, byId.get('607')!.usd, byId.get('608')!.ils]).toEqual([149, 130, 35, 200]);
    expect(byId.get('609')!.title).toBe('טלוויזיה LG OLED 55 אינץ׳');
    expect(page.posts.every((p) => p.rtl)).toBe(true);
  });

  it('runs no script from hostile post content', async () => {
    // Control: the detector sees a handler that does run. The pages' security policy runs no
    // handler written in markup, so the control's handler is attached by script.
    await app.execute(`const img = document.createElement('img'); img.id = 'control';
      img.addEventListener('error', () => { window.__control = 1; }); img.src = '/nothing.png'; document.body.append(img);`);
    await app.waitFor('return window.__control === 1');
    await app.execute(`document.body.insertAdjacentHTML('beforeend', '<img id="control-markup" src="/nothing.png" onerror="window.__controlMarkup = 1">')`);

    const count = await app.executeAsync<number>(`
      const done = arguments[arguments.length - 1];
      ${hooks}.fetchMessages(arguments[0]).then((r) => {
        const box = document.createElement('div');
        box.id = 'hostile';
        for (const post of r.messages) {
          const item = document.createElement('article');
          // The sanitised content, as the views show it; outside addresses point at the local
          // server so that nothing is fetched from the internet.
          item.innerHTML = post.contentHtml.replace(new RegExp(arguments[2], 'g'), arguments[1] + '/files/none');
          const title = document.createElement('h3');
          title.textContent = post.displayTitle;       // texts are always text
          item.prepend(title);
          box.append(item);
        }
        document.body.append(box);
        done(r.messages.length);
      }, () => done(-1));`, `${app.server.url}/s/xsschan`, app.server.url,
      String.raw`https?:\/\/(?!127\.0\.0\.1)[^"'\s)]+`);
    expect(count).toBeGreaterThan(5);

    // Click every link and let loads and timers run.
    await app.execute(`document.querySelectorAll('#hostile a').forEach((a) => { a.target = ''; a.addEventListener('click', (e) => e.preventDefault()); a.click(); })`);
    await new Promise((r) => setTimeout(r, 1500));
    expect(await app.execute('return window.__controlMarkup ?? null')).toBeNull();
    const state = await app.execute<Record<string, unknown>>(`
      const box = document.getElementById('hostile');
      return { xss: window.__xss ?? null, page: window.__xssPage ?? null,
               scripts: box.querySelectorAll('script, iframe, frame, object, embed, form, svg, math').length,
               handlers: [...box.querySelectorAll('*')].filter((el) => [...el.attributes].some((a) => a.name.startsWith('on'))).length,
               badUrls: [...box.querySelectorAll('[href], [src], [action], [formaction], [xlink\\\\:href]')]
                 .filter((el) => [...el.attributes].some((a) => /^\\s*(javascript|vbscript|data):/i.test(a.value))).length,
               url: location.href.split('#')[0] };`);
    expect(state).toEqual({ xss: null, page: null, scripts: 0, handlers: 0, badUrls: 0, url: 'app://localhost/index.html' });
    const outside = app.server.requests.filter((r) => r.path.startsWith('/files/none')).length;
    expect(outside).toBeGreaterThan(0); // pictures and players did load, from the local server
  });
});

/** Title, direction, prices and the video marker of each post of a page, read in the web view. */
const readPosts = (app: AppSession, url: string) => app.executeAsync<Record<string, unknown>[]>(`
  const done = arguments[arguments.length - 1];
  ${hooks}.fetchMessages(arguments[0]).then((r) => done(r.messages.map((p) => ({
    id: p.url.split('/').pop(), title: p.displayTitle, rtl: p.isRtl, text: p.text, price: p.price,
    outside: p.outsideVideo, thumb: p.videoThumb, video: p.hasVideo }))), (e) => done([{ error: String(e) }]));`, url);

describe('real page shapes in the web view', () => {
  let app: AppSession;
  let posts: Map<unknown, Record<string, unknown>>;
  beforeAll(async () => {
    app = await launchApp();
    posts = new Map((await readPosts(app, `${app.server.url}/s/mixedfeed`)).map((p) => [p.id, p]));
  });
  afterAll(async () => { await app?.close(); });

  it.each([
    // [id, case, fields]
    ['801', 'two apostrophes for gershayim', { title: 'מזגן אלקטרה 1.5 כ"ס רק 4,000 ש\'\'ח כולל התקנה', rtl: true, price: '4,000₪' }],
    ['802', 'an amount in millions', { title: 'Startup raises $2 million in seed funding', rtl: false, price: '2,222,000$' }],
    ['803', 'keycap digits', { rtl: false, price: '5$' }],
    ['804', 'a poll', { title: 'איזה טלפון יש לכם? אנדרואיד – 64%', rtl: true, text: 'איזה טלפון יש לכם?\nאנדרואיד – 64%\nאייפון – 33%\nאחר – 3%' }],
    ['805', 'a video too big to play', { title: 'Full keynote, with the Q&A at the end', video: true, outside: true, thumb: 'https://cdn4.telesco.pe/file/mf805_keynote_thumb.jpg' }],
    ['807', 'a Persian title', { title: 'قیمت دلار امروز در بازار تهران', rtl: true }],
    ['808', 'an English title with a Hebrew word', { title: 'Weekend sale at שופרסל online', rtl: true }],
    ['809', 'a title after a joined emoji', { title: 'Family pack: 3 pizzas and a drink', rtl: false, price: '89.9₪' }],
  ])('post %s: %s', (id, _case, fields) => {
    expect(posts.get(id)).toMatchObject(fields);
  });
});

/** A Hebrew locale compiled into the build folder, for the application to run under. */
function hebrewLocale(): string {
  const dir = join(projectRoot, 'build/test-locales');
  if (!existsSync(join(dir, 'he_IL.UTF-8'))) {
    mkdirSync(dir, { recursive: true });
    execFileSync('localedef', ['-i', 'he_IL', '-f', 'UTF-8', join(dir, 'he_IL.UTF-8')]);
  }
  return dir;
}

describe.each([
  // [locale, environment, the web view's own number format of 2222000]
  ['C', () => ({ LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' }), '2222000'],
  ['Hebrew', () => ({ LANG: 'he_IL.UTF-8', LC_ALL: 'he_IL.UTF-8', LOCPATH: hebrewLocale() }), '2,222,000'],
])('prices under the %s locale', (_locale, environment, ownFormat) => {
  let app: AppSession;
  beforeAll(async () => {
    app = await launchApp({ env: environment() });
  });
  afterAll(async () => { await app?.close(); });

  it('group thousands the same as everywhere', async () => {
    // The web view formats by the locale it runs under: without grouping under C.
    expect(await app.execute('return new Intl.NumberFormat().format(2222000)')).toBe(ownFormat);
    const prices = async (channel: string) =>
      Object.fromEntries((await readPosts(app, `${app.server.url}/s/${channel}`)).map((p) => [p.id, p.price]));
    expect(await prices('mixedfeed')).toMatchObject({ 801: '4,000₪', 802: '2,222,000$', 809: '89.9₪' });
    expect(await prices('dealsil')).toMatchObject({ 603: '1,299₪', 609: '1,200₪ | 300$', 610: '1,990₪' });

    // The price badges of the reading list as well.
    const badges = await app.run<string[]>(`
      const { Topic, settings, readingList } = ${hooks};
      const topic = await Topic.fromJson({ name: 'Prices', channels: [{ name: 'Mixed Feed', url: arguments[0] }] });
      settings.localTopics = [topic];
      settings.tableMode = 2;
      await settings.save();
      await readingList.showTopic(topic);
      return [...document.querySelectorAll('.prc-main, .prc-tooltip-line')].map((e) => e.textContent);`, `${app.server.url}/s/mixedfeed`);
    expect(badges).toEqual(expect.arrayContaining(['2,222,000$', '4,000₪', '89.9₪']));
  });
});

/** A preview page of the given post bodies, each in the markup of a real post. */
function hostilePage(name: string, bodies: string[]): string {
  const posts = bodies.map((body, index) => `
<div class="tgme_widget_message_wrap js-widget_message_wrap"><div class="tgme_widget_message text_not_supported_wrap js-widget_message" data-post="${name}/${index + 1}">
 <div class="tgme_widget_message_bubble">
  <div class="tgme_widget_message_text js-message_text" dir="auto">${body}</div>
  <div class="tgme_widget_message_footer compact js-message_footer"><div class="tgme_widget_message_info short js-message_info">
   <span class="tgme_widget_message_views">1.2K</span><span class="tgme_widget_message_meta"><a class="tgme_widget_message_date" href="https://t.me/${name}/${index + 1}"><time datetime="2024-05-01T10:20:30+00:00" class="time">10:20</time></a></span>
  </div></div>
 </div></div></div>`);
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${name}</title></head><body><main class="tgme_main">
<div class="tgme_channel_info_header_title"><span dir="auto">${name}</span></div>
<section class="tgme_channel_history js-message_history">${posts.join('')}</section></main></body></html>`;
}

const HOSTILE: Record<string, string[]> = {
  digits: Array.from({ length: 20 }, () => '1'.repeat(4096)),
  commas: Array.from({ length: 20 }, () => '1,000,'.repeat(700) + '5 ₪'),
  one_long_number: ['7'.repeat(20_000)],
  // Within the page limits; larger pages are not parsed at all (see hostile-pages.test.ts).
  line_breaks: ['x' + '<br>'.repeat(30_000)],
  links: ['https://shop.example.com/item?id=12345&amp;ref=a '.repeat(1_300)],
};

interface Timings {
  posts: number;
  /** The web view's bare DOMParser on the page with its automatic directions taken out. */
  floor: number;
  /** The page read as fetchMessages reads it. */
  parse: number;
  /** Every post's content, title and shop read once, as the views read them. */
  show: number;
  text: number;
  content: number;
  ils: number | null;
  usd: number | null;
}

describe('page shapes built to freeze the window', () => {
  let server: TestServer;
  let app: AppSession;
  beforeAll(async () => {
    server = await startServer({
      extraRoutes: [[/^\/s\/hostile_([a-z_]+)$/, (_req: unknown, res: import('node:http').ServerResponse, m: RegExpMatchArray) => {
        res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        res.end(hostilePage(`hostile_${m[1]}`, HOSTILE[m[1]] ?? []));
      }]],
    });
    app = await launchApp({ server });
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
  });

  /** Fetches the page through the host, then times its parse `runs` times (the best run counts) and one showing. */
  async function timePage(shape: string, runs: number): Promise<Timings> {
    const length = await app.executeAsync<number>(`
      const done = arguments[arguments.length - 1];
      ${hooks}.fetchRemote(arguments[0], 20000).then((text) => { window.__hostile = text ?? ''; done(window.__hostile.length); });`,
      `${server.url}/s/hostile_${shape}`);
    expect(length).toBeGreaterThan(10_000);
    return app.execute<Timings>(`
      const { ChannelPage } = ${hooks};
      const text = window.__hostile, runs = arguments[0];
      let started = performance.now();
      // The parser's own floor: WebKit spends time quadratic in the children of a dir="auto" element.
      new DOMParser().parseFromString(text.replaceAll(' dir="auto"', ''), 'text/html');
      const floor = performance.now() - started;
      let parse = Infinity, posts = [];
      for (let i = 0; i < runs; i++) {
        started = performance.now();
        posts = ChannelPage.readPage(text, 'https://t.me/s/hostile').messages;
        parse = Math.min(parse, performance.now() - started);
      }
      started = performance.now();
      for (const post of posts) void (post.contentHtml + post.displayTitle + post.domain);
      const show = performance.now() - started;
      return { posts: posts.length, floor, parse, show, text: Math.max(0, ...posts.map((p) => p.text.length)),
               content: Math.max(0, ...posts.map((p) => p.contentHtml.length)), ils: posts[0]?.priceILS ?? null, usd: posts[0]?.priceUSD ?? null };`, runs);
  }

  it('parses a page of 20 posts of 4,096 digits in under 50 ms', async () => {
    await timePage('digits', 2); // the parser's code warms up
    const timings = await timePage('digits', 3);
    expect(timings.posts).toBe(20);
    expect(timings.parse).toBeLessThan(50);
  });

  it.each([
    // [shape, posts, main ILS, main USD]
    ['commas', 20, 5, null],
    ['one_long_number', 1, null, null],
    ['line_breaks', 0, null, null], // beyond the elements of a post: skipped
    ['links', 1, null, null],
  ])('reads %s about as fast as the bare parser parses it', async (shape, count, ils, usd) => {
    const timings = await timePage(shape, 1);
    expect({ posts: timings.posts, ils: timings.ils, usd: timings.usd }).toEqual({ posts: count, ils, usd });
    // Before, each of these held the window for seconds to minutes beyond the bare parse.
    expect(timings.parse).toBeLessThan(2 * timings.floor + 1000);
    expect(timings.show).toBeLessThan(timings.floor + 2000);
    expect(timings.text).toBeLessThanOrEqual(32_768);
    expect(timings.content).toBeLessThan(1_000_000);
  });
});
