// The archive in the main window: every page read is handed to the host to keep; a load paints
// the kept posts of its channels at once and the network's posts merge into them; when channels
// cannot be read, the header and their sidebar rows tell when they were last read; loading more
// pages back through the archive before the network; and the archive is pruned after start.
import { Logger } from '../../common/base/logger';
import { markStep, Step } from '../../common/base/timeline';
import { msg } from '../../common/base/locale';
import type { Channel } from '../../common/model/channel';
import type { Topic } from '../../common/model/topic';
import { Alert } from '../../common/ui/alert';
import { type ArchivedChannelFacts, postNumber } from '../model/archived-post';
import type { Post } from '../model/post';
import { updatedAgoText } from '../model/updated-ago';
import { ArchivedHistory, urlBefore } from '../services/archived-history';
import type { BatchFlow, FlowOptions, PendingPage } from '../services/batch-flow';
import { type ArchivedList, type ArchiveNotice, type ArchiveStats, PostArchive } from '../services/post-archive';
import type { MessageTable } from './message-table';
import type { Header } from './toolbar/header';

/** The settings the archive follows. */
export interface ArchiveSettings {
  readonly ef_fetchDateLimit: number;
  readonly archiveKeepDays: number;
}

/**
 * Kept posts listed per channel at a load; older ones come with "load more", from the archive.
 * The list shows a hundred at a time: painting every kept post of twenty channels cost more than
 * the rest of the start together.
 */
export const PAINT_PER_CHANNEL = 50;
/**
 * Kept posts read for the first paint, over all the channels: more than the tallest window shows
 * in any view. The rest of each channel's share follows once they are painted; being older, it
 * joins below them and fills the list's first page. Building and laying out a whole page of
 * cards before the first frame cost several times what the window shows.
 */
export const FIRST_SCREEN = 30;
/** The newest posts of each channel are kept however old. */
export const KEEP_POSTS = 500;
export const CAP_BYTES = 1024 ** 3;
/** Days after which the posts of a channel that is in no topic go. */
export const LEFT_DAYS = 30;
/** How long after start the archive is pruned: after the first list is painted. */
const PRUNE_DELAY_MS = 20_000;
const MS_PER_DAY = 86_400_000;

/** What tests and tools reach under automation. */
export interface ArchiveAutomation {
  stats(): Promise<ArchiveStats>;
  /** Resolves once every page read so far is stored. */
  flushed(): Promise<void>;
  /** Prunes now by the settings' rules. */
  prune(): Promise<number>;
}

export class ArchiveKeeper {
  readonly archive: PostArchive;
  readonly history: ArchivedHistory;
  readonly flowOptions: FlowOptions;
  readonly automation: ArchiveAutomation;
  private readonly _settings: ArchiveSettings;
  private readonly _topics: () => readonly Topic[];
  private _table: MessageTable | null = null;
  private _header: Header | null = null;
  private _facts = new Map<string, ArchivedChannelFacts>();
  // The first page of a list read before the load asked for it, while the window was being built.
  private _ahead: { key: string; page: Promise<ArchivedList> } | null = null;
  // The oldest kept post painted per channel: "load more" pages back from it.
  private _oldest = new Map<string, number>();

  constructor(settings: ArchiveSettings, topics: () => readonly Topic[], archive = new PostArchive()) {
    this._settings = settings;
    this._topics = topics;
    this.archive = archive;
    this.history = new ArchivedHistory(archive);
    this.archive.onNotice = (notice) => showNotice(notice);
    this.flowOptions = {
      onPageRead: (channel, url, read) => void this.archive.keepPage(channel, url, read),
      history: this.history,
    };
    this.automation = {
      stats: () => this.archive.stats(),
      flushed: () => this.archive.flushed(),
      prune: () => this.prune(),
    };
  }

  showIn(table: MessageTable, header: Header): void {
    this._table = table;
    this._header = header;
  }

  /** After start: the host's notices (a damaged archive set aside), then a prune in the background. */
  afterStart(): void {
    void this.archive.takeNotices();
    setTimeout(() => void this.prune(), PRUNE_DELAY_MS);
  }

  /**
   * Paints the kept posts of `channels` into the (cleared) list, unless `isCurrent` says the load
   * was replaced meanwhile: the newest few at once, then the rest of each channel's share below
   * them. Resolves with the number listed once both are in.
   */
  async paint(channels: readonly Channel[], isCurrent: () => boolean, onPainted: (shown: number) => void): Promise<number> {
    const since = this._since();
    const first = await (this._takeAhead(channels) ?? this._firstScreen(channels, since));
    if (!isCurrent()) return 0;
    this._facts = first.channels;
    this._header?.setOffline(null);
    const table = this._table;
    this._listed(first.posts);
    if (!table || first.posts.length === 0) return 0;
    table.setItems(first.posts);
    markStep(Step.archiveListed);
    onPainted(table.filtered.length);
    if (first.posts.length < FIRST_SCREEN) return first.posts.length;

    // The rest once the first page is on screen; every post of it is older than the page's.
    await afterPaint();
    if (!isCurrent()) return first.posts.length;
    const all = await this.archive.newest(channels, PAINT_PER_CHANNEL, since);
    if (!isCurrent()) return first.posts.length;
    this._listed(all.posts);
    table.addBelow(all.posts, table.listEpoch);
    return all.posts.length;
  }

  /**
   * Starts reading the first page of `channels` now, for the load of those channels that is
   * expected next: at start, the window is built meanwhile.
   */
  readAhead(channels: readonly Channel[]): void {
    this._ahead = { key: this._key(channels), page: this._firstScreen(channels, this._since()) };
  }

  /** The newest posts of them all, each channel within its share: the list's first page. */
  private _firstScreen(channels: readonly Channel[], since: number): Promise<ArchivedList> {
    return this.archive.newest(channels, PAINT_PER_CHANNEL, since, FIRST_SCREEN);
  }

  /** The page read ahead when it is the one `channels` need; whichever load comes next uses it up. */
  private _takeAhead(channels: readonly Channel[]): Promise<ArchivedList> | null {
    const ahead = this._ahead;
    this._ahead = null;
    return ahead && ahead.key === this._key(channels) ? ahead.page : null;
  }

  private _key(channels: readonly Channel[]): string {
    const ids = [...new Set(channels.map((channel) => channel.id))].sort();
    return `${ids.join(' ')}|${Number(this._settings.ef_fetchDateLimit)}`;
  }

  /** The topic's date limit as a time (epoch ms); 0 without one. */
  private _since(): number {
    const days = Number(this._settings.ef_fetchDateLimit);
    return days > 0 ? Date.now() - days * MS_PER_DAY : 0;
  }

  /** The kept posts listed now: "load more" pages back from the oldest of each channel. */
  private _listed(posts: readonly Post[]): void {
    this._oldest = oldestPerChannel(posts);
    this.history.reset(posts);
  }

  /**
   * After the network load: channels that could not be read say when they were last read, and
   * the list pages back from its oldest kept posts even where the network gave no older page.
   */
  afterLoad(channels: readonly Channel[], flow: BatchFlow): void {
    const table = this._table;
    if (!table) return;
    const now = Date.now();
    const outcomes = table.sidebar._outcomes;
    let failed = 0;
    let newest = 0;
    let reason = '';
    const older: PendingPage[] = [];
    for (const channel of channels) {
      const outcome = outcomes.get(channel.id);
      const facts = this._facts.get(channel.id);
      if (outcome?.kind === 'failed') {
        failed++;
        if (reason === '') reason = outcome.reason;
        table.sidebar.setChannelUpdated(channel.id, updatedAgoText(facts?.updatedAt ?? 0, now));
        newest = Math.max(newest, facts?.updatedAt ?? 0);
      }
      const oldest = this._oldest.get(channel.id);
      if (oldest !== undefined) older.push({ channel, url: urlBefore(channel.url, oldest) });
    }
    if (failed > 0 && failed === channels.length) {
      const text = updatedAgoText(newest, now);
      const why = msg('c5d19a3f_2e87_4b6c_9f04_7a1e3b8d2c56', 'Could not load: {reason}', { reason });
      this._header?.setOffline(text, why);
    }
    flow.queueOlder(older);
  }

  /** Lets go what the retention rules let go, on the host's worker. */
  async prune(): Promise<number> {
    const topics = this._topics();
    // A channel counts as in no topic only when every topic's channels are known.
    const everyTopicKnown = topics.every((topic) => topic.isLoaded);
    const inTopics = [...new Set(topics.flatMap((topic) => topic.channels.map((channel) => channel.id)))].filter((id) => id !== 'all');
    const removed = await this.archive.prune({
      keepDays: Math.max(0, Number(this._settings.archiveKeepDays) || 0),
      keepPosts: KEEP_POSTS,
      capBytes: CAP_BYTES,
      leftDays: everyTopicKnown ? LEFT_DAYS : 36_500,
      inTopics,
    });
    if (removed > 0) Logger.debug(`Archive pruned: ${removed} posts`);
    return removed;
  }
}

/** Resolves once the frame after now is painted (a frame's callbacks run before it paints). */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

function oldestPerChannel(posts: readonly Post[]): Map<string, number> {
  const oldest = new Map<string, number>();
  for (const post of posts) {
    const number = postNumber(post.url);
    if (number === null) continue;
    const id = post.chId;
    const known = oldest.get(id);
    if (known === undefined || number < known) oldest.set(id, number);
  }
  return oldest;
}

function showNotice(notice: ArchiveNotice): void {
  if (notice.kind === 'damaged') {
    Alert.show(
      msg('7c2d9e41_3a6b_4f80_b1c5_9e0a2d4f6b01', 'The archive of read posts was damaged. It was set aside as {file} and a new one was started.', { file: notice.detail }),
      msg('7c2d9e41_3a6b_4f80_b1c5_9e0a2d4f6b02', 'Archive'),
    );
  } else if (notice.kind === 'full') {
    Alert.show(
      msg('7c2d9e41_3a6b_4f80_b1c5_9e0a2d4f6b03', 'The disk is full: new posts are not archived. Everything archived before is kept.'),
      msg('7c2d9e41_3a6b_4f80_b1c5_9e0a2d4f6b02', 'Archive'),
    );
  } else {
    Logger.warn('The archive is not available:', notice.detail);
  }
}
