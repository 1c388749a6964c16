// Places a post's picture, with a fallback when it has none or it fails to load: nothing at all
// (the picture's box goes, so the post is as tall as its text), a landscape picture, the
// channel's picture or a coloured box with the channel's name. A post whose video plays only
// outside the window shows the video's thumbnail under a play badge.
import { getURL } from '../../common/base/runtime';
import { Html } from '../../common/ui/html';
import { colorBoxAddress, LANDSCAPE_COUNT, landscapePath } from '../model/fallback-pictures';
import { stringHash } from '../model/string-hash';
import type { Post } from '../model/post';
import { linkTarget, pictureAddressOrNull } from '../model/safe-address';
import { PlayBadge } from './play-badge';

export type FallbackStyle = 'none' | 'landscape' | 'channel' | 'color';

const KNOWN_STYLES: readonly string[] = ['none', 'channel', 'color'];

/** What the image placer reads of a post. */
export type PicturedPost = Pick<
  Post,
  'image' | 'url' | 'chName' | 'chIcon' | 'displayTitle' | 'getChannelUrl' | 'outsideVideo' | 'videoThumb' | 'videoDuration'
>;

export class FallbackImages {
  /** Coloured boxes by channel name, shared by every placer of the page. */
  static readonly _svgCache = new Map<string, string>();

  readonly _style: FallbackStyle;
  readonly _maxLandscape = LANDSCAPE_COUNT;

  constructor(style: string | null | undefined) {
    this._style = KNOWN_STYLES.includes(style ?? '') ? (style as FallbackStyle) : 'landscape';
  }

  /**
   * Adds the post's picture to `container`; with a link, inside a new-window link to the post
   * (else its channel) whose clicks stay away from the row or card around it. A video that plays
   * only outside shows its thumbnail (the post's picture when it has none) with a play badge;
   * the whole of `container` then opens the post outside. Without a picture to show (style
   * "none"), `container` is taken out, at once or when the picture fails, and null is returned.
   */
  addImage(container: HTMLElement, post: PicturedPost, className: string, withLink: boolean): HTMLImageElement | null {
    const own = pictureAddressOrNull(post.outsideVideo ? (post.videoThumb ?? post.image) : post.image);
    if (own === null && this._leavesOut(post)) {
      container.remove();
      return null;
    }
    let parent: Element = container;
    if (withLink) {
      const link = Html.create1(container, 'a', 'fb-image-link');
      link.href = linkTarget(post.url || post.getChannelUrl('#'));
      link.target = '_blank';
      link.rel = 'noopener noreferrer';
      link.tabIndex = -1; // the link bar below offers the same link to the keyboard
      link.addEventListener('click', (event) => event.stopPropagation());
      parent = link;
    }
    const image = Html.create1(parent, 'img', className);
    image.alt = '';
    image.loading = 'lazy';
    image.decoding = 'async';
    if (own === null) {
      this._showFallback(image, post);
    } else {
      image.addEventListener('error', () => (this._leavesOut(post) ? container.remove() : this._showFallback(image, post)), { once: true });
      image.src = own;
    }
    if (post.outsideVideo) new PlayBadge(post).render(container);
    return image;
  }

  /** Whether a post without a picture shows none. A video that plays outside keeps a box for its badge. */
  private _leavesOut(post: PicturedPost): boolean {
    return this._style === 'none' && !post.outsideVideo;
  }

  /** The fallback picture of a post for this placer's style ("none" has the coloured box under a play badge). */
  _findSource(post: PicturedPost): string {
    if (this._style === 'channel') return pictureAddressOrNull(post.chIcon) ?? this._makeColor(post);
    if (this._style === 'color' || this._style === 'none') return this._makeColor(post);
    return this._makeLandscape(post);
  }

  _makeLandscape(post: PicturedPost): string {
    return getURL(landscapePath(post.displayTitle));
  }

  _makeColor(post: PicturedPost): string {
    const key = post.chName || 'Unknown';
    let address = FallbackImages._svgCache.get(key);
    if (address === undefined) {
      address = colorBoxAddress(key);
      FallbackImages._svgCache.set(key, address);
    }
    return address;
  }

  _hash(text: string): number {
    return stringHash(text);
  }

  // The fallback is tried once; if it fails too, the element stays as it is.
  private _showFallback(image: HTMLImageElement, post: PicturedPost): void {
    image.classList.add(`thumb-${this._style}`);
    image.src = this._findSource(post);
  }
}
