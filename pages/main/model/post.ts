// One message of a public channel as read from its preview page, with the values every later
// stage derives from it: display title, writing direction, shop domain, channel id and ages.
import { msg } from '../../common/base/locale';
import { PreviewLink } from '../../common/model/preview-link';

/** The post body as sanitised HTML plus the link-preview target and the view counter text. */
export interface PostContent {
  html: string;
  link: string;
  views: string;
}

export interface AgeStats {
  /** Posts without a usable time; never in `ok`. */
  age0: number;
  ageOk: number;
  ageOld: number;
  /** The smallest age seen, in hours; for diagnostics only. */
  minAgeHour: number;
  /** The posts within the limit, in input order. */
  ok: Post[];
}

const EMOJI =
  /[\u{1F300}-\u{1F5FF}\u{1F600}-\u{1F64F}\u{1F680}-\u{1F6FF}\u{1F700}-\u{1F77F}\u{1F780}-\u{1F7FF}\u{1F800}-\u{1F8FF}\u{1F900}-\u{1F9FF}\u{1FA00}-\u{1FA6F}\u{1FA70}-\u{1FAFF}\u{2600}-\u{27BF}\u{2300}-\u{23FF}\u{2B50}\u{2B55}\u{FE0F}]/gu;
/**
 * Letters of scripts written right to left: Hebrew, and Arabic script (Persian, Arabic, Urdu) with
 * its supplement, extended block and presentation forms.
 */
const RIGHT_TO_LEFT_LETTER = /[\u0590-\u05FF\u0600-\u06FF\u0750-\u077F\u08A0-\u08FF\uFB50-\uFDFF\uFE70-\uFEFC]/;
/**
 * Characters that show nothing on their own: white space, the soft hyphen, zero-width spaces and
 * joiners, direction marks, embeddings and isolates, word joiners, variation selectors and tag
 * characters. Emoji removal leaves some behind ("👨‍👩‍👧" leaves two joiners); a title neither
 * begins nor ends with one, and a line of nothing else counts as blank.
 */
function isInvisible(code: number): boolean {
  return (
    (code >= 0x09 && code <= 0x0d) ||
    code === 0x20 ||
    code === 0xa0 ||
    code === 0xad ||
    code === 0x34f ||
    code === 0x1680 ||
    code === 0x180e ||
    (code >= 0x2000 && code <= 0x200f) ||
    (code >= 0x2028 && code <= 0x202f) ||
    (code >= 0x205f && code <= 0x2064) ||
    (code >= 0x2066 && code <= 0x206f) ||
    code === 0x3000 ||
    (code >= 0xfe00 && code <= 0xfe0f) ||
    code === 0xfeff ||
    (code >= 0xe0000 && code <= 0xe007f) ||
    (code >= 0xe0100 && code <= 0xe01ef)
  );
}

/** `text` without invisible characters at either end. */
function trimInvisible(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end) {
    const code = text.codePointAt(start)!;
    if (!isInvisible(code)) break;
    start += code > 0xffff ? 2 : 1;
  }
  while (end > start) {
    const pair = end - 2 >= start && isSurrogatePair(text.charCodeAt(end - 2), text.charCodeAt(end - 1));
    const code = text.codePointAt(pair ? end - 2 : end - 1)!;
    if (!isInvisible(code)) break;
    end -= code > 0xffff ? 2 : 1;
  }
  return text.slice(start, end);
}

function isSurrogatePair(high: number, low: number): boolean {
  return high >= 0xd800 && high <= 0xdbff && low >= 0xdc00 && low <= 0xdfff;
}

function hasVisible(line: string): boolean {
  return trimInvisible(line) !== '';
}

const NOT_ID_CHAR = /[^\u0590-\u05FFA-Za-z0-9]/g;

const TITLE_JOIN_LENGTH = 20;
const TITLE_MAX_LENGTH = 100;
const TITLE_CUT_MARKER = '»»»';

const URL_RUN = /https?:\/\/[^\s<"']*/gi;
const IPV4_HOST = /^\d+\.\d+\.\d+\.\d+$/;
/** Second-level labels under which the shop's own name is one label further left. */
const SECOND_LEVEL_LABELS = new Set(['co', 'com', 'org', 'net', 'gov', 'ac', 'edu', 'muni', 'did', 'mil']);
/** Hosts of messaging and social services: never a shop. */
const IGNORED_DOMAINS = new Set([
  't', 'telegram', 'telesco', 'wa', 'whatsapp', 'instagram', 'facebook', 'twitter', 'x', 'm', 'youtu', 'youtube',
]);
const DOMAIN_ALIASES: Record<string, string> = { amzn: 'amazon', ali: 'aliexpress' };

const MS_PER_HOUR = 3_600_000;

/**
 * Prices group thousands with commas and show at most three fraction digits, the same on every
 * machine: the web view's own default follows the system locale, and under a C locale (a fresh
 * server, a build machine) it drops the separators ("2222000$"). Hebrew and English write
 * numbers alike, so one fixed format serves both interface languages.
 */
const PRICE_FORMAT = new Intl.NumberFormat('en-US', { maximumFractionDigits: 3, useGrouping: true });

/** A price as every price display shows it: "2,222,000", "5.5", "99.99". */
export function formatPrice(value: number): string {
  return PRICE_FORMAT.format(value);
}

export class Post {
  /** When this window first had the post (epoch ms): now for a fetched post, the archive's first sight for a kept one. */
  arrivedAt = Date.now();
  private _image: string | null;
  private _text: string;
  private _content: PostContent = { html: '', link: '', views: '' };
  private _chName = '';
  private _chIcon = '';
  private _url = '';
  private _price = '';
  private _date: Date | null = null;
  private _timestamp = 0;
  private _isExpanded: boolean | null = null;
  private _isNew = false;
  private _hasVideo = false;
  private _priceILS: number | null = null;
  private _priceUSD: number | null = null;
  private _pricesILS: number[] = [];
  private _pricesUSD: number[] = [];
  private _chId: string | null = null;
  private _title = '';
  private _outsideVideo = false;
  private _videoThumb: string | null = null;
  private _videoDuration = '';

  constructor(text: string, image: string | null = null) {
    this._text = text;
    this._image = image;
  }

  get image(): string | null {
    return this._image;
  }
  get text(): string {
    return this._text;
  }
  get content(): PostContent {
    return this._content;
  }
  get chName(): string {
    return this._chName;
  }
  get chIcon(): string {
    return this._chIcon;
  }
  get url(): string {
    return this._url;
  }
  set url(value: string) {
    this._url = value;
    this._chId = null; // the id follows the URL
  }
  get price(): string {
    return this._price;
  }
  get date(): Date | null {
    return this._date;
  }
  get timestamp(): number {
    return this._timestamp;
  }
  /** null: follow the list's expand state; true/false: this row's own state. */
  get isExpanded(): boolean | null {
    return this._isExpanded;
  }
  set isExpanded(value: boolean | null) {
    this._isExpanded = value;
  }
  get isNew(): boolean {
    return this._isNew;
  }
  set isNew(value: boolean) {
    this._isNew = value;
  }
  get hasVideo(): boolean {
    return this._hasVideo;
  }
  set hasVideo(value: boolean) {
    this._hasVideo = value;
  }
  /**
   * The post's video cannot play here (too big for the preview page, which offers only its
   * thumbnail): the views show `videoThumb` with a play badge that opens `url` in the system
   * browser.
   */
  get outsideVideo(): boolean {
    return this._outsideVideo;
  }
  /** Thumbnail of the video that plays only outside (a web address), or null. */
  get videoThumb(): string | null {
    return this._videoThumb;
  }
  /** Its length as the page shows it ("48:12"), or empty. */
  get videoDuration(): string {
    return this._videoDuration;
  }
  get priceILS(): number | null {
    return this._priceILS;
  }
  get priceUSD(): number | null {
    return this._priceUSD;
  }
  get pricesILS(): number[] {
    return this._pricesILS;
  }
  get pricesUSD(): number[] {
    return this._pricesUSD;
  }
  get id(): string {
    return this._url;
  }
  get contentHtml(): string {
    return this._content.html;
  }

  addChlInfo(name: string, icon: string): void {
    this._chName = name;
    this._chIcon = icon;
  }

  /** `value` is a `datetime` attribute (ISO 8601 with offset); anything unparsable means unknown. */
  addDate(value: string): void {
    const date = value ? new Date(value) : null;
    if (date && !Number.isNaN(date.getTime())) {
      this._date = date;
      this._timestamp = date.getTime();
    } else {
      this._date = null;
      this._timestamp = 0;
    }
  }

  addContent(content: PostContent): void {
    this._content = content;
  }

  /** Marks the post as holding a video that plays only outside the window (see `outsideVideo`). */
  addOutsideVideo(thumb: string | null, duration: string): void {
    this._hasVideo = true;
    this._outsideVideo = true;
    this._videoThumb = thumb;
    this._videoDuration = duration;
  }

  /** Stores the prices and builds the display string: shekels first, then dollars. */
  addPrices(ils: number | null, usd: number | null, ilsList: number[] = [], usdList: number[] = []): void {
    this._priceILS = ils;
    this._priceUSD = usd;
    this._pricesILS = ilsList;
    this._pricesUSD = usdList;
    const parts: string[] = [];
    if (ils !== null) parts.push(`${formatPrice(ils)}₪`);
    if (usd !== null) parts.push(`${formatPrice(usd)}$`);
    this._price = parts.join(' | ');
  }

  /** Milliseconds since publication at `now` (epoch milliseconds). */
  age(now: number): number {
    return now - this._timestamp;
  }

  ageHour(now: number): number {
    return this.age(now) / MS_PER_HOUR;
  }

  /** The channel's preview page; else `fallback`, else the post URL, else "#". */
  getChannelUrl(fallback: string): string {
    const page = PreviewLink.channelPageOf(this._url);
    if (page) return page;
    if (fallback) return fallback;
    return this._url || '#';
  }

  removeEmoji(text: string): string {
    return text.replace(EMOJI, '').trim();
  }

  /** The first non-blank lines joined until longer than 20 characters, at most 100 (+ "..."). */
  get displayTitle(): string {
    if (this._title === '') this._title = this._buildTitle();
    return this._title;
  }

  /** Whether the display title holds a letter of a right-to-left script (Hebrew, Arabic script). */
  get isRtl(): boolean {
    return RIGHT_TO_LEFT_LETTER.test(this.displayTitle);
  }

  /** The shop's name from the first link that is not a messaging or social service; "" when none. */
  get domain(): string {
    let scanned = this._content.html !== '' ? this._content.html : this._text;
    if (this._url) scanned += ' ' + this._url;
    const collected: string[] = [];
    for (const run of scanned.match(URL_RUN) ?? []) {
      const candidate = shopLabel(run.toLowerCase());
      if (candidate === null || IGNORED_DOMAINS.has(candidate) || collected.includes(candidate)) continue;
      collected.push(candidate);
    }
    const first = collected[0];
    if (first === undefined) return '';
    return DOMAIN_ALIASES[first] ?? first;
  }

  /** The channel's username from the post URL, else the letters and digits of the channel title. */
  get chId(): string {
    if (this._chId === null) {
      const fromUrl = this._url ? PreviewLink.idIn(this._url) : null;
      if (fromUrl !== null) this._chId = fromUrl;
      else {
        const source = this._chName || msg('a1b2c3d4_e5f6_4a1b_8c2d_3e4f5a6b7c8d', 'General channel');
        this._chId = source.replace(NOT_ID_CHAR, '').toLowerCase();
      }
    }
    return this._chId;
  }

  /** Sorts posts by their age against `maxAgeHour` (0 = no limit), with one "now" for the pass. */
  static ageStats(posts: readonly Post[], maxAgeHour: number): AgeStats {
    const now = Date.now();
    const stats: AgeStats = { age0: 0, ageOk: 0, ageOld: 0, minAgeHour: 0, ok: [] };
    for (const post of posts) {
      const ageHour = post.ageHour(now);
      if (stats.minAgeHour === 0 || ageHour < stats.minAgeHour) stats.minAgeHour = ageHour;
      if (!post.timestamp || Number.isNaN(post.timestamp)) {
        stats.age0++;
        continue;
      }
      if (maxAgeHour === 0 || ageHour <= maxAgeHour) {
        stats.ageOk++;
        stats.ok.push(post);
      } else {
        stats.ageOld++;
      }
    }
    return stats;
  }

  private _buildTitle(): string {
    // A line counts when something visible is left on it once the emoji are gone.
    const lines = trimInvisible(this.removeEmoji(this._text))
      .split('\n')
      .filter(hasVisible);
    let title = '';
    if (lines.length > 0) {
      title = lines[0];
      for (let next = 1; title.length <= TITLE_JOIN_LENGTH && next < lines.length; next++) {
        title += ' ' + lines[next];
      }
    }
    title = trimInvisible(title);
    if (title.length > TITLE_MAX_LENGTH) title = title.slice(0, TITLE_MAX_LENGTH) + '...';
    const marker = title.indexOf(TITLE_CUT_MARKER);
    if (marker >= 0) title = title.slice(0, marker);
    if (title !== '') return title;
    if (this._image) return msg('7479bdcc_7186_4d64_9049_ebc1d8773080', '[image]');
    if (this._hasVideo) return msg('b4f57e3a_e4af_4470_8ed6_19c340166ca4', '[video]');
    return '[-]';
  }
}

/** The shop label of one link, or null when it is no URL or leaves nothing to name. */
function shopLabel(run: string): string | null {
  let host: string;
  try {
    host = new URL(run).hostname;
  } catch {
    return null;
  }
  // An address by number (IPv4, IPv6) names no shop.
  if (host.startsWith('[') || IPV4_HOST.test(host)) return null;
  let labels = host.replace(/^www\./, '').split('.');
  if (labels.length > 2) {
    labels = labels.slice(0, SECOND_LEVEL_LABELS.has(labels[labels.length - 2]) ? -2 : -1);
  } else if (labels.length === 2) {
    labels = labels.slice(0, 1);
  }
  const candidate = labels[labels.length - 1].replace(/[^a-z0-9]/g, '');
  return candidate === '' ? null : candidate;
}
