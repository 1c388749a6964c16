// Channel pages fetched and parsed in the real web view, and hostile post content kept inert.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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
    expect(counts).toEqual([13, 3, 2]);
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
    // Control: the detector sees a handler that does run.
    await app.execute(`document.body.insertAdjacentHTML('beforeend', '<img id="control" src="/nothing.png" onerror="window.__control = 1">')`);
    await app.waitFor('return window.__control === 1');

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
    const state = await app.execute<Record<string, unknown>>(`
      const box = document.getElementById('hostile');
      return { xss: window.__xss ?? null, page: window.__xssPage ?? null,
               scripts: box.querySelectorAll('script, iframe, frame, object, embed, form, svg, math').length,
               handlers: [...box.querySelectorAll('*')].filter((el) => [...el.attributes].some((a) => a.name.startsWith('on'))).length,
               badUrls: [...box.querySelectorAll('[href], [src], [action], [formaction], [xlink\\\\:href]')]
                 .filter((el) => [...el.attributes].some((a) => /^\\s*(javascript|vbscript|data):/i.test(a.value))).length,
               url: location.href };`);
    expect(state).toEqual({ xss: null, page: null, scripts: 0, handlers: 0, badUrls: 0, url: 'app://localhost/index.html' });
    const outside = app.server.requests.filter((r) => r.path.startsWith('/files/none')).length;
    expect(outside).toBeGreaterThan(0); // pictures and players did load, from the local server
  });
});
