// The card view: one focusable card per post (picture, prices, title, channel, date) in a grid
// whose last cell is the load-more control. A card is as tall as what it shows, packed under the
// card above it in its column (masonry); a card without a picture shows more of its text. A card
// opens the post viewer.
import './card-grid.css';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import type { Post } from '../model/post';
import { channelIcon } from './channel-icons';
import { MasonryLayout } from './masonry';
import { showTitle } from './markup';
import type { ListView, LoadMoreSlot, RenderContext } from './render-context';
import { activateOnKeys, channelLink, fromOwnControl, LOAD_MORE_CLASS } from './table-view';

export class PostCard {
  readonly _post: Post;
  readonly _onClick: (post: Post) => void;
  readonly _ctx: RenderContext;
  el_root: HTMLElement | null = null;

  constructor(post: Post, onClick: (post: Post) => void, ctx: RenderContext) {
    this._post = post;
    this._onClick = onClick;
    this._ctx = ctx;
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  render(parent: Node): HTMLElement {
    const post = this._post;
    const ctx = this._ctx;
    const card = Html.create1(null, 'article', 'mc-card');
    this.el_root = card;
    card.tabIndex = -1; // the list keeps one Tab stop among its cards
    card.setAttribute('aria-haspopup', 'dialog');
    card.addEventListener('click', (event) => {
      if (!fromOwnControl(event)) this._onClick(post);
    });
    activateOnKeys(card, () => this._onClick(post));

    const icon = channelIcon(post.chIcon, post.chName, 'mc-ch-icon', 'mc-hidden');
    if (icon) card.appendChild(icon);
    if (post.isNew) card.classList.add('mc-is-new');

    const picture = ctx.thumbGrid.addImage(Html.create1(card, 'div', 'mc-image-box'), post, 'mc-image', false);
    if (!picture) card.classList.add('mc-text-only');
    ctx.priceBox.addPrice(card, post, 'mc-prices', false);

    const text = Html.create1(card, 'div', `mc-text ${post.isRtl ? 'text-rtl' : 'text-ltr'}`);
    if (post.isNew) Html.createT(text, 'span', 'mc-badge-new', msg('9408a30e_2fca_4127_9aec_acaa029216eb', 'NEW'));
    if (showTitle(Html.create1(text, 'span', 'mc-title'), post.displayTitle, ctx.highlightText)) card.classList.add('mc-highlight');

    const footer = Html.create1(card, 'div', 'mc-footer');
    if (post.chName) {
      const link = channelLink(Html.create1(footer, 'div', 'mc-channel'), post, 'mc-ch-link');
      link.tabIndex = -1;
      link.addEventListener('keydown', (event) => event.stopPropagation());
    }
    Html.createT(footer, 'div', 'mc-date', ctx.dateBox.format(post.date));
    parent.appendChild(card);
    return card;
  }
}

/**
 * The card view. One grid serves a list through all its render passes, so that the cards already
 * shown keep their places when a refresh rebuilds the grid with newer posts above them.
 */
export class CardGrid implements ListView {
  private readonly _masonry = new MasonryLayout();

  render(ctx: RenderContext): void {
    const host = ctx.el_root;
    if (!ctx.isAppend) {
      Html.clear(host);
      host.className = 'gr-grid';
    }
    const slice = ctx.messages.slice(ctx.startIndex, ctx.displayCount);
    if (slice.length === 0 && !ctx.isAppend) {
      this._masonry.clear();
      ctx.showError(msg('c1a2b3c4_d5e6_4f7a_8b9c_0d1e2f3a4b5c', 'No items found in this channel matching the search'));
      return;
    }
    const fragment = document.createDocumentFragment();
    const cells: Array<[string, HTMLElement]> = [];
    slice.forEach((post, offset) => {
      const index = ctx.startIndex + offset;
      const key = post.url || `#${index}`;
      cells.push([key, new PostCard(post, (chosen) => ctx.onItemClick(chosen), ctx).render(fragment)]);
      const banner = ctx.banners.render(index, 'G', () => fragment.appendChild(Html.create1(null, 'div', 'mc-card mc-banner')));
      if (banner) cells.push([`banner ${key}`, banner]);
    });
    host.appendChild(fragment);
    if (ctx.isAppend) this._masonry.append(cells);
    else this._masonry.rebuild(host, cells, ctx.keepsPlaces);
    ctx.handleLoadMore(this._slot(host));
  }

  /** Stops following the cards' sizes. */
  dispose(): void {
    this._masonry.clear();
  }

  private _slot(host: HTMLElement): LoadMoreSlot {
    return {
      find: () => host.querySelector<HTMLElement>(`.${LOAD_MORE_CLASS}`),
      create: () => {
        const button = Html.create1(null, 'button', `${LOAD_MORE_CLASS} gr-more`);
        button.type = 'button';
        return button;
      },
      remove: (control) => {
        this._masonry.untrack(control);
        control.remove();
      },
      append: (control) => {
        host.appendChild(control);
        // The last cell: its room below the cards can wait for the next frame.
        this._masonry.follow(control);
      },
    };
  }
}
