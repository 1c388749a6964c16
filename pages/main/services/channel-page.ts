// A channel's preview page turned into Posts and the link of the next, older page. The page is
// parsed inertly with the web view's own HTML parser: no script runs and nothing loads.
import { fetchRemote, fetchRemoteAnswer, type PageFetchAnswer } from '../../common/services/bridge/page-fetch';
import { appConfig } from '../../common/base/config';
import { msg } from '../../common/base/locale';
import { Logger } from '../../common/base/logger';
import { PreviewLink } from '../../common/model/preview-link';
import { HELD_DIRECTION } from '../model/link-formatter';
import type { Post } from '../model/post';
import { PostParser, webAddress } from '../model/post-parser';

export { PostParser } from '../model/post-parser';

export interface FetchResult {
  messages: Post[];
  /** The older page to read next; null when there is none. */
  nextUrl: string | null;
}

/** Fetches a page's text; undefined on any failure. */
export type PageTextFetcher = (url: string, timeout: number) => Promise<string | undefined>;

/** Fetches a page's text, or tells why it could not. */
export type PageAnswerFetcher = (url: string, timeout: number) => Promise<string | undefined | PageFetchAnswer>;

/**
 * How a channel's first page was read: a preview page (with or without posts), the plain channel
 * page the preview host redirects to when a channel has no public preview, the generic page of a
 * username that does not exist, or no page at all. A channel's page gives its title when it shows one.
 */
export type ChannelOutcome =
  | { kind: 'ok'; title?: string; olderThanLimit?: boolean }
  | { kind: 'no-preview'; title?: string }
  | { kind: 'no-channel' }
  | { kind: 'too-large' }
  | { kind: 'no-posts'; cause: NoPostsCause; title?: string }
  | { kind: 'failed'; reason: string };

/**
 * Why a preview page gave no post: it holds none, its posts are beyond the limits below, or none
 * of them has anything to show (no text, no picture, media too big for the preview).
 */
export type NoPostsCause = 'none' | 'too-large' | 'empty';

export interface ChannelPageRead {
  result: FetchResult;
  outcome: ChannelOutcome;
}

/** A page that is neither a preview page nor a plain channel page. */
export const NOT_A_CHANNEL_PAGE = 'the answer is not a channel page';
const NO_ANSWER = 'no answer';

/** What kind of page `doc` is. */
export function pageOutcome(doc: Document): ChannelOutcome {
  if (doc.querySelector('.tgme_channel_info, .tgme_channel_history, .tgme_widget_message')) {
    return withTitle({ kind: 'ok' }, doc.querySelector('.tgme_channel_info_header_title'));
  }
  if (doc.querySelector('.tgme_page')) {
    // The plain page of an existing channel shows its picture and subscriber count; the page of
    // an unknown username shows neither.
    if (!doc.querySelector('.tgme_page_extra, .tgme_page_photo_image')) return { kind: 'no-channel' };
    return withTitle({ kind: 'no-preview' }, doc.querySelector('.tgme_page_title'));
  }
  return { kind: 'failed', reason: NOT_A_CHANNEL_PAGE };
}

function withTitle<O extends { kind: 'ok' | 'no-preview'; title?: string }>(outcome: O, element: Element | null): O {
  const title = element?.textContent?.trim() ?? '';
  if (title !== '') outcome.title = title;
  return outcome;
}

const POST_SELECTOR = '.tgme_widget_message';

/**
 * Limits on what is parsed at all. A real preview page is about 130 KB with about 3,400 tags; a
 * page beyond either limit is refused before parsing. Reading a page of real posts up to the
 * limits costs about three times the reading of a real page, which keeps the window's stall
 * under 100 ms (tests/bench/webview/page-limits.webview.ts measures both).
 */
export const MAX_PAGE_CHARACTERS = 524_288;
export const MAX_PAGE_TAGS = 16_384;
/**
 * The host stops reading a channel page past this many bytes (every character of a page within
 * MAX_PAGE_CHARACTERS takes at most three bytes), so an enormous answer never crosses into the page.
 */
export const MAX_PAGE_BYTES = MAX_PAGE_CHARACTERS * 3;
/** How the host names a body it stopped reading at the limit. */
const BODY_TOO_LARGE = 'error reading a response body larger than';

/** A channel page through the host, read only up to MAX_PAGE_BYTES. */
export function fetchChannelPage(url: string, timeout = 10000): Promise<PageFetchAnswer> {
  return fetchRemoteAnswer(url, timeout, MAX_PAGE_BYTES);
}
/**
 * Limits of one post: a real post holds at most 4,096 characters of text in a few hundred
 * elements, a few levels deep. A post beyond them is skipped, not shown cut.
 */
export const MAX_POST_ELEMENTS = 8_192;
export const MAX_POST_CHARACTERS = 65_536;
export const MAX_POST_DEPTH = 64;
const NEWER_POSTS_QUERY = 'after=';

/**
 * From this many tags on, elements that take their direction from their text are parsed as plain
 * ones (see `parseInertly`): a page of 20 posts holds about 3,500 tags, and below this the worst
 * page costs the parser a fraction of a second.
 */
const MANY_TAGS = 4_096;
/**
 * The page text parsed as an inert document. WebKit's parser rechecks the direction of an element
 * whose direction follows its text (dir="auto", as on every post body, and <bdi>) at each child it
 * adds to it: tens of thousands of children under one such element hold the window for seconds to
 * minutes. In a text with many tags, such elements are parsed as plain ones, their direction held
 * in an attribute from which the content restores it (`restoreDirections`); the text, pictures
 * and links read from the page are the same either way.
 */
export function parseInertly(text: string): Document {
  return new DOMParser().parseFromString(countTags(text, MANY_TAGS) >= MANY_TAGS ? withHeldDirections(text) : text, 'text/html');
}

/** The number of "<" in `text`, counted up to `limit`. */
function countTags(text: string, limit: number): number {
  let tags = 0;
  for (let at = text.indexOf('<'); at >= 0 && tags < limit; at = text.indexOf('<', at + 1)) tags++;
  return tags;
}

/** Whether a page's text is beyond what is parsed at all. */
export function isPageTooLarge(text: string): boolean {
  return text.length > MAX_PAGE_CHARACTERS || countTags(text, MAX_PAGE_TAGS + 1) > MAX_PAGE_TAGS;
}

/** Whether one post element is beyond the limits of a post. */
export function isPostTooLarge(element: Element): boolean {
  if (element.getElementsByTagName('*').length > MAX_POST_ELEMENTS) return true;
  if ((element.textContent ?? '').length > MAX_POST_CHARACTERS) return true;
  return depthBelow(element, MAX_POST_DEPTH) > MAX_POST_DEPTH;
}

/** How deep the elements under `root` go, counted up to one beyond `limit`. */
function depthBelow(root: Element, limit: number): number {
  let deepest = 0;
  let depth = 0;
  let node: Element | null = root.firstElementChild;
  while (node && node !== root) {
    depth++;
    if (depth > deepest) deepest = depth;
    if (deepest > limit) return deepest;
    if (node.firstElementChild) {
      node = node.firstElementChild;
      continue;
    }
    while (node && node !== root && !node.nextElementSibling) {
      node = node.parentElement;
      depth--;
    }
    if (!node || node === root) break;
    node = node.nextElementSibling;
    depth--;
  }
  return deepest;
}

/**
 * `text` with each start tag's dir="auto" (quoted or not, any case) renamed to the held
 * attribute, and each <bdi> made a <span> with a held automatic direction. Only tags are read
 * (a tag name, then attributes as the HTML tokenizer splits them); text and comments stay as they
 * are.
 */
function withHeldDirections(text: string): string {
  const parts: string[] = [];
  let copied = 0;
  let at = text.indexOf('<');
  while (at >= 0) {
    if (text.startsWith('<!--', at)) {
      const end = text.indexOf('-->', at + 4);
      if (end < 0) break;
      at = text.indexOf('<', end + 3);
      continue;
    }
    const closing = text.charCodeAt(at + 1) === SLASH;
    let i = closing ? at + 2 : at + 1;
    if (!isAsciiLetter(text.charCodeAt(i))) {
      at = text.indexOf('<', at + 1);
      continue;
    }
    const nameStart = i;
    while (i < text.length && !isTagNameEnd(text.charCodeAt(i))) i++;
    if (text.slice(nameStart, i).toLowerCase() === 'bdi') {
      parts.push(text.slice(copied, nameStart), closing ? 'span' : `span ${HELD_DIRECTION}="auto"`);
      copied = i;
    }
    // Attributes, up to the end of the tag.
    while (i < text.length && text.charCodeAt(i) !== GREATER_THAN) {
      while (i < text.length && (isBlank(text.charCodeAt(i)) || text.charCodeAt(i) === SLASH)) i++;
      const attributeStart = i;
      while (i < text.length && !isAttributeNameEnd(text.charCodeAt(i))) i++;
      const attributeEnd = i;
      if (attributeEnd === attributeStart) {
        if (i < text.length && text.charCodeAt(i) !== GREATER_THAN) i++; // a stray "=" or quote
        continue;
      }
      while (isBlank(text.charCodeAt(i))) i++;
      if (text.charCodeAt(i) !== EQUALS) continue;
      i++;
      while (isBlank(text.charCodeAt(i))) i++;
      let valueStart = i;
      let valueEnd: number;
      const quote = text.charCodeAt(i);
      if (quote === DOUBLE_QUOTE || quote === SINGLE_QUOTE) {
        valueStart = i + 1;
        valueEnd = text.indexOf(String.fromCharCode(quote), valueStart);
        if (valueEnd < 0) valueEnd = text.length;
        i = valueEnd + 1;
      } else {
        while (i < text.length && !isBlank(text.charCodeAt(i)) && text.charCodeAt(i) !== GREATER_THAN) i++;
        valueEnd = i;
      }
      if (!closing && attributeEnd - attributeStart === 3 && text.slice(attributeStart, attributeEnd).toLowerCase() === 'dir' &&
          text.slice(valueStart, valueEnd).toLowerCase() === 'auto') {
        parts.push(text.slice(copied, attributeStart), HELD_DIRECTION);
        copied = attributeEnd;
      }
    }
    at = text.indexOf('<', i);
  }
  parts.push(text.slice(copied));
  return parts.join('');
}

const SLASH = 0x2f;
const GREATER_THAN = 0x3e;
const EQUALS = 0x3d;
const DOUBLE_QUOTE = 0x22;
const SINGLE_QUOTE = 0x27;

function isAsciiLetter(code: number): boolean {
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

function isBlank(code: number): boolean {
  return code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0c || code === 0x0d;
}

function isTagNameEnd(code: number): boolean {
  return isBlank(code) || code === SLASH || code === GREATER_THAN;
}

function isAttributeNameEnd(code: number): boolean {
  return isBlank(code) || code === SLASH || code === GREATER_THAN || code === EQUALS;
}

/** The channel-level facts of a parsed preview page. */
export class ChannelPage {
  private readonly _doc: Document;

  constructor(doc: Document) {
    this._doc = doc;
  }

  /** `readPage`, reachable wherever the class is (tools and the automation hooks hold the class). */
  static readPage(text: string, url: string): FetchResult {
    return readPage(text, url);
  }

  /** The avatar's web address (protocol-relative ones get https), or null; the views show it as an image. */
  get chImage(): string | null {
    return webAddress(this._doc.querySelector('.tgme_channel_info_header_image img, .tgme_page_photo_image img')?.getAttribute('src'));
  }

  get chName(): string {
    const title = this._doc.querySelector('.tgme_channel_info_header_title')?.textContent?.trim() ?? '';
    return title !== '' ? title : msg('f4c3b2a1_d5e6_4198_b7c6_d5e4f3a2b1c0', 'Unknown channel');
  }

  /**
   * The older page's absolute URL; null without a more-link, when it leads to newer posts, or when
   * it leaves the preview origin: the page decides what is fetched next, and it may only name
   * another page of the preview host.
   */
  get chNextUrl(): string | null {
    const href = this._doc.querySelector('.tme_messages_more')?.getAttribute('href');
    if (!href) return null;
    const query = href.indexOf('?');
    if (query >= 0 && href.indexOf(NEWER_POSTS_QUERY, query) > query) return null;
    const absolute = PreviewLink.absolute(href);
    try {
      return new URL(absolute).origin === new URL(appConfig().previewOrigin).origin ? absolute : null;
    } catch {
      return null;
    }
  }
}

/**
 * The posts of a parsed page in document order; an element that cannot be read, or that is beyond
 * the limits of a post, is skipped.
 */
export function extractMessages(doc: Document, chName: string, pageUrl: string, chIcon = ''): Post[] {
  return readPosts(doc.querySelectorAll(POST_SELECTOR), chName, pageUrl, chIcon).posts;
}

interface PostsRead {
  posts: Post[];
  /** Post elements skipped for being beyond the limits of a post. */
  tooLarge: number;
}

function readPosts(elements: Iterable<Element>, chName: string, pageUrl: string, chIcon: string): PostsRead {
  const parser = new PostParser();
  const read: PostsRead = { posts: [], tooLarge: 0 };
  for (const element of elements) {
    try {
      if (isPostTooLarge(element)) {
        read.tooLarge++;
        continue;
      }
      const post = parser.parse(element, chName, pageUrl, chIcon);
      if (post) read.posts.push(post);
    } catch (error) {
      Logger.error('Error extracting static message:', error);
    }
  }
  return read;
}

/**
 * Fetches one preview page and parses it. Never fails: a failed fetch gives no posts and no next
 * page. `fetchText` replaces the host's page fetch (tests, tools).
 */
export async function fetchMessages(url: string, timeout = 10000, fetchText: PageTextFetcher = fetchRemote): Promise<FetchResult> {
  return (await readChannelPage(url, timeout, fetchText)).result;
}

/** `fetchMessages`, and how the page was read. Never fails. */
export async function readChannelPage(url: string, timeout = 10000, fetchText: PageAnswerFetcher = fetchChannelPage): Promise<ChannelPageRead> {
  let answer: Awaited<ReturnType<PageAnswerFetcher>>;
  try {
    answer = await fetchText(url, timeout);
  } catch (error) {
    Logger.error('Error fetching remote messages', error);
    return { result: { messages: [], nextUrl: null }, outcome: { kind: 'failed', reason: error instanceof Error ? error.message : String(error) } };
  }
  return readChannelAnswer(answer, url);
}

/**
 * The second half of `readChannelPage`: a fetched answer for `url` parsed into posts and the older
 * page, and how the page was read. Never fails. Kept apart from the fetch so that a caller can
 * put further fetches on the wire before it spends the page thread on parsing.
 */
export function readChannelAnswer(answer: string | undefined | PageFetchAnswer, url: string): ChannelPageRead {
  const result: FetchResult = { messages: [], nextUrl: null };
  let outcome: ChannelOutcome;
  const text = typeof answer === 'string' ? answer : answer && 'text' in answer ? answer.text : undefined;
  if (!text) {
    const reason = answer && typeof answer === 'object' && 'error' in answer ? answer.error : NO_ANSWER;
    if (reason.startsWith(BODY_TOO_LARGE)) return { result, outcome: { kind: 'too-large' } };
    return { result, outcome: { kind: 'failed', reason } };
  }
  if (isPageTooLarge(text)) {
    Logger.warn('Page too large, not read:', url, text.length);
    return { result, outcome: { kind: 'too-large' } };
  }
  try {
    const doc = parseInertly(text);
    outcome = pageOutcome(doc);
    const read = readDocument(doc, url, result);
    if (outcome.kind === 'ok' && result.messages.length === 0) {
      const cause = read.elements === 0 ? 'none' : read.tooLarge > 0 ? 'too-large' : 'empty';
      outcome = { kind: 'no-posts', cause, ...(outcome.title ? { title: outcome.title } : {}) };
    }
  } catch (error) {
    Logger.error('Error fetching remote messages', error);
    outcome = { kind: 'failed', reason: error instanceof Error ? error.message : String(error) };
  }
  return { result, outcome };
}


/**
 * The posts and the older page of a fetched page's text, as `fetchMessages` reads them, into
 * `result` (so that what was read before an error is kept).
 */
export function readPage(text: string, url: string, result: FetchResult = { messages: [], nextUrl: null }): FetchResult {
  if (isPageTooLarge(text)) return result;
  readDocument(parseInertly(text), url, result);
  return result;
}

/** Reads a parsed page into `result`; gives how many post elements it held and how many were too large. */
function readDocument(doc: Document, url: string, result: FetchResult): { elements: number; tooLarge: number } {
  const elements = doc.querySelectorAll(POST_SELECTOR);
  try {
    const page = new ChannelPage(doc);
    const read = readPosts(elements, page.chName, url, page.chImage ?? '');
    result.messages = read.posts;
    result.nextUrl = page.chNextUrl;
    return { elements: elements.length, tooLarge: read.tooLarge };
  } finally {
    releaseDocument(doc, elements);
  }
}

/**
 * Frees a read page's nodes now instead of at the next collection, which on its own comes only
 * after many pages. A node that script has touched keeps its whole tree alive, and reading the
 * posts touches every post; emptied and cut off, the rest of the page goes at once.
 */
function releaseDocument(doc: Document, posts: Iterable<Element>): void {
  for (const element of posts) element.textContent = '';
  doc.documentElement?.remove();
}
