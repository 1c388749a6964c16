// Where the "New since 14:05" divider goes: above the first listed post that arrived after the
// user last looked at the topic.

/** The index of the first of `posts` (up to `shown`) that arrived after `since`; -1 for none or without a time. */
export function firstArrivedAfter(posts: readonly { arrivedAt: number }[], shown: number, since: number | null): number {
  if (since === null || since <= 0) return -1;
  const end = Math.min(shown, posts.length);
  for (let index = 0; index < end; index++) if (posts[index].arrivedAt > since) return index;
  return -1;
}

const pad = (n: number): string => String(n).padStart(2, '0');

/** The time in the divider: hours and minutes, with the date when it was not today. */
export function sinceText(since: number, now: number): string {
  const at = new Date(since);
  const today = new Date(now);
  const time = `${pad(at.getHours())}:${pad(at.getMinutes())}`;
  const sameDay = at.getFullYear() === today.getFullYear() && at.getMonth() === today.getMonth() && at.getDate() === today.getDate();
  return sameDay ? time : `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} ${time}`;
}
