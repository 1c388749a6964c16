// Why a list that loaded is empty, from how each channel's first page was read. The reasons go
// from the outside in: nothing answered at all, then channels that cannot be read here, then
// pages that held nothing recent enough, then pages that held nothing.

/** How one channel's first page was read, as far as an empty list cares. */
export interface ReadOutcome {
  kind: 'ok' | 'no-preview' | 'no-channel' | 'no-posts' | 'too-large' | 'failed';
  /** The page held posts, and every one of them was older than the date limit. */
  olderThanLimit?: boolean;
}

export type EmptyReason = 'no-channels' | 'unreachable' | 'no-preview' | 'no-such-channel' | 'date-limit' | 'no-posts' | 'unknown';

/** The reason for an empty list after reading `channelCount` channels with these outcomes. */
export function emptyReason(channelCount: number, outcomes: readonly ReadOutcome[]): EmptyReason {
  if (channelCount === 0) return 'no-channels';
  if (outcomes.length === 0) return 'unknown';
  // A page that answered but gave nothing to show (none on it, or refused as too large) was read.
  const read = outcomes.filter((outcome) => outcome.kind === 'ok' || outcome.kind === 'no-posts' || outcome.kind === 'too-large');
  if (read.length === 0) {
    if (outcomes.some((outcome) => outcome.kind === 'failed')) return 'unreachable';
    if (outcomes.every((outcome) => outcome.kind === 'no-channel')) return 'no-such-channel';
    return 'no-preview';
  }
  if (read.some((outcome) => outcome.olderThanLimit === true)) return 'date-limit';
  return 'no-posts';
}
