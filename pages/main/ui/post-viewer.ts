// The post viewer: a modal layer that shows one post of the list at a time, with its channel,
// navigation to newer and older posts (loading older ones past the end), share bar, price and
// date, picture, link bar and full text. Keys: Escape closes (as for every layer), Up and k
// newer, Down and j older, and the side arrow keys follow the reading direction: the older post
// lies towards the end of the line (right in English, left in Hebrew), as do the side buttons.
import './post-viewer.css';
import { Logger } from '../../common/base/logger';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import { Overlay } from '../../common/ui/overlay';
import { SanitisedContent } from '../model/highlight';
import type { Post } from '../model/post';
import { pictureAddressOrNull, webAddressOrNull } from '../model/safe-address';
import { LinkBar } from './link-bar';
import { setMarkup, showHighlighted } from './markup';
import { isRightToLeft } from './direction';
import type { RenderContext } from './render-context';
import { ShareBar } from './share-bar';

export const VIEWER_OVERLAY_ID = 'mv-overlay';
const TITLE_ID = 'mv-title';
const DISABLED = 'mv-disabled-btn';
const LOADING = 'mv-btn-loading';

const LEFT_GLYPH = '\u276E';
const RIGHT_GLYPH = '\u276F';

/**
 * The viewer's step for a key: -1 newer, +1 older, 0 not a viewer key. Up and k are newer, Down
 * and j older; of the side keys, the one towards the end of the line (Right in a left-to-right
 * page, Left in a right-to-left one) is older. Letters by physical key, so any layout works.
 */
export function viewerStep(event: Pick<KeyboardEvent, 'key' | 'code'>, rtl: boolean): -1 | 0 | 1 {
  switch (event.key) {
    case 'ArrowUp':
      return -1;
    case 'ArrowDown':
      return 1;
    case 'ArrowRight':
      return rtl ? -1 : 1;
    case 'ArrowLeft':
      return rtl ? 1 : -1;
    default:
      break;
  }
  if (event.code === 'KeyK') return -1;
  if (event.code === 'KeyJ') return 1;
  return 0;
}

/** Loads more posts and gives the whole, longer list (or nothing). */
export type ViewerLoadMore = () => Promise<readonly Post[] | null | undefined>;

export class PostViewer {
  _overlay: Overlay | null = null;
  _messages: readonly Post[] = [];
  _currentModalIndex = -1;
  _loadMoreCallback: ViewerLoadMore | null = null;
  _ctx: RenderContext | null = null;
  _isLoading = false;
  _keyboardHandler: ((event: KeyboardEvent) => void) | null = null;
  el_nextBtn: HTMLButtonElement | null = null;
  el_leftArrowBtn: HTMLButtonElement | null = null;
  el_rightArrowBtn: HTMLButtonElement | null = null;
  private _olderArrow: HTMLButtonElement | null = null;
  private _isOpen = false;
  private _returnFocus: HTMLElement | null = null;

  get isOpen(): boolean {
    return this._isOpen;
  }

  get currentIndex(): number {
    return this._currentModalIndex;
  }

  open(list: readonly Post[], index: number, loadMore: ViewerLoadMore | null, ctx: RenderContext): void {
    this._messages = list;
    this._loadMoreCallback = loadMore;
    this._ctx = ctx;
    this._isLoading = false;
    if (!this._isOpen) {
      const active = document.activeElement;
      this._returnFocus = active instanceof HTMLElement && active !== document.body ? active : null;
    }
    const last = Math.max(0, list.length - 1);
    this.renderModal(Math.min(Math.max(0, Math.floor(index) || 0), last));
  }

  close(): void {
    this._overlay?.close();
  }

  _goPrev(): void {
    if (this._isLoading || this._currentModalIndex <= 0) return;
    this._cleanupKeyboard();
    this.renderModal(this._currentModalIndex - 1);
  }

  async _goNext(): Promise<void> {
    if (this._isLoading) return;
    const index = this._currentModalIndex;
    if (index < this._messages.length - 1) {
      this._cleanupKeyboard();
      this.renderModal(index + 1);
      return;
    }
    const loadMore = this._loadMoreCallback;
    if (!loadMore) return;
    this._isLoading = true;
    for (const button of [this.el_nextBtn, this._olderArrow]) {
      if (!button) continue;
      button.textContent = '...';
      button.classList.add(LOADING);
    }
    const before = this._messages.length;
    try {
      const list = await loadMore();
      if (list) this._messages = list;
      if (!this._isOpen) return; // closed while loading: nothing to show
      if (this._messages.length > before) {
        this._cleanupKeyboard();
        this.renderModal(index + 1);
      } else {
        this.renderModal(index);
      }
    } catch (error) {
      Logger.error('Failed to load more items:', error);
      if (this._isOpen) this.renderModal(index);
    } finally {
      this._isLoading = false;
    }
  }

  renderModal(index: number): void {
    const post = this._messages[index];
    const ctx = this._ctx;
    if (!post || !ctx) return;
    this._currentModalIndex = index;
    ctx.markRead(post);
    const overlay = this._ensureOverlay();
    overlay.clear();
    this._removeArrows();

    let highlighted = false;
    const note = (_markup: unknown, found: boolean): void => {
      if (found) highlighted = true;
    };

    const viewer = Html.create1(null, 'div', 'mv-viewer');
    const header = Html.create1(viewer, 'header', post.isNew ? 'mv-header mv-header-is-new' : 'mv-header');
    const titleArea = Html.create1(header, 'div', 'mv-title-area');
    const icon = pictureAddressOrNull(post.chIcon);
    if (post.chName && icon) {
      const image = Html.create1(titleArea, 'img', 'mv-ch-icon');
      image.alt = post.chName;
      image.addEventListener('error', () => image.classList.add('mv-hidden'), { once: true });
      image.src = icon;
    }
    const title = Html.create2(titleArea, 'h2', 'mv-title', TITLE_ID);
    if (post.hasVideo) {
      const video = Html.createT(title, 'span', 'mv-video-mark', '🎬');
      video.title = msg('ef4eacf4_e91a_43d6_8e6a_3f5fcaca99e5', 'Contains video');
      video.setAttribute('aria-label', video.title);
    }
    const name = post.chName || msg('34415cd7_7bff_4ab6_862d_5a55bc2c81db', 'Item details');
    if (showHighlighted(Html.create1(title, 'span', 'mv-title-text'), name, ctx.highlightText)) highlighted = true;

    const controls = Html.create1(header, 'div', 'mv-controls');
    const pill = Html.create1(controls, 'div', 'mv-nav-pill');
    const prev = this._button(pill, 'mv-nav-btn mv-prev', '▲', msg('2712942a_60f9_4c07_ad0d_e29fbb337f01', 'Previous message'));
    Html.createT(pill, 'span', 'mv-position', `${index + 1} / ${this._messages.length}`);
    const next = this._button(pill, 'mv-nav-btn mv-next', '▼', msg('ef85ad2f_0348_4266_86d7_0fe3d5177569', 'Next message'));
    const unread = this._button(controls, 'mv-unread-btn', '●', markUnreadLabel());
    unread.addEventListener('click', () => ctx.markUnread(post));
    if (post.isNew) Html.createT(controls, 'span', 'mv-badge-new', msg('a6876736_db1f_4dc5_a2c3_3f9f9229cdf8', 'NEW'));

    // Each side button points outward, to its own edge; the older one sits at the end of the line.
    const rtl = isRightToLeft();
    const older = this._button(null, `mv-arrow mv-arrow-older ${rtl ? 'mv-arrow-left' : 'mv-arrow-right'}`, rtl ? LEFT_GLYPH : RIGHT_GLYPH,
      msg('402cc43a_25e5_4c48_8f64_cd263bd24490', 'Older message'));
    const newer = this._button(null, `mv-arrow mv-arrow-newer ${rtl ? 'mv-arrow-right' : 'mv-arrow-left'}`, rtl ? RIGHT_GLYPH : LEFT_GLYPH,
      msg('b245c96d_a1e4_4c72_af60_25ffe464bc85', 'Newer message'));
    this.el_nextBtn = next;
    this.el_leftArrowBtn = rtl ? older : newer;
    this.el_rightArrowBtn = rtl ? newer : older;
    this._olderArrow = older;
    prev.addEventListener('click', () => this._goPrev());
    newer.addEventListener('click', () => this._goPrev());
    next.addEventListener('click', () => void this._goNext());
    older.addEventListener('click', () => void this._goNext());
    if (index === 0) this._disable(prev, newer);
    if (index >= this._messages.length - 1 && !this._loadMoreCallback) this._disable(next, older);

    const details = Html.create1(viewer, 'div', 'mv-details');
    const aside = Html.create1(details, 'div', 'mv-aside');
    new ShareBar(post).render(aside);
    const meta = Html.create1(aside, 'dl', 'mv-meta');
    if (post.priceILS !== null || post.priceUSD !== null) {
      Html.createT(meta, 'dt', 'mv-meta-label', msg('160b0030_c591_497f_876f_fa37afdbffde', 'Price:'));
      ctx.priceBox.addPrice(Html.create1(meta, 'dd', 'mv-meta-value'), post, 'mv-prices', false);
    }
    Html.createT(meta, 'dt', 'mv-meta-label', msg('58465b7a_30dc_4b7e_8458_0f529d555fe0', 'Date:'));
    Html.createT(meta, 'dd', 'mv-meta-value mv-date', ctx.dateBox.format(post.date));
    ctx.thumbMsg.addImage(Html.create1(aside, 'div', 'mv-image-box'), post, 'mv-image', true);
    new LinkBar(post.url).render(aside);

    const text = Html.create1(details, 'div', `mv-text ${post.isRtl ? 'text-rtl' : 'text-ltr'}`);
    setMarkup(text, ctx.highlightText(SanitisedContent.of(post), note));
    text.addEventListener('click', (event) => this._onTextClick(event));

    const bannerIndex = ctx.banners.findBannerIndex(index);
    ctx.banners.render(bannerIndex, 'V', () => Html.create1(details, 'div', 'mv-banner'));

    if (highlighted) header.classList.add('mv-is-highlighted');

    this._setupKeyboard();
    overlay.onClose = () => this._onClosed();
    overlay.append(viewer);
    overlay.root.append(newer, older);
    overlay.open();
    this._isOpen = true;
    this._focusInside(overlay);
  }

  _setupKeyboard(): void {
    this._cleanupKeyboard();
    const handler = (event: KeyboardEvent): void => {
      if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey || event.defaultPrevented) return;
      const step = viewerStep(event, isRightToLeft());
      if (step === 0) return;
      event.preventDefault();
      if (step < 0) this._goPrev();
      else void this._goNext();
    };
    this._keyboardHandler = handler;
    document.addEventListener('keydown', handler);
  }

  _cleanupKeyboard(): void {
    if (this._keyboardHandler) document.removeEventListener('keydown', this._keyboardHandler);
    this._keyboardHandler = null;
  }

  private _ensureOverlay(): Overlay {
    if (!this._overlay) {
      this._overlay = new Overlay(VIEWER_OVERLAY_ID, true);
      this._overlay.root.classList.add('mv-backdrop');
      const dialog = this._overlay.root.querySelector('.ov-dialog');
      dialog?.classList.add('mv-dialog');
      dialog?.setAttribute('aria-labelledby', TITLE_ID);
      dialog?.setAttribute('tabindex', '-1');
      const close = this._overlay.el_closeBtn;
      if (close) {
        const label = msg('6c1d5e0a_8f3b_4d27_9e41_2a7c5b9f0d13', 'Close');
        close.title = label;
        close.setAttribute('aria-label', label);
      }
    }
    return this._overlay;
  }

  private _button(parent: Element | null, cls: string, glyph: string, label: string): HTMLButtonElement {
    const button = Html.createT(parent, 'button', cls, glyph);
    button.type = 'button';
    button.title = label;
    button.setAttribute('aria-label', label);
    return button;
  }

  private _disable(...buttons: HTMLButtonElement[]): void {
    for (const button of buttons) {
      button.classList.add(DISABLED);
      button.setAttribute('aria-disabled', 'true');
    }
  }

  private _removeArrows(): void {
    this.el_leftArrowBtn?.remove();
    this.el_rightArrowBtn?.remove();
  }

  // Links inside the post's text never navigate the window: they open outside, through the
  // page bridge (channel links are taken earlier by the window's own link handling).
  private _onTextClick(event: MouseEvent): void {
    const link = (event.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
    if (!link) return;
    event.preventDefault();
    event.stopPropagation();
    const url = webAddressOrNull(link.href);
    if (url) window.open(url, '_blank', 'noopener,noreferrer');
  }

  private _focusInside(overlay: Overlay): void {
    if (overlay.root.contains(document.activeElement)) return;
    overlay.root.querySelector<HTMLElement>('.ov-dialog')?.focus({ preventScroll: true });
  }

  private _onClosed(): void {
    this._isOpen = false;
    this._cleanupKeyboard();
    this._removeArrows();
    for (const media of this._overlay?.root.querySelectorAll<HTMLMediaElement>('video, audio') ?? []) media.pause();
    const back = this._returnFocus;
    this._returnFocus = null;
    if (back && back.isConnected) back.focus({ preventScroll: true });
  }
}

/** The label of the buttons that make a post count as unread again. */
export function markUnreadLabel(): string {
  return msg('9a4c6e13_2f8b_4d05_a1c7_e3b9d5f0a826', 'Mark as unread');
}
