// "updated 3 hours ago": how long ago a channel was last read, in whole units as people say it.
import { msg } from '../../common/base/locale';
import { plural } from '../../common/base/plural';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** The text for a last update at `updatedAt` (epoch ms) seen at `now`; null when never updated. */
export function updatedAgoText(updatedAt: number, now: number): string | null {
  if (!(updatedAt > 0)) return null;
  const elapsed = Math.max(0, now - updatedAt);
  if (elapsed < MINUTE) return msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a01', 'updated just now');
  if (elapsed < HOUR) {
    const minutes = Math.floor(elapsed / MINUTE);
    return plural(minutes, {
      one: () => msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a02', 'updated a minute ago'),
      other: () => msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a03', 'updated {n} minutes ago', { n: minutes }),
    });
  }
  if (elapsed < DAY) {
    const hours = Math.floor(elapsed / HOUR);
    return plural(hours, {
      one: () => msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a04', 'updated an hour ago'),
      two: () => msg('52d5a13b_caf8_4b33_877c_68a23e6d4eb6', 'updated 2 hours ago'),
      other: () => msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a05', 'updated {n} hours ago', { n: hours }),
    });
  }
  const days = Math.floor(elapsed / DAY);
  return plural(days, {
    one: () => msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a06', 'updated a day ago'),
    two: () => msg('1aca5f2c_101a_483a_a1ac_a465ccaeea78', 'updated 2 days ago'),
    other: () => msg('5b0e9c1a_7d3f_4e21_9a6b_2c8d4f1e0a07', 'updated {n} days ago', { n: days }),
  });
}
