// Paged loading of many channels. A flow fetches the first page of every channel in batches of
// parallel fetches, remembers each channel's next, older page, and fetches those on request.
// Posts older than the flow's age limit are dropped, and a channel that reached the limit is not
// paged further. The date-limited flow serves the channels being read; a search flow pages up to
// a year deep so that a search can look at older posts.
import type { Channel } from '../../common/model/channel';
import { Logger } from '../../common/base/logger';
import type { Settings } from '../../common/services/settings';
import { type ChannelOutcome, type ChannelPageRead, type FetchResult, type PageAnswerFetcher, fetchChannelPage, readChannelAnswer } from './channel-page';
import { Post } from '../model/post';
import { QueryFilter } from '../model/query-filter';

/** Fetches and parses one preview page; never rejects in the product (see `fetchMessages`). */
export type MessageFetcher = (url: string, timeoutMs: number) => Promise<FetchResult>;

/** Reads one preview page and tells how it went; never rejects in the product (see `readChannelPage`). */
export type ChannelPageReader = (url: string, timeoutMs: number) => Promise<ChannelPageRead>;

/** Told how each channel's first page was read, once per channel and start. */
export type OutcomeCallback = (channel: Channel, outcome: ChannelOutcome) => void;

/** Called after each batch of a start with the channels covered so far and their total. */
export type ProgressCallback = (done: number, total: number) => void;

/** A channel's next, older page still to fetch. */
export interface PendingPage {
  channel: Channel;
  url: string;
}

export interface BatchResult {
  messages: Post[];
  pages: PendingPage[];
}

/** What the message list asks of a flow. */
export interface MessageFlow {
  start(channels: readonly Channel[], onProgress?: ProgressCallback): Promise<Post[]>;
  continue(): Promise<Post[]>;
  hasMore(): boolean;
  isStarted(): boolean;
}

export interface FlowOptions {
  /**
   * Replaces the host's page fetch; the flow still parses each answer with the page parser, after
   * the next batch's fetches are on their way (tests, tools).
   */
  pageFetcher?: PageAnswerFetcher;
  /** Replaces the page reader with a fetcher that tells nothing but the result (tests, tools). */
  fetcher?: MessageFetcher;
  /** Replaces the page reader; the product uses `readChannelPage`. */
  reader?: ChannelPageReader;
  /** Told how each channel's first page was read by a start that was not superseded. */
  onOutcome?: OutcomeCallback;
  /** Time limit of one page fetch; 10 seconds unless a test needs a shorter one. */
  fetchTimeoutMs?: number;
  /** How long an answer waits for the rest of its batch (`READ_HOLD_MS` unless a test needs another). */
  readHoldMs?: number;
  /** Told of every page read from the network (first pages, older pages, search steps), with the address read. */
  onPageRead?: PageReadCallback;
  /** Answers older pages from what was kept before the network is asked. */
  history?: PageHistory;
}

/** Told of a page read from the network: the channel, the address read and what it gave. */
export type PageReadCallback = (channel: Channel, url: string, read: ChannelPageRead) => void;

/** Older pages kept from earlier reads. */
export interface PageHistory {
  /** The page `url` from what is kept, or another address to fetch instead; undefined: fetch `url`. */
  olderPage(url: string): Promise<{ read: ChannelPageRead } | { url: string } | undefined>;
}

const FETCH_TIMEOUT_MS = 10_000;

/**
 * One page read in two steps: the fetch (network time, the page thread free) and the reading of
 * its answer (page thread time). A reader given whole does everything in its first step.
 */
interface PageSteps {
  fetch(url: string, timeoutMs: number): Promise<unknown>;
  read(answer: unknown, url: string): ChannelPageRead | undefined;
}

/**
 * How long an answer waits for the rest of its batch before it is read anyway. Answers that come
 * back together are all in before the first is read, so the next batch goes out at once; an answer
 * whose batch waits for a slow channel is read meanwhile, while the page thread would idle.
 */
const READ_HOLD_MS = 50;

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Resolves in a later task, after the tasks already queued (such as arrived fetch answers). */
function nextTask(): Promise<void> {
  return delay(0);
}

/** How one entry of a batch went: read (from the network at `url`, or from what was kept), or failed with a reason. */
type EntryRead = { read: ChannelPageRead | undefined; url: string; kept?: true } | { failure: unknown; url: string };

function pageSteps(options: FlowOptions): PageSteps {
  const { reader, fetcher, pageFetcher } = options;
  const whole = (answer: unknown) => answer as ChannelPageRead | undefined;
  if (reader) return { fetch: reader, read: whole };
  if (fetcher) return { fetch: async (url, timeout) => ({ result: await fetcher(url, timeout), outcome: { kind: 'ok' } }), read: whole };
  const fetch = pageFetcher ?? fetchChannelPage;
  return { fetch, read: (answer, url) => readChannelAnswer(answer as Awaited<ReturnType<PageAnswerFetcher>>, url) };
}
const SEARCH_MAX_AGE_HOUR = 365 * 24;

/** "start_10437": tells the batches apart in the log. */
function batchLabel(kind: string): string {
  return `${kind}_${10000 + Math.floor(Math.random() * 1000)}`;
}

export abstract class BatchFlow implements MessageFlow {
  protected _pages: PendingPage[] = [];
  protected _isStarted = false;
  protected _isExhausted = false;
  protected readonly _batchSize: number;
  protected readonly _logId: string;
  private readonly _steps: PageSteps;
  private readonly _fetchTimeoutMs: number;
  private readonly _readHoldMs: number;
  private readonly _onPageRead: PageReadCallback | undefined;
  private readonly _history: PageHistory | undefined;
  /** Told how each channel's first page was read; the owner may set it after construction. */
  onOutcome: OutcomeCallback | undefined;
  // Every start begins a new generation. A start or continue that finds a newer generation when
  // its fetches come back belongs to a list that was replaced (refresh, other channels): its
  // posts and pages are dropped so they never mix into the new queue.
  private _generation = 0;

  protected constructor(batchSize: number, logId: string, options: FlowOptions = {}) {
    this._batchSize = Math.max(1, Math.floor(batchSize));
    this._logId = logId;
    this._steps = pageSteps(options);
    this.onOutcome = options.onOutcome;
    this._fetchTimeoutMs = options.fetchTimeoutMs ?? FETCH_TIMEOUT_MS;
    this._readHoldMs = options.readHoldMs ?? READ_HOLD_MS;
    this._onPageRead = options.onPageRead;
    this._history = options.history;
  }

  /** The age limit in hours; 0 = no limit. */
  protected abstract getMaxAgeHour(): number;

  /** The URL actually fetched for a channel or page URL. */
  protected fixFetchUrl(url: string): string {
    return url;
  }

  /**
   * Loads the first page of every channel; the kept posts in batch order. The batches follow each
   * other, but a batch's fetches go out as soon as every fetch of the batch before it has come
   * back: while one batch is parsed, the next is on the wire, and never more than one batch is.
   */
  async start(channels: readonly Channel[], onProgress?: ProgressCallback): Promise<Post[]> {
    const generation = ++this._generation;
    this._pages = [];
    this._isStarted = true;
    this._isExhausted = false;

    const slices: PendingPage[][] = [];
    for (let from = 0; from < channels.length; from += this._batchSize) {
      slices.push(channels.slice(from, from + this._batchSize).map((channel) => ({ channel, url: channel.url })));
    }
    const reads: Array<Promise<EntryRead[]>> = [];
    // A superseded start sends nothing more.
    const launch = (index: number): void => {
      if (index >= slices.length || generation !== this._generation) return;
      reads[index] = this._launchBatch(slices[index], () => launch(index + 1), index + 1 < slices.length);
    };
    launch(0);

    const result: Post[] = [];
    const total = channels.length;
    let done = 0;
    for (let index = 0; index < slices.length; index++) {
      const entries = slices[index];
      const read = generation === this._generation ? await reads[index] : undefined;
      if (read === undefined || generation !== this._generation) return this._dropSuperseded('start');
      const batch = this._takeBatch(entries, read, this.getMaxAgeHour(), batchLabel('start'));
      batch.outcomes.forEach((outcome, at) => this._report(entries[at].channel, outcome));
      result.push(...batch.messages);
      // A batch that kept nothing pages no further, not even for channels that had a next page.
      if (batch.messages.length > 0) this._pages.push(...batch.pages);
      done += entries.length;
      onProgress?.(done, total);
    }
    if (result.length === 0 || this._pages.length === 0) this._isExhausted = true;
    return result;
  }

  /** Fetches the next batch of queued older pages; the kept posts in batch order. */
  async continue(): Promise<Post[]> {
    if (this._isExhausted) return [];
    if (this._pages.length === 0) {
      this._isExhausted = true;
      return [];
    }
    const generation = this._generation;
    const entries = this._pages.splice(0, this._batchSize);
    const read = await this._launchBatch(entries, () => undefined, false);
    if (generation !== this._generation) return this._dropSuperseded('continue');
    const batch = this._takeBatch(entries, read, this.getMaxAgeHour(), batchLabel('cont'));

    if (batch.messages.length > 0) this._pages.push(...batch.pages);
    // A batch that keeps nothing ends the flow even with other channels' pages still queued.
    if (batch.messages.length === 0 || this._pages.length === 0) this._isExhausted = true;
    return batch.messages;
  }

  hasMore(): boolean {
    if (this._isExhausted) return false;
    return !this._isStarted || this._pages.length > 0;
  }

  isStarted(): boolean {
    return this._isStarted;
  }

  private _report(channel: Channel, outcome: ChannelOutcome): void {
    try {
      this.onOutcome?.(channel, outcome);
    } catch (error) {
      Logger.error('Channel outcome listener failed:', error);
    }
  }

  private _tellPageRead(channel: Channel, url: string, read: ChannelPageRead): void {
    try {
      this._onPageRead?.(channel, url, read);
    } catch (error) {
      Logger.error('Page listener failed:', error);
    }
  }

  /**
   * Queues older pages to read on request, one per channel not queued yet: a list painted from
   * what was kept pages back from its oldest posts even when the network gave nothing.
   */
  queueOlder(pages: readonly PendingPage[]): void {
    const queued = new Set(this._pages.map((page) => page.channel.id));
    for (const page of pages) {
      if (queued.has(page.channel.id)) continue;
      queued.add(page.channel.id);
      this._pages.push(page);
    }
    if (this._pages.length > 0) this._isExhausted = false;
  }

  private _dropSuperseded(operation: string): Post[] {
    Logger.debug(`${this._logId} ${operation} superseded by a newer start; results dropped`);
    return [];
  }

  /**
   * Starts the fetches of all entries at once; each answer is read in a task of its own.
   * `onFetched` runs once every fetch has come back, before the answers still unread are read.
   * With `nextBatchWaits`, an answer is held for the rest of its batch (up to the read hold), so
   * that reading it never holds back the arrival that sends the next batch; otherwise it is read
   * as it comes.
   */
  private _launchBatch(entries: readonly PendingPage[], onFetched: () => void, nextBatchWaits: boolean): Promise<EntryRead[]> {
    let waiting = entries.length;
    let everyFetchBack!: () => void;
    const allBack = new Promise<void>((resolve) => (everyFetchBack = resolve));
    const batchBack = (): void => {
      onFetched();
      everyFetchBack();
    };
    const fetched = (): void => {
      if (--waiting === 0) batchBack();
    };
    if (waiting === 0) batchBack();
    return Promise.all(
      entries.map(async (entry): Promise<EntryRead> => {
        let url = this.fixFetchUrl(entry.url);
        let answer: unknown;
        try {
          const kept = this._history && entry.url !== entry.channel.url ? await this._history.olderPage(url) : undefined;
          if (kept && 'read' in kept) {
            fetched();
            await nextTask();
            return { read: kept.read, url, kept: true };
          }
          if (kept) url = kept.url;
          answer = await this._steps.fetch(url, this._fetchTimeoutMs);
        } catch (failure) {
          fetched();
          return { failure, url };
        }
        fetched();
        // Answers of one batch come back close together. Reading this one at once would hold the
        // others' arrival, and with it the next batch's start, behind its parse: read it in a
        // task of its own, after the answers already in.
        if (nextBatchWaits) await Promise.race([allBack, delay(this._readHoldMs)]);
        await nextTask();
        try {
          return { read: this._steps.read(answer, url), url };
        } catch (failure) {
          return { failure, url };
        }
      }),
    );
  }

  /** The read entries taken in entry order, not in the order their answers came. */
  private _takeBatch(entries: readonly PendingPage[], reads: readonly EntryRead[], maxAgeHour: number, label: string): BatchResult & { outcomes: ChannelOutcome[] } {
    const batch: BatchResult & { outcomes: ChannelOutcome[] } = { messages: [], pages: [], outcomes: [] };
    reads.forEach((entry, index) => {
      const read = 'read' in entry ? entry.read : undefined;
      if (!read?.result) {
        const reason = 'failure' in entry ? entry.failure : 'no answer';
        batch.outcomes[index] = { kind: 'failed', reason: reason instanceof Error ? reason.message : String(reason) };
        this._tellPageRead(entries[index].channel, entry.url, { result: { messages: [], nextUrl: null }, outcome: batch.outcomes[index] });
        return;
      }
      if (!('kept' in entry)) this._tellPageRead(entries[index].channel, entry.url, read);
      const { messages, nextUrl } = read.result;
      const stats = Post.ageStats(messages ?? [], maxAgeHour);
      const outcome = read.outcome ?? { kind: 'ok' };
      // A page that held posts, all past the date limit: an empty list says so.
      batch.outcomes[index] = outcome.kind === 'ok' && stats.ok.length === 0 && stats.ageOld > 0 ? { ...outcome, olderThanLimit: true } : outcome;
      batch.messages.push(...stats.ok);
      if (nextUrl && stats.ageOld === 0) batch.pages.push({ channel: entries[index].channel, url: nextUrl });
    });
    Logger.debug(`${this._logId} ${label}`, { fetched: entries.length, kept: batch.messages.length, pages: batch.pages.length, maxAgeHour });
    return batch;
  }
}

/** The flow of the channels being read; its age limit follows the active topic's settings. */
export class DateLimitedFlow extends BatchFlow {
  private readonly _settings: Pick<Settings, 'ef_fetchDateLimit'>;

  constructor(settings: Pick<Settings, 'ef_fetchDateLimit'>, batchSize: number, options: FlowOptions = {}) {
    super(batchSize, 'b<>', options);
    this._settings = settings;
  }

  protected getMaxAgeHour(): number {
    const days = Number(this._settings.ef_fetchDateLimit);
    return days > 0 ? days * 24 : 0;
  }
}

/** A flow that pages up to a year deep for a search; the words only name it. */
export class SearchFlow extends BatchFlow {
  private readonly _searchWords: string;

  constructor(searchWords: string, batchSize: number, options: FlowOptions = {}) {
    super(batchSize, `s<${searchWords}>`, options);
    this._searchWords = searchWords;
  }

  get searchWords(): string {
    return this._searchWords;
  }

  protected getMaxAgeHour(): number {
    return SEARCH_MAX_AGE_HOUR;
  }
}

/** The flow of a search without words: nothing to load. */
export class EmptyFlow implements MessageFlow {
  async start(): Promise<Post[]> {
    return [];
  }

  async continue(): Promise<Post[]> {
    return [];
  }

  hasMore(): boolean {
    return false;
  }

  isStarted(): boolean {
    return false;
  }
}

/** Owns the date-limited flow of the main window and a cache of search flows. */
export class ChannelLoader {
  private readonly _BATCH_SIZE = 7;
  private _activeBatchFlow: DateLimitedFlow | undefined;
  private readonly _flowCache = new Map<string, SearchFlow>();
  private readonly _messageSearch = new QueryFilter();
  private readonly _emptyFlow = new EmptyFlow();
  private readonly _settings: Pick<Settings, 'ef_fetchDateLimit'>;
  private readonly _options: FlowOptions;

  constructor(settings: Pick<Settings, 'ef_fetchDateLimit'>, options: FlowOptions = {}) {
    this._settings = settings;
    this._options = options;
  }

  /** The date-limited flow, shared by reading, "load more" and the automatic refresh. */
  get batchFlow(): DateLimitedFlow {
    this._activeBatchFlow ??= new DateLimitedFlow(this._settings, this._BATCH_SIZE, this._options);
    return this._activeBatchFlow;
  }

  /** The search flow for `query`, kept with its queue for the same terms; empty without terms. */
  searchFlow(query: string): MessageFlow {
    const words = this._messageSearch.getSearchWords(query);
    if (words === '') return this._emptyFlow;
    let flow = this._flowCache.get(words);
    if (!flow) {
      // Only the reading flow tells how channels load; a search pages through the same channels.
      flow = new SearchFlow(words, this._BATCH_SIZE, { ...this._options, onOutcome: undefined });
      this._flowCache.set(words, flow);
    }
    return flow;
  }

  /**
   * Forgets every search flow: a search started over other channels must not page on into the
   * list of a new topic or channel.
   */
  resetSearches(): void {
    this._flowCache.clear();
  }

  /** Forgets the date-limited flow and every search flow. */
  resetState(): void {
    this._activeBatchFlow = undefined;
    this._flowCache.clear();
  }
}
