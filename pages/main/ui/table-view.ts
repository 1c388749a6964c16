// The table both table modes share: six columns, one row per post, banner rows, and the footer
// that holds the load-more control. Subclasses add what a row does when chosen.
import './table-view.css';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import type { Post } from '../model/post';
import { linkTarget } from '../model/safe-address';
import { channelIcon } from './channel-icons';
import { showTitle } from './markup';
import type { ListView, LoadMoreSlot, RenderContext } from './render-context';

export const COLUMN_COUNT = 6;
export const LOAD_MORE_CLASS = 'tv-more-btn-load';
const LOAD_MORE_CELL_CLASS = 'tv-cell-load-more';
/** A cell of the table's header row, which sticks below the window's header while the page scrolls. */
export const HEAD_CELL_SELECTOR = '.tv-head th';
export const NO_PRICE_CLASS = 'tv-no-price';
export const NO_DOMAIN_CLASS = 'tv-no-domain';

/** Whether a click or key started inside a link or a button of its own (which rows leave alone). */
export function fromOwnControl(event: Event): boolean {
  const target = event.target as Element | null;
  return !!target?.closest?.('a, button, input, select, textarea');
}

/** Enter or Space on the element itself activates it, as a click would. */
export function activateOnKeys(element: HTMLElement, action: () => void): void {
  element.addEventListener('keydown', (event) => {
    if (event.target !== element || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    action();
  });
}

/**
 * A new-window link to the post's channel, named by the channel. The main window's link handling
 * opens channel links in the window; a link without a web address does nothing.
 */
export function channelLink(parent: Element, post: Pick<Post, 'chName' | 'getChannelUrl'>, cls: string): HTMLAnchorElement {
  const link = Html.createT(parent, 'a', cls, post.chName);
  link.href = linkTarget(post.getChannelUrl('#'));
  link.target = '_blank';
  link.rel = 'noopener noreferrer';
  if (link.getAttribute('href') === '#') link.addEventListener('click', (event) => event.preventDefault());
  return link;
}

/**
 * Marks on the host the columns that no shown post fills (price, domain), so that they take no
 * room and the title gets it.
 */
export function markEmptyColumns(host: HTMLElement, posts: readonly Post[], shown: number): void {
  let price = false;
  let domain = false;
  for (let i = 0; i < shown && i < posts.length && !(price && domain); i++) {
    const post = posts[i];
    price ||= post.priceILS !== null || post.priceUSD !== null;
    domain ||= post.domain !== '';
  }
  host.classList.toggle(NO_PRICE_CLASS, !price);
  host.classList.toggle(NO_DOMAIN_CLASS, !domain);
}

export abstract class TableView implements ListView {
  render(ctx: RenderContext): void {
    const host = ctx.el_root;
    let table: HTMLTableElement | null;
    let body: HTMLTableSectionElement | null;
    if (!ctx.isAppend) {
      Html.clear(host);
      host.classList.add('tv-container');
      table = this._buildTable(host);
      body = table.tBodies[0];
    } else {
      table = host.querySelector<HTMLTableElement>('table.tv-table');
      body = table?.tBodies[0] ?? null;
      if (!table || !body) return;
    }

    const slice = ctx.messages.slice(ctx.startIndex, ctx.displayCount);
    if (slice.length === 0 && !ctx.isAppend) {
      ctx.showError(msg('05e5469d_6fd3_4786_ac80_fcd576c84dd4', 'No items found in this channel matching the search'));
      return;
    }

    markEmptyColumns(host, ctx.messages, ctx.displayCount);
    ctx.handleLoadMore(this._slot(host));
    const rows = document.createDocumentFragment();
    slice.forEach((post, offset) => {
      const index = ctx.startIndex + offset;
      const row = this._buildRow(post, index, ctx);
      this.renderExtra(post, row, rows, ctx);
      ctx.banners.render(index, 'T', () => {
        const bannerRow = rows.appendChild(Html.create1(null, 'tr', 'tv-banner-row'));
        const cell = Html.create1(bannerRow, 'td', 'tv-banner-cell');
        cell.colSpan = COLUMN_COUNT;
        return cell;
      });
    });
    body.appendChild(rows);
  }

  /** Adds the post's row, and any row of the subclass's own, to `body`. */
  abstract renderExtra(post: Post, row: HTMLTableRowElement, body: ParentNode, ctx: RenderContext): void;

  private _buildTable(host: HTMLElement): HTMLTableElement {
    const table = Html.create1(host, 'table', 'tv-table');
    const head = Html.create1(table, 'thead', 'tv-head');
    const headRow = Html.create1(head, 'tr');
    const labels: Array<[string, string]> = [
      ['tv-col-num', '#'],
      ['tv-col-title', msg('4eca45ee_615b_4beb_aaa3_32561b5e61d8', 'Title ')],
      ['tv-col-price', msg('ac036956_bea2_42a4_a66e_cdc9636ec8b7', 'Price')],
      ['tv-col-domain', msg('9e9185be_e493_48f7_a3e5_ec59ee5b55c3', 'Domain')],
      ['tv-col-date', msg('0a8c0d0c_c874_4256_8127_282960de4c6c', 'Date')],
      ['tv-col-channel', msg('6ed0de8b_b516_494e_97ef_23b138e6e3d9', 'Channel name')],
    ];
    for (const [cls, label] of labels) {
      const cell = Html.createT(headRow, 'th', cls, label);
      cell.scope = 'col';
    }
    Html.create1(table, 'tbody', 'tv-body');
    Html.create1(table, 'tfoot', 'tv-foot');
    return table;
  }

  private _buildRow(post: Post, index: number, ctx: RenderContext): HTMLTableRowElement {
    const row = document.createElement('tr');
    row.className = index % 2 === 0 ? 'tv-row tv-row-even' : 'tv-row tv-row-odd';
    row.style.cursor = 'pointer';
    row.tabIndex = -1; // the list keeps one Tab stop among its rows
    if (post.isNew) row.classList.add('mt-is-new');
    const highlighted = ctx.hasHighlight(post);
    if (highlighted) row.classList.add('tv-row-has-highlight');

    const number = Html.create1(row, 'td', 'tv-cell-num');
    const marker = Html.createT(number, 'span', highlighted ? 'tv-icon tv-icon-active' : 'tv-icon tv-icon-placeholder', '🟡');
    if (highlighted) marker.title = msg('293ea72d_f811_4b88_84f4_74a15946d264', 'Contains highlighted word');
    else marker.setAttribute('aria-hidden', 'true');
    Html.createT(number, 'span', 'tv-num', String(index + 1));

    const titleCell = Html.create1(row, 'td', `tv-cell-title ${post.isRtl ? 'text-rtl' : 'text-ltr'}`);
    const line = Html.create1(titleCell, 'div', 'tv-title-line');
    if (post.isNew) Html.createT(line, 'span', 'tv-badge-new', msg('cfa4e2eb_58b2_4f1b_a42a_ca38927540f0', 'NEW'));
    if (post.hasVideo) {
      const video = Html.createT(line, 'span', 'tv-video-mark', '🎬');
      video.title = msg('232487bc_c3b6_4c6a_bdb4_aed97f84a41c', 'Contains video');
      video.setAttribute('aria-label', video.title);
    }
    showTitle(Html.create1(line, 'span', 'tv-title-text'), post.displayTitle, ctx.highlightText);

    ctx.priceBox.addPrice(Html.create1(row, 'td', 'tv-cell-price'), post, 'tv-prices', true);
    Html.createT(row, 'td', 'tv-cell-domain', post.domain);
    Html.createT(row, 'td', 'tv-cell-date', ctx.dateBox.format(post.date));

    const channel = Html.create1(row, 'td', 'tv-cell-channel');
    const icon = channelIcon(post.chIcon, post.chName, 'tv-ch-icon', 'tv-hidden');
    if (icon) channel.appendChild(icon);
    channelLink(channel, post, 'tv-ch-link');
    return row;
  }

  // The control sits in the footer's one full-width cell, after every row.
  private _slot(host: HTMLElement): LoadMoreSlot {
    return {
      find: () => host.querySelector<HTMLElement>(`.${LOAD_MORE_CLASS}`),
      create: () => {
        const button = Html.create1(null, 'button', LOAD_MORE_CLASS);
        button.type = 'button';
        return button;
      },
      remove: (control) => control.remove(),
      append: (control) => {
        const table = host.querySelector<HTMLTableElement>('table.tv-table');
        if (!table) return;
        const foot = table.tFoot ?? table.createTFoot();
        let cell = foot.querySelector<HTMLTableCellElement>(`td.${LOAD_MORE_CELL_CLASS}`);
        if (!cell) {
          Html.clear(foot);
          const row = Html.create1(foot, 'tr');
          cell = Html.create1(row, 'td', LOAD_MORE_CELL_CLASS);
          cell.colSpan = COLUMN_COUNT;
          cell.style.textAlign = 'center';
          cell.style.padding = '20px';
        }
        cell.appendChild(control);
      },
    };
  }
}
