// The table whose rows open a details row in place: the post's text beside its share bar,
// picture and link bar. The details are built when a row first opens; a closed row stops every
// video, sound and frame inside it.
import { Html } from '../../common/ui/html';
import { SanitisedContent, withLineBreaks } from '../model/highlight';
import type { Post } from '../model/post';
import { reloadFrame } from './banner-placer';
import { LinkBar } from './link-bar';
import { setMarkup } from './markup';
import type { RenderContext } from './render-context';
import { markUnreadLabel } from './post-viewer';
import { ShareBar } from './share-bar';
import { activateOnKeys, fromOwnControl, TableView } from './table-view';

export const DETAILS_ROW_CLASS = 'ti-details-row';
export const GLOBAL_EXPAND_CLASS = 'mt-global-expand';

const rowPosts = new WeakMap<Element, Post>();
const pendingFills = new WeakMap<Element, () => void>();

/** The post of a table row (the row just before a details row). */
export function postOfRow(row: Element | null): Post | null {
  return (row && rowPosts.get(row)) ?? null;
}

export class ExpandableTable extends TableView {
  renderExtra(post: Post, row: HTMLTableRowElement, body: ParentNode, ctx: RenderContext): void {
    const details = document.createElement('tr');
    details.className = `${DETAILS_ROW_CLASS} ti-hidden`;
    for (const cls of ['tv-row-has-highlight', 'tv-row-even', 'tv-row-odd']) {
      if (row.classList.contains(cls)) details.classList.add(cls);
    }
    const cell = Html.create1(details, 'td', 'ti-details-cell');
    cell.colSpan = row.cells.length;
    pendingFills.set(details, () => ExpandableTable._fill(cell, post, ctx));
    rowPosts.set(row, post);

    const own = post.isExpanded;
    const expanded = own ?? ctx.el_root.classList.contains(GLOBAL_EXPAND_CLASS);
    ExpandableTable.expand(own === null ? null : post, expanded, row, details);

    const toggle = (): void => {
      const opening = details.classList.contains('ti-hidden');
      ExpandableTable.expand(post, opening, row, details);
      if (opening) ctx.markRead(post);
    };
    row.addEventListener('click', (event) => {
      if (!fromOwnControl(event)) toggle();
    });
    activateOnKeys(row, toggle);
    body.appendChild(row);
    body.appendChild(details);
  }

  /**
   * Opens or closes a details row; with a post, the choice is kept on it until the expand-all
   * state resets it. Closing stops every video and sound and reloads every frame inside.
   */
  static expand(post: Post | null, expanded: boolean, row: HTMLElement, details: HTMLElement): void {
    if (post) post.isExpanded = expanded;
    row.setAttribute('aria-expanded', String(expanded));
    if (expanded) {
      const fill = pendingFills.get(details);
      if (fill) {
        pendingFills.delete(details);
        fill();
      }
      details.classList.remove('ti-hidden');
      details.classList.add('ti-visible-row');
      row.classList.add('ti-is-expanded');
      return;
    }
    details.classList.add('ti-hidden');
    details.classList.remove('ti-visible-row');
    row.classList.remove('ti-is-expanded');
    if (pendingFills.has(details)) return; // never opened: nothing inside plays
    for (const media of details.querySelectorAll<HTMLMediaElement>('video, audio')) media.pause();
    for (const frame of details.querySelectorAll<HTMLIFrameElement>('iframe')) reloadFrame(frame);
  }

  private static _fill(cell: HTMLElement, post: Post, ctx: RenderContext): void {
    const box = Html.create1(cell, 'div', 'ti-details');
    const text = Html.create1(box, 'div', `ti-text ${post.isRtl ? 'text-rtl' : 'text-ltr'}`);
    let matched = false;
    const markup =
      post.contentHtml !== ''
        ? ctx.highlightText(SanitisedContent.of(post), (_markup, found) => (matched = found))
        : withLineBreaks(ctx.highlightText(post.text, (_markup, found) => (matched = found)));
    setMarkup(text, markup);
    if (matched) text.classList.add('ti-highlight');

    const media = Html.create1(box, 'div', 'ti-media');
    new ShareBar(post).render(media);
    const unread = Html.createT(media, 'button', 'ti-unread-btn', `● ${markUnreadLabel()}`);
    unread.type = 'button';
    unread.addEventListener('click', () => ctx.markUnread(post));
    ctx.thumbMsg.addImage(Html.create1(media, 'div', 'ti-image-box'), post, 'ti-image', true);
    new LinkBar(post.url).render(media);
  }
}
