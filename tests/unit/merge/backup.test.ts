// @vitest-environment happy-dom
// Backup files: the file's form and name, a round trip byte for byte, the limits on restore, and
// restores that fail leaving every stored and in-memory setting as it was.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backupFileName } from '../../../pages/common/services/backup';
import { decodeDownloadName } from '../../../pages/common/services/bridge/downloads';
import { Cipher } from '../../../pages/common/model/cipher';
import { collectionFileName } from '../../../pages/common/services/collection-files';
import { Logger } from '../../../pages/common/base/logger';
import { Settings } from '../../../pages/common/services/settings';
import { SideMode, TableMode } from '../../../pages/common/model/topic';
import { installFakeHost, removeFakeHost, type FakeHost } from '../bridge/fake-host';
import { MemoryStorage } from '../settings/memory-storage';
import { captureLog, entries, topic } from './support';

const DATA_URL_PREFIX = 'data:application/dat;charset=utf-8,';
const enc = (value: unknown) => Cipher.enc3(JSON.stringify(value, null, 2)) as string;

let downloads: { filename: string; saveAs: boolean; content: string }[];
let host: FakeHost;
let storage: MemoryStorage;
const savedTZ = process.env.TZ;

beforeEach(() => {
  downloads = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    const href = this.getAttribute('href')!;
    expect(href.startsWith(DATA_URL_PREFIX)).toBe(true);
    downloads.push({ ...decodeDownloadName(this.download), content: decodeURIComponent(href.slice(DATA_URL_PREFIX.length)) });
  });
  host = installFakeHost({ 'backups:write': ({ name }) => `/downloads/Vantrell/${String(name)}` });
  storage = new MemoryStorage();
  Settings.useStorage(storage);
});

afterEach(() => {
  removeFakeHost();
  Settings.useStorage(null);
  Logger._setDebugForTests(false);
  process.env.TZ = savedTZ;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Settings that differ from the defaults in every field, with ordinary, overriding and mega topics. */
async function filledSettings(store: MemoryStorage): Promise<Settings> {
  // Not loaded, so no reload started by these writes overtakes the values set here.
  const settings = new Settings(store);
  Object.assign(settings, {
    filterWords: ['spam', 'פרסומת'],
    highlightWords: ['sale'],
    fetchDateLimit: 7,
    refreshInterval: 15,
    notifyWords: ['₪'],
    tableMode: TableMode.TableInline,
    locale: 'xx',
    fallbackImageGrid: 'landscape',
    fallbackImageMsg: 'channel',
    dateFormat: 'AGE',
    sideMode: SideMode.None,
    theme: 'dark',
    fontSize: 18,
  });
  await settings.saveLocalTopics([
    await topic('חדשות', [{ name: 'News', url: '@news' }, { name: 'News', url: '@news2' }, ...entries('n', 3)], { refreshInterval: 0, filterWords: [] }),
    await topic('Full', entries('full', 20), { tableMode: 2, singleMode: 1 }),
    await topic('Mega', entries('mega', 30), { megaTopic: 1, sideMode: 1, source: 'https://data.example/v1/s.dat', cChannels: 30 }),
    await topic('Mega fresh', [], { megaTopic: 2, sideMode: 1, source: 'https://data.example/v1/t.dat', cChannels: 9 }),
    await topic('Empty', []),
  ]);
  await settings.save();
  return settings;
}

/** A backup file's settings, readable in a failure message. */
function readable(file: string): Record<string, unknown> {
  const backup = JSON.parse(Cipher.dec3(file) ?? 'null') as Record<string, string>;
  return Object.fromEntries(Object.entries(backup).map(([key, value]) => [key, key === 'type' ? value : JSON.parse(Cipher.dec3(value)!)]));
}

function expectSameFile(actual: string, expected: string): void {
  expect(readable(actual)).toEqual(readable(expected));
  expect(actual === expected).toBe(true);
}

/** The backups the host was asked to write. */
const written = () => host.callsOf('backups:write') as { name: string; text: string }[];

async function backupOf(settings: Settings): Promise<string> {
  const before = written().length;
  expect(await settings.backupData()).toBe(true);
  expect(written()).toHaveLength(before + 1);
  // The host writes it; nothing goes through the web view's download.
  expect(downloads).toHaveLength(0);
  return written().at(-1)!.text;
}

describe('backup file', () => {
  it('is one line of URL-safe text holding every setting in order, each encoded as in storage', async () => {
    const settings = await filledSettings(storage);
    const text = await backupOf(settings);
    expect(text).toMatch(/^[A-Za-z0-9_-]+$/);
    const backup = JSON.parse(Cipher.dec3(text)!) as Record<string, string>;
    expect(Object.keys(backup)).toEqual([
      'type', 'ss_0008', 'ss_0001', 'ss_0002', 'ss_0004', 'ss_0005', 'ss_0003', 'ss_0007',
      'ss_0013', 'ss_0009', 'ss_0010', 'ss_0011', 'ss_0012', 'ss_0014', 'ss_0015',
    ]);
    expect(backup.type).toBe('backup');
    // Each value is exactly the stored text of that key.
    for (const key of Object.keys(backup).slice(1)) expect([key, backup[key]]).toEqual([key, storage.values.get(key)]);
    expect(JSON.parse(Cipher.dec3(backup.ss_0015)!)).toBe(18);
    expect(Cipher.dec3(text)).toBe(JSON.stringify(backup, null, 2));
  });

  it.each([
    ['Asia/Jerusalem', '2025-03-07T07:05:00Z', 'Vantrell/Vantrell-d-2025-03-07_09_05.dat'],
    ['Asia/Jerusalem', '2025-12-31T22:30:59Z', 'Vantrell/Vantrell-d-2026-01-01_00_30.dat'],
    ['America/New_York', '2025-03-07T04:59:00Z', 'Vantrell/Vantrell-d-2025-03-06_23_59.dat'],
    ['UTC', '2024-02-29T13:07:00Z', 'Vantrell/Vantrell-d-2024-02-29_13_07.dat'],
  ])('made in %s at %s is named %s', async (zone, instant, name) => {
    process.env.TZ = zone;
    vi.useFakeTimers({ toFake: ['Date'], now: new Date(instant) });
    await backupOf(new Settings(storage));
    // The host is given the file name alone; the folder is the host's backup folder.
    expect(`Vantrell/${written()[0]!.name}`).toBe(name);
    expect(backupFileName()).toBe(name);
  });

  it('is reported as not made when the host cannot write it', async () => {
    host.handlers['backups:write'] = () => {
      throw new Error('backups: cannot write /downloads/Vantrell/x.dat: No space left on device');
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await new Settings(storage).backupData()).toBe(false);
    expect(String(errors.mock.calls[0])).toContain('No space left on device');
  });
});

describe('collection file names', () => {
  it.each([
    ['Best News!', 'best_news__collection.dat'],
    ['חדשות טובות 2024', 'חדשות_טובות_2024_collection.dat'],
    ['ערוצי Tech-ים', 'ערוצי_tech_ים_collection.dat'],
    ['Ünïcode & Emoji 🚀', '_n_code___emoji___collection.dat'],
  ])('%s is saved as %s', (name, file) => {
    expect(collectionFileName(name)).toBe(file);
  });
});

describe('restore', () => {
  it('gives back the same settings and topics: a backup of the restored data is the same file', async () => {
    const original = await backupOf(await filledSettings(new MemoryStorage()));

    const restored = new Settings(storage);
    await restored.load();
    const report = await restored.restoreData(original);
    expect(report!.updated.map((t) => t.name)).toEqual(['חדשות', 'Full', 'Mega', 'Mega fresh', 'Empty']);
    expectSameFile(await backupOf(restored), original);

    // What was stored reads back to the same file in another window.
    const other = new Settings(storage);
    await other.load();
    expectSameFile(await backupOf(other), original);
  });

  it('applies the limits: a topic of 30 channels keeps its first 20 and is reported as sliced', async () => {
    const store = new MemoryStorage();
    store.values.set('ss_0008', enc([{ name: 'Big', channels: entries('big', 30) }, { name: 'Small', channels: entries('s', 2) }]));
    const backup = JSON.stringify({ type: 'backup', ss_0008: store.values.get('ss_0008') }, null, 2);

    const settings = new Settings(storage);
    await settings.load();
    const report = await settings.restoreData(Cipher.enc3(backup)!);
    expect(report!.slicedGroups).toEqual(['Big']);
    expect(report!.topicStats.map((s) => [s.name, s.added, s.omitted])).toEqual([['Big', 20, 10], ['Small', 2, 0]]);
    const stored = JSON.parse(Cipher.dec3(storage.values.get('ss_0008') as string)!) as { channels: unknown[] }[];
    expect(stored.map((t) => t.channels.length)).toEqual([20, 2]);
  });

  it('keeps the current topics and gives no report when the backup holds none that decode', async () => {
    const settings = await filledSettings(storage);
    const topicsBefore = storage.values.get('ss_0008');
    for (const ss_0008 of [undefined, '', 'not-cipher-text', enc({ not: 'a list' })]) {
      const text = Cipher.enc3(JSON.stringify({ type: 'backup', ss_0008, ss_0015: enc(12) }, null, 2))!;
      expect(await settings.restoreData(text)).toBeNull();
      expect(settings.fontSize).toBe(12);
      expect(storage.values.get('ss_0008')).toBe(topicsBefore);
    }
  });

  describe('that fails', () => {
    const collectionFile = () => Cipher.encJ1({ name: 'c', locale: 'he', about: '', topics: [], type: 'topic-group' }).data as string;

    it.each([
      ['text that does not decode', () => 'garbage!', 'Invalid Data File 1'],
      ['an empty file', () => '', 'Invalid Data File 1'],
      ['a collection file', collectionFile, 'Invalid Data File 1'],
      ['decoded text that is not JSON', () => Cipher.enc3('{"type": "backup", ')!, 'Invalid Data File 1'],
      ['a file of another kind', () => Cipher.enc3(JSON.stringify({ type: 'topic-group', ss_0015: enc(9) }))!, 'Invalid Data File 2'],
      ['a JSON list', () => Cipher.enc3('[1, 2]')!, 'Invalid Data File 2'],
    ])('on %s raises "Failed" and changes nothing', async (_case, file, cause) => {
      const lines = captureLog();
      const settings = await filledSettings(storage);
      const stored = new Map(storage.values);
      const writes = storage.writes.length;
      const inMemory = await backupOf(settings);

      await expect(settings.restoreData(file())).rejects.toThrow(/^Failed$/);
      expect(storage.writes.length).toBe(writes);
      expect(new Map(storage.values)).toEqual(stored);
      expectSameFile(await backupOf(settings), inMemory);
      const failure = lines.find(([, text]) => text === 'Failed Import');
      expect((failure?.[2] as Error).message).toBe(cause);
    });

    it('while saving writes every key back as it was and keeps the settings in memory', async () => {
      await filledSettings(storage);
      // A window's settings, following the storage.
      const settings = new Settings(storage);
      await settings.load();
      const good = await backupOf(settings);
      // A storage that takes the first keys of a write and then fails, as a full disk would.
      const restoredTopics = JSON.stringify({ type: 'backup', ss_0008: enc([{ name: 'Other', channels: entries('o', 1) }]), ss_0001: enc(['x']), ss_0014: enc('sky') });
      const stored = new Map(storage.values);
      const realSet = storage.set.bind(storage);
      vi.spyOn(storage, 'set').mockImplementationOnce(async (items) => {
        const first = Object.fromEntries(Object.entries(items).slice(0, 3));
        await realSet(first);
        throw new Error('QuotaExceededError');
      });
      await expect(settings.restoreData(Cipher.enc3(restoredTopics)!)).rejects.toThrow(/^Failed$/);
      expect(new Map(storage.values)).toEqual(stored);
      // The reloads the partial write and the rollback started end with the stored settings.
      await new Promise((done) => setTimeout(done, 20));
      expectSameFile(await backupOf(settings), good);
    });
  });
});
