// Candidate posts for a search, read from the host's post archive: posts of the given channels
// (or of every archived channel) that hold the words the archive's index can look up, newest
// first. The query language decides which of them match. A failure is logged and finds nothing.
import { Logger } from '../../common/base/logger';
import { invoke } from '../../common/services/host/core';
import { type ArchivedChannelFacts, channelFacts, fromRecord } from '../model/archived-post';
import type { CandidateQuery } from '../model/archive-query';
import type { Post } from '../model/post';
import type { ArchiveInvoke } from './post-archive';

/** At most this many candidates are read for one search. */
export const CANDIDATE_LIMIT = 2000;

export interface ArchiveCandidates {
  posts: Post[];
  /** The limit cut the candidates short: older ones exist. */
  more: boolean;
}

export class ArchiveFinder {
  private readonly _invoke: ArchiveInvoke;

  constructor(call: ArchiveInvoke = invoke) {
    this._invoke = call;
  }

  /** The candidates of `query` among `channelIds`; null: among every archived channel. */
  async candidates(query: CandidateQuery, channelIds: readonly string[] | null, limit = CANDIDATE_LIMIT, onArrived?: () => void): Promise<ArchiveCandidates> {
    const none: ArchiveCandidates = { posts: [], more: false };
    if (query.kind === 'none' || (channelIds && channelIds.length === 0)) return none;
    let answer: { posts?: unknown; channels?: unknown; more?: unknown };
    try {
      // The host answers with one JSON text: carried as text, a large answer costs far less.
      const text = await this._invoke<unknown>('archive:search', {
        ...(query.kind === 'index' ? { anyOf: query.anyOf } : {}),
        ...(channelIds ? { channels: [...new Set(channelIds)] } : {}),
        limit,
      });
      onArrived?.();
      answer = typeof text === 'string' ? (JSON.parse(text) as typeof answer) : ((text ?? {}) as typeof answer);
    } catch (error) {
      Logger.warn('The archive could not be searched:', error);
      return none;
    }
    const facts = new Map<string, ArchivedChannelFacts>();
    for (const entry of Array.isArray(answer?.channels) ? answer.channels : []) {
      const known = channelFacts(entry);
      if (known) facts.set(known.id, known);
    }
    const posts: Post[] = [];
    for (const record of Array.isArray(answer?.posts) ? answer.posts : []) {
      const id = (record as { channel?: unknown })?.channel;
      if (typeof id !== 'string' || (channelIds && !channelIds.includes(id))) continue;
      const post = fromRecord(record, facts.get(id) ?? { id, title: '', picture: '' });
      if (post) posts.push(post);
    }
    return { posts, more: answer?.more === true };
  }
}
