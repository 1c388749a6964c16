// A post as the archive keeps it, and back. What the archive gives back came from a file outside
// the window's control, so every value is checked as a fetched one is: addresses must be web
// addresses, numbers must be numbers, the post must belong to its channel, and the markup goes
// through the same sanitiser as a fetched page's (when first shown, as for fetched posts).
import { PreviewLink } from '../../common/model/preview-link';
import { sanitizeHtml } from './content-sanitizer';
import { Post, type PostContent } from './post';
import { webAddress } from './post-parser';

/** The fields of one archived post, as the host stores them. */
export interface ArchivedPostRecord {
  number: number;
  url: string;
  published: number;
  text: string;
  html: string;
  link: string;
  views: string;
  image: string;
  videoThumb: string;
  videoDuration: string;
  hasVideo: boolean;
  outsideVideo: boolean;
  prices: { ils: number | null; usd: number | null; ilsList: number[]; usdList: number[] };
}

/** What the archive knows of a channel. */
export interface ArchivedChannelFacts {
  id: string;
  title: string;
  picture: string;
  /** Epoch milliseconds of the last successful read; 0 never. */
  updatedAt: number;
  /** Epoch milliseconds of the last failed read, and why; 0 and "" when none. */
  failedAt: number;
  failure: string;
}

const POST_NUMBER = /\/(\d{1,15})\/?(?:[?#].*)?$/;
const MAX_TEXT = 256 * 1024;
const MAX_MARKUP = 1024 * 1024;
const MAX_SHORT = 8 * 1024;

/** The post's number on its channel, from its address; null when the address names none. */
export function postNumber(url: string): number | null {
  const match = POST_NUMBER.exec(url);
  if (!match) return null;
  const number = Number(match[1]);
  return number > 0 ? number : null;
}

/** The number of the post an older page is read before ("?before=N"), or null. */
export function pageBefore(url: string): number | null {
  const match = /[?&]before=(\d{1,15})(?:&|#|$)/.exec(url);
  return match ? Number(match[1]) : null;
}

/** The record of `post` of the channel `channelId`; null when the post is not one of its posts. */
export function toRecord(post: Post, channelId: string): ArchivedPostRecord | null {
  const number = postNumber(post.url);
  if (number === null || PreviewLink.idIn(post.url) !== channelId) return null;
  return {
    number,
    url: post.url,
    published: post.timestamp > 0 ? post.timestamp : 0,
    text: post.text,
    html: post.content.html,
    link: post.content.link,
    views: post.content.views,
    image: post.image ?? '',
    videoThumb: post.videoThumb ?? '',
    videoDuration: post.videoDuration,
    hasVideo: post.hasVideo,
    outsideVideo: post.outsideVideo,
    prices: { ils: post.priceILS, usd: post.priceUSD, ilsList: post.pricesILS, usdList: post.pricesUSD },
  };
}

function isText(value: unknown, limit: number): value is string {
  return typeof value === 'string' && value.length <= limit;
}

function priceOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;
}

function priceList(value: unknown): number[] {
  if (!Array.isArray(value)) return [];
  return value.filter((item): item is number => priceOrNull(item) !== null).slice(0, 100);
}

/** Markup sanitised when first read: most archived posts are never shown. */
function sanitisedOnFirstRead(markup: string, link: string, views: string): PostContent {
  let pending: string | null = markup;
  let html = '';
  return {
    get html(): string {
      if (pending !== null) {
        const raw = pending;
        pending = null;
        html = sanitizeHtml(raw);
      }
      return html;
    },
    link,
    views,
  };
}

/**
 * The Post of an archived record of the channel `channel`, or null when anything in it is not
 * what a fetched post could hold.
 */
export function fromRecord(value: unknown, channel: Pick<ArchivedChannelFacts, 'id' | 'title' | 'picture'>): Post | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  const { url, text, html, views, videoDuration, published } = record;
  if (!isText(url, MAX_SHORT) || PreviewLink.idIn(url) !== channel.id || postNumber(url) === null) return null;
  if (webAddress(url) === null) return null;
  if (!isText(text, MAX_TEXT) || !isText(html, MAX_MARKUP) || !isText(views, MAX_SHORT) || !isText(videoDuration, MAX_SHORT)) return null;
  if (typeof published !== 'number' || !Number.isFinite(published) || published < 0) return null;
  const image = isText(record.image, MAX_SHORT) ? webAddress(record.image) : null;
  if (text === '' && image === null) return null;

  const post = new Post(text, image);
  const prices = (typeof record.prices === 'object' && record.prices !== null ? record.prices : {}) as Record<string, unknown>;
  post.addPrices(priceOrNull(prices.ils), priceOrNull(prices.usd), priceList(prices.ilsList), priceList(prices.usdList));
  post.addDate(published > 0 ? new Date(published).toISOString() : '');
  const link = isText(record.link, MAX_SHORT) ? (webAddress(record.link) ?? '') : '';
  post.addContent(sanitisedOnFirstRead(html, link, views));
  if (record.outsideVideo === true) {
    const thumb = isText(record.videoThumb, MAX_SHORT) ? webAddress(record.videoThumb) : null;
    post.addOutsideVideo(thumb, videoDuration);
  } else if (record.hasVideo === true) {
    post.hasVideo = true;
  }
  post.url = url;
  if (typeof record.firstSeen === 'number' && Number.isFinite(record.firstSeen) && record.firstSeen > 0) post.arrivedAt = record.firstSeen;
  const title = isText(channel.title, MAX_SHORT) ? channel.title : '';
  const picture = isText(channel.picture, MAX_SHORT) ? (webAddress(channel.picture) ?? '') : '';
  post.addChlInfo(title, picture);
  return post;
}

/** The channel facts of an archive answer, checked; anything malformed is left out. */
export function channelFacts(value: unknown): ArchivedChannelFacts | null {
  if (typeof value !== 'object' || value === null) return null;
  const facts = value as Record<string, unknown>;
  const number = (item: unknown): number => (typeof item === 'number' && Number.isFinite(item) && item > 0 ? item : 0);
  if (!isText(facts.id, 64) || facts.id === '') return null;
  return {
    id: facts.id,
    title: isText(facts.title, MAX_SHORT) ? facts.title : '',
    picture: isText(facts.picture, MAX_SHORT) ? (webAddress(facts.picture) ?? '') : '',
    updatedAt: number(facts.updatedAt),
    failedAt: number(facts.failedAt),
    failure: isText(facts.failure, MAX_SHORT) ? facts.failure : '',
  };
}
