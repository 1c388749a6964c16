// Short date texts for the views and the header, in the machine's local time zone.
import { msg } from '../../common/base/locale';
import { dayCount, hourCount, minuteCount } from '../../common/base/counted';
import { plural } from '../../common/base/plural';

export type DateStyle = 'DD-MM' | 'YYYY-MM-DD' | 'AGE' | 'RELATIVE' | string;
export type AgeStyle = 'a' | 'b' | string;

const two = (n: number): string => String(n).padStart(2, '0');

function valid(date: Date | null | undefined): date is Date {
  return date instanceof Date && !Number.isNaN(date.getTime());
}

function sameDay(a: Date, b: Date): boolean {
  return a.getDate() === b.getDate() && a.getMonth() === b.getMonth() && a.getFullYear() === b.getFullYear();
}

export class DateFormatter {
  private readonly _dateFormat: DateStyle;

  constructor(dateFormat: DateStyle) {
    this._dateFormat = dateFormat;
  }

  /**
   * "13/02 14:05" for DD-MM, "2022-02-13 14:05" otherwise, the age for AGE, "5 min" for RELATIVE;
   * "" without a date.
   */
  format(date: Date | null | undefined): string {
    if (!valid(date)) return '';
    if (this._dateFormat === 'AGE') return this.formatAge(date, 'a');
    if (this._dateFormat === 'RELATIVE') return this.formatRelative(date);
    const time = `${two(date.getHours())}:${two(date.getMinutes())}`;
    if (this._dateFormat === 'DD-MM') return `${two(date.getDate())}/${two(date.getMonth() + 1)} ${time}`;
    return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ${time}`;
  }

  /** The age at this moment: "2+05:56" (style a) or the catalogue's long form (style b). */
  formatAge(date: Date | null | undefined, style: AgeStyle = 'a'): string {
    if (!valid(date)) return '';
    const elapsedMinutes = Math.max(0, Math.floor((Date.now() - date.getTime()) / 60000));
    const elapsedHours = elapsedMinutes / 60;
    const days = Math.floor(elapsedHours / 24);
    const hours = Math.floor(elapsedHours % 24);
    const minutes = elapsedMinutes % 60;
    if (style === 'a') return `${days}+${two(hours)}:${two(minutes)}`;
    if (style !== 'b') return '';
    if (days > 0) {
      return msg('4d5582fb_3c4b_434e_89f0_20a4238f5092', '{days}, {hours} and {minutes}', {
        days: dayCount(days),
        hours: hourCount(hours),
        minutes: minuteCount(minutes),
      });
    }
    if (hours > 0) {
      return msg('a6c359e9_d163_436b_bd7b_f910277cc6f7', '{hours} and {minutes}', { hours: hourCount(hours), minutes: minuteCount(minutes) });
    }
    return minuteCount(minutes);
  }

  /**
   * The age in its largest whole unit: "now" under a minute, then minutes, hours below a day, and
   * days ("5 min", "3 h", "2 days"; in Hebrew "לפני 5 דק'", "לפני 3 שע'", "לפני יומיים").
   */
  formatRelative(date: Date | null | undefined): string {
    if (!valid(date)) return '';
    const minutes = Math.max(0, Math.floor((Date.now() - date.getTime()) / 60000));
    if (minutes < 1) return msg('b85d636f_5b32_4de0_a5cb_7ece92e57add', 'now');
    if (minutes < 60) {
      return plural(minutes, {
        one: () => msg('aaf91976_4134_4283_950e_1320bceacfd6', '1 min'),
        two: () => msg('feefa149_2afe_4df2_b257_5cd5eb6ba5c1', '2 min'),
        other: () => msg('4d56ce7f_d818_465e_9534_2ef57b730750', '{count} min', { count: minutes }),
      });
    }
    const hours = Math.floor(minutes / 60);
    if (hours < 24) {
      return plural(hours, {
        one: () => msg('64e6f8d7_9556_4afa_8755_de983dbdad43', '1 h'),
        two: () => msg('4266fc0f_89be_44b1_90b2_e5c502a7592f', '2 h'),
        other: () => msg('5786319b_6bed_40e3_8b55_505017bb29e5', '{count} h', { count: hours }),
      });
    }
    const days = Math.floor(hours / 24);
    return plural(days, {
      one: () => msg('50fedc0b_7c3d_4e47_8131_da261a378ffa', '1 day'),
      two: () => msg('eee0162b_b085_4831_8c2b_57d89dc8081d', '2 days'),
      other: () => msg('fa404b97_4e2e_40ed_bf03_6f215094f0ab', '{count} days', { count: days }),
    });
  }

  isToday(date: Date | null | undefined): boolean {
    if (!valid(date)) return false;
    const now = new Date();
    return date.getDate() === now.getDate() && date.getMonth() === now.getMonth() && date.getFullYear() === now.getFullYear();
  }

  /**
   * The two ends of a date range, oldest first, for the header: within one day the times alone
   * when that day is today ("06:32", "06:46"), else the date once ("2026-12-16 06:32", "06:46");
   * across days both in full ("2026-12-16 06:32", "2026-12-17 06:46"). Null without both dates.
   */
  formatRange(oldest: Date | null | undefined, newest: Date | null | undefined): [string, string] | null {
    if (!valid(oldest) || !valid(newest)) return null;
    const full = new DateFormatter('YYYY-MM-DD');
    if (!sameDay(oldest, newest)) return [full.format(oldest), full.format(newest)];
    const to = this.formatTime(newest);
    return [this.isToday(oldest) ? this.formatTime(oldest) : full.format(oldest), to];
  }

  /** "14:05", or "" without a date. */
  formatTime(date: Date | null | undefined): string {
    return valid(date) ? `${two(date.getHours())}:${two(date.getMinutes())}` : '';
  }
}
