// The host's post archive as the main window uses it: pages read are handed over to be kept, and
// the archived posts of channels come back as Posts, checked and sanitised again (see
// archived-post). Every call settles: a failure is logged and gives the empty answer, so that the
// window reads on from the network as if nothing were archived.
import { Logger } from '../../common/base/logger';
import { markStep, Step } from '../../common/base/timeline';
import type { Channel } from '../../common/model/channel';
import { invoke } from '../../common/services/host/core';
import { type ArchivedChannelFacts, channelFacts, fromRecord, pageBefore, toRecord } from '../model/archived-post';
import type { Post } from '../model/post';
import type { ChannelOutcome, ChannelPageRead } from './channel-page';

export interface ArchiveStats {
  channels: number;
  posts: number;
  bytes: number;
}

/** What the archive holds of a set of channels. */
export interface ArchivedList {
  posts: Post[];
  channels: Map<string, ArchivedChannelFacts>;
}

/** What walking back from a post found. */
export interface OlderArchived {
  posts: Post[];
  /** Read the network's page before this post number next; null when the archive may hold more, or at the start. */
  fetchBefore: number | null;
  reachedStart: boolean;
}

/** The retention rules of a prune. */
export interface Retention {
  keepDays: number;
  keepPosts: number;
  capBytes: number;
  leftDays: number;
  inTopics: string[];
}

/** A notice the window shows once: the archive was damaged and set aside, or the disk is full. */
export type ArchiveNotice = { kind: 'damaged'; detail: string } | { kind: 'full' } | { kind: 'unavailable'; detail: string };

export type NoticeListener = (notice: ArchiveNotice) => void;

/** A host call, replaceable for tests of the pure parts. */
export type ArchiveInvoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

const FULL_DISK = 'the disk is full';
const MAX_PER_CALL = 1000;

/**
 * What the archive keeps as the reason a channel could not be read: a word for a page that was
 * read but cannot be used, the fetch's own message otherwise; null for a read that worked.
 */
export function failureReason(outcome: ChannelOutcome): string | null {
  switch (outcome.kind) {
    case 'failed':
      return outcome.reason;
    case 'no-preview':
    case 'no-channel':
    case 'too-large':
      return outcome.kind;
    default:
      return null;
  }
}

export class PostArchive {
  /** Told of notices; set by the window. */
  onNotice: NoticeListener | null = null;
  private readonly _invoke: ArchiveInvoke;
  private _fullTold = false;
  // The channel facts last read, for the posts of older pages.
  private readonly _facts = new Map<string, ArchivedChannelFacts>();
  private _writes: Promise<void> = Promise.resolve();

  constructor(call: ArchiveInvoke = invoke) {
    this._invoke = call;
  }

  /**
   * Keeps what a page read of `channel` gave, in a later task (the markup of every post is
   * sanitised for it, which the list does only for the posts it shows). Resolves once stored.
   */
  keepPage(channel: Channel, url: string, read: ChannelPageRead): Promise<void> {
    const id = channel.id;
    if (id === 'all') return Promise.resolve();
    const reason = failureReason(read.outcome);
    if (reason !== null) return this._queue(() => this._invoke('archive:failed', { channel: id, reason }));
    if (read.outcome.kind !== 'ok') return Promise.resolve();
    const { messages, nextUrl } = read.result;
    const before = pageBefore(url);
    if (messages.length === 0 && before === null) return Promise.resolve();
    return this._queue(async () => {
      const posts = messages.slice(0, MAX_PER_CALL).map((post) => toRecord(post, id)).filter((record) => record !== null);
      const first = messages[0];
      await this._invoke('archive:put', {
        channel: { id, title: first?.chName ?? '', picture: first?.chIcon ?? '' },
        posts,
        before,
        reachedStart: nextUrl === null,
      });
    });
  }

  /**
   * The newest `perChannel` posts of each channel published since `since` (epoch ms; 0 any time);
   * with `limit`, only the newest `limit` of them all.
   */
  async newest(channels: readonly Channel[], perChannel: number, since: number, limit?: number): Promise<ArchivedList> {
    const list: ArchivedList = { posts: [], channels: new Map() };
    const ids = [...new Set(channels.map((channel) => channel.id).filter((id) => id !== 'all'))];
    if (ids.length === 0) return list;
    let answer: { posts?: unknown; channels?: unknown };
    try {
      // The host answers with one JSON text: carried as text, a large answer costs far less.
      // The first screen's read (with a limit) is the one the start and switch figures follow.
      if (limit !== undefined) markStep(Step.archiveAsked);
      const args = { channels: ids, perChannel, since: Math.max(0, Math.floor(since)), ...(limit === undefined ? {} : { limit }) };
      const text = await this._invoke<unknown>('archive:newest', args);
      if (limit !== undefined) markStep(Step.archiveAnswered);
      answer = typeof text === 'string' ? (JSON.parse(text) as typeof answer) : ((text ?? {}) as typeof answer);
    } catch (error) {
      Logger.warn('The archive could not be read:', error);
      return list;
    }
    for (const entry of Array.isArray(answer?.channels) ? answer.channels : []) {
      const facts = channelFacts(entry);
      if (!facts) continue;
      list.channels.set(facts.id, facts);
      this._facts.set(facts.id, facts);
    }
    for (const record of Array.isArray(answer?.posts) ? answer.posts : []) {
      const id = (record as { channel?: unknown })?.channel;
      if (typeof id !== 'string' || !ids.includes(id)) continue;
      const facts = list.channels.get(id);
      const post = fromRecord(record, facts ?? { id, title: '', picture: '' });
      if (post) list.posts.push(post);
    }
    if (limit !== undefined) markStep(Step.archiveParsed);
    return list;
  }

  /** Up to `limit` archived posts of `channel` known to come before post `before`. */
  async older(channelId: string, before: number, limit: number, facts?: ArchivedChannelFacts): Promise<OlderArchived> {
    const none: OlderArchived = { posts: [], fetchBefore: before, reachedStart: false };
    let answer: { posts?: unknown; fetchBefore?: unknown; reachedStart?: unknown };
    try {
      answer = await this._invoke('archive:older', { channel: channelId, before, limit });
    } catch (error) {
      Logger.warn('The archive could not be read:', error);
      return none;
    }
    const owner = facts ?? this._facts.get(channelId) ?? { id: channelId, title: '', picture: '' };
    const posts: Post[] = [];
    for (const record of Array.isArray(answer?.posts) ? answer.posts : []) {
      const post = fromRecord(record, owner);
      if (post) posts.push(post);
    }
    const fetchBefore = typeof answer?.fetchBefore === 'number' && answer.fetchBefore > 0 ? answer.fetchBefore : null;
    return { posts, fetchBefore, reachedStart: answer?.reachedStart === true };
  }

  async stats(): Promise<ArchiveStats> {
    try {
      const stats = await this._invoke<Partial<ArchiveStats>>('archive:stats');
      const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
      return { channels: count(stats?.channels), posts: count(stats?.posts), bytes: count(stats?.bytes) };
    } catch (error) {
      Logger.warn('The archive could not be read:', error);
      return { channels: 0, posts: 0, bytes: 0 };
    }
  }

  /** Lets go what the rules let go; the number of posts removed. */
  async prune(rules: Retention): Promise<number> {
    try {
      const answer = await this._invoke<{ removed?: unknown }>('archive:prune', { ...rules });
      return typeof answer?.removed === 'number' ? answer.removed : 0;
    } catch (error) {
      Logger.warn('The archive could not be pruned:', error);
      return 0;
    }
  }

  async clear(): Promise<void> {
    await this._invoke('archive:clear');
  }

  /** Tells the notice listener what the host has to say since the last call. */
  async takeNotices(): Promise<void> {
    let notices: unknown;
    try {
      notices = await this._invoke('archive:notices');
    } catch {
      return;
    }
    for (const notice of Array.isArray(notices) ? notices : []) {
      const kind = (notice as { kind?: unknown })?.kind;
      const detail = String((notice as { detail?: unknown })?.detail ?? '');
      if (kind === 'damaged' || kind === 'unavailable') this.onNotice?.({ kind, detail });
    }
  }

  /** Resolves once every write asked for so far is done. */
  flushed(): Promise<void> {
    return this._writes;
  }

  /** Runs writes one after another, each in a task of its own; a full disk is told once. */
  private _queue(write: () => Promise<unknown>): Promise<void> {
    const next = this._writes.then(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
      try {
        await write();
      } catch (error) {
        const text = error instanceof Error ? error.message : String(error);
        Logger.warn('The archive refused a page:', text);
        if (text.includes(FULL_DISK) && !this._fullTold) {
          this._fullTold = true;
          this.onNotice?.({ kind: 'full' });
        }
      }
    });
    this._writes = next;
    return next;
  }
}
