// The title of what the list shows, its message count and the date range of the shown posts.
import { msg } from '../../../common/base/locale';
import { Html } from '../../../common/ui/html';
import { DateFormatter } from '../../model/date-formatter';
import { pictureAddressOrNull } from '../../model/safe-address';
import './header.css';

function isDate(value: Date | null | undefined): value is Date {
  return value instanceof Date && !Number.isNaN(value.getTime());
}

export class Header {
  private readonly _dates = new DateFormatter('YYYY-MM-DD');

  private el_root: HTMLElement | null = null;
  private el_avatar: HTMLImageElement | null = null;
  private el_title: HTMLElement | null = null;
  private el_count: HTMLElement | null = null;
  private el_range: HTMLElement | null = null;
  private el_updated: HTMLElement | null = null;

  get root(): HTMLElement | null {
    return this.el_root;
  }

  render(parent: HTMLElement): void {
    const root = Html.create1(parent, 'div', 'hd-root');
    this.el_root = root;
    const titleLine = Html.create1(root, 'div', 'hd-title-line');
    const avatar = Html.create1(titleLine, 'img', 'hd-avatar');
    avatar.alt = '';
    avatar.style.display = 'none';
    avatar.addEventListener('error', () => {
      avatar.style.display = 'none';
    });
    this.el_avatar = avatar;
    this.el_title = Html.create1(titleLine, 'h1', 'hd-title');
    const subtitle = Html.create1(root, 'div', 'hd-subtitle');
    this.el_count = Html.create1(subtitle, 'span', 'hd-count');
    this.el_range = Html.createT(subtitle, 'span', 'hd-range', '-');
    this.el_updated = Html.create1(subtitle, 'span', 'hd-updated');
  }

  /** When the list was last read from the network while it cannot be now ("updated 3 hours ago"), the reason on hover; null hides it. */
  setUpdated(text: string | null, reason = ''): void {
    const updated = this.el_updated;
    if (!updated) return;
    updated.textContent = text ?? '';
    if (text !== null && reason !== '') updated.title = reason;
    else updated.removeAttribute('title');
  }

  update(title: string, countText: string, newest: Date | null, oldest: Date | null, image?: string | null): void {
    if (this.el_title) this.el_title.textContent = title;
    if (this.el_count) this.el_count.textContent = countText;
    this._updateRange(newest, oldest);
    this._updateAvatar(image);
  }

  /**
   * "oldest – newest", both in full across days and as times within today; each end on its own
   * left-to-right run, so the range also reads in Hebrew.
   */
  private _updateRange(newest: Date | null, oldest: Date | null): void {
    const range = this.el_range;
    if (!range) return;
    Html.clear(range);
    const ends = this._dates.formatRange(oldest, newest);
    if (!ends || !isDate(newest) || !isDate(oldest)) {
      range.textContent = '-';
      range.removeAttribute('title');
      return;
    }
    Html.createT(range, 'bdi', 'hd-date', ends[0]);
    range.append(' – ');
    Html.createT(range, 'bdi', 'hd-date', ends[1]);
    range.title = msg('036cfe83_50a8_424c_bf25_27b6709d4be2', 'Newest: {newest} ago\nOldest: {oldest} ago', {
      newest: this._dates.formatAge(newest, 'b'),
      oldest: this._dates.formatAge(oldest, 'b'),
    });
  }

  private _updateAvatar(image: string | null | undefined): void {
    const avatar = this.el_avatar;
    if (!avatar) return;
    const source = pictureAddressOrNull(image);
    if (source !== null) {
      avatar.src = source;
      avatar.style.display = '';
    } else {
      avatar.removeAttribute('src');
      avatar.style.display = 'none';
    }
  }
}
