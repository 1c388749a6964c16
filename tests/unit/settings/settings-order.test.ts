// Saves, restores and reloads of one settings object stay in order with the storage's change
// notifications: the last write the caller made is what ends up stored and in memory. Reads are
// held at a gate and let through in order, so each interleaving is played exactly.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { backupText } from '../../../pages/common/services/backup';
import { Settings } from '../../../pages/common/services/settings';
import { decodeValue } from '../../../pages/common/model/stored-value';
import { MemoryStorage } from './memory-storage';

/** Storage whose reads take what is stored when asked, and answer only when let through. */
class GatedStorage extends MemoryStorage {
  private readonly _held: (() => void)[] = [];

  override async get(keys: string | string[]): Promise<Record<string, unknown>> {
    const values = await super.get(keys);
    await new Promise<void>((release) => this._held.push(release));
    return values;
  }

  /** Lets the held reads through one at a time, in the order asked, until none is left. */
  async drain(): Promise<void> {
    for (let idle = 0; idle < 5; idle++) {
      await new Promise((done) => setTimeout(done, 0));
      if (this._held.length === 0) continue;
      idle = 0;
      this._held.shift()!();
    }
  }
}

const stored = (storage: MemoryStorage, key: string) => decodeValue(storage.values.get(key), () => undefined);

let storage: GatedStorage;

beforeEach(() => {
  storage = new GatedStorage();
  Settings.useStorage(storage);
});

afterEach(() => Settings.useStorage(null));

async function loaded(): Promise<Settings> {
  const settings = new Settings(storage);
  const loading = settings.load();
  await storage.drain();
  await loading;
  return settings;
}

describe('Settings writes and reloads in order', () => {
  it('restores a backup right after a burst of saves, and the restore is what stays', async () => {
    const source = await loaded();
    source.filterWords = ['from-backup'];
    source.dateFormat = 'DD/MM/YYYY';
    const backup = (await backupText(source))!;
    await storage.drain();

    const settings = await loaded();
    for (const words of [['x'], ['y'], ['z']]) {
      settings.filterWords = words;
      void settings.save();
    }
    const restoring = settings.restoreData(backup);
    await storage.drain();
    await restoring;
    await storage.drain();
    expect([settings.filterWords, settings.dateFormat]).toEqual([['from-backup'], 'DD/MM/YYYY']);
    expect([stored(storage, 'ss_0001'), stored(storage, 'ss_0012')]).toEqual([['from-backup'], 'DD/MM/YYYY']);
  });

  it('never lets its own save notification bring back a value the caller has since changed', async () => {
    const settings = await loaded();
    settings.filterWords = ['first'];
    await settings.save();
    settings.filterWords = ['second'];
    await storage.drain();
    await settings.save();
    await storage.drain();
    expect(settings.filterWords).toEqual(['second']);
    expect(stored(storage, 'ss_0001')).toEqual(['second']);
  });

  it('keeps the last of a burst of saves and calls the listeners after its own saves', async () => {
    const settings = await loaded();
    let calls = 0;
    let foreignCalls = 0;
    settings.onChange((foreign) => {
      calls++;
      if (foreign) foreignCalls++;
    });
    for (const words of [['a'], ['b'], ['c']]) {
      settings.filterWords = words;
      void settings.save();
    }
    settings.refreshInterval = 7;
    const last = settings.save();
    await storage.drain();
    await last;
    await storage.drain();
    expect([settings.filterWords, settings.refreshInterval]).toEqual([['c'], 7]);
    expect([stored(storage, 'ss_0001'), stored(storage, 'ss_0004')]).toEqual([['c'], 7]);
    // One call per key written: each save writes only the settings that changed (one, one, one, two).
    expect(calls).toBe(5);
    // All of them its own: nothing another window did.
    expect(foreignCalls).toBe(0);
  });

  it('takes in a save of the other window made between two of its own', async () => {
    const settings = await loaded();
    const other = await loaded();
    const heard: boolean[] = [];
    settings.onChange((foreign) => heard.push(foreign));
    settings.filterWords = ['mine'];
    await settings.save();
    await storage.drain();
    expect(heard.length > 0 && heard.every((foreign) => !foreign)).toBe(true);
    heard.length = 0;
    other.refreshInterval = 15;
    await other.save();
    await storage.drain();
    expect(settings.refreshInterval).toBe(15);
    // The other window's save is news: every key it changed is heard as foreign.
    expect(heard).toContain(true);
    settings.highlightWords = ['later'];
    await settings.save();
    await storage.drain();

    for (const s of [settings, other]) expect([s.filterWords, s.refreshInterval, s.highlightWords]).toEqual([['mine'], 15, ['later']]);
    expect([stored(storage, 'ss_0001'), stored(storage, 'ss_0004'), stored(storage, 'ss_0002')]).toEqual([['mine'], 15, ['later']]);
  });

  it('applies no reload whose read began before a later save of the caller', async () => {
    const settings = await loaded();
    const other = await loaded();
    other.filterWords = ['theirs'];
    await other.save();
    // The other window's notifications have started reloads here; their reads wait at the gate.
    settings.filterWords = ['mine'];
    const saving = settings.save();
    await storage.drain();
    await saving;
    await storage.drain();
    expect(settings.filterWords).toEqual(['mine']);
    expect(stored(storage, 'ss_0001')).toEqual(['mine']);
  });
});
