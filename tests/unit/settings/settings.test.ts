import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Cipher } from '../../../pages/common/model/cipher';
import { appConfig } from '../../../pages/common/base/config';
import { Logger } from '../../../pages/common/base/logger';
import { Settings } from '../../../pages/common/services/settings';
import { SideMode, TableMode, Topic } from '../../../pages/common/model/topic';
import { MemoryStorage } from './memory-storage';

const enc = (value: unknown): string => Cipher.enc3(JSON.stringify(value, null, 2)) as string;

/** Waits until pending promise chains (reloads started by notifications) have run. */
const settle = () => new Promise((done) => setTimeout(done, 0));

async function loaded(storage: MemoryStorage): Promise<Settings> {
  const settings = new Settings(storage);
  await settings.load();
  return settings;
}

async function topic(json: Record<string, unknown>): Promise<Topic> {
  return Topic.fromJson({ name: 'T', channels: [], ...json });
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  Settings.useStorage(storage);
});

afterEach(() => {
  Settings.useStorage(null);
  Logger._setDebugForTests(false);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('Settings load and save', () => {
  it('loads the defaults from a fresh storage', async () => {
    const s = await loaded(storage);
    expect({
      tableMode: s.tableMode,
      sideMode: s.sideMode,
      fallbackImageGrid: s.fallbackImageGrid,
      fallbackImageMsg: s.fallbackImageMsg,
      dateFormat: s.dateFormat,
      theme: s.theme,
      fontSize: s.fontSize,
      locale: s.locale,
      filterWords: s.filterWords,
      highlightWords: s.highlightWords,
      notifyWords: s.notifyWords,
      localTopics: s.localTopics,
      fetchDateLimit: s.fetchDateLimit,
      refreshInterval: s.refreshInterval,
    }).toEqual({
      tableMode: TableMode.Grid,
      sideMode: SideMode.Hide,
      fallbackImageGrid: 'none',
      fallbackImageMsg: 'none',
      dateFormat: 'YYYY-MM-DD',
      theme: 'light',
      fontSize: 16,
      locale: 'he',
      filterWords: [],
      highlightWords: [],
      notifyWords: [],
      localTopics: [],
      fetchDateLimit: 0,
      refreshInterval: 0,
    });
    expect(s.isLoaded).toBe(true);
  });

  it('saves all fifteen keys in one write, deterministically, and reads them back in another object', async () => {
    const s = await loaded(storage);
    s.filterWords = ['spam', 'ads'];
    s.highlightWords = ['sale'];
    s.fetchDateLimit = 7;
    s.refreshInterval = 15;
    s.notifyWords = ['iphone'];
    s.tableMode = TableMode.TableWindow;
    s.locale = 'xx';
    s.fallbackImageGrid = 'landscape';
    s.fallbackImageMsg = 'channel';
    s.dateFormat = 'AGE';
    s.sideMode = SideMode.Show;
    s.theme = 'dark';
    s.fontSize = 20;
    s.archiveKeepDays = 365;
    const news = new Topic('News');
    news.add((await topic({ channels: [{ name: 'A', url: '@a' }] })).channels[0]);
    news.isLoaded = true;
    s.localTopics = [news];
    await s.save();

    const keys = ['ss_0001', 'ss_0002', 'ss_0003', 'ss_0004', 'ss_0005', 'ss_0007', 'ss_0008',
      'ss_0009', 'ss_0010', 'ss_0011', 'ss_0012', 'ss_0013', 'ss_0014', 'ss_0015', 'archiveKeepDays'];
    expect(storage.writes.at(-1)).toEqual(keys);
    const first = Object.fromEntries(storage.values);
    await s.save();
    expect(Object.fromEntries(storage.values)).toEqual(first);

    const other = await loaded(storage);
    expect(other.filterWords).toEqual(['spam', 'ads']);
    expect([other.fetchDateLimit, other.refreshInterval, other.tableMode, other.sideMode, other.fontSize, other.archiveKeepDays]).toEqual([7, 15, 2, 1, 20, 365]);
    expect([other.locale, other.fallbackImageGrid, other.fallbackImageMsg, other.dateFormat, other.theme]).toEqual(
      ['xx', 'landscape', 'channel', 'AGE', 'dark']);
    expect(other.localTopics.map((t) => [t.id, t.channels.map((c) => [c.name, c.url])])).toEqual([
      ['l_News', [['A', 'https://t.me/s/a']]],
    ]);
  });

  it.each([
    ['not cipher text', 'this is not cipher text!'],
    ['cipher text of a non-JSON text', Cipher.enc3('not json {') as string],
    ['the empty text', ''],
    ['a value that is not text', 42],
  ])('a stored value that is %s loads as the default; the other keys keep their values', async (_case, bad) => {
    storage.values.set('ss_0001', enc(['kept']));
    storage.values.set('ss_0015', enc(22));
    storage.values.set('ss_0007', bad);
    storage.values.set('ss_0008', bad);
    const s = await loaded(storage);
    expect(s.tableMode).toBe(TableMode.Grid);
    expect(s.localTopics).toEqual([]);
    expect(s.filterWords).toEqual(['kept']);
    expect(s.fontSize).toBe(22);
    expect(storage.values.get('ss_0007')).toBe(bad);
    // An unrelated save leaves the unreadable values as they are: they are never replaced by defaults.
    s.theme = 'dark';
    await s.save();
    expect(storage.writes.at(-1)).toEqual(['ss_0014']);
    expect([storage.values.get('ss_0007'), storage.values.get('ss_0008')]).toEqual([bad, bad]);
  });

  it('a save writes only the settings that changed, and nothing when none did', async () => {
    storage.values.set('ss_0001', enc(['kept']));
    const s = await loaded(storage);
    const writes = storage.writes.length;
    await s.save();
    await s.saveAtomic();
    expect(storage.writes.length).toBe(writes);
    s.fontSize = 18;
    s.filterWords = ['kept', 'more'];
    await s.save();
    expect(storage.writes.at(-1)).toEqual(['ss_0001', 'ss_0015']);
    // Another window's change of a setting this object did not change survives this object's save.
    storage.values.set('ss_0004', enc(45));
    s.theme = 'dark';
    await s.saveAtomic();
    expect(storage.writes.at(-1)).toEqual(['ss_0014']);
    expect(storage.values.get('ss_0004')).toBe(enc(45));
  });

  it('logs the parse failure of a value that decrypts to a non-JSON text', async () => {
    Logger._setDebugForTests(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    storage.values.set('ss_0003', Cipher.enc3('nope'));
    await loaded(storage);
    expect(warn.mock.calls.map((call) => String(call[0]))).toEqual([
      expect.stringContaining('Failed to decrypt settings value, returning default.'),
    ]);
  });

  it('skips topic list elements that are not objects and keeps the rest', async () => {
    storage.values.set('ss_0008', enc([null, 'x', 3, [], { name: 'Good', channels: [{ name: 'A', url: '@a' }] }]));
    const s = await loaded(storage);
    expect(s.localTopics.map((t) => t.name)).toEqual(['Good']);
  });

  it('saveLocalTopics writes ss_0008 alone', async () => {
    const s = await loaded(storage);
    await s.saveLocalTopics([new Topic('Solo')]);
    expect(storage.writes.at(-1)).toEqual(['ss_0008']);
    expect(JSON.parse(Cipher.dec3(storage.values.get('ss_0008') as string) as string)[0].name).toBe('Solo');
    expect(s.loadLocalTopics().map((t) => t.name)).toEqual(['Solo']);
  });

  it('stores the two-space JSON that openssl decrypts with the fixed key and IV', async () => {
    const s = await loaded(storage);
    s.filterWords = ['מבצע', 'a "quoted" word'];
    await s.save();
    const { passphrases, ivPrefix, ivSuffix } = appConfig();
    const key = createHash('sha256').update(passphrases[3]).digest('hex');
    const iv = createHash('md5').update(ivPrefix + passphrases[3] + ivSuffix).digest('hex');
    const cipherBytes = Buffer.from(storage.values.get('ss_0001') as string, 'base64url');
    const plain = execFileSync('openssl', ['enc', '-d', '-aes-256-cbc', '-K', key, '-iv', iv], { input: cipherBytes }).toString('utf8');
    expect(plain).toBe(JSON.stringify(['מבצע', 'a "quoted" word'], null, 2));
  });
});

describe('Settings effective values', () => {
  const globals = { tableMode: 3, sideMode: 2, fetchDateLimit: 7, refreshInterval: 5, words: ['global'] };

  async function withActive(overrides: Record<string, unknown>): Promise<Settings> {
    const s = await loaded(storage);
    s.tableMode = globals.tableMode;
    s.sideMode = globals.sideMode;
    s.fetchDateLimit = globals.fetchDateLimit;
    s.refreshInterval = globals.refreshInterval;
    s.filterWords = s.highlightWords = s.notifyWords = globals.words;
    s.setActiveTopic(await topic(overrides));
    return s;
  }

  const effective = (s: Settings) => ({
    tableMode: s.ef_tableMode,
    sideMode: s.ef_sideMode,
    fetchDateLimit: s.ef_fetchDateLimit,
    refreshInterval: s.ef_refreshInterval,
    filterWords: s.ef_filterWords,
    highlightWords: s.ef_highlightWords,
    notifyWords: s.ef_notifyWords,
  });

  const inherited = {
    tableMode: 3, sideMode: 2, fetchDateLimit: 7, refreshInterval: 5,
    filterWords: ['global'], highlightWords: ['global'], notifyWords: ['global'],
  };

  it.each([
    ['null overrides inherit', { tableMode: null, fetchDateLimit: null, notifyWords: null }, {}],
    ['absent overrides inherit', {}, {}],
    ['0 and empty lists override', { fetchDateLimit: 0, refreshInterval: 0, filterWords: [], highlightWords: [], notifyWords: [] },
      { fetchDateLimit: 0, refreshInterval: 0, filterWords: [], highlightWords: [], notifyWords: [] }],
    ['set values override', { tableMode: 1, sideMode: 3, notifyWords: ['mine'] }, { tableMode: 1, sideMode: 3, notifyWords: ['mine'] }],
  ])('%s', async (_case, overrides, expected) => {
    const s = await withActive(overrides);
    expect(effective(s)).toEqual({ ...inherited, ...expected });
  });

  it('without an active topic gives the global values', async () => {
    const s = await withActive({ notifyWords: [] });
    s.setActiveTopic(null);
    expect(s.ef_activeTopic).toBeNull();
    expect(effective(s)).toEqual(inherited);
  });
});

describe('Settings limits', () => {
  it('counts the channels of local topics except mega topics', async () => {
    const entries = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `c${i}`, url: `@c${i}` }));
    storage.values.set('ss_0008', enc([
      { name: 'A', channels: entries(3) },
      { name: 'B', channels: entries(20) },
      { name: 'Mega', megaTopic: 1, source: 'https://x/y.dat', channels: entries(50) },
    ]));
    const s = await loaded(storage);
    expect([s.maxPerGroup, s.maxLocal, s.busyLocalCount, s.freeLocalCount]).toEqual([20, 1000, 23, 977]);
  });
});

describe('Settings change tracking', () => {
  it('reloads and calls the listeners in order for a tracked key, not for theme or font size alone', async () => {
    const s = await loaded(storage);
    const calls: string[] = [];
    s.onChange(() => calls.push(`first:${s.filterWords.join()}`));
    s.onChange(() => calls.push('second'));
    const load = vi.spyOn(s, 'load');

    storage.values.set('ss_0014', enc('dark'));
    storage.notify({ ss_0014: { newValue: enc('dark') }, ss_0015: { newValue: enc(20) } });
    await settle();
    expect(load).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
    expect(s.theme).toBe('light');

    await new Settings(storage).saveLocalTopics([]);
    await settle();
    storage.values.set('ss_0001', enc(['new']));
    storage.notify({ ss_0001: { newValue: enc(['new']) } });
    await settle();
    expect(calls).toEqual(['first:', 'second', 'first:new', 'second']);
    expect(s.theme).toBe('dark');
  });

  it('a save in one window reloads the other once per changed key, ending with the latest values', async () => {
    const reader = await loaded(storage);
    let reloads = 0;
    reader.onChange(() => reloads++);
    const writer = await loaded(storage);
    writer.notifyWords = ['alert'];
    writer.refreshInterval = 30;
    await writer.save();
    await vi.waitFor(() => expect(reloads).toBe(2));
    await settle();
    expect(reloads).toBe(2);
    expect([reader.notifyWords, reader.refreshInterval]).toEqual([['alert'], 30]);
  });

  it("after a reload the active topic is the reloaded one of its name, so another window's override applies", async () => {
    const reader = await loaded(storage);
    const writer = await loaded(storage);
    await writer.saveLocalTopics([await topic({ name: 'News' }), await topic({ name: 'Sport' })]);
    await vi.waitFor(() => expect(reader.localTopics).toHaveLength(2));
    const remote = await Topic.fromJson({ name: 'News', tableMode: 2 }, true);
    reader.setActiveTopic(reader.localTopics[0]);
    expect(reader.ef_tableMode).toBe(TableMode.Grid);

    const edited = await topic({ name: 'News', tableMode: TableMode.TableInline });
    await writer.saveLocalTopics([edited, writer.localTopics[1]]);
    await vi.waitFor(() => expect(reader.ef_tableMode).toBe(TableMode.TableInline));
    expect(reader.ef_activeTopic).toBe(reader.localTopics[0]);

    // A topic renamed or deleted elsewhere, and a remote topic, stay the active ones.
    const sport = reader.localTopics[1];
    reader.setActiveTopic(sport);
    await writer.saveLocalTopics([edited]);
    await vi.waitFor(() => expect(reader.localTopics).toHaveLength(1));
    expect(reader.ef_activeTopic).toBe(sport);
    reader.setActiveTopic(remote);
    await writer.saveLocalTopics([edited, await topic({ name: 'Sport' })]);
    await vi.waitFor(() => expect(reader.localTopics).toHaveLength(2));
    expect(reader.ef_activeTopic).toBe(remote);
  });

  it('ignores notifications before the first load and of other areas, and tracks once', async () => {
    const s = new Settings(storage);
    const load = vi.spyOn(s, 'load');
    storage.notify({ ss_0001: { newValue: 'x' } });
    expect(storage.listenerCount).toBe(0);
    await s.load();
    await s.load();
    expect(storage.listenerCount).toBe(1);
    storage.notify({ ss_0001: { newValue: 'x' } }, 'session');
    await settle();
    expect(load).toHaveBeenCalledTimes(2);
  });
});

describe('Settings notified-ID store', () => {
  it('returns the new ids once, in their order, and nothing the second time', async () => {
    const s = new Settings(storage);
    expect(await s.storeNotified(['a', 'b', 'a', 'c'])).toEqual(['a', 'b', 'c']);
    expect(await s.storeNotified(['c', 'b', 'a'])).toEqual([]);
    expect(await s.storeNotified(['d', 'a'])).toEqual(['d']);
    expect(storage.values.get('tt_0002')).toEqual(['a', 'b', 'c', 'd']);
  });

  it('keeps the last 200 of 250 ids, oldest dropped', async () => {
    const s = new Settings(storage);
    const ids = Array.from({ length: 250 }, (_, i) => `id${i}`);
    for (let i = 0; i < 250; i += 50) await s.storeNotified(ids.slice(i, i + 50));
    expect(storage.values.get('tt_0002')).toEqual(ids.slice(50));
    expect(await s.storeNotified(['id49', 'id50'])).toEqual(['id49']);
  });

  it('treats a failed read as the empty list and still answers when the write fails', async () => {
    const broken = Object.assign(new MemoryStorage(), {
      get: async () => { throw new Error('read'); },
      set: async () => { throw new Error('write'); },
    });
    expect(await new Settings(broken).storeNotified(['x'])).toEqual(['x']);
  });

  it('is what the page message uses: a fresh object over the shared storage', async () => {
    expect(await new Settings().storeNotified(['via-bridge'])).toEqual(['via-bridge']);
    expect(storage.values.get('tt_0002')).toEqual(['via-bridge']);
  });
});

describe('Settings value cache', () => {
  it('gives the value until the lifetime has passed, then null, and removes the entry', async () => {
    vi.useFakeTimers({ now: new Date('2024-03-01T10:00:00Z') });
    const s = new Settings(storage);
    await s.setCache('mega_topic_x', [{ name: 'A', url: '@a' }], 1000);
    const key = 'cc_' + Cipher.enc3('mega_topic_x');
    expect(storage.values.has(key)).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(await s.getCache('mega_topic_x')).toEqual([{ name: 'A', url: '@a' }]);
    vi.advanceTimersByTime(1);
    expect(await s.getCache('mega_topic_x')).toBeNull();
    expect(storage.values.has(key)).toBe(false);
  });

  it.each([
    ['missing', undefined],
    ['not decodable', 'garbage!'],
    ['not an entry object', enc(5)],
  ])('gives null for an entry that is %s', async (_case, stored) => {
    if (stored !== undefined) storage.values.set('cc_' + Cipher.enc3('name'), stored);
    expect(await new Settings(storage).getCache('name')).toBeNull();
  });

  it('never raises when the storage fails', async () => {
    const broken = Object.assign(new MemoryStorage(), {
      get: async () => { throw new Error('read'); },
      set: async () => { throw new Error('write'); },
    });
    const s = new Settings(broken);
    await expect(s.setCache('n', 1, 1000)).resolves.toBeUndefined();
    await expect(s.getCache('n')).resolves.toBeNull();
  });
});

describe('Settings topic-editor hand-over', () => {
  const entries = [{ name: 'A', url: 'https://t.me/s/a' }, { name: 'B', url: 'https://t.me/s/b' }];

  it('hands the entries over once: the receiver gets them and the key is gone', async () => {
    await new Promise<void>((done) => Settings.addPendingTopicSelection(entries, done));
    const received: unknown[] = [];
    await Settings.delPendingTopicSelection((list) => received.push(list));
    await Settings.delPendingTopicSelection((list) => received.push(list));
    expect(received).toEqual([entries]);
    expect(storage.values.has('pendingTopicSelection')).toBe(false);
  });

  it('does not call the receiver for nothing stored or an empty list', async () => {
    const receiver = vi.fn();
    await Settings.delPendingTopicSelection(receiver);
    storage.values.set('pendingTopicSelection', []);
    await Settings.delPendingTopicSelection(receiver);
    expect(receiver).not.toHaveBeenCalled();
  });

  it('gives a fragment back unchanged', () => {
    const s = new Settings(storage);
    expect([s.delPendingHash('#abc'), s.delPendingHash(''), s.delPendingHash(undefined)]).toEqual(['#abc', '', '']);
  });

  it('builds data-file addresses on the data server', () => {
    expect(Settings.dataFile('/v1/auto-topics.dat')).toBe(appConfig().dataServer + '/v1/auto-topics.dat');
  });
});
