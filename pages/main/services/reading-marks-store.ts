// What the window remembers of the reader's place beside the archive: when each topic was last
// looked at (for the "New since" divider) and whether only unread posts are listed. Kept in the
// pages' storage, apart from the settings a backup holds.
import { Logger } from '../../common/base/logger';
import { currentStorage } from '../../common/services/store-access';

const LOOKED_AT_KEY = 'topicsLookedAt';
const UNREAD_ONLY_KEY = 'unreadOnly';

export class ReadingMarksStore {
  private _lookedAt: Record<string, number> | null = null;
  private _writes: Promise<unknown> = Promise.resolve();
  private _reading: Promise<Record<string, number>> | null = null;

  /** When the topic was last looked at (epoch ms), or null. */
  async lastLook(topicId: string): Promise<number | null> {
    const before = (await this._times())[topicId];
    return typeof before === 'number' && before > 0 ? before : null;
  }

  /** The reader had the topic's list in front of them at `now`: what arrived until then was seen. */
  async look(topicId: string, now: number): Promise<void> {
    const times = await this._times();
    times[topicId] = now;
    this._write({ [LOOKED_AT_KEY]: { ...times } });
  }

  async unreadOnly(): Promise<boolean> {
    try {
      return (await currentStorage().get(UNREAD_ONLY_KEY))[UNREAD_ONLY_KEY] === true;
    } catch (error) {
      Logger.warn('The list choice could not be read:', error);
      return false;
    }
  }

  setUnreadOnly(on: boolean): void {
    this._write({ [UNREAD_ONLY_KEY]: on });
  }

  flushed(): Promise<unknown> {
    return this._writes;
  }

  /** Starts reading the topics' times now, so that the first topic chosen does not wait for them. */
  readAhead(): void {
    void this._times();
  }

  private _times(): Promise<Record<string, number>> {
    if (this._lookedAt) return Promise.resolve(this._lookedAt);
    this._reading ??= this._readTimes();
    return this._reading;
  }

  private async _readTimes(): Promise<Record<string, number>> {
    let stored: unknown;
    try {
      stored = (await currentStorage().get(LOOKED_AT_KEY))[LOOKED_AT_KEY];
    } catch (error) {
      Logger.warn('The topics\' times could not be read:', error);
    }
    const times: Record<string, number> = {};
    if (stored && typeof stored === 'object') {
      for (const [id, value] of Object.entries(stored)) if (typeof value === 'number' && Number.isFinite(value)) times[id] = value;
    }
    this._lookedAt ??= times;
    return this._lookedAt;
  }

  private _write(items: Record<string, unknown>): void {
    this._writes = this._writes.then(() => currentStorage().set(items)).catch((error: unknown) => Logger.warn('The reading place could not be stored:', error));
  }
}
