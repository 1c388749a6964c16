// What the reading list hands a view for one render pass, and the slot through which the list
// places its load-more control inside the view.
import type { HighlightCallback, HighlightInput, Markup } from '../model/highlight';
import type { DateFormatter } from '../model/date-formatter';
import type { Post } from '../model/post';
import type { BannerPlacer } from './banner-placer';
import type { FallbackImages } from './fallback-images';
import type { PriceBadges } from './price-badges';

export interface LoadMoreSlot {
  /** The view's existing control, if any. */
  find(): HTMLElement | null;
  /** A new control, not yet placed. */
  create(): HTMLButtonElement;
  remove(control: HTMLElement): void;
  append(control: HTMLElement): void;
}

export interface RenderContext {
  el_root: HTMLElement;
  /** The whole filtered list, newest first. */
  messages: readonly Post[];
  /** Index of the first post of this pass. */
  startIndex: number;
  /** End (exclusive) of the posts to show. */
  displayCount: number;
  /** false: rebuild the view; true: add rows after those shown. */
  isAppend: boolean;
  /** A rebuild of the same list with posts merged in: what was shown before keeps its place where the view can. */
  keepsPlaces: boolean;
  banners: BannerPlacer;
  thumbGrid: FallbackImages;
  thumbMsg: FallbackImages;
  dateBox: DateFormatter;
  priceBox: PriceBadges;
  /** Plain strings are always escaped; only `SanitisedContent` is treated as markup. */
  highlightText(input: HighlightInput, callback?: HighlightCallback): Markup;
  /** Whether a highlight or search term occurs in the post's title, text or content. */
  hasHighlight(post: Post): boolean;
  onItemClick(post: Post): void;
  onLoadMore(): void;
  showError(text: string): void;
  updateHeader(text: string): void;
  handleLoadMore(slot: LoadMoreSlot): void;
  /** The reader opened or expanded `post`: it is read. */
  markRead(post: Post): void;
  /** The reader asked for `post` to count as unread again. */
  markUnread(post: Post): void;
}

/** A view of the reading list: a fresh table renders each pass; the card grid keeps its layout from pass to pass. */
export interface ListView {
  render(ctx: RenderContext): void;
}
