// @vitest-environment happy-dom
// Collection files: export, and the import of the three payload kinds through the file chooser,
// with the data server's sample catalogue read from the local test server.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { decodeDownloadName } from '../../../pages/common/services/bridge/downloads';
import { Cipher } from '../../../pages/common/model/cipher';
import type { ImportReport } from '../../../pages/common/model/import-report';
import { Settings } from '../../../pages/common/services/settings';
import { Topic } from '../../../pages/common/model/topic';
import { entries, linksOf, packedDir, topic, useSampleDataServer } from './support';

const data = useSampleDataServer();

const DATA_URL_PREFIX = 'data:application/dat;charset=utf-8,';

let settings: Settings;
let downloads: { filename: string; saveAs: boolean; content: string }[];
/** What the user picks in the next file chooser: a file's text, or null to cancel. */
let nextChoice: string | null;
let choosers: { type: string; accept: string; inDocument: boolean }[];

beforeEach(() => {
  settings = new Settings(data.storage);
  downloads = [];
  choosers = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    const href = this.getAttribute('href')!;
    downloads.push({ ...decodeDownloadName(this.download), content: decodeURIComponent(href.slice(DATA_URL_PREFIX.length)) });
  });
  vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
    choosers.push({ type: this.type, accept: this.accept, inDocument: document.body.contains(this) });
    const choice = nextChoice;
    setTimeout(() => {
      if (choice === null) {
        this.dispatchEvent(new Event('cancel'));
        return;
      }
      Object.defineProperty(this, 'files', { value: [new File([choice], 'chosen.dat')], configurable: true });
      this.dispatchEvent(new Event('change'));
    }, 0);
  });
});

/** Imports `text` as the chosen file; gives what the callback received. */
async function importFile(text: string): Promise<{ report: ImportReport | null; error?: Error }> {
  nextChoice = text;
  const received: { report: ImportReport | null; error?: Error }[] = [];
  await settings.importTopicGroup((report, error) => received.push({ report, error }));
  expect(received).toHaveLength(1);
  expect(choosers.at(-1)).toEqual({ type: 'file', accept: '.dat', inDocument: true });
  expect(document.querySelectorAll('input').length).toBe(0);
  return received[0];
}

const storedTopicNames = () =>
  (JSON.parse(Cipher.dec3(data.storage.values.get('ss_0008') as string)!) as { name: string }[]).map((t) => t.name);

const envelope = (payload: unknown) => Cipher.encJ1(payload).data as string;

describe('export', () => {
  it('downloads the collection as a tagged envelope, with a save dialog, under a name made from it', async () => {
    const mega = new Topic('כל החדשות');
    mega.copy(await topic('x', [], { megaTopic: 1, sideMode: 1, source: '/v1/source-news.dat', cChannels: 72 }));
    const ok = await settings.exportTopicGroup('Best News!', 'en', 'The best.', [await topic('News', entries('n', 2), { tableMode: 3 }), mega]);
    expect(ok).toBe(true);
    expect(downloads.map(({ filename, saveAs }) => [filename, saveAs])).toEqual([['best_news__collection.dat', true]]);
    const { data, err } = Cipher.decJ1(downloads[0].content);
    expect(err).toBe(0);
    const payload = data as Record<string, unknown>;
    expect(Object.keys(payload)).toEqual(['name', 'locale', 'about', 'topics', 'type']);
    expect(payload).toMatchObject({ name: 'Best News!', locale: 'en', about: 'The best.', type: 'topic-group' });
    expect(payload.topics).toEqual([
      (await topic('News', entries('n', 2), { tableMode: 3 })).asJson(),
      { ...new Topic('כל החדשות').asJson(), megaTopic: 1, sideMode: 1, source: '/v1/source-news.dat', cChannels: 72 },
    ]);
  });

  it('gives false when the download is refused', async () => {
    vi.mocked(HTMLAnchorElement.prototype.click).mockImplementation(() => {
      throw new Error('refused');
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await settings.exportTopicGroup('X', 'he', '', [])).toBe(false);
  });
});

describe('import', () => {
  it('takes the data data.server catalogue as it is, fetching its download group, and a second time adds nothing', async () => {
    const catalogue = readFileSync(join(packedDir, 'topic-groups.dat'), 'utf8');
    const { report } = await importFile(catalogue);
    const names = ['חדשות', 'כלכלה', 'Science', 'Travel', 'Gadgets', 'Deals', 'כל ערוצי החדשות'];
    expect(report!.updated.map((t) => t.name)).toEqual(names);
    expect(report!.topicStats.map((s) => [s.name, s.added, s.isMega])).toEqual([
      ['חדשות', 4, false], ['כלכלה', 3, false], ['Science', 4, false], ['Travel', 4, false],
      ['Gadgets', 3, false], ['Deals', 3, false], ['כל ערוצי החדשות', 0, true],
    ]);
    const mega = report!.updated[6];
    expect([mega.megaTopic, mega.sideMode, mega.cChannels, mega.source]).toEqual([1, 1, 72, '/v1/source-news.dat']);
    expect(report!.updated[5].notifyWords).toEqual(['free shipping']);
    expect(data.host.callsOf('fetch_url')).toEqual([{ url: data.server.url + '/v1/group-gadgets.dat', timeoutMs: 15000 }]);
    expect(storedTopicNames()).toEqual(names);
    // The import is followed by a backup, which the host writes; nothing else is downloaded.
    await vi.waitFor(() => expect(data.host.callsOf('backups:write').map((args) => /^Vantrell-d-.*\.dat$/.test(String(args.name)))).toEqual([true]));
    expect(downloads).toEqual([]);

    const again = (await importFile(catalogue)).report!;
    expect(again.cAddedChannels).toBe(0);
    expect(again.topicStats.map((s) => [s.name, s.isNew, s.isMega])).toEqual([['כל ערוצי החדשות', false, true]]);
    expect(again.updated.map((t) => t.name)).toEqual(names);
  });

  it('takes an exported collection file and merges it into the local topics', async () => {
    await settings.exportTopicGroup('Mine', 'he', '', [await topic('News', entries('n', 3)), await topic('Sport', entries('s', 1))]);
    settings.localTopics = [await topic('News', entries('n', 1, 1))];
    const { report } = await importFile(downloads[0].content);
    expect(report!.updated.map((t) => [t.name, linksOf(t)])).toEqual([
      ['News', ['n1', 'n0', 'n2']],
      ['Sport', ['s0']],
    ]);
    expect(report!.topicStats.map((s) => [s.name, s.isNew, s.added])).toEqual([['News', false, 2], ['Sport', true, 1]]);
  });

  it('takes a single topic', async () => {
    const { report } = await importFile(envelope({ ...(await topic('Solo', entries('x', 2), { refreshInterval: 5 })).asJson(), type: 'topic' }));
    expect(report!.updated.map((t) => [t.name, t.refreshInterval, t.channels.length])).toEqual([['Solo', 5, 2]]);
  });

  it.each([
    ['a backup file', () => Cipher.enc3(JSON.stringify({ type: 'backup' }))!, 'No valid topics found in this file.'],
    ['a body that is not JSON', () => 'TABG' + Cipher.enc1('hello'), 'Failed to decrypt file: 3'],
    ['a payload of another type', () => envelope({ type: 'banners', topics: [{ name: 'A' }] }), 'No valid topics found in this file.'],
    ['an empty collection', () => envelope({ name: 'c', topics: [], type: 'topic-group' }), 'No valid topics found in this file.'],
    ['a collection of non-objects', () => envelope({ name: 'c', topics: [1, 'x'], type: 'topic-group' }), 'No valid topics found in this file.'],
    ['a catalogue whose group file is missing', () => envelope({ type: 'topic-groups', groups: [{ name: 'G', download: '/v1/missing.dat' }] }), 'No valid topics found in this file.'],
  ])('reports %s and changes nothing', async (_case, file, message) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { report, error } = await importFile(file());
    expect([report, error?.message]).toEqual([null, message]);
    expect(data.storage.writes).toEqual([]);
    expect(downloads).toEqual([]);
  });

  it('does nothing when no file is chosen', async () => {
    nextChoice = null;
    const callback = vi.fn();
    await settings.importTopicGroup(callback);
    expect(callback).not.toHaveBeenCalled();
    expect(document.querySelectorAll('input').length).toBe(0);
    expect(data.storage.writes).toEqual([]);
  });
});
