// The small count of unread posts on a topic tab or a sidebar row. The exact number is in
// `data-unread`; the text shown ("99+" above 99) is drawn from `data-shown` by the style sheet, so
// the tab's or row's own text stays its name.
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import { unreadBadgeText } from '../model/read-state';

/** Writes an unread badge into `element` (made on first need); true when it changed. */
export function writeUnreadBadge(element: HTMLElement, count: number, tag: 'span' | 'button' = 'span'): boolean {
  let badge = element.querySelector<HTMLElement>(':scope > .rs-unread');
  const text = unreadBadgeText(count);
  if (!badge) {
    if (text === '') return false;
    badge = Html.create1(element, tag, 'rs-unread');
  }
  const exact = String(count);
  if (badge.dataset.unread === exact) return false;
  badge.dataset.unread = exact;
  badge.dataset.shown = text;
  badge.hidden = text === '';
  if (tag === 'span') badge.setAttribute('role', 'img');
  badge.setAttribute('aria-label', msg('3f0c9a5e_6b1d_4e27_9a84_c2d1f0e7b6a3', '{count} unread', { count }));
  return true;
}
