// The shekel and dollar price badges of a post: the main price, and when the text named several,
// a "+n" marker with a tooltip listing them all. A badge with a price that satisfies a price
// condition of the search or of the highlight words is highlighted, and so is that price in the list.
import './price-badges.css';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import type { PriceHighlight } from '../model/highlight';
import { formatPrice, type Post } from '../model/post';

export type PricedPost = Pick<Post, 'priceILS' | 'priceUSD' | 'pricesILS' | 'pricesUSD'>;

/**
 * A price with digit grouping and at most three fraction digits, grouped the same on every machine
 * as the post's own price string is (the web view's default format drops the grouping under a C
 * locale).
 */
export function formatPriceNumber(value: number): string {
  return formatPrice(value);
}

/** The nearest whole number, halves up (1200.5 gives 1201). */
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

const CURRENCIES = [
  { cls: 'prc-badge-ils', sign: '₪', code: 'ILS', main: (p: PricedPost) => p.priceILS, list: (p: PricedPost) => p.pricesILS },
  { cls: 'prc-badge-usd', sign: '$', code: 'USD', main: (p: PricedPost) => p.priceUSD, list: (p: PricedPost) => p.pricesUSD },
] as const;

export const PRICE_MATCH_CLASS = 'prc-match';

export class PriceBadges {
  private readonly _highlight: PriceHighlight;

  constructor(highlight: PriceHighlight = () => false) {
    this._highlight = highlight;
  }

  /** Adds the badges of `post` in a wrapper of class `className`; stacked puts each on a line of its own. */
  addPrice(container: Element, post: PricedPost, className: string, stacked = false): HTMLElement | null {
    if (post.priceILS === null && post.priceUSD === null) return null;
    const wrapper = Html.create1(container, 'div', `prc-wrapper ${className}${stacked ? ' prc-stacked' : ''}`);
    for (const currency of CURRENCIES) {
      const main = currency.main(post);
      if (main === null || main === undefined) continue;
      const parent = stacked ? Html.create1(wrapper, 'div', 'prc-line') : wrapper;
      const all = currency.list(post) ?? [];
      const hit = (value: number): boolean => this._highlight(currency.code, value);
      this._badge(parent, currency.cls, currency.sign, main, all, hit);
    }
    return wrapper;
  }

  private _badge(parent: Element, cls: string, sign: string, main: number, all: readonly number[], hit: (value: number) => boolean): void {
    const several = all.length > 1;
    const badge = Html.create1(parent, 'span', `prc-badge ${cls}`);
    if ([main, ...all].some(hit)) badge.classList.add(PRICE_MATCH_CLASS);
    Html.createT(badge, 'span', 'prc-main', formatPriceNumber(several ? roundHalfUp(main) : main) + sign);
    if (!several) return;
    badge.tabIndex = 0; // the tooltip opens on focus as well as on hover
    Html.createT(badge, 'span', 'prc-more', `+${all.length - 1}`);
    const tip = Html.create1(badge, 'span', 'prc-tooltip');
    tip.setAttribute('role', 'tooltip');
    Html.createT(tip, 'span', 'prc-tooltip-title', msg('f92a3b1c_4e5d_6a7b_8c9d_0e1f2a3b4c5d', 'All prices found'));
    for (const value of all) {
      const line = Html.createT(tip, 'span', value === main ? 'prc-tooltip-line prc-tooitip-main' : 'prc-tooltip-line', formatPriceNumber(value) + sign);
      if (hit(value)) line.classList.add(PRICE_MATCH_CLASS);
    }
  }
}
