// The automatic refresh timer of the main window and the keyword alerts: after every load,
// refresh and search step the controller hands over the posts that arrived, and recent posts that
// match one of the notify words raise one desktop notification each, once in the life of the post.
import { Logger } from '../../common/base/logger';
import { AppName, msg } from '../../common/base/locale';
import { Cipher } from '../../common/model/cipher';
import { sendMessage } from '../../common/services/bridge/messages';
import type { Settings } from '../../common/services/settings';
import type { Post } from '../model/post';
import { QueryFilter } from '../model/query-filter';

const MINUTE_MS = 60_000;
const ALERT_MAX_AGE_MS = 24 * 60 * MINUTE_MS;
/** Above this many new matches, one grouped notification stands for all of them. */
const GROUP_ABOVE = 5;

/** The page messages the refresher sends; the page bridge's `sendMessage` in the product. */
export type AlertMessenger = (message: Record<string, unknown>) => Promise<Record<string, unknown>>;

/** The timer and clock the refresher uses; the page's own unless a test gives others. */
export interface RefreshClock {
  now(): number;
  setInterval(callback: () => void, periodMs: number): unknown;
  clearInterval(handle: unknown): void;
}

const pageClock: RefreshClock = {
  now: () => Date.now(),
  setInterval: (callback, periodMs) => setInterval(callback, periodMs),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

type RefresherSettings = Pick<Settings, 'ef_refreshInterval' | 'ef_notifyWords'>;

export class ChannelRefresher {
  private _autoRefreshTimer: unknown = null;
  private readonly _messageSearch = new QueryFilter();
  private readonly _settings: RefresherSettings;
  private readonly _refreshView: () => void;
  private readonly _send: AlertMessenger;
  private readonly _clock: RefreshClock;

  constructor(settings: RefresherSettings, refreshView: () => void, send: AlertMessenger = sendMessage, clock: RefreshClock = pageClock) {
    this._settings = settings;
    this._refreshView = refreshView;
    this._send = send;
    this._clock = clock;
  }

  /** (Re)starts the timer from the active topic's refresh interval; 0 minutes means no timer. */
  autoRefresh(): void {
    if (this._autoRefreshTimer !== null) {
      this._clock.clearInterval(this._autoRefreshTimer);
      this._autoRefreshTimer = null;
    }
    const minutes = Number(this._settings.ef_refreshInterval);
    const periodMs = Number.isFinite(minutes) ? minutes * MINUTE_MS : 0;
    if (periodMs <= 0) return;
    this._autoRefreshTimer = this._clock.setInterval(() => {
      Logger.debug('AutoRefresh');
      this._refreshView();
    }, periodMs);
  }

  /** Stops the timer for good (the window is closing, or a test is done). */
  stop(): void {
    if (this._autoRefreshTimer !== null) this._clock.clearInterval(this._autoRefreshTimer);
    this._autoRefreshTimer = null;
  }

  get isRunning(): boolean {
    return this._autoRefreshTimer !== null;
  }

  /** Raises the notifications for the posts that qualify; never rejects. */
  async checkAndNotify(posts: readonly Post[]): Promise<void> {
    const words = this._settings.ef_notifyWords;
    if (!Array.isArray(words) || words.length === 0) return;
    const now = this._clock.now();
    const recent = posts.filter((post) => post.timestamp > 0 && now - post.timestamp <= ALERT_MAX_AGE_MS);
    if (recent.length === 0) return;
    const matching = this._messageSearch.alerting(recent, words);
    if (matching.length === 0) return;

    const byId = new Map<string, Post>();
    for (const post of matching) {
      const id = Cipher.enc3(post.url);
      if (id !== null && !byId.has(id)) byId.set(id, post);
    }
    if (byId.size === 0) return;

    let newIds: unknown;
    try {
      newIds = (await this._send({ action: 'storeNotified', ids: [...byId.keys()] }))?.newIds;
    } catch (error) {
      Logger.warn('storeNotified failed:', error);
      return;
    }
    if (!Array.isArray(newIds)) return;
    const fresh = newIds.map((id) => byId.get(String(id))).filter((post): post is Post => post !== undefined);
    if (fresh.length === 0) return;

    // An alert that could not be shown (not allowed, or the desktop did not take it) is taken out
    // of the store again, so it is not counted as notified.
    const idOf = new Map([...byId].map(([id, post]) => [post, id]));
    let unshown: Post[];
    if (fresh.length > GROUP_ABOVE) {
      const shown = await this._notify(
        msg('f9b0609d_ac4f_4766_a2c2_2c15e489cb55', '{AppName} Alerts', { AppName }),
        msg('85e3468a_3928_4b70_b3cb_e4dbd8c30497', 'You have {count} new messages matching your search!', { count: fresh.length }),
        'grouped_alert_' + now,
      );
      unshown = shown ? [] : fresh;
    } else {
      unshown = [];
      for (const post of fresh) {
        const shown = await this._notify(
          post.chName || msg('c9a8b7c6_d5e4_4321_8b7a_6c5d4e3f2a10', '{AppName} Alert', { AppName }),
          post.displayTitle || msg('d0b1c2d3_e4f5_4678_9a8b_7c6d5e4f3a21', 'New message matches your search'),
          post.url,
        );
        if (!shown) unshown.push(post);
      }
    }
    if (unshown.length === 0) return;
    try {
      await this._send({ action: 'forgetNotified', ids: unshown.map((post) => idOf.get(post)) });
    } catch (error) {
      Logger.warn('forgetNotified failed:', error);
    }
  }

  /** False when the notification was not shown; an answer without `success` counts as shown. */
  private async _notify(title: string, message: string, url: string): Promise<boolean> {
    try {
      return (await this._send({ action: 'showNotify', title, message, url }))?.success !== false;
    } catch (error) {
      Logger.warn('showNotify failed:', error);
      return false;
    }
  }
}
