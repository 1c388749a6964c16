// The window's stall while it reads one channel page, in the real web view: the benchmark page of
// 20 real posts (the anchor, measured in the same sitting), pages just within the limits on what
// is parsed (the worst an accepted page can cost), and pages beyond them (refused before parsing).
// The stall is the time `ChannelPage.readPage` holds the page thread, as the reading flow spends
// it on a fetched answer, with the bare DOMParser beside it. Prints figures; nothing here passes or
// fails on time.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { BENCH_PAGE_URL, buildPage } from '../../../tools/bench/bench-page';
import { MAX_PAGE_CHARACTERS, MAX_PAGE_TAGS, MAX_POST_DEPTH, MAX_POST_ELEMENTS } from '../../../pages/main/services/channel-page';
import { launchApp, type AppSession } from '../../e2e/harness';

const RUNS = 3;

/** A preview page of the given post bodies. */
function pageOf(bodies: string[]): string {
  const posts = bodies.map((body, index) => `<div class="tgme_widget_message_wrap"><div class="tgme_widget_message" data-post="big/${index + 1}">
    <div class="tgme_widget_message_text js-message_text" dir="auto">${body}</div>
    <a class="tgme_widget_message_date" href="https://t.me/big/${index + 1}"><time datetime="2024-05-01T10:20:30+00:00">10:20</time></a></div></div>`);
  return `<!DOCTYPE html><html><body><div class="tgme_channel_info_header_title">Big</div><section class="tgme_channel_history">${posts.join('')}</section></body></html>`;
}

const tagsOf = (text: string) => text.split('<').length - 1;

/** The posts of the benchmark page repeated until the next copy would pass a limit. */
function realPostsUpToTheLimits(): string {
  const real = buildPage();
  const start = real.indexOf('<div class="tgme_widget_message_wrap');
  const end = real.lastIndexOf('</section>');
  const posts = real.slice(start, end);
  let page = real;
  while (page.length + posts.length <= MAX_PAGE_CHARACTERS && tagsOf(page) + tagsOf(posts) <= MAX_PAGE_TAGS) {
    page = page.slice(0, start) + posts + page.slice(start);
  }
  return page;
}

const EMOJI = `<i class="emoji" style="background-image:url('//telegram.org/img/emoji/40/F09F9880.png')"><b>😀</b></i>`;
const perPost = (tags: number, posts: number) => Math.floor((MAX_PAGE_TAGS - 400) / posts / tags);

const SHAPES: Array<[string, () => string]> = [
  ['anchor: the benchmark page of 20 real posts', buildPage],
  ['within: real posts repeated up to the limits', realPostsUpToTheLimits],
  ['within: 20 posts of emoji up to the tag limit', () => pageOf(Array.from({ length: 20 }, () => 'e ' + EMOJI.repeat(perPost(4, 20))))],
  ['within: 20 posts of bold words up to the tag limit', () => pageOf(Array.from({ length: 20 }, () => '<b>x</b> '.repeat(perPost(2, 20))))],
  ['within: one post of line breaks up to the tag limit (skipped)', () => pageOf(['x' + '<br>'.repeat(MAX_PAGE_TAGS - 50)])],
  ['within: 20 posts of 25,000 characters', () => pageOf(Array.from({ length: 20 }, () => 'word '.repeat(5_000)))],
  ['within: one post of text up to the character limit (skipped)', () => pageOf(['y'.repeat(MAX_PAGE_CHARACTERS - 2_000)])],
  ['within: nesting up to the tag limit (skipped)', () => pageOf(['<div><span>'.repeat(Math.floor((MAX_PAGE_TAGS - 100) / 2)) + 'deep'])],
  ['within: 20 posts at the post limits', () => pageOf(Array.from({ length: 20 }, () => '<span>'.repeat(MAX_POST_DEPTH - 3) + 'x<br>'.repeat(Math.min(MAX_POST_ELEMENTS - MAX_POST_DEPTH, perPost(1, 20)))))],
  ['beyond: 5 MB of line breaks in one post', () => pageOf(['x' + '<br>'.repeat(1_250_000)])],
  ['beyond: a post of 10 MB of text', () => pageOf(['y'.repeat(10 * 1024 * 1024)])],
];

describe('page limits in the web view', () => {
  let app: AppSession;
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => {
    await app?.close();
  });

  it('prints the stall of reading pages within and beyond the limits beside a real page', async () => {
    console.log(`limits: ${MAX_PAGE_CHARACTERS} characters and ${MAX_PAGE_TAGS} tags a page; a post ${MAX_POST_ELEMENTS} elements, ${MAX_POST_DEPTH} levels`);
    for (const [name, make] of SHAPES) {
      const html = make();
      const figures = await app.execute<{ posts: number; read: number[]; dom: number[] }>(`
        const { ChannelPage } = window.__vantrellAutomation;
        const [html, url, runs] = arguments;
        const result = { posts: 0, read: [], dom: [] };
        for (let i = 0; i < runs; i++) {
          let started = performance.now();
          result.posts = ChannelPage.readPage(html, url).messages.length;
          result.read.push(performance.now() - started);
          started = performance.now();
          void new DOMParser().parseFromString(html, 'text/html').querySelectorAll('*').length;
          result.dom.push(performance.now() - started);
        }
        return result;`, html, BENCH_PAGE_URL, RUNS);
      const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
      console.log(`${name}: ${(html.length / 1024).toFixed(0)} KB, ${tagsOf(html)} tags, ${figures.posts} posts; ` +
        `read ${median(figures.read).toFixed(0)} ms (max ${Math.max(...figures.read).toFixed(0)}), bare DOMParser ${median(figures.dom).toFixed(0)} ms`);
    }
  });
});
