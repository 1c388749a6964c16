// The title of what the list shows, its message count and the date range of the shown posts, and
// the refresh button with the time the list was last read.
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
  private el_refresh: HTMLButtonElement | null = null;
  private el_updated: HTMLElement | null = null;
  private el_offline: HTMLElement | null = null;
  private _updatedAt: Date | null = null;
  /** Reads the list again now; the button is busy until the returned promise settles. */
  onRefresh: (() => Promise<void>) | null = null;
  /** Marks every post of the topic or channel read now. */
  onMarkAllRead: (() => void) | null = null;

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
    const refresh = Html.create1(subtitle, 'span', 'hd-refresh');
    const button = Html.createT(refresh, 'button', 'hd-refresh-btn', '');
    button.type = 'button';
    button.title = msg('44c52d13_28ed_45fb_9d3b_5063b9569976', 'Refresh the list now');
    button.addEventListener('click', () => void this.refresh());
    this.el_refresh = button;
    this.el_updated = Html.create1(refresh, 'span', 'hd-updated');
    const markAll = Html.createT(subtitle, 'button', 'hd-refresh-btn hd-mark-all', `✓ ${msg('2e7b9d41_8c3a_4f62_b0d5_a1e6c8f3d947', 'Mark all as read')}`);
    markAll.type = 'button';
    markAll.addEventListener('click', () => this.onMarkAllRead?.());
    this.el_offline = Html.create1(subtitle, 'span', 'hd-offline');
    this.setBusy(false);
    this._showUpdated();
  }

  /** Runs the refresh handler with the button busy; a second press while it runs does nothing. */
  async refresh(): Promise<void> {
    const handler = this.onRefresh;
    if (!handler || this.el_refresh?.disabled) return;
    this.setBusy(true);
    try {
      await handler();
    } finally {
      this.setBusy(false);
    }
  }

  /** Shows the refresh button working (a load or a refresh runs) or ready. */
  setBusy(busy: boolean): void {
    const button = this.el_refresh;
    if (!button) return;
    button.disabled = busy;
    button.classList.toggle('hd-busy', busy);
    button.setAttribute('aria-busy', String(busy));
    button.textContent = busy ? `⟳ ${msg('f7c71f19_367b_46b1_a0b8_316ac390dfb7', 'Refreshing…')}` : `⟳ ${msg('9847e9b9_dfd2_4fd8_9cc6_300a3090fd74', 'Refresh')}`;
  }

  /** The list was read at `when` (null: not yet). */
  setUpdated(when: Date | null): void {
    this._updatedAt = when;
    this._showUpdated();
  }

  private _showUpdated(): void {
    const label = this.el_updated;
    if (!label) return;
    const when = this._updatedAt;
    if (!isDate(when)) {
      label.textContent = msg('2cdda534_e99e_40d7_95b9_fd18ed6da490', 'Not updated yet');
      return;
    }
    label.textContent = msg('1f6a63b8_f2a2_4561_8fb0_87f4786d6c9d', 'Updated {time}', { time: this._shortDate(when) });
  }

  /** When the list was last read from the network while it cannot be now ("updated 3 hours ago"), the reason on hover; null hides it. */
  setOffline(text: string | null, reason = ''): void {
    const offline = this.el_offline;
    if (!offline) return;
    offline.textContent = text ?? '';
    if (text !== null && reason !== '') offline.title = reason;
    else offline.removeAttribute('title');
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

  /** Today's dates as "14:05", any other as "2024-05-01 14:05". */
  private _shortDate(date: Date): string {
    return this._dates.isToday(date) ? this._dates.formatTime(date) : this._dates.format(date);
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
