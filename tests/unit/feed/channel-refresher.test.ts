// The refresh timer and the keyword alerts, with a clock and a notified-ID store of the test's own.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { Cipher } from '../../../pages/common/model/cipher';
import { Post } from '../../../pages/main/model/post';
import { extractPrices } from '../../../pages/main/model/prices';
import { ChannelRefresher, type RefreshClock } from '../../../pages/main/services/channel-refresher';
import { useCatalogue } from '../support/catalogue';

beforeAll(() => useCatalogue('xx'));
afterAll(() => Locale._resetForTests());

const NOW = Date.parse('2025-03-07T12:00:00Z');
const HOUR = 3_600_000;

class FakeClock implements RefreshClock {
  timers = new Map<number, { callback: () => void; periodMs: number }>();
  private _next = 1;
  now = () => NOW;
  setInterval = (callback: () => void, periodMs: number): unknown => {
    const id = this._next++;
    this.timers.set(id, { callback, periodMs });
    return id;
  };
  clearInterval = (handle: unknown): void => {
    this.timers.delete(handle as number);
  };
  get periods(): number[] {
    return [...this.timers.values()].map((timer) => timer.periodMs);
  }
}

/** The page messages the refresher sends, answered as the notified-ID store answers. */
class RecordingMessenger {
  readonly recorded = new Set<string>();
  readonly notifications: { title: string; message: string; url: string }[] = [];
  /** Notifications with these URLs are not shown (the desktop refused them). */
  readonly refused = new Set<string>();
  storeCalls = 0;
  send = async (message: Record<string, unknown>): Promise<Record<string, unknown>> => {
    if (message.action === 'storeNotified') {
      this.storeCalls++;
      const newIds = (message.ids as string[]).filter((id) => !this.recorded.has(id));
      for (const id of newIds) this.recorded.add(id);
      return { newIds };
    }
    if (message.action === 'forgetNotified') {
      for (const id of message.ids as string[]) this.recorded.delete(id);
      return { success: true };
    }
    if (message.action === 'showNotify') {
      if (this.refused.has(String(message.url))) return { success: false };
      this.notifications.push({ title: String(message.title), message: String(message.message), url: String(message.url) });
    }
    return { success: true };
  };
}

function post(text: string, hoursAgo: number | null, id: number, channel = 'Deals'): Post {
  const result = new Post(text);
  result.url = `https://t.me/deals/${id}`;
  result.addChlInfo(channel, '');
  const prices = extractPrices(text);
  result.addPrices(prices.ils, prices.usd, prices.ilsList, prices.usdList);
  if (hoursAgo !== null) result.addDate(new Date(NOW - hoursAgo * HOUR).toISOString());
  return result;
}

function setup(settings: { ef_refreshInterval?: number; ef_notifyWords?: string[] }) {
  const clock = new FakeClock();
  const messenger = new RecordingMessenger();
  let refreshes = 0;
  const values = { ef_refreshInterval: 0, ef_notifyWords: [] as string[], ...settings };
  const refresher = new ChannelRefresher(values, () => refreshes++, messenger.send, clock);
  return { clock, messenger, refresher, values, refreshes: () => refreshes };
}

describe('ChannelRefresher timer', () => {
  it('follows the effective interval: none at 0, 300,000 ms at 5, one timer at most', () => {
    const { clock, refresher, values, refreshes } = setup({ ef_refreshInterval: 0 });
    refresher.autoRefresh();
    expect(clock.periods).toEqual([]);
    values.ef_refreshInterval = 5;
    refresher.autoRefresh();
    refresher.autoRefresh();
    expect(clock.periods).toEqual([300_000]);
    [...clock.timers.values()][0].callback();
    expect(refreshes()).toBe(1);
    values.ef_refreshInterval = 0;
    refresher.autoRefresh();
    expect(clock.periods).toEqual([]);
  });
});

describe('ChannelRefresher alerts', () => {
  it.each([
    ['a post older than 24 hours or without a date', ['sale'], [post('big sale', 25, 1), post('sale today', null, 2)], []],
    ['one of several words is enough', ['urgent', 'version'], [post('urgent fix', 1, 1), post('new version out', 1, 2), post('nothing here', 1, 3)], ['https://t.me/deals/1', 'https://t.me/deals/2']],
    ['the words of one entry must all hold', ['sale tv'], [post('sale on tv', 1, 1), post('sale on phones', 1, 2)], ['https://t.me/deals/1']],
    ['an exclusion entry holds for every other entry', ['sale', '-phones'], [post('sale on tv', 1, 1), post('sale on phones', 1, 2), post('tv only', 1, 3)], ['https://t.me/deals/1']],
    ['an entry that asks for nothing alerts for nothing', ['₪', '!!!'], [post('sale ₪ 100', 1, 1)], []],
    ['a price condition alerts for a post with a price in range', ['₪3000..4500'], [post('flat for 4,200 ₪', 1, 1), post('flat for 5000 ₪', 1, 2)], ['https://t.me/deals/1']],
    ['an exclusion alone alerts for every recent post without it', ['-phones'], [post('sale on tv', 1, 1), post('sale on phones', 1, 2)], ['https://t.me/deals/1']],
    ['the 24-hour edge alerts', ['sale'], [post('sale', 24, 1)], ['https://t.me/deals/1']],
  ])('%s', async (_name, words, posts, urls) => {
    const { messenger, refresher } = setup({ ef_notifyWords: words });
    await refresher.checkAndNotify(posts);
    expect(messenger.notifications.map((n) => n.url)).toEqual(urls);
  });

  it('alerts once per post, across checks and across a new refresher over the same store', async () => {
    const { messenger, refresher } = setup({ ef_notifyWords: ['sale'] });
    const posts = [post('sale one', 1, 1), post('sale two', 2, 2, '')];
    await refresher.checkAndNotify(posts);
    await refresher.checkAndNotify(posts);
    const again = new ChannelRefresher({ ef_refreshInterval: 0, ef_notifyWords: ['sale'] }, () => undefined, messenger.send, new FakeClock());
    await again.checkAndNotify(posts);
    expect(messenger.notifications).toEqual([
      { title: 'Deals', message: 'sale one', url: 'https://t.me/deals/1' },
      { title: 'Vantrell Alert', message: 'sale two', url: 'https://t.me/deals/2' },
    ]);
    expect([...messenger.recorded]).toEqual(posts.map((p) => Cipher.enc3(p.url)));
  });

  it('groups six new matches into one notification and gives five their own', async () => {
    const six = setup({ ef_notifyWords: ['sale'] });
    await six.refresher.checkAndNotify([1, 2, 3, 4, 5, 6].map((id) => post(`sale ${id}`, 1, id)));
    expect(six.messenger.notifications).toEqual([
      { title: 'Vantrell Alerts', message: 'You have 6 new messages matching your search!', url: `grouped_alert_${NOW}` },
    ]);
    const five = setup({ ef_notifyWords: ['sale'] });
    await five.refresher.checkAndNotify([1, 2, 3, 4, 5].map((id) => post(`sale ${id}`, 1, id)));
    expect(five.messenger.notifications.map((n) => n.url)).toEqual([1, 2, 3, 4, 5].map((id) => `https://t.me/deals/${id}`));
  });

  it.each([
    ['one of three', ['https://t.me/deals/2'], [1, 2, 3], [1, 3]],
    ['the grouped notification', ['grouped_alert_' + NOW], [1, 2, 3, 4, 5, 6], []],
  ])('does not record an alert that could not be shown (%s): the next check alerts it', async (_name, refused, ids, shownFirst) => {
    const { messenger, refresher } = setup({ ef_notifyWords: ['sale'] });
    const posts = ids.map((id) => post(`sale ${id}`, 1, id));
    for (const url of refused) messenger.refused.add(url);
    await refresher.checkAndNotify(posts);
    expect(messenger.notifications.map((n) => n.url)).toEqual(shownFirst.map((id) => `https://t.me/deals/${id}`));
    expect([...messenger.recorded]).toEqual(shownFirst.map((id) => Cipher.enc3(`https://t.me/deals/${id}`)));

    messenger.refused.clear();
    messenger.notifications.length = 0;
    await refresher.checkAndNotify(posts);
    const rest = ids.filter((id) => !shownFirst.includes(id));
    const expected = rest.length > 5 ? [`grouped_alert_${NOW}`] : rest.map((id) => `https://t.me/deals/${id}`);
    expect(messenger.notifications.map((n) => n.url)).toEqual(expected);
  });

  it('touches no storage without notify words, and raises nothing when the store fails', async () => {
    const quiet = setup({ ef_notifyWords: [] });
    await quiet.refresher.checkAndNotify([post('sale', 1, 1)]);
    expect(quiet.messenger.storeCalls).toBe(0);

    const failing = new ChannelRefresher({ ef_refreshInterval: 0, ef_notifyWords: ['sale'] }, () => undefined, async (message) => {
      if (message.action === 'storeNotified') return {};
      throw new Error('no notification expected');
    }, new FakeClock());
    await expect(failing.checkAndNotify([post('sale', 1, 1)])).resolves.toBeUndefined();
  });
});
