// Channel preview pages for the reading-list tests and benchmarks, in the markup shape of the real
// pages (photos, videos, prices, Hebrew and English posts, older pages linked by "before"), with
// every picture on the local test server, so that nothing is fetched from outside.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { join } from 'node:path';
import { fixturesDir } from './server.mjs';

export interface ReadingPost {
  text: string;
  /** Hours before the pages were written. */
  ageHours: number;
  photo?: boolean;
  video?: boolean;
}

export interface ReadingChannel {
  /** Username, also the file name. */
  name: string;
  /** The channel's title in its header. */
  title: string;
  /** Pages from the newest to the oldest; posts on a page newest first (written oldest first). */
  pages: ReadingPost[][];
  /** Without an avatar the page has no channel picture. */
  avatar?: boolean;
}

/** Posts and channels keep the preview host's own addresses, as on the real pages; only pictures are local. */
const POST_HOST = 'https://t.me';

const escape = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

const SAMPLES_HE = [
  'אוזניות JBL Tune 520BT\nמחיר: {p} ₪ במקום {q} ₪\nמשלוח חינם',
  'מטען מהיר 65W ב-{p} ₪ בלבד\nhttps://www.ksp.co.il/web/item/{id}',
  'שואב אבק רובוטי Roborock Q7\nרק {p} ש"ח!\nכולל אחריות יבואן',
  'מבזק: עדכון תוכנה חדש לטלפונים\nכל הפרטים בכתבה המלאה',
  'שעון חכם Amazfit Bip 5\n{d}$ (כ-{p} ₪) כולל משלוח\nhttps://he.aliexpress.com/item/{id}.html',
];
const SAMPLES_EN = [
  'Wireless earbuds with noise cancelling, 30 hours of battery\nOnly ${d} at the shop\nhttps://www.amazon.com/dp/B0{id}',
  'Review: the X1 laptop after a month\nGreat screen, average battery',
  'Deal alert: 4K monitor 27" for ${d}\nLowest price we have seen\nhttps://www.bestbuy.com/site/{id}',
  'Breaking: new phone launch event announced for next week',
  'Mechanical keyboard sale\nWas ${q}, now ${d}\nhttps://www.newegg.com/p/{id}',
];

/** A post text in the language of the channel, with numbers that keep every post distinct. */
export function sampleText(hebrew: boolean, index: number, id: number): string {
  const samples = hebrew ? SAMPLES_HE : SAMPLES_EN;
  const price = 40 + ((index * 37) % 900);
  const [first, ...rest] = samples[index % samples.length].split('\n');
  return [`${first} #${id}`, ...rest].join('\n')
    .replaceAll('{p}', String(price))
    .replaceAll('{q}', String(price + 50))
    .replaceAll('{d}', String(Math.round(price / 3.7)))
    .replaceAll('{id}', String(id));
}

/**
 * `pages` pages of `perPage` posts each, about an hour apart, newest first, about half with photos.
 * `seed` keeps the texts of different channels apart (and staggers their times).
 */
export function samplePages(hebrew: boolean, pages: number, perPage: number, seed = 0): ReadingPost[][] {
  return Array.from({ length: pages }, (_, page) =>
    Array.from({ length: perPage }, (_, i) => {
      const index = page * perPage + i;
      return {
        text: sampleText(hebrew, index + seed, seed * 1000 + index),
        ageHours: index + 0.5 + seed * 0.13,
        photo: (index + seed) % 2 === 0,
        video: (index + seed) % 11 === 3,
      };
    }),
  );
}

function firstId(channel: ReadingChannel, page: number): number {
  const total = channel.pages.reduce((sum, posts) => sum + posts.length, 0);
  const before = channel.pages.slice(0, page).reduce((sum, posts) => sum + posts.length, 0);
  return 100 + total - before;
}

function postHtml(channel: ReadingChannel, origin: string, id: number, post: ReadingPost, now: number): string {
  const name = channel.name;
  const photo = post.photo
    ? `<a class="tgme_widget_message_photo_wrap" href="${POST_HOST}/${name}/${id}" style="width:800px;background-image:url('${origin}/pic/${name}-${id}.jpg')"><div class="tgme_widget_message_photo" style="padding-top:62%"></div></a>`
    : '';
  const video = post.video
    ? `<a class="tgme_widget_message_video_player js-message_video_player" href="${POST_HOST}/${name}/${id}"><i class="tgme_widget_message_video_thumb" style="background-image:url('${origin}/pic/${name}-${id}-thumb.jpg')"></i><div class="tgme_widget_message_video_wrap"><video src="${origin}/media/${name}-${id}.mp4" class="tgme_widget_message_video js-message_video" width="100%" height="100%"></video></div><time class="message_video_duration js-message_video_duration">0:42</time></a>`
    : '';
  const time = new Date(now - post.ageHours * 3_600_000).toISOString();
  const body = escape(post.text).replace(/\n/g, '<br/>');
  return `
<div class="tgme_widget_message_wrap js-widget_message_wrap">
 <div class="tgme_widget_message text_not_supported_wrap js-widget_message" data-post="${name}/${id}">
  <div class="tgme_widget_message_bubble">
   <div class="tgme_widget_message_author accent_color"><a class="tgme_widget_message_owner_name" href="${POST_HOST}/${name}"><span dir="auto">${escape(channel.title)}</span></a></div>
   ${photo}${video}
   <div class="tgme_widget_message_text js-message_text" dir="auto">${body}</div>
   <div class="tgme_widget_message_footer compact js-message_footer">
    <div class="tgme_widget_message_info short js-message_info">
     <span class="tgme_widget_message_views">2.4K</span><span class="copyonly"> views</span>
     <span class="tgme_widget_message_meta"><a class="tgme_widget_message_date" href="${POST_HOST}/${name}/${id}"><time datetime="${time}" class="time">12:00</time></a></span>
    </div>
   </div>
  </div>
 </div>
</div>`;
}

/** Writes every page of `channels` into `dir` as the test server's channel files. */
export function writeReadingChannels(dir: string, origin: string, channels: readonly ReadingChannel[]): void {
  mkdirSync(dir, { recursive: true });
  const now = Date.now();
  for (const channel of channels) {
    channel.pages.forEach((posts, page) => {
      const top = firstId(channel, page);
      const lowest = top - posts.length + 1;
      const items = posts.map((post, i) => postHtml(channel, origin, top - i, post, now)).reverse().join('');
      const more = page + 1 < channel.pages.length
        ? `<div class="tgme_widget_message_centered js-messages_more_wrap"><a href="/s/${channel.name}?before=${lowest}" class="tme_messages_more js-messages_more" data-before="${lowest}"></a></div>`
        : '';
      const avatar = channel.avatar === false ? '' : `<i class="tgme_page_photo_image"><img src="${origin}/pic/avatar-${channel.name}.jpg"></i>`;
      const html = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>${escape(channel.title)} – Telegram</title></head>
<body class="widget_frame_base tgme_webpage_body">
 <header class="tgme_header"><div class="tgme_header_info"><a class="tgme_header_link" href="${POST_HOST}/${channel.name}">${avatar}<div class="tgme_header_title">${escape(channel.title)}</div></a></div></header>
 <main class="tgme_main">
  <div class="tgme_channel_info"><div class="tgme_channel_info_header">${avatar}
   <div class="tgme_channel_info_header_title_wrap"><div class="tgme_channel_info_header_title"><span dir="auto">${escape(channel.title)}</span></div></div>
  </div></div>
  <section class="tgme_channel_history js-message_history">${more}${items}
  </section>
 </main>
</body></html>`;
      const file = page === 0 ? `${channel.name}.html` : `${channel.name}.before-${top + 1}.html`;
      writeFileSync(join(dir, file), html);
    });
  }
}

/**
 * Adds text posts newer than any other to the newest page of the channel `name` in `dir`, one a
 * minute back from now, with message ids from `firstId` on; gives a function that puts the page
 * back as it was.
 */
export function addFreshPosts(dir: string, name: string, texts: readonly string[], firstId: number): () => void {
  const file = join(dir, `${name}.html`);
  const page = readFileSync(file, 'utf8');
  const fresh = texts.map((text, i) => {
    const time = new Date(Date.now() - i * 60_000).toISOString();
    return `
<div class="tgme_widget_message_wrap js-widget_message_wrap">
 <div class="tgme_widget_message js-widget_message" data-post="${name}/${firstId + i}">
  <div class="tgme_widget_message_bubble">
   <div class="tgme_widget_message_text js-message_text" dir="auto">${escape(text)}</div>
   <div class="tgme_widget_message_footer compact js-message_footer"><div class="tgme_widget_message_info short js-message_info">
    <span class="tgme_widget_message_meta"><a class="tgme_widget_message_date" href="${POST_HOST}/${name}/${firstId + i}"><time datetime="${time}" class="time">12:00</time></a></span>
   </div></div>
  </div>
 </div>
</div>`;
  }).join('');
  writeFileSync(file, page.replace('\n  </section>', `${fresh}\n  </section>`));
  return () => writeFileSync(file, page);
}

/**
 * Copies fixture channel pages into `dir` with their picture and emoji hosts moved to the local
 * server (the posts and links keep their addresses; only what a page loads by itself moves).
 */
export function copyFixtureChannels(dir: string, origin: string, files: readonly string[]): void {
  mkdirSync(dir, { recursive: true });
  for (const file of files) {
    const source = join(fixturesDir, 'channels', file);
    if (!file.endsWith('.html')) {
      copyFileSync(source, join(dir, file));
      continue;
    }
    const text = readFileSync(source, 'utf8')
      .replaceAll('https://cdn4.telesco.pe/file/', `${origin}/pic/`)
      .replaceAll('https://telegram.org/', `${origin}/tg/`)
      .replaceAll('//telegram.org/', `${origin}/tg/`);
    writeFileSync(join(dir, file), text);
  }
}

const PALETTE = ['#2563eb', '#16a34a', '#db2777', '#ea580c', '#7c3aed', '#0891b2', '#ca8a04', '#475569'];

/** The background colour of the picture the test server gives for `name`, as "#rrggbb". */
export function pictureColour(name: string): string {
  let h = 0;
  for (const c of name) h = (h * 31 + c.charCodeAt(0)) >>> 0;
  return PALETTE[h % PALETTE.length];
}

/** A picture for any name: a coloured SVG, so every photo and avatar of the fixtures loads locally. */
function picture(name: string): string {
  const colour = pictureColour(name);
  const label = escape(name.replace(/\.[a-z]+$/, '').slice(0, 18));
  return `<svg xmlns="http://www.w3.org/2000/svg" width="640" height="400" viewBox="0 0 640 400"><rect width="640" height="400" fill="${colour}"/><circle cx="520" cy="90" r="50" fill="rgba(255,255,255,0.25)"/><path d="M0 330 L180 190 L320 300 L430 220 L640 360 L640 400 L0 400 Z" fill="rgba(255,255,255,0.3)"/><text x="32" y="72" font-family="sans-serif" font-size="34" fill="#fff">${label}</text></svg>`;
}

type Handler = (req: IncomingMessage, res: ServerResponse, match: RegExpMatchArray) => void;

/** Extra server routes: /pic/<name> pictures, and a channel without a public preview. */
export const readingRoutes: Array<[RegExp, Handler]> = [
  [/^\/pic\/(.+)$/, (_req, res, m) => {
    res.writeHead(200, { 'Content-Type': 'image/svg+xml' });
    res.end(picture(decodeURIComponent(m[1])));
  }],
  // The preview host sends a channel without a public preview to its plain page.
  [/^\/s\/nopreview$/, (_req, res) => {
    res.writeHead(302, { Location: '/nopreview' });
    res.end();
  }],
  // A page whose connection breaks in the middle of the body.
  [/^\/s\/broken$/, (_req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': '5000' });
    res.write('<!DOCTYPE html><html><body>');
    setTimeout(() => res.socket?.destroy(), 20);
  }],
  [/^\/nopreview$/, (_req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(readFileSync(join(fixturesDir, 'channels/nopreview.page.html')));
  }],
];
