// The rules of the reading list that need no page: one copy per message, newest first, what a
// merge adds and marks new, how far the shown part grows, and the header's count text.
import { msg } from '../../common/base/locale';
import type { KeyedPost } from './message-key';

/** What the list rules need of a post. */
export interface ListedPost extends KeyedPost {
  isNew: boolean;
}

export type KeyOf<T> = (post: T) => string;

/** Posts shown per step. */
export const PER_PAGE = 100;

/** Sorts in place, newest first; posts of equal time keep their order. */
export function sortNewestFirst<T extends { readonly timestamp: number }>(posts: T[]): T[] {
  return posts.sort((a, b) => b.timestamp - a.timestamp);
}

/** The posts newest first with one post per message key: the newest copy of a duplicate wins. */
export function uniqueNewestFirst<T extends ListedPost>(posts: readonly T[], keyOf: KeyOf<T>): T[] {
  const seen = new Set<string>();
  const kept: T[] = [];
  for (const post of sortNewestFirst([...posts])) {
    const key = keyOf(post);
    if (seen.has(key)) continue;
    seen.add(key);
    post.isNew = false;
    kept.push(post);
  }
  return kept;
}

export interface MergeResult<T> {
  /** Posts appended or put in place of an older copy, in their incoming order. */
  added: T[];
  /** How many of them were marked new. */
  genuinelyNew: number;
}

/**
 * Merges `incoming` into `messages` (newest first), in place and without re-sorting: an unknown
 * post is appended, new when the list held posts and it is newer than the newest of them; a
 * newer copy of a known message replaces it in place and is new; an older or equal copy changes
 * nothing. Posts merged earlier in the same call count as known.
 */
export function mergePosts<T extends ListedPost>(messages: T[], incoming: readonly T[], keyOf: KeyOf<T>): MergeResult<T> {
  const result: MergeResult<T> = { added: [], genuinelyNew: 0 };
  if (incoming.length === 0) return result;
  const wasEmpty = messages.length === 0;
  let newest = 0;
  const positions = new Map<string, number>();
  messages.forEach((post, index) => {
    if (post.timestamp > newest) newest = post.timestamp;
    const key = keyOf(post);
    if (!positions.has(key)) positions.set(key, index);
  });

  for (const post of incoming) {
    const key = keyOf(post);
    const at = positions.get(key);
    if (at === undefined) {
      post.isNew = !wasEmpty && post.timestamp > newest;
      positions.set(key, messages.length);
      messages.push(post);
      result.added.push(post);
    } else if (post.timestamp > messages[at].timestamp) {
      post.isNew = true;
      messages[at] = post;
      result.added.push(post);
    } else {
      post.isNew = false;
      continue;
    }
    if (post.isNew) result.genuinelyNew++;
  }
  return result;
}

export interface ShownCountInput {
  shown: number;
  /** Length of the filtered list before the merge. */
  previousLength: number;
  /** Length of the filtered list after the merge. */
  filteredLength: number;
  genuinelyNew: number;
  isPagination: boolean;
}

/**
 * A page of older posts shows one step more; a first merge one step; a refresh its new posts. A
 * list shorter than one step fills up to it: the network's posts joining a few painted from the
 * archive are a first page too, and rows added below move nothing the reader sees.
 */
export function shownCountAfterMerge(input: ShownCountInput): number {
  let shown: number;
  if (input.isPagination) shown = input.shown + PER_PAGE;
  else if (input.previousLength === 0) shown = PER_PAGE;
  else shown = Math.max(input.shown + input.genuinelyNew, Math.min(PER_PAGE, input.filteredLength));
  return Math.min(shown, input.filteredLength);
}

/** Whether a merge must rebuild the view: nothing was listed, or a post sorts above the last listed one. */
export function needsFullRender(lastListed: { readonly timestamp: number } | undefined, added: readonly { readonly timestamp: number }[]): boolean {
  if (lastListed === undefined) return true;
  return added.some((post) => post.timestamp >= lastListed.timestamp);
}

/** "{xx} messages" when everything is shown, else "{xx}/{yy} messages" (the header's own texts). */
export function headerCountText(shown: number, total: number): string {
  if (shown === total) return msg('1a03d666_bc78_4030_a089_edd58c0dbb00', '{xx} messages', { xx: shown });
  return msg('e51c7c49_f6df_4707_befa_d958c7e54f79', '{xx}/{yy} messages', { xx: shown, yy: total });
}

/** The same count text as sent by the load-more control (its own catalogue entries). */
export function controlCountText(shown: number, total: number): string {
  const xx = Math.min(shown, total);
  if (xx === total) return msg('19ce9f42_92aa_4824_b8be_e0d79013d633', '{xx} messages', { xx });
  return msg('19ce9f43_92aa_4824_b8be_e0d79013d633', '{xx}/{yy} messages', { xx, yy: total });
}
