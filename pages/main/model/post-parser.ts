// Reads one post element of a channel preview page into a Post: text, picture, prices, date,
// sanitised content with video players, permanent URL and channel facts. All searches stay
// inside the post's own element, and the parser keeps nothing between calls.
import { appConfig } from '../../common/base/config';
import { Logger } from '../../common/base/logger';
import { sanitizeHtml } from './content-sanitizer';
import { copyChildren, formatLinks, restoreDirections, scratchElement, textOf } from './link-formatter';
import { Post, type PostContent } from './post';
import { extractPrices } from './prices';
import { isMediaAddress } from './safe-address';

const MEDIA_TOO_BIG = 'Media is too big';
const BACKGROUND_URL = /background-image:\s*url\(["']?([^"')\s]+)["']?\)/i;
const TRAILING_EMOJI =
  /[\u{1F600}-\u{1F64F}\u{1F300}-\u{1F5FF}\u{1F680}-\u{1F6FF}\u{1F700}-\u{1F77F}\u{1F780}-\u{1F7FF}\u{1F800}-\u{1F8FF}\u{1F900}-\u{1F9FF}\u{1FA00}-\u{1FA6F}\u{1FA70}-\u{1FAFF}\u{2600}-\u{26FF}\u{2700}-\u{27BF}\u{2300}-\u{23FF}]+$/u;
const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const WEB_ADDRESS = /^https?:\/\//i;

/** `href` as an absolute URL, resolved against `base` when relative; as given when that fails. */
function absoluteUrl(href: string, base: string): string {
  if (HAS_SCHEME.test(href)) return href;
  try {
    return new URL(href, base).href;
  } catch {
    return href;
  }
}

/**
 * `href` as an absolute web address (http or https), resolved against `base` when relative; null
 * for any other scheme. Post, picture and preview addresses end up as link targets and image
 * sources in the views, so a script or data address from the page must not become one.
 */
function webUrl(href: string, base: string): string | null {
  const absolute = absoluteUrl(href, base);
  return WEB_ADDRESS.test(absolute) ? absolute : null;
}

/** A media or avatar address as given: protocol-relative ones get https; anything but http(s) is refused. */
export function webAddress(value: string | null | undefined): string | null {
  const trimmed = value?.trim();
  if (!trimmed) return null;
  const address = trimmed.startsWith('//') ? `https:${trimmed}` : trimmed;
  return WEB_ADDRESS.test(address) ? address : null;
}

/** `webAddress`, kept only on the hosts the window may load media from. */
function mediaAddress(value: string | null | undefined): string | null {
  const address = webAddress(value);
  return address !== null && isMediaAddress(address) ? address : null;
}

function escapeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/'/g, '&#39;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function withoutTrailingEmoji(url: string): string {
  return url.replace(TRAILING_EMOJI, '').trim();
}

export class PostParser {
  readonly sl_textDefault = '.tgme_widget_message_text';
  readonly sl_textAlt = '.message_text';
  readonly sl_textShort = '.text';
  readonly sl_dateTime = '.tgme_widget_message_date time';
  readonly sl_dateLink = '.tgme_widget_message_date';
  readonly sl_linkPreview = 'a.tgme_widget_message_link_preview';
  readonly sl_views = '.tgme_widget_message_views';
  readonly sl_photoWrap = '.tgme_widget_message_photo_wrap';
  readonly sl_photo = '.tgme_widget_message_photo';
  readonly sl_mediaPhoto = '.message_media_photo';
  readonly sl_bgImage = '[style*="background-image"]';
  readonly sl_imgTag = 'img:not(.emoji):not(.twemoji)';
  readonly sl_userContext = '.tgme_widget_message_user';
  readonly sl_replyContext = '.tgme_widget_message_reply';
  readonly sl_authorContext = '.tgme_widget_message_author';
  readonly sl_poll = '.tgme_widget_message_poll';
  readonly sl_pollQuestion = '.tgme_widget_message_poll_question';
  readonly sl_pollOption = '.tgme_widget_message_poll_option';
  readonly sl_pollOptionText = '.tgme_widget_message_poll_option_text';
  readonly sl_pollOptionPercent = '.tgme_widget_message_poll_option_percent';
  readonly sl_pollVoters = '.tgme_widget_message_voters';
  readonly sl_videoPlayer = '.tgme_widget_message_video_player, .tgme_widget_message_roundvideo_player';
  readonly sl_videoThumb = '.tgme_widget_message_video_thumb, .tgme_widget_message_roundvideo_thumb';
  readonly sl_videoDuration = '.message_video_duration, .tgme_widget_message_roundvideo_duration';

  /** Body lines holding one of these are page furniture, not post text. */
  private readonly _filteredTexts: readonly string[] = [
    'This media is not supported in your browser',
    'VIEW IN TELEGRAM',
    'Please open Telegram to view this post',
    'Forwarded from',
  ];

  private get _textSelectors(): string[] {
    return [this.sl_textDefault, this.sl_textAlt, this.sl_textShort];
  }

  private get _pictureSelectors(): string[] {
    return [this.sl_photoWrap, this.sl_photo, this.sl_mediaPhoto, this.sl_bgImage];
  }

  private get _exclusionSelector(): string {
    return [this.sl_userContext, this.sl_replyContext, this.sl_authorContext].join(', ');
  }

  /** The Post of one post element, or null when it has nothing to show or cannot be read. */
  parse(element: Element, chName: string, pageUrl: string, chIcon = ''): Post | null {
    try {
      const body = this._findBody(element);
      const copy = body ? copyChildren(body) : null;
      const poll = this._readPoll(element);
      const bodyText = copy ? textOf(copy) : '';
      const text = this._cleanLines(poll ? `${bodyText}\n${poll.lines.join('\n')}` : bodyText);
      const image = this._findPicture(element, pageUrl);
      if (text.includes(MEDIA_TOO_BIG) || (text === '' && image === null)) return null;

      const post = new Post(text, image);
      const prices = extractPrices(text);
      post.addPrices(prices.ils, prices.usd, prices.ilsList, prices.usdList);
      post.addDate(element.querySelector(this.sl_dateTime)?.getAttribute('datetime') ?? '');
      post.addContent(this._content(element, copy, poll, post, pageUrl));
      this._markOutsideVideo(element, post, pageUrl);
      const dateHref = element.querySelector(this.sl_dateLink)?.getAttribute('href');
      post.url = (dateHref && webUrl(dateHref, pageUrl)) || pageUrl;
      post.addChlInfo(chName, chIcon);
      return post;
    } catch (error) {
      Logger.error('Failed to parse message element:', error);
      return null;
    }
  }

  /**
   * The post's own body: the first element a text selector finds outside a quoted reply. A reply
   * post carries the quoted message's text in the same class before its own body.
   */
  private _findBody(element: Element): Element | null {
    for (const selector of this._textSelectors) {
      for (const candidate of element.querySelectorAll(selector)) {
        if (!candidate.closest(this.sl_replyContext)) return candidate;
      }
    }
    return null;
  }

  private _cleanLines(text: string): string {
    return text
      .split('\n')
      .map((line) => line.trim())
      .filter((line) => line !== '' && !this._filteredTexts.some((filtered) => line.includes(filtered)))
      .join('\n');
  }

  private _isExcluded(candidate: Element): boolean {
    return candidate.closest(this._exclusionSelector) !== null;
  }

  /** The post's picture: a web address from a background by selector priority, else from the first real <img>. */
  private _findPicture(element: Element, pageUrl: string): string | null {
    const staticHost = appConfig().staticHost;
    const emojiPath = `${staticHost}/img/emoji/`;
    for (const selector of this._pictureSelectors) {
      for (const candidate of element.querySelectorAll(selector)) {
        // The cheap tests on the element's own style come first: most candidates are emoji.
        const url = backgroundUrl(candidate);
        if (url === null || url.includes(emojiPath) || this._isExcluded(candidate)) continue;
        const picture = backgroundPicture(url, pageUrl);
        if (picture) return picture;
      }
    }
    for (const img of element.querySelectorAll(this.sl_imgTag)) {
      if (this._isExcluded(img)) continue;
      const src = withoutTrailingEmoji(img.getAttribute('src') ?? '');
      if (src === '') continue; // a blank source would resolve to the page itself
      const absolute = webUrl(src, pageUrl);
      if (absolute && !absolute.includes(`${staticHost}/`)) return absolute;
    }
    return null;
  }

  /**
   * A poll: its question, then one line per option with its share of the votes; as content, the
   * same as a list with the number of votes under it. None when the post holds no poll.
   */
  private _readPoll(element: Element): Poll | null {
    const poll = element.querySelector(this.sl_poll);
    if (!poll) return null;
    const question = poll.querySelector(this.sl_pollQuestion)?.textContent?.trim() ?? '';
    const options = Array.from(poll.querySelectorAll(this.sl_pollOption), (option) => ({
      text: option.querySelector(this.sl_pollOptionText)?.textContent?.trim() ?? '',
      percent: option.querySelector(this.sl_pollOptionPercent)?.textContent?.trim() ?? '',
    }));
    const voters = element.querySelector(this.sl_pollVoters)?.textContent?.trim() ?? '';

    const lines = [question, ...options.map((o) => (o.percent ? `${o.text} – ${o.percent}` : o.text))];
    const box = scratchElement('div');
    box.className = 'mc-poll';
    const heading = box.appendChild(scratchElement('div'));
    heading.className = 'mc-poll-question';
    heading.textContent = question;
    const list = box.appendChild(scratchElement('ul'));
    list.className = 'mc-poll-options';
    for (const option of options) {
      const item = list.appendChild(scratchElement('li'));
      const percent = item.appendChild(scratchElement('span'));
      percent.className = 'mc-poll-percent';
      percent.textContent = option.percent;
      item.append(' ', option.text);
    }
    if (voters) {
      const count = box.appendChild(scratchElement('div'));
      count.className = 'mc-poll-voters';
      count.textContent = voters;
    }
    return { lines, html: box.outerHTML };
  }

  /**
   * A video the preview page cannot play (too big for it: a player marked as not supported, or
   * labelled so, with a thumbnail and no <video>) marks the post, so that the views offer it as a
   * thumbnail with a play badge that opens the post outside.
   */
  private _markOutsideVideo(element: Element, post: Post, pageUrl: string): void {
    for (const player of element.querySelectorAll(this.sl_videoPlayer)) {
      if (player.querySelector('video') || player.closest(this.sl_replyContext)) continue;
      if (!player.classList.contains('not_supported') && !player.textContent?.includes(MEDIA_TOO_BIG)) continue;
      const thumbUrl = backgroundUrl(player.querySelector(this.sl_videoThumb));
      const thumb = thumbUrl === null ? null : backgroundPicture(thumbUrl, pageUrl);
      post.addOutsideVideo(thumb, player.querySelector(this.sl_videoDuration)?.textContent?.trim() ?? '');
      return;
    }
  }

  /**
   * The content: the body with its links formatted and without its videos, then one player per
   * distinct video source. The body is formatted and sanitised when the content is first read:
   * many parsed posts are never shown (too old for the topic, or already in the list).
   */
  private _content(element: Element, copy: HTMLElement | null, poll: Poll | null, post: Post, pageUrl: string): PostContent {
    const videos = element.querySelectorAll('video');
    if (videos.length > 0) post.hasVideo = true;
    const used = new Set<string>();
    let players = '';
    for (const video of videos) {
      const firstSource = Array.from(video.children).find((child) => child.localName === 'source');
      const source = mediaAddress(video.getAttribute('src') || firstSource?.getAttribute('src'));
      if (!source || used.has(source)) continue;
      used.add(source);
      const poster = mediaAddress(video.getAttribute('poster')) ?? mediaAddress(post.image);
      const posterAttribute = poster ? ` poster="${escapeAttribute(poster)}"` : '';
      players += `<video class="mc-video" src="${escapeAttribute(source)}"${posterAttribute} controls playsinline preload="metadata"></video>`;
    }

    const previewHref = element.querySelector(this.sl_linkPreview)?.getAttribute('href');
    const link = (previewHref && webUrl(previewHref, pageUrl)) || '';
    const views = element.querySelector(this.sl_views)?.textContent ?? '';
    return contentOnFirstRead(() => {
      let body = '';
      if (copy) {
        restoreDirections(copy);
        formatLinks(copy, pageUrl);
        for (const video of copy.querySelectorAll('video')) video.remove();
        body = copy.innerHTML;
      }
      return sanitizeHtml(body + (poll?.html ?? '')) + players;
    }, link, views);
  }
}

interface Poll {
  /** The question, then "option – percentage" for each option. */
  lines: string[];
  /** The poll as markup, still to be sanitised. */
  html: string;
}

/**
 * A content record whose `html` is made by `build` on the first read and kept. `html` is an own,
 * enumerable property, so copies and JSON see it. A failure leaves the content empty (the views
 * then show the text).
 */
function contentOnFirstRead(build: () => string, link: string, views: string): PostContent {
  let pending: (() => string) | null = build;
  let html = '';
  return {
    get html(): string {
      if (pending !== null) {
        const make = pending;
        pending = null;
        try {
          html = make();
        } catch (error) {
          Logger.error('Failed to parse message element:', error);
        }
      }
      return html;
    },
    link,
    views,
  };
}

/** The address in an element's `background-image` style, as written; null when there is none. */
function backgroundUrl(element: Element | null): string | null {
  const style = element?.getAttribute('style');
  if (!style || !style.includes('background-image')) return null;
  return BACKGROUND_URL.exec(style)?.[1] ?? null;
}

/** A background address as a picture: protocol-relative gets https, trailing emoji go, web addresses only. */
function backgroundPicture(url: string, pageUrl: string): string | null {
  return webUrl(withoutTrailingEmoji(url.startsWith('//') ? `https:${url}` : url), pageUrl);
}
