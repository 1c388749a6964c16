// A topic: a named, ordered channel list read as one merged feed, with optional per-topic
// overrides of the global settings (null inherits). A mega topic names a remote source file
// instead of listing its channels; they are fetched when it is first opened and cached a day.
import { msg } from '../base/locale';
import { Logger } from '../base/logger';
import { Channel, type ChannelEntry } from './channel';
import { Cipher } from './cipher';
import { isObject } from './data-payloads';

export enum TableMode {
  TableInline = 1,
  TableWindow = 2,
  Grid = 3,
}

export enum SideMode {
  Show = 1,
  Hide = 2,
  None = 3,
}

/** Most channels one topic may hold; a topic with more is read one channel at a time. */
export const MAX_PER_GROUP = 20;

/** Mega-topic channel lists stay in the value cache this long. */
export const SOURCE_CACHE_LIFETIME_MS = 86_400_000;

/** Time limit of a mega topic's source-file fetch. */
export const SOURCE_FETCH_TIMEOUT_MS = 3000;

/**
 * Where mega topics find their channel lists: the value cache and the source files. The services
 * layer supplies it when it loads; until then a mega topic can only use the channels it stores.
 */
export interface TopicSources {
  getCache(name: string): Promise<unknown>;
  setCache(name: string, value: unknown, lifetimeMs: number): Promise<void>;
  /** The channel entries a source file names; null when it cannot be read or names none. */
  readSource(source: string, label: string): Promise<unknown[] | null>;
}

let topicSources: TopicSources | null = null;

/** The JSON form of a topic, as stored, backed up, exported and published. */
export interface TopicJson {
  name: string;
  tableMode: TableMode | null;
  sideMode: SideMode | null;
  filterWords: string[] | null;
  highlightWords: string[] | null;
  fetchDateLimit: number | null;
  refreshInterval: number | null;
  notifyWords: string[] | null;
  singleMode: number;
  megaTopic: number;
  source: string;
  cChannels: number;
  channels: ChannelEntry[];
}

/** The fields `copy` takes over from another topic when they are set there. */
const COPIED_FIELDS = [
  'tableMode',
  'sideMode',
  'fetchDateLimit',
  'refreshInterval',
  'filterWords',
  'highlightWords',
  'notifyWords',
  'singleMode',
  'megaTopic',
  'source',
  'cChannels',
] as const;

export class Topic {
  name: string;
  readonly isRemote: boolean;
  channels: Channel[] = [];
  tableMode: TableMode | null = null;
  sideMode: SideMode | null = null;
  fetchDateLimit: number | null = null;
  refreshInterval: number | null = null;
  filterWords: string[] | null = null;
  highlightWords: string[] | null = null;
  notifyWords: string[] | null = null;
  singleMode = 0;
  megaTopic = 0;
  source = '';
  cChannels = 0;
  isLoaded = false;
  /** Entries of a mega topic kept for instantiation when the topic is opened. */
  private _rawChannels: ChannelEntry[] | null = null;

  constructor(name: string, isRemote = false) {
    this.name = name;
    this.isRemote = isRemote;
  }

  /** Sets where mega topics read their cache and source files from. */
  static useSources(sources: TopicSources | null): void {
    topicSources = sources;
  }

  get isSingleMode(): boolean {
    return this.singleMode !== 0 || this.megaTopic !== 0 || this.channels.length > MAX_PER_GROUP;
  }

  get isMegaTopic(): boolean {
    return this.megaTopic !== 0;
  }

  get id(): string {
    return (this.isRemote ? 'r_' : 'l_') + this.name;
  }

  /** Deterministic and URL-safe: the address fragment that selects this topic. */
  get hash(): string {
    return Cipher.enc3('tt=' + this.id) ?? '';
  }

  get url(): string {
    return `${location.origin}${location.pathname}#${this.hash}`;
  }

  private get _cacheName(): string {
    return 'mega_topic_' + this.source;
  }

  setSingleMode(on: boolean): void {
    this.singleMode = on ? 1 : 0;
  }

  add(channel: Channel): void {
    this.channels.push(channel);
  }

  /** Takes channel entries: a mega topic keeps them for later, any other topic builds its channels now. */
  loadLocalSync(entries: readonly unknown[]): void {
    const kept = entries.filter(isObject).map((entry) => ({ name: entry.name, url: entry.url }) as ChannelEntry);
    if (this.isMegaTopic) {
      this._rawChannels = kept;
      this.isLoaded = false;
    } else {
      this._instantiate(kept);
    }
  }

  /**
   * Builds `channels` anew from entries, a mega topic's too (an import that adds channels to it):
   * links made canonical, unusable ones skipped, names made unique; the topic is then loaded.
   */
  loadChannels(entries: readonly unknown[]): void {
    this._instantiate(entries);
  }

  /** Makes `channels` ready before the topic is opened. */
  async ensureLoaded(): Promise<void> {
    if (this.isLoaded) return;
    if (this._rawChannels && this._rawChannels.length > 0) {
      this._instantiate(this._rawChannels);
      return;
    }
    if (await this.loadFromCache()) return;
    if (this.source.trim() !== '') await this.fetchSourceChannels();
    // A source that could not be read leaves the topic empty until it is built again from storage.
    this.isLoaded = true;
  }

  /** Fills a mega topic's channels from the value cache only; true when it did. */
  async loadFromCache(): Promise<boolean> {
    if (this.source.trim() === '' || !topicSources) return false;
    try {
      const cached = await topicSources.getCache(this._cacheName);
      if (Array.isArray(cached) && cached.length > 0) {
        this._instantiate(cached);
        return true;
      }
    } catch (error) {
      console.warn('Failed to read cache for topic [' + this.name + ']', error);
    }
    return false;
  }

  /** Fills a mega topic's channels from the cache or else from its source file. */
  async fetchSourceChannels(): Promise<void> {
    if (this.source.trim() === '') return;
    const sources = topicSources;
    if (!sources) {
      Logger.warn('No source reader for topic [' + this.name + ']');
      return;
    }
    try {
      const cached = await sources.getCache(this._cacheName);
      if (Array.isArray(cached) && cached.length > 0) {
        this._instantiate(cached);
        return;
      }
      // The reader logs its own failures; an unusable payload (no list, an empty one) gives null.
      const list = await sources.readSource(this.source, this.name);
      if (!list || list.length === 0) return;
      this._instantiate(list);
      await sources.setCache(this._cacheName, list, SOURCE_CACHE_LIFETIME_MS);
    } catch (error) {
      console.error('Failed to fetch channels for topic [' + this.name + '] from source: ' + this.source, error);
    }
  }

  asJson(): TopicJson {
    let channels: ChannelEntry[] = [];
    if (this.isLoaded) channels = this.channels.map((channel) => ({ name: channel.name, url: channel.url }));
    else if (this._rawChannels) channels = this._rawChannels.map((entry) => ({ name: entry.name, url: entry.url }));
    return {
      name: this.name,
      tableMode: this.tableMode,
      sideMode: this.sideMode,
      filterWords: this.filterWords,
      highlightWords: this.highlightWords,
      fetchDateLimit: this.fetchDateLimit,
      refreshInterval: this.refreshInterval,
      notifyWords: this.notifyWords,
      singleMode: this.singleMode,
      megaTopic: this.megaTopic,
      source: this.source,
      cChannels: this.cChannels,
      channels,
    };
  }

  /** Takes over the other topic's settings where they are set; name, channels and origin stay. */
  copy(other: Topic): void {
    const target = this as unknown as Record<string, unknown>;
    const source = other as unknown as Record<string, unknown>;
    for (const field of COPIED_FIELDS) {
      const value = source[field];
      if (value !== null && value !== undefined) target[field] = value;
    }
  }

  /** One topic from its JSON form; the name is taken as given (see `fromJsonArr` for cleaning). */
  static async fromJson(json: Record<string, unknown>, isRemote = false): Promise<Topic> {
    const topic = new Topic(typeof json.name === 'string' ? json.name : '', isRemote);
    topic.tableMode = readMode(json.tableMode) as TableMode | null;
    topic.sideMode = readMode(json.sideMode) as SideMode | null;
    topic.filterWords = (json.filterWords ?? null) as string[] | null;
    topic.highlightWords = (json.highlightWords ?? null) as string[] | null;
    topic.fetchDateLimit = (json.fetchDateLimit ?? null) as number | null;
    topic.refreshInterval = (json.refreshInterval ?? null) as number | null;
    topic.notifyWords = (json.notifyWords ?? null) as string[] | null;
    topic.singleMode = (json.singleMode ?? 0) as number;
    topic.megaTopic = (json.megaTopic ?? 0) as number;
    // A source that is not text names no file; keeping it would break every later read of it.
    topic.source = typeof json.source === 'string' ? json.source : '';
    topic.cChannels = (json.cChannels ?? 0) as number;
    if (Array.isArray(json.channels)) topic.loadLocalSync(json.channels);
    else if (!topic.isMegaTopic) topic.isLoaded = true;
    return topic;
  }

  /**
   * Topics from a list of JSON forms, in list order. Blank names become "Unnamed"; repeated names
   * are numbered. Anything but a list gives no topics, and elements that are not objects are skipped.
   */
  static async fromJsonArr(list: unknown, isRemote = false): Promise<Topic[]> {
    if (!Array.isArray(list)) return [];
    const elements = list.filter(isObject);
    const unnamed = msg('168f6756_ba0b_4c33_93b2_0170b8ea3251', 'Unnamed');
    const { names } = numberDuplicates(elements.map((element) => cleanName(element.name, unnamed)));
    return Promise.all(elements.map((element, i) => Topic.fromJson({ ...element, name: names[i] }, isRemote)));
  }

  /** Builds `channels` from entries: links made canonical (unusable ones skipped), names made unique. */
  private _instantiate(entries: readonly unknown[]): void {
    const noName = msg('7e577975_7396_4c5e_89e5_066bfd6be048', 'No-Name');
    const usable: { url: string; name: string }[] = [];
    for (const entry of entries) {
      if (!isObject(entry) || typeof entry.url !== 'string') continue;
      const url = Channel.normalizeLink(entry.url);
      if (!url) continue;
      usable.push({ url, name: cleanName(entry.name, noName) });
    }
    const { names, repeated } = numberDuplicates(usable.map((entry) => entry.name));
    if (repeated.size > 0) Logger.debug('Duplicate Names Found:', Object.fromEntries(repeated));
    this.channels = usable.map((entry, i) => Channel.fromUrlName(entry.url, names[i]));
    this._rawChannels = null;
    this.isLoaded = true;
  }
}

/** The labels of the view modes, in the interface language; each map is built on first use. */
export class ModeLabels {
  private static _tableModes: Map<TableMode, string> | null = null;
  private static _sideModes: Map<SideMode, string> | null = null;

  static get TableMode(): Map<TableMode, string> {
    ModeLabels._tableModes ??= new Map([
      [TableMode.TableInline, msg('c3a1b2e9_7f8a_4b3e_8d2a_5b9c3f1e4a2d', '☰ Expandable table')],
      [TableMode.TableWindow, msg('f4a2c1b8_9d63_4f8b_8d2f_81434c9c10f8', '🪟 Table + modal window')],
      [TableMode.Grid, msg('a8f9c1b2_e3d4_45f6_a7b8_c9d0e1f2a3b4', '☷ Cards + modal window')],
    ]);
    return ModeLabels._tableModes;
  }

  static get SideMode(): Map<SideMode, string> {
    ModeLabels._sideModes ??= new Map([
      [SideMode.Show, msg('f4a2b1c3_d7e8_4f9a_9012_3b4c5d6e7f8a', 'Show sidebar')],
      [SideMode.Hide, msg('e9d8c7b6_a5f4_4321_8b7a_6c5d4e3f2a1b', 'Hide sidebar')],
      [SideMode.None, msg('a1b2c3d4_e5f6_4a4a_8b8b_c1c1c1c1c1c1', 'No sidebar')],
    ]);
    return ModeLabels._sideModes;
  }
}

/** A mode override as a number; missing, null, zero or non-numeric means no override. */
function readMode(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  const mode = Number(value);
  return Number.isNaN(mode) || mode === 0 ? null : mode;
}

/** The trimmed name, or `fallback` when it is blank. */
function cleanName(name: unknown, fallback: string): string {
  const text = typeof name === 'string' ? name.trim() : name === null || name === undefined ? '' : String(name).trim();
  return text === '' ? fallback : text;
}

/** Every occurrence of a repeated name, the first too, gets " [k]", k counting per name in list order. */
function numberDuplicates(names: readonly string[]): { names: string[]; repeated: Map<string, number> } {
  const counts = new Map<string, number>();
  for (const name of names) counts.set(name, (counts.get(name) ?? 0) + 1);
  const repeated = new Map([...counts].filter(([, count]) => count > 1));
  const seen = new Map<string, number>();
  const numbered = names.map((name) => {
    if (!repeated.has(name)) return name;
    const k = (seen.get(name) ?? 0) + 1;
    seen.set(name, k);
    return `${name} [${k}]`;
  });
  return { names: numbered, repeated };
}
