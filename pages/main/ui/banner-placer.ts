// Banners of the data server between the posts: one position in every block of list positions,
// filled with a randomly chosen banner of the size the view asks for. A banner is a picture, a
// piece of sanitised markup, or a frame that runs its own scripts in a sandbox without the
// application's origin; the frames can only ask for a web address to be opened outside, once for
// each click of the user into them.
import './banners.css';
import { Logger } from '../../common/base/logger';
import { msg } from '../../common/base/locale';
import { isObject, type BannerEntry, type BannersPayload } from '../../common/model/data-payloads';
import { fetchRemote } from '../../common/services/bridge/page-fetch';
import { DataPath, readDataFile } from '../../common/services/data-files';
import { Html } from '../../common/ui/html';
import { contentMarkup, SanitisedContent } from '../model/highlight';
import { pictureAddressOrNull, webAddressOrNull } from '../model/safe-address';
import { setMarkup } from './markup';

/** "T" table views, "G" card grid, "V" post viewer. */
export type BannerSize = 'T' | 'G' | 'V';

export interface BannerPlacerOptions {
  /** Reads the banners payload; the data server's file unless given. Null when there is none. */
  load?: () => Promise<BannersPayload | null>;
  /** A number in [0, 1); Math.random unless given. */
  random?: () => number;
  /** Fetches a frame's page as text; the page bridge's fetch service unless given. */
  fetchText?: (url: string, timeoutMs: number) => Promise<string | undefined>;
}

const FRAME_FETCH_TIMEOUT_MS = 10_000;
const FRAME_CLASS = 'bn-frame';
const OPEN_URL = 'open_url';

// Runs inside a banner frame: every link click is cancelled before the link acts and handed to
// the embedding page as a request to open the address.
const FRAME_LINK_SCRIPT = `(function () {
  window.addEventListener('click', function (event) {
    var node = event.target;
    while (node && !(node.tagName === 'A' && node.hasAttribute('href'))) node = node.parentElement;
    if (!node) return;
    event.preventDefault();
    event.stopPropagation();
    parent.postMessage({ type: '${OPEN_URL}', url: node.href }, '*');
  }, true);
})();`;

/** How often a used click is checked for having ended. */
const CLICK_END_POLL_MS = 100;

interface UserActivationState {
  readonly isActive: boolean;
}

/**
 * The clicks into banner frames, as the window can see them: a click inside a frame gives the
 * window a user activation (for a short moment), and the frame's element is under the pointer.
 * Each click lets the frame under the pointer open one address; the next one needs a new click.
 */
class FrameClicks {
  /** Set when a click has been used, until its activation has ended. */
  private _used = false;

  /** Whether `frame` may open an address now; uses the click up. */
  take(frame: HTMLIFrameElement): boolean {
    const activation = (navigator as Navigator & { userActivation?: UserActivationState }).userActivation;
    if (!activation?.isActive || this._used || !frame.matches(':hover')) return false;
    this._used = true;
    const ended = setInterval(() => {
      if (activation.isActive) return;
      clearInterval(ended);
      this._used = false;
    }, CLICK_END_POLL_MS);
    return true;
  }
}

let frameClicks: FrameClicks | null = null;

/**
 * One listener for all banner frames: only their open-address requests for web addresses count,
 * and only one right after a click into the frame that asks.
 */
function installFrameMessages(): void {
  if (frameClicks) return;
  const clicks = new FrameClicks();
  frameClicks = clicks;
  window.addEventListener('message', (event: MessageEvent) => {
    if (event.source === null) return;
    const banner = [...document.querySelectorAll<HTMLIFrameElement>(`iframe.${FRAME_CLASS}`)].find(
      (frame) => frame.contentWindow === event.source,
    );
    if (!banner) return;
    const data: unknown = event.data;
    if (!isObject(data) || data.type !== OPEN_URL || typeof data.url !== 'string') return;
    const url = webAddressOrNull(data.url);
    if (!url) return;
    if (!clicks.take(banner)) {
      Logger.warn('A banner asked to open an address without a click into it; refused:', url);
      return;
    }
    window.open(url, '_blank', 'noopener,noreferrer');
  });
}

/** Sends a click on a link inside a banner through the page bridge instead of following it. */
function routeLinkClicks(container: HTMLElement): void {
  container.addEventListener('click', (event) => {
    const link = (event.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
    if (!link) return;
    event.preventDefault();
    event.stopPropagation();
    const url = webAddressOrNull(link.href);
    if (url) window.open(url, '_blank', 'noopener,noreferrer');
  });
}

/** The frame's own page as a document that routes its link clicks to the embedding page. */
export function frameDocument(text: string, address: string): string {
  const doc = new DOMParser().parseFromString(text, 'text/html');
  const head = doc.head ?? doc.documentElement.insertBefore(doc.createElement('head'), doc.body);
  const base = doc.createElement('base');
  base.href = address;
  head.insertBefore(base, head.firstChild);
  const script = doc.createElement('script');
  script.textContent = FRAME_LINK_SCRIPT;
  (doc.body ?? doc.documentElement).appendChild(script);
  return '<!DOCTYPE html>' + doc.documentElement.outerHTML;
}

/** Reloads a frame from its own address, which stops anything playing in it. */
export function reloadFrame(frame: HTMLIFrameElement): void {
  if (frame.hasAttribute('srcdoc')) frame.srcdoc = frame.srcdoc;
  else if (frame.getAttribute('src')) frame.src = frame.src;
}

export class BannerPlacer {
  _blockSize: number;
  _banners: BannerEntry[] = [];
  _isLoaded = false;
  readonly _blockBanners = new Map<number, number>();
  private readonly _random: () => number;
  private readonly _fetchText: (url: string, timeoutMs: number) => Promise<string | undefined>;
  /** Settles when the payload has been read (or failed). */
  readonly loaded: Promise<void>;

  constructor(blockSize = 10, options: BannerPlacerOptions = {}) {
    this._blockSize = blockSize > 0 ? Math.floor(blockSize) : 10;
    this._random = options.random ?? Math.random;
    this._fetchText = options.fetchText ?? fetchRemote;
    const load = options.load ?? (async () => (await readDataFile('banners', DataPath.banners)).payload);
    this.loaded = this._load(load);
  }

  private async _load(load: () => Promise<BannersPayload | null>): Promise<void> {
    try {
      const payload = await load();
      if (!payload || payload.type !== 'banners') return;
      this._banners = Array.isArray(payload.banners) ? payload.banners.filter(isObject) : [];
      const size = payload.blockSize;
      if (typeof size === 'number' && Number.isFinite(size) && size >= 1) this._blockSize = Math.floor(size);
      this._isLoaded = true;
    } catch (error) {
      Logger.warn('Failed to load remote banners:', error);
    }
  }

  /** The chosen banner position of the block that holds `position`; chosen once per block. */
  findBannerIndex(position: number): number {
    const block = Math.floor(position / this._blockSize);
    let chosen = this._blockBanners.get(block);
    if (chosen === undefined) {
      chosen = block * this._blockSize + Math.floor(this._random() * this._blockSize);
      this._blockBanners.set(block, chosen);
    }
    return chosen;
  }

  /** Fills a container made by `makeContainer` when `position` is its block's banner position. */
  render(position: number, size: BannerSize, makeContainer: () => HTMLElement): HTMLElement | null {
    if (!this._isLoaded || this._banners.length === 0) return null;
    if (this.findBannerIndex(position) !== position) return null;
    const fitting = this._banners.filter((banner) => banner.size === size);
    if (fitting.length === 0) return null;
    const container = makeContainer();
    container.classList.add('bn-container');
    container.style.padding = '0';
    container.style.overflow = 'hidden';
    const banner = fitting[Math.floor(this._random() * fitting.length)] ?? fitting[0];
    this._fill(container, banner);
    return container;
  }

  reset(): void {
    this._blockBanners.clear();
  }

  private _fill(container: HTMLElement, banner: BannerEntry): void {
    if (typeof banner.image === 'string' && banner.image !== '') {
      const source = pictureAddressOrNull(banner.image);
      if (source === null) return;
      const link = typeof banner.link === 'string' ? webAddressOrNull(banner.link) : null;
      let parent: HTMLElement = container;
      if (link) {
        const anchor = Html.create1(container, 'a', 'bn-link');
        anchor.href = link;
        anchor.target = '_blank';
        anchor.rel = 'noopener noreferrer';
        parent = anchor;
        routeLinkClicks(container);
      }
      const image = Html.create1(parent, 'img', 'bn-image');
      image.alt = '';
      image.src = source;
    } else if (typeof banner.html === 'string' && banner.html !== '') {
      const box = Html.create1(container, 'div', 'bn-html');
      setMarkup(box, contentMarkup(SanitisedContent.sanitise(banner.html)));
      routeLinkClicks(box);
    } else if (typeof banner.frame === 'string' && banner.frame !== '') {
      this._frame(container, banner.frame);
    }
  }

  private _frame(container: HTMLElement, frameAddress: string): void {
    const address = webAddressOrNull(frameAddress);
    if (address === null) return;
    installFrameMessages();
    const frame = Html.create1(container, 'iframe', FRAME_CLASS);
    // Scripts run, but in an origin of their own: no storage, no page bridge, no host commands,
    // no pop-ups, no navigation of this window.
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.setAttribute('scrolling', 'no');
    frame.setAttribute('referrerpolicy', 'no-referrer');
    frame.title = msg('9d3b6f1a_4c27_4e85_b0a9_6e2d8c1f5b37', 'Banner');
    frame.src = address;
    this._fetchText(address, FRAME_FETCH_TIMEOUT_MS).then(
      (text) => {
        if (text) frame.srcdoc = frameDocument(text, address);
      },
      (error: unknown) => Logger.warn('Banner frame fetch failed:', error),
    );
  }
}
