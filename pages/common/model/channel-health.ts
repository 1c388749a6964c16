// What the archive knows of a channel's health: how much it holds, when it was last read and
// when reading it last failed, and its posts per day over the last days. The host's answer is
// checked here as anything read from a file is.

/** The days of the activity chart, today included. */
export const ACTIVITY_DAYS = 30;

export interface ChannelHealthFacts {
  id: string;
  title: string;
  picture: string;
  posts: number;
  /** Publication time of the newest archived post (epoch ms); 0 none. */
  newest: number;
  /** The last successful read; 0 never. */
  updatedAt: number;
  /** The last failed read and why; 0 never. */
  failedAt: number;
  failure: string;
  /** Posts per day, oldest first, the last entry today (in this computer's time zone). */
  perDay: number[];
}

const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? Math.floor(value) : 0);
const text = (value: unknown, limit: number): string => (typeof value === 'string' && value.length <= limit ? value : '');

/** A picture address the page may show: a web address, nothing else. */
function pictureAddress(value: unknown): string {
  const address = text(value, 2048);
  return /^https?:\/\/[^\s"'<>]+$/i.test(address) ? address : '';
}

/** One entry of the host's answer, checked as anything read from a file is; null when unusable. */
export function healthFacts(value: unknown): ChannelHealthFacts | null {
  if (typeof value !== 'object' || value === null) return null;
  const entry = value as Record<string, unknown>;
  const id = text(entry.id, 64);
  if (!/^[a-z0-9_]+$/.test(id)) return null;
  const days = Array.isArray(entry.perDay) && entry.perDay.length === ACTIVITY_DAYS ? entry.perDay.map(count) : new Array<number>(ACTIVITY_DAYS).fill(0);
  return {
    id,
    title: text(entry.title, 1024),
    picture: pictureAddress(entry.picture),
    posts: count(entry.posts),
    newest: count(entry.newest),
    updatedAt: count(entry.updatedAt),
    failedAt: count(entry.failedAt),
    failure: text(entry.failure, 8192),
    perDay: days,
  };
}
