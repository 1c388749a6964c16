// The unread counts of the window: every topic's on its tab, every channel's on its sidebar row,
// the current topic's in the window title. Counted by the host over the archive, after the pages
// read and the marks made so far are stored; a burst of changes is counted once.
import { AppName } from '../../common/base/locale';
import type { Topic } from '../../common/model/topic';
import type { ReadMarks } from '../services/read-marks';

/** Where the counts go. */
export interface UnreadView {
  topics(counts: ReadonlyMap<string, number>): void;
  channels(counts: ReadonlyMap<string, number>): void;
}

const DELAY_MS = 150;

/** The window title for `count` unread posts of the topic read now. */
export function titleWithUnread(count: number): string {
  return count > 0 ? `(${count}) ${AppName}` : AppName;
}

export class UnreadCounter {
  private _timer: ReturnType<typeof setTimeout> | null = null;
  private _running: Promise<void> = Promise.resolve();

  constructor(
    private readonly _marks: ReadMarks,
    private readonly _topics: () => readonly Topic[],
    private readonly _current: () => Topic | null,
    private readonly _stored: () => Promise<void>,
    private readonly _view: UnreadView,
  ) {}

  /** Counts again shortly; calls meanwhile are folded into one count. */
  schedule(): void {
    if (this._timer !== null) clearTimeout(this._timer);
    this._timer = setTimeout(() => {
      this._timer = null;
      void this.refresh();
    }, DELAY_MS);
  }

  /** Counts now; resolves once the window shows the counts. */
  refresh(): Promise<void> {
    this._running = this._running.then(() => this._count());
    return this._running;
  }

  private async _count(): Promise<void> {
    await this._stored();
    await this._marks.flushed();
    const topics = this._topics();
    const ids = [...new Set(topics.flatMap((topic) => topic.channels.map((channel) => channel.id)))];
    const current = this._current();
    if (current) for (const channel of current.channels) if (!ids.includes(channel.id)) ids.push(channel.id);
    const counts = await this._marks.counts(ids);
    const perTopic = new Map<string, number>();
    for (const topic of topics) {
      const seen = new Set<string>();
      let sum = 0;
      for (const channel of topic.channels) {
        if (seen.has(channel.id)) continue;
        seen.add(channel.id);
        sum += counts.get(channel.id) ?? 0;
      }
      perTopic.set(topic.id, sum);
    }
    this._view.topics(perTopic);
    this._view.channels(counts);
    document.title = titleWithUnread(current ? (perTopic.get(current.id) ?? 0) : 0);
  }
}
