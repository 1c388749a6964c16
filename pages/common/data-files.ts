// Data files of the data server: where they are, how one is read (fetch → open the envelope →
// check the payload), and what each reader logs when a file fails. Readers call `readDataFile`
// and get either an accepted payload or a failure that has already been logged; nothing throws.
import { fetchRemote } from './bridge/page-fetch';
import type { ChannelListEntry } from './channel';
import { Cipher, EnvelopeError, type EnvelopeErrorCallback } from './cipher';
import { appConfig } from './config';
import { Logger } from './logger';

/** One entry of a popular-channel list file; the Channel record owns its form. */
export type { ChannelListEntry };

/** The data server's files (paths below the base URL). */
export const DataPath = {
  autoTopics: '/v1/auto-topics.dat',
  topicGroups: '/v1/topic-groups.dat',
  channelsHe: '/v1/cb-heb.dat',
  channelsEn: '/v1/cb-eng.dat',
  banners: '/v1/data.dat',
  update: '/v1/update.dat',
} as const;

/** The data server base URL followed by `path`. */
export function dataFile(path: string): string {
  return appConfig().dataServer + path;
}

/**
 * A URL named by the data (a group file's `download`, a mega topic's `source`). Absolute URLs are
 * taken as they are; a root-relative path ("/v1/…") lies on the data server, which lets one data
 * set be served from any host.
 */
export function resolveDataUrl(url: string): string {
  return url.startsWith('/') && !url.startsWith('//') ? dataFile(url) : url;
}

// ---- Payloads -------------------------------------------------------------------------------

export type JsonObject = Record<string, unknown>;

export interface AutoTopicsPayload extends JsonObject {
  type: 'auto-topics';
  /** Topic JSON objects, in display order. */
  topics?: unknown;
}

export interface TopicGroupsPayload extends JsonObject {
  type: 'topic-groups';
  /** Group entries; anything other than a list counts as empty. */
  groups?: unknown;
}

/** One collection: the element of a catalogue's `groups` and the payload of a group file. */
export interface GroupEntry extends JsonObject {
  name?: string;
  locale?: string;
  about?: string;
  topics?: unknown;
  download?: string;
  source?: string;
  megaTopic?: number;
  cChannels?: number;
}

export interface BannersPayload extends JsonObject {
  type: 'banners';
  /** Banner entries; anything other than a list counts as empty. */
  banners?: unknown;
  /** Banner spacing in rows; missing or 0 keeps the table's own spacing. */
  blockSize?: number;
}

export interface BannerEntry extends JsonObject {
  /** "T" table views, "G" cards view, "V" post viewer. */
  size?: string;
  image?: string;
  link?: string;
  html?: string;
  frame?: string;
}

export interface UpdateInfo extends JsonObject {
  version: string;
  download: string;
}

export interface SourcePayload extends JsonObject {
  channels?: unknown;
  topics?: unknown;
}

export interface PayloadOfKind {
  'auto-topics': AutoTopicsPayload;
  'topic-groups': TopicGroupsPayload;
  group: GroupEntry;
  'channel-list': ChannelListEntry[];
  banners: BannersPayload;
  update: UpdateInfo;
  source: SourcePayload;
}

export type DataKind = keyof PayloadOfKind;

// ---- Payload checks -------------------------------------------------------------------------

/** A JSON object: not null, not a list. */
export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isFilledText(value: unknown): boolean {
  return typeof value === 'string' && value !== '';
}

/** The channel entries a source payload names: the first topic's `channels` win over `channels`. */
export function sourceChannels(payload: unknown): unknown[] | null {
  if (!isObject(payload)) return null;
  if (Array.isArray(payload.topics)) {
    const first: unknown = payload.topics[0];
    return isObject(first) && Array.isArray(first.channels) ? first.channels : null;
  }
  return Array.isArray(payload.channels) ? payload.channels : null;
}

interface KindCheck {
  /** The `type` the payload must carry; kinds without one are recognised by shape alone. */
  type?: string;
  shape: 'object' | 'list';
  /** A further condition for the payload to be usable; gives the reason when it is not. */
  usable?: (payload: JsonObject) => string | null;
}

const CHECKS: Record<DataKind, KindCheck> = {
  'auto-topics': { type: 'auto-topics', shape: 'object' },
  'topic-groups': { type: 'topic-groups', shape: 'object' },
  group: { shape: 'object' },
  'channel-list': { shape: 'list' },
  banners: { type: 'banners', shape: 'object' },
  update: {
    shape: 'object',
    usable: (p) => (isFilledText(p.version) && isFilledText(p.download) ? null : 'no version or download'),
  },
  source: {
    shape: 'object',
    usable: (p) => {
      const channels = sourceChannels(p);
      if (channels === null) return 'no channel list';
      return channels.length === 0 ? 'empty channel list' : null;
    },
  },
};

/** Why `payload` is not a usable payload of `kind`, or null when it is. */
export function payloadProblem(kind: DataKind, payload: unknown): string | null {
  const check = CHECKS[kind];
  if (payload === null || payload === undefined) return 'no payload';
  if (check.shape === 'list') return Array.isArray(payload) ? null : 'not a list';
  if (!isObject(payload)) return 'not an object';
  if (check.type !== undefined && payload.type !== check.type) {
    return `type is ${JSON.stringify(payload.type ?? null)}, expected "${check.type}"`;
  }
  return check.usable?.(payload) ?? null;
}

// ---- Reading --------------------------------------------------------------------------------

/** Fetches a URL as text within `timeoutMs`; undefined when nothing came. */
export type FetchText = (url: string, timeoutMs: number) => Promise<string | undefined>;

export type DataFileFailure =
  /** The fetch gave nothing. */
  | 'no-text'
  /** The envelope could not be opened (`err` tells why). */
  | 'envelope'
  /** The payload is missing, of another kind or unusable. */
  | 'rejected'
  /** Something raised: the fetch, or the envelope callback of a reader that raises. */
  | 'exception';

export type DataFileRead<T> =
  | { payload: T; failure: null; err: 0 }
  | { payload: null; failure: DataFileFailure; err: number; cause: unknown };

export interface ReadOptions {
  /** How to fetch: the page bridge's fetch service unless given (the updater passes the host command). */
  fetchText?: FetchText;
  /** The reader's subject for its log texts: a list's locale, a mega topic's name. */
  label?: string;
}

interface FailureDetail {
  url: string;
  label: string;
  err: number;
  cause: unknown;
  payload: unknown;
}

interface Reader {
  timeoutMs: number;
  onEnvelopeError?: EnvelopeErrorCallback;
  report(failure: DataFileFailure, detail: FailureDetail): void;
}

function raise(prefix: string): EnvelopeErrorCallback {
  return (code) => {
    throw new Error(prefix + code);
  };
}

// How each reader opens its file and reports a failure. Texts are the readers' own.
const READERS: Record<DataKind, Reader> = {
  'auto-topics': {
    timeoutMs: 15000,
    onEnvelopeError: raise('Failed to decrypt remote topics: '),
    report: (failure, d) => {
      if (failure === 'exception') Logger.error('Error loading remote topics:', d.cause);
      else Logger.warn('Auto-Topics Rejected');
    },
  },
  'topic-groups': {
    timeoutMs: 15000,
    onEnvelopeError: (code) => Logger.error('Decryption Error:', code),
    report: (failure, d) => {
      Logger.error('Error loading Topic Groups:', failure === 'exception' ? d.cause : new Error('Invalid data format'));
    },
  },
  group: {
    timeoutMs: 15000,
    onEnvelopeError: raise('Failed to decrypt remote topics: '),
    report: (failure, d) => {
      if (failure === 'exception') Logger.warn('Failed to load remote group from ' + d.url, d.cause);
    },
  },
  'channel-list': {
    timeoutMs: 15000,
    onEnvelopeError: raise('Failed to decrypt remote topics: '),
    report: (_failure, d) => {
      // Always printed, also in the shipped build.
      console.error(`Error loading popular channels for [${d.label}] from ${d.url}:`, d.cause);
    },
  },
  banners: {
    timeoutMs: 15000,
    onEnvelopeError: raise('Failed to decrypt remote banners: '),
    report: (failure, d) => {
      if (failure === 'no-text') Logger.warn('Remote banner fetch returned null');
      else if (failure === 'exception') Logger.warn('Failed to load remote banners:', d.cause);
      else Logger.warn('Banners Rejected');
    },
  },
  update: {
    timeoutMs: 5000,
    report: (failure, d) => {
      if (failure === 'no-text') {
        Logger.debug('Updater: No update data returned.');
      } else if (failure === 'exception') {
        Logger.error('Updater: Error during check for updates:', d.cause);
      } else if (failure === 'envelope' || d.payload === null || d.payload === undefined) {
        const error = new Error('Could not decrypt update data: error code ' + d.err);
        Logger.error('Updater: Error during check for updates:', error);
      } else {
        Logger.warn('Updater: Invalid update info payload:', d.payload);
      }
    },
  },
  source: {
    timeoutMs: 3000,
    report: (failure, d) => {
      // Always printed, also in the shipped build.
      if (failure === 'exception') console.error(`Failed to fetch channels for topic [${d.label}] from source: ${d.url}`, d.cause);
    },
  },
};

/** The time limit with which each kind of file is fetched. */
export function dataFileTimeout(kind: DataKind): number {
  return READERS[kind].timeoutMs;
}

/**
 * Reads one data file of `kind` from `url` (absolute, or a path on the data server): fetches it
 * with the kind's time limit, opens the envelope with the reader's error callback and checks the
 * payload. Every failure is logged with the reader's texts and returned; nothing raises.
 */
export async function readDataFile<K extends DataKind>(
  kind: K,
  url: string,
  options: ReadOptions = {},
): Promise<DataFileRead<PayloadOfKind[K]>> {
  const reader = READERS[kind];
  const fetchText = options.fetchText ?? fetchRemote;
  const fail = (failure: DataFileFailure, err: number, cause: unknown, payload: unknown = null) => {
    try {
      reader.report(failure, { url, label: options.label ?? '', err, cause, payload });
    } catch {
      // A log line must not turn a failed read into a raise.
    }
    return { payload: null, failure, err, cause };
  };

  let envelopeCode = 0;
  const onEnvelopeError: EnvelopeErrorCallback = (code) => {
    envelopeCode = code;
    reader.onEnvelopeError?.(code);
  };
  try {
    const text = await fetchText(resolveDataUrl(url), reader.timeoutMs);
    if (text === undefined || text === null || text === '') {
      return fail('no-text', EnvelopeError.NoInput, new Error('no answer from ' + url));
    }
    const { data, err } = Cipher.decJ1(text, onEnvelopeError);
    if (err !== EnvelopeError.None) {
      return fail('envelope', err, new Error('envelope error code ' + err));
    }
    const problem = payloadProblem(kind, data);
    if (problem !== null) return fail('rejected', err, new Error(problem), data);
    return { payload: data as PayloadOfKind[K], failure: null, err: 0 };
  } catch (error) {
    return fail('exception', envelopeCode, error);
  }
}
