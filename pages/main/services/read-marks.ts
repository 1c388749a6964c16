// The host's read state as the main window uses it: marks go over in small batches, counts and
// states come back checked. A failure is logged and gives the empty answer; reading goes on.
import { Logger } from '../../common/base/logger';
import { invoke } from '../../common/services/host/core';
import { type ChannelReadRecord, readRecordOf } from '../model/read-state';
import type { ArchiveInvoke } from './post-archive';

export interface PostRef {
  channel: string;
  number: number;
}

/** What "mark all as read" hands back to undo it. */
export type ReadUndo = readonly ChannelReadRecord[];

const MAX_PER_CALL = 5000;

export class ReadMarks {
  private readonly _invoke: ArchiveInvoke;
  private _pending: PostRef[] = [];
  private _flush: Promise<void> | null = null;
  private _writes: Promise<unknown> = Promise.resolve();

  constructor(call: ArchiveInvoke = invoke) {
    this._invoke = call;
  }

  /** Marks posts read; marks of the same task go over in one call. Resolves once stored. */
  markRead(posts: readonly PostRef[]): Promise<void> {
    this._pending.push(...posts);
    this._flush ??= Promise.resolve().then(() => {
      const batch = this._pending.splice(0, this._pending.length);
      this._flush = null;
      return this._write(async () => {
        for (let at = 0; at < batch.length; at += MAX_PER_CALL) {
          await this._invoke('archive:mark-read', { posts: batch.slice(at, at + MAX_PER_CALL) });
        }
      });
    });
    return this._flush;
  }

  markUnread(post: PostRef): Promise<void> {
    return this._write(() => this._invoke('archive:mark-unread', { channel: post.channel, number: post.number }));
  }

  /** Marks every archived post of `channels` read; what undoes it, or null when it failed. */
  async markAllRead(channels: readonly string[]): Promise<ReadUndo | null> {
    let undo: ReadUndo | null = null;
    await this._write(async () => {
      const answer = await this._invoke<{ undo?: unknown }>('archive:mark-all-read', { channels: [...channels] });
      undo = (Array.isArray(answer?.undo) ? answer.undo : []).map(readRecordOf).filter((r): r is ChannelReadRecord => r !== null);
    });
    return undo;
  }

  undo(undo: ReadUndo): Promise<void> {
    return this._write(() => this._invoke('archive:undo-all-read', { undo }));
  }

  /** The unread archived posts of each channel; channels the host could not count are missing. */
  async counts(channels: readonly string[]): Promise<Map<string, number>> {
    const counts = new Map<string, number>();
    const ids = [...new Set(channels)].filter((id) => id !== 'all');
    if (ids.length === 0) return counts;
    await this._writes;
    try {
      const answer = await this._invoke<Record<string, unknown>>('archive:unread-counts', { channels: ids });
      for (const id of ids) {
        const value = answer?.[id];
        if (typeof value === 'number' && value >= 0) counts.set(id, value);
      }
    } catch (error) {
      Logger.warn('Unread posts could not be counted:', error);
    }
    return counts;
  }

  /** The read state of `channels`; asked for at once (marks still being stored are the window's already). */
  async states(channels: readonly string[]): Promise<ChannelReadRecord[]> {
    const ids = [...new Set(channels)].filter((id) => id !== 'all');
    if (ids.length === 0) return [];
    try {
      const answer = await this._invoke<unknown>('archive:read-state', { channels: ids });
      return (Array.isArray(answer) ? answer : []).map(readRecordOf).filter((r): r is ChannelReadRecord => r !== null);
    } catch (error) {
      Logger.warn('What was read could not be read back:', error);
      return [];
    }
  }

  /** Resolves once every mark asked for so far is stored. */
  async flushed(): Promise<void> {
    await this._flush;
    await this._writes;
  }

  private _write(work: () => Promise<unknown>): Promise<void> {
    const next = this._writes.then(async () => {
      try {
        await work();
      } catch (error) {
        Logger.warn('The read state could not be stored:', error);
      }
    });
    this._writes = next;
    return next;
  }
}
