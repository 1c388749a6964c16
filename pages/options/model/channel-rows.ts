// The rows of the Channels tab: every channel of the followed topics once, with the topics it
// belongs to and what the archive knows of it; the words for why it last failed; whether it has
// gone silent; and the order of the rows by each column.
import { msg } from '../../common/base/locale';
import { ACTIVITY_DAYS, type ChannelHealthFacts } from '../../common/model/channel-health';
import type { Topic } from '../../common/model/topic';

const DAY_MS = 86_400_000;
/** A channel without a post for this long is flagged inactive. */
export const SILENT_DAYS = 30;

export interface ChannelRow {
  id: string;
  /** The archive's title of the channel, else the name a topic gives it. */
  name: string;
  /** The channel's link as a topic holds it (its letter case kept). */
  url: string;
  picture: string;
  /** The names of the topics it belongs to, in topic order. */
  topics: string[];
  /** It belongs to one of the user's own topics, from which it can be removed. */
  removable: boolean;
  posts: number;
  newest: number;
  updatedAt: number;
  failedAt: number;
  failure: string;
  perDay: number[];
  /** The posts of the last ACTIVITY_DAYS days. */
  recent: number;
  inactive: boolean;
}

/** The channels of `topics`, each once, in the order first met; `facts` adds what the archive knows. */
export function channelRows(topics: readonly Topic[], facts: ReadonlyMap<string, ChannelHealthFacts>, now: number): ChannelRow[] {
  const rows = new Map<string, ChannelRow>();
  for (const topic of topics) {
    for (const channel of topic.channels) {
      const id = channel.id;
      if (id === 'all') continue;
      let row = rows.get(id);
      if (!row) {
        const known = facts.get(id);
        const perDay = known?.perDay ?? new Array<number>(ACTIVITY_DAYS).fill(0);
        const newest = known?.newest ?? 0;
        row = {
          id,
          name: known?.title || channel.displayName,
          url: channel.url,
          picture: known?.picture ?? '',
          topics: [],
          removable: false,
          posts: known?.posts ?? 0,
          newest,
          updatedAt: known?.updatedAt ?? 0,
          failedAt: known?.failedAt ?? 0,
          failure: known?.failure ?? '',
          perDay,
          recent: perDay.reduce((sum, n) => sum + n, 0),
          inactive: newest > 0 && now - newest >= SILENT_DAYS * DAY_MS,
        };
        rows.set(id, row);
      }
      if (!row.topics.includes(topic.name)) row.topics.push(topic.name);
      if (isEditable(topic)) row.removable = true;
    }
  }
  return [...rows.values()];
}

/** A topic the user can change here: one of their own, listing its channels itself. */
export function isEditable(topic: Topic): boolean {
  return !topic.isRemote && !topic.isMegaTopic;
}

/**
 * The reason a read failed, in words. The main window records "no-preview", "no-channel" and
 * "too-large" for pages it read but could not use, and the fetch's own message otherwise.
 */
export function failureText(failure: string): string {
  switch (failure) {
    case 'no-preview':
      return msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f01', 'No public preview');
    case 'no-channel':
      return msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f02', 'No such channel');
    case 'too-large':
      return msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f03', 'Failed: the page is too large');
    default:
      return msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f04', 'Failed: {reason}', { reason: failure || '?' });
  }
}

export const SORT_COLUMNS = ['channel', 'topics', 'posts', 'newest', 'updated', 'failure', 'activity'] as const;
export type SortColumn = (typeof SORT_COLUMNS)[number];

export function isSortColumn(value: string): value is SortColumn {
  return (SORT_COLUMNS as readonly string[]).includes(value);
}

const byName = (a: ChannelRow, b: ChannelRow): number => a.name.localeCompare(b.name) || a.id.localeCompare(b.id);

const COMPARE: Record<SortColumn, (a: ChannelRow, b: ChannelRow) => number> = {
  channel: () => 0,
  topics: (a, b) => (a.topics[0] ?? '').localeCompare(b.topics[0] ?? '') || a.topics.length - b.topics.length,
  posts: (a, b) => a.posts - b.posts,
  newest: (a, b) => a.newest - b.newest,
  updated: (a, b) => a.updatedAt - b.updatedAt,
  failure: (a, b) => a.failedAt - b.failedAt,
  activity: (a, b) => a.recent - b.recent,
};

/** The rows ordered by `column`; rows equal there keep the order of their names either way. */
export function sortRows(rows: readonly ChannelRow[], column: SortColumn, descending: boolean): ChannelRow[] {
  const sign = descending ? -1 : 1;
  return [...rows].sort((a, b) => sign * (COMPARE[column](a, b) || (column === 'channel' ? byName(a, b) : 0)) || byName(a, b));
}
