// The persistent store of every window: global settings, the user's topics, the active topic with
// its effective values, the channel limits, the notified-ID store, an expiring value cache and the
// hand-over of channels to the topic editor. Each window has its own object over the one shared
// storage; the change notification keeps them in step.
//
// Value encoding of the ss_ keys and cache entries: see stored-value.
import { Logger } from '../base/logger';
import { markStep, Step } from '../base/timeline';
import type { ChannelEntry } from '../model/channel';
import { Cipher } from '../model/cipher';
import { sourceChannels } from '../model/data-payloads';
import type { ImportReport } from '../model/import-report';
import { decodeValueAsync, encodeJsonAsync, encodeValueAsync, storedJson } from '../model/stored-value';
import { MAX_PER_GROUP, SideMode, TableMode, Topic } from '../model/topic';
import { type ImportDialogs, TopicMerger } from '../model/topic-merger';
import { backupData as makeBackup, type PlannedRestore, readBackup, restoreData as restoreBackup } from './backup';
import type { StorageChanges, StorageListener } from './bridge/storage';
import { exportTopicGroup as exportCollection, importTopicGroup as importCollection, type ImportCallback } from './collection-files';
import { dataFile, type FetchText, readDataFile } from './data-files';
import { storeNotifiedIds } from './notified-ids';
import { currentStorage, type KeyValueStorage, useStorage } from './store-access';

export type { KeyValueStorage, StorageChanges, StorageListener };

export type FallbackImage = 'none' | 'landscape' | 'channel' | 'color';

/** One global setting: its storage key, its field and a maker of its default. */
interface SettingKey {
  key: string;
  field: keyof StoredValues;
  fallback: () => unknown;
  /** Whether a change notification for the key reloads the object (theme and font size do not). */
  tracked: boolean;
}

interface StoredValues {
  filterWords: string[];
  highlightWords: string[];
  fetchDateLimit: number;
  refreshInterval: number;
  notifyWords: string[];
  tableMode: TableMode;
  localTopics: Topic[];
  locale: string;
  fallbackImageGrid: FallbackImage;
  fallbackImageMsg: FallbackImage;
  dateFormat: string;
  sideMode: SideMode;
  theme: string;
  fontSize: number;
  archiveKeepDays: number;
}

const SETTING_KEYS: readonly SettingKey[] = [
  { key: 'ss_0001', field: 'filterWords', fallback: () => [], tracked: true },
  { key: 'ss_0002', field: 'highlightWords', fallback: () => [], tracked: true },
  { key: 'ss_0003', field: 'fetchDateLimit', fallback: () => 0, tracked: true },
  { key: 'ss_0004', field: 'refreshInterval', fallback: () => 0, tracked: true },
  { key: 'ss_0005', field: 'notifyWords', fallback: () => [], tracked: true },
  { key: 'ss_0007', field: 'tableMode', fallback: () => TableMode.Grid, tracked: true },
  { key: 'ss_0008', field: 'localTopics', fallback: () => [], tracked: true },
  { key: 'ss_0009', field: 'locale', fallback: () => 'he', tracked: true },
  { key: 'ss_0010', field: 'fallbackImageGrid', fallback: () => 'none', tracked: true },
  { key: 'ss_0011', field: 'fallbackImageMsg', fallback: () => 'none', tracked: true },
  { key: 'ss_0012', field: 'dateFormat', fallback: () => 'YYYY-MM-DD', tracked: true },
  { key: 'ss_0013', field: 'sideMode', fallback: () => SideMode.Hide, tracked: true },
  { key: 'ss_0014', field: 'theme', fallback: () => 'light', tracked: false },
  { key: 'ss_0015', field: 'fontSize', fallback: () => 16, tracked: false },
  // Days the archive keeps posts (each channel's newest are kept regardless); 0 forever.
  { key: 'archiveKeepDays', field: 'archiveKeepDays', fallback: () => 180, tracked: false },
];

const SETTING_KEY_NAMES = new Set(SETTING_KEYS.map((setting) => setting.key));
const TOPICS_KEY = 'ss_0008';
// The ids of the data server's topics the user hid: kept apart from the settings a save writes
// (and a backup holds), written only when the user hides or shows one.
const HIDDEN_AUTO_TOPICS_KEY = 'hiddenAutoTopics';
const PENDING_SELECTION_KEY = 'pendingTopicSelection';
const CACHE_PREFIX = 'cc_';
/** How many of its own unanswered writes per key an object remembers. */
const OWN_WRITES_KEPT = 32;

type OverrideField =
  | 'tableMode'
  | 'sideMode'
  | 'fetchDateLimit'
  | 'refreshInterval'
  | 'filterWords'
  | 'highlightWords'
  | 'notifyWords';

export class Settings implements StoredValues {
  static readonly _msgTopicEditorClose = 'close-topic-editor';

  // The stored values; each starts at its default (SETTING_KEYS) until `load` reads the storage.
  filterWords!: string[];
  highlightWords!: string[];
  fetchDateLimit!: number;
  refreshInterval!: number;
  notifyWords!: string[];
  tableMode!: TableMode;
  localTopics!: Topic[];
  locale!: string;
  fallbackImageGrid!: FallbackImage;
  fallbackImageMsg!: FallbackImage;
  dateFormat!: string;
  sideMode!: SideMode;
  theme!: string;
  fontSize!: number;
  archiveKeepDays!: number;
  /** Ids of the data server's topics the user hid. */
  hiddenAutoTopics: string[] = [];

  readonly maxPerGroup = MAX_PER_GROUP;
  readonly maxLocal = 1000;

  private readonly _storage: KeyValueStorage;
  /** The dialogs an import asks with and reports through; none in a store made for reading only. */
  readonly dialogs: ImportDialogs | null;
  private _activeTopic: Topic | null = null;
  private readonly _listeners: ((foreign: boolean) => void)[] = [];
  private _isLoaded = false;
  private _isTracking = false;
  /**
   * This object's storage reads and writes run one after another, in the order they were asked
   * for, so a reload never overtakes a save asked for before it.
   */
  private _queue: Promise<unknown> = Promise.resolve();
  /** Writes asked for so far; a reload whose read began before the latest one applies nothing. */
  private _writeCount = 0;
  /** Per key, the values this object wrote whose change notification has not come back yet. */
  private readonly _ownWrites = new Map<string, unknown[]>();
  /**
   * Per setting key, the JSON of the value as this object last read or wrote it (the default's,
   * for a value that could not be read): compared before encryption, which is the costly part. A save writes only the keys whose value
   * differs: a value that cannot be read is never replaced by its default, and a save never
   * undoes another window's change of a setting this object did not change.
   */
  private readonly _storedForms = new Map<string, string>();

  /**
   * `storage` defaults to the page bridge's storage (or the one given to `useStorage`); the window
   * passes its conflict and report dialogs in `dialogs`.
   */
  constructor(storage: KeyValueStorage = currentStorage(), dialogs: ImportDialogs | null = null) {
    this._storage = storage;
    this.dialogs = dialogs;
    for (const { field, fallback } of SETTING_KEYS) (this as Record<string, unknown>)[field] = fallback();
  }

  /** Replaces the storage of objects made from now on and of the static operations; null restores the bridge's. */
  static useStorage(storage: KeyValueStorage | null): void {
    useStorage(storage);
  }

  static dataFile(path: string): string {
    return dataFile(path);
  }

  get isLoaded(): boolean {
    return this._isLoaded;
  }

  // ---- loading and saving

  /**
   * Reads the fourteen settings in one storage read; starts change tracking after the first load
   * unless `trackChanges` is false (an object made for one read only).
   */
  async load(trackChanges = true): Promise<void> {
    await this._enqueueLoad(trackChanges);
  }

  /**
   * Queues a read of storage that is applied unless the caller asks for a write before it has
   * finished: then the caller's newer values stand in memory and that write stores them.
   * True when applied.
   */
  private _enqueueLoad(trackChanges: boolean): Promise<boolean> {
    const writesBefore = this._writeCount;
    return this._enqueue(() => this._load(trackChanges, writesBefore));
  }

  private async _load(trackChanges: boolean, writesBefore: number): Promise<boolean> {
    const stored = await this._storage.get([...SETTING_KEYS.map((setting) => setting.key), HIDDEN_AUTO_TOPICS_KEY]);
    const values: Record<string, unknown> = {};
    const decoded = await Promise.all(SETTING_KEYS.map(({ key, fallback }) => decodeValueAsync(stored[key], fallback)));
    SETTING_KEYS.forEach(({ field }, i) => (values[field] = decoded[i]));
    const hidden = await decodeValueAsync(stored[HIDDEN_AUTO_TOPICS_KEY], () => []);
    values.hiddenAutoTopics = Array.isArray(hidden) ? hidden.filter((id): id is string => typeof id === 'string') : [];
    values.localTopics = await Topic.fromJsonArr(values.localTopics, false);
    const applied = this._writeCount === writesBefore;
    if (applied) {
      Object.assign(this, values);
      for (const { key, field } of SETTING_KEYS) this._storedForms.set(key, storedJson(this._storedForm(field)));
      // The active local topic is the reloaded one of the same name, so its changed overrides apply.
      const active = this._activeTopic;
      if (active && !active.isRemote) this._activeTopic = this.localTopics.find((topic) => topic.id === active.id) ?? active;
    }
    this._isLoaded = true;
    if (trackChanges && !this._isTracking) this._startTracking();
    return applied;
  }

  /**
   * Writes the settings whose values in memory differ from what this object last read or wrote,
   * in one storage write; all fourteen before the first load.
   */
  save(): Promise<void> {
    const changed = this._changedForms();
    if (changed.size === 0) return this._enqueue(() => Promise.resolve());
    return this._enqueueWrite(this._encrypted(changed), (items) => this._storage.set(items), changed);
  }

  /**
   * `save`, and when the write fails the keys are written back as they were, so the stored
   * settings are never left half-written. The failure is raised again.
   */
  saveAtomic(): Promise<void> {
    const changed = this._changedForms();
    if (changed.size === 0) return this._enqueue(() => Promise.resolve());
    return this._enqueueWrite(this._encrypted(changed), async (items) => {
      const keys = Object.keys(items);
      const before = await this._storage.get(keys);
      try {
        await this._storage.set(items);
      } catch (error) {
        try {
          await this._storage.set(before);
          const absent = keys.filter((key) => !(key in before));
          if (absent.length > 0) await this._storage.remove(absent);
        } catch (rollbackError) {
          Logger.error('Failed to write the settings back:', rollbackError);
        }
        throw error;
      }
    }, changed);
  }

  saveLocalTopics(topics: Topic[]): Promise<void> {
    this.localTopics = topics;
    const forms = new Map([[TOPICS_KEY, storedJson(this._storedForm('localTopics'))]]);
    return this._enqueueWrite(this._encrypted(forms), (ready) => this._storage.set(ready), forms);
  }

  /** Hides (or shows again) the data server's topic `id` and stores the choice at once. */
  setAutoTopicHidden(id: string, hidden: boolean): Promise<void> {
    const others = this.hiddenAutoTopics.filter((known) => known !== id);
    this.hiddenAutoTopics = hidden ? [...others, id] : others;
    const items = encodeValueAsync(this.hiddenAutoTopics).then((text) => ({ [HIDDEN_AUTO_TOPICS_KEY]: text }));
    return this._enqueueWrite(items, (ready) => this._storage.set(ready));
  }

  loadLocalTopics(): Topic[] {
    return this.localTopics;
  }

  /**
   * Registers a function called after every change of a tracked key, once the store holds it;
   * `foreign` tells whether another writer (another window, another store object) made it.
   */
  onChange(listener: (foreign: boolean) => void): void {
    this._listeners.push(listener);
  }

  private _storedForm(field: keyof StoredValues): unknown {
    return field === 'localTopics' ? this.localTopics.map((topic) => topic.asJson()) : this[field];
  }

  /** Per setting key whose value in memory differs from the one last read or written, its JSON now. */
  private _changedForms(): Map<string, string> {
    const changed = new Map<string, string>();
    for (const { key, field } of SETTING_KEYS) {
      const json = storedJson(this._storedForm(field));
      if (this._storedForms.get(key) !== json) changed.set(key, json);
    }
    return changed;
  }

  /** The items to store for `forms` (key to JSON), encrypted by the platform's cipher. */
  private async _encrypted(forms: Map<string, string>): Promise<Record<string, string>> {
    const keys = [...forms.keys()];
    const texts = await Promise.all(keys.map((key) => encodeJsonAsync(forms.get(key)!)));
    return Object.fromEntries(keys.map((key, i) => [key, texts[i]!]));
  }

  private _enqueue<T>(task: () => Promise<T>): Promise<T> {
    const run = this._queue.then(task);
    this._queue = run.catch(() => undefined);
    return run;
  }

  /**
   * Queues a write of `encoded` (the items, still being encrypted), remembering them so their change
   * notifications are known as ours. The write keeps its place in the queue from this call on.
   * Once written, the settings' JSON in `forms` is what this object last wrote.
   */
  private async _enqueueWrite<I extends Record<string, unknown>>(
    encoded: Promise<I>,
    write: (items: I) => Promise<unknown>,
    forms: Map<string, string> = new Map(),
  ): Promise<void> {
    this._writeCount++;
    let items: I | null = null;
    try {
      await this._enqueue(async () => {
        items = await encoded;
        markStep(Step.saveSealed);
        for (const [key, value] of Object.entries(items)) {
          const pending = this._ownWrites.get(key) ?? [];
          pending.push(value);
          // A storage that never notifies must not grow this without end.
          if (pending.length > OWN_WRITES_KEPT) pending.shift();
          this._ownWrites.set(key, pending);
        }
        await write(items);
        markStep(Step.saveStored);
        for (const [key, json] of forms) if (SETTING_KEY_NAMES.has(key)) this._storedForms.set(key, json);
      });
    } catch (error) {
      if (items === null) throw error;
      for (const [key, value] of Object.entries(items)) {
        const pending = this._ownWrites.get(key);
        const index = pending ? pending.lastIndexOf(value) : -1;
        if (pending && index >= 0) pending.splice(index, 1);
      }
      throw error;
    }
  }

  /** Whether a notification for `key` reports this object's own write (consumed once). */
  private _isOwnWrite(key: string, newValue: unknown): boolean {
    const pending = this._ownWrites.get(key);
    const index = pending ? pending.indexOf(newValue) : -1;
    if (!pending || index < 0) return false;
    pending.splice(0, index + 1);
    return true;
  }

  private _startTracking(): void {
    this._isTracking = true;
    const tracked = new Set([...SETTING_KEYS.filter((setting) => setting.tracked).map((setting) => setting.key), HIDDEN_AUTO_TOPICS_KEY]);
    this._storage.onChanged.addListener((changes, area) => {
      if (area !== 'local' || !this._isLoaded) return;
      const changed = Object.keys(changes ?? {}).filter((key) => tracked.has(key));
      if (changed.length === 0) return;
      // Memory already holds what this object wrote: reading it back could only bring an older
      // value. Other writers' changes are read, in queue order after this object's own writes.
      const foreign = changed.filter((key) => !this._isOwnWrite(key, changes[key]?.newValue));
      const step = foreign.length > 0 ? this._enqueueLoad(true) : this._enqueue(() => Promise.resolve(true));
      step.then(
        () => {
          for (const listener of this._listeners) {
            Logger.debug('Changed:', changed);
            listener(foreign.length > 0);
          }
        },
        (error) => Logger.error('Settings reload failed:', error),
      );
    });
  }

  // ---- the active topic and its effective values

  get ef_activeTopic(): Topic | null {
    return this._activeTopic;
  }

  get ef_tableMode(): TableMode {
    return this._effective('tableMode');
  }

  get ef_sideMode(): SideMode {
    return this._effective('sideMode');
  }

  get ef_fetchDateLimit(): number {
    return this._effective('fetchDateLimit');
  }

  get ef_refreshInterval(): number {
    return this._effective('refreshInterval');
  }

  get ef_filterWords(): string[] {
    return this._effective('filterWords');
  }

  get ef_highlightWords(): string[] {
    return this._effective('highlightWords');
  }

  get ef_notifyWords(): string[] {
    return this._effective('notifyWords');
  }

  /** The active topic's override unless it is null or absent; 0 and the empty list override too. */
  private _effective<F extends OverrideField>(field: F): Settings[F] {
    const override = this._activeTopic?.[field];
    return override === null || override === undefined ? this[field] : (override as unknown as Settings[F]);
  }

  /** Records the active topic and shows it in the address fragment (a history entry, no reload). */
  setActiveTopic(topic: Topic | null): void {
    this._activeTopic = topic;
    if (typeof window === 'undefined') return;
    if (!topic) {
      if (location.hash !== '') history.replaceState(history.state, '', location.pathname + location.search);
      return;
    }
    const fragment = '#' + topic.hash;
    if (location.hash !== fragment) history.pushState(history.state, '', fragment);
  }

  /** The fragment back unchanged; the store keeps no pending fragment of its own. */
  delPendingHash(fragment: string | null | undefined): string {
    return fragment ?? '';
  }

  // ---- limits

  /** Channels held by local topics; mega topics do not count. */
  get busyLocalCount(): number {
    return this.localTopics.reduce((sum, topic) => sum + (topic.isMegaTopic ? 0 : topic.channels.length), 0);
  }

  get freeLocalCount(): number {
    return this.maxLocal - this.busyLocalCount;
  }

  // ---- import, backup and collection files

  /** Merges incoming topics into the local ones; the caller stores the report's `updated` list. */
  mergeTopics(topics: readonly Topic[], allowDialog = false): Promise<ImportReport> {
    return new TopicMerger(this.localTopics, this.maxPerGroup, this.maxLocal, this.dialogs).merge(topics, allowDialog);
  }

  /** Downloads a backup file of the settings in memory; false when that fails. */
  backupData(): Promise<boolean> {
    return makeBackup(this);
  }

  /** Restores and saves a backup file's text; raises "Failed" and changes nothing on any failure. */
  restoreData(text: string): Promise<ImportReport | null> {
    return restoreBackup(this, text);
  }

  /** Reads a backup file's text and tells what restoring it would replace; raises "Failed" for a file it cannot read. */
  readBackup(text: string): Promise<PlannedRestore> {
    return readBackup(this, text);
  }

  exportTopicGroup(name: string, locale: string, about: string, topics: readonly Topic[]): Promise<boolean> {
    return exportCollection(name, locale, about, topics);
  }

  /** Lets the user choose a collection file and imports it; `callback` gets the report or the error. */
  importTopicGroup(callback: ImportCallback): Promise<void> {
    return importCollection(this, callback);
  }

  // ---- notified-ID store

  /** Records alert ids; gives those not recorded before, in their given order, each once. */
  storeNotified(ids: readonly string[]): Promise<string[]> {
    return storeNotifiedIds(this._storage, ids);
  }

  // ---- value cache

  async setCache(name: string, value: unknown, lifetimeMs: number): Promise<void> {
    try {
      await this._storage.set({ [cacheKey(name)]: await encodeValueAsync({ val: value, exp: Date.now() + lifetimeMs }) });
    } catch (error) {
      Logger.warn('setCache for key: ' + name, error);
    }
  }

  /** The cached value, or null when missing, undecodable or expired (an expired entry is removed). */
  async getCache(name: string): Promise<unknown> {
    try {
      const key = cacheKey(name);
      const entry = (await decodeValueAsync((await this._storage.get([key]))[key], () => null)) as {
        val?: unknown;
        exp?: unknown;
      } | null;
      if (typeof entry !== 'object' || entry === null) return null;
      if (typeof entry.exp === 'number' && Date.now() > entry.exp) {
        await this._storage.remove([key]);
        return null;
      }
      return entry.val ?? null;
    } catch (error) {
      Logger.warn('getCache for key: ' + name + '. Treating as empty.', error);
      return null;
    }
  }

  // ---- topic-editor hand-over

  /** Hands the channels to the topic editor, then `showEditor` shows it (the window's overlay). */
  static openTopicEditor(entries: ChannelEntry[], showEditor: () => void): void {
    Settings.addPendingTopicSelection(entries, showEditor);
  }

  /** Inside the settings page shown in the overlay: asks the parent window to close it. */
  static closeTopicEditor(): void {
    Logger.debug('Send Topic Editor Close');
    // The message carries nothing but its action; the parent checks that it comes from its own frame.
    window.parent.postMessage({ action: Settings._msgTopicEditorClose }, '*');
  }

  static addPendingTopicSelection(entries: ChannelEntry[], done?: () => void): void {
    currentStorage()
      .set({ [PENDING_SELECTION_KEY]: entries })
      .then(
        () => done?.(),
        (error) => Logger.error('Failed to store the topic selection:', error),
      );
  }

  /** Takes the handed-over channels: the key is removed, and `receiver` is called only for a non-empty list. */
  static async delPendingTopicSelection(receiver: (entries: ChannelEntry[]) => void): Promise<void> {
    const store = currentStorage();
    let entries: unknown;
    try {
      entries = (await store.get([PENDING_SELECTION_KEY]))[PENDING_SELECTION_KEY];
      await store.remove([PENDING_SELECTION_KEY]);
    } catch (error) {
      Logger.error('Failed to read the topic selection:', error);
      return;
    }
    if (Array.isArray(entries) && entries.length > 0) receiver(entries as ChannelEntry[]);
  }
}

/** One cache name always maps to one storage key. */
function cacheKey(name: string): string {
  const cipherText = Cipher.enc3(name);
  if (cipherText === null) throw new Error('cache name does not encrypt');
  return CACHE_PREFIX + cipherText;
}

let sourceFetcher: FetchText | null = null;

/** Replaces the fetch of mega-topic source files (tests, tools); null restores the page bridge's. */
export function useSourceFetcher(fetchText: FetchText | null): void {
  sourceFetcher = fetchText;
}

// Mega topics keep their channel lists in this store's value cache and read them from the data
// server's source files.
Topic.useSources({
  getCache: (name) => new Settings().getCache(name),
  setCache: (name, value, lifetimeMs) => new Settings().setCache(name, value, lifetimeMs),
  readSource: async (source, label) => {
    const read = await readDataFile('source', source, { label, fetchText: sourceFetcher ?? undefined });
    return read.payload ? sourceChannels(read.payload) : null;
  },
});
