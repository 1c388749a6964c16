// What the user has read, as the host's archive keeps it per channel: every post up to a
// high-water number counts as read except those marked unread again; above it only those marked
// read. The window keeps a copy of the channels it shows and changes it as it marks, so the list
// looks right before the host has answered.

/** One channel's read state, as the host sends it. */
export interface ChannelReadRecord {
  channel: string;
  readUpto: number;
  read: number[];
  unread: number[];
}

interface ChannelRead {
  upto: number;
  read: Set<number>;
  unread: Set<number>;
}

/** What a tab or a row shows for a count: nothing for none, "99+" above 99. */
export function unreadBadgeText(count: number): string {
  if (!(count > 0)) return '';
  return count > 99 ? '99+' : String(Math.floor(count));
}

/** A checked record from the host's answer, or null. */
export function readRecordOf(value: unknown): ChannelReadRecord | null {
  const entry = value as Partial<ChannelReadRecord> | null;
  if (!entry || typeof entry.channel !== 'string' || typeof entry.readUpto !== 'number') return null;
  const numbers = (list: unknown): number[] => (Array.isArray(list) ? list.filter((n): n is number => Number.isSafeInteger(n) && n > 0) : []);
  return { channel: entry.channel, readUpto: Math.max(0, Math.floor(entry.readUpto)), read: numbers(entry.read), unread: numbers(entry.unread) };
}

export class ReadStates {
  private readonly _channels = new Map<string, ChannelRead>();

  /** Takes the host's records; channels not among them are left as they are. */
  load(records: readonly ChannelReadRecord[]): void {
    for (const record of records) {
      this._channels.set(record.channel, { upto: record.readUpto, read: new Set(record.read), unread: new Set(record.unread) });
    }
  }

  /** Whether the state of `channel` is known. */
  knows(channel: string): boolean {
    return this._channels.has(channel);
  }

  /** Whether post `number` of `channel` counts as read; a channel not known counts nothing as read. */
  isRead(channel: string, number: number): boolean {
    const state = this._channels.get(channel);
    if (!state) return false;
    return number <= state.upto ? !state.unread.has(number) : state.read.has(number);
  }

  /** Marks a post read; true when that changed anything. */
  markRead(channel: string, number: number): boolean {
    if (this.isRead(channel, number)) return false;
    const state = this._state(channel);
    if (number <= state.upto) state.unread.delete(number);
    else state.read.add(number);
    return true;
  }

  /** Marks a post unread; true when that changed anything. */
  markUnread(channel: string, number: number): boolean {
    if (!this.isRead(channel, number)) return false;
    const state = this._state(channel);
    if (number <= state.upto) state.unread.add(number);
    else state.read.delete(number);
    return true;
  }

  /** Every post of `channel` up to `number` read, as "mark all as read" leaves it. */
  markAllUpTo(channel: string, number: number): void {
    const state = this._state(channel);
    state.upto = Math.max(state.upto, number);
    for (const n of [...state.read]) if (n <= state.upto) state.read.delete(n);
    state.unread.clear();
  }

  private _state(channel: string): ChannelRead {
    let state = this._channels.get(channel);
    if (!state) {
      state = { upto: 0, read: new Set(), unread: new Set() };
      this._channels.set(channel, state);
    }
    return state;
  }
}
