// The data set the application ships with: every file is a payload its reader accepts, the
// channel lists hold well-formed, distinct public channels, every collection and auto-topic is
// made of channels from those lists, and the packed files are exactly the JSON sources.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { Cipher, EnvelopeError } from '../../pages/common/model/cipher';
import { type DataKind, payloadProblem } from '../../pages/common/model/data-payloads';
import { projectRoot } from '../support/server.mjs';

const sourceDir = join(projectRoot, 'tools/data/builtin');
const packedDir = join(projectRoot, 'build/builtin-data/v1');

// source JSON → packed file and kind. The set has no update file: nothing updates a local build.
const FILES: Array<[string, string, DataKind]> = [
  ['auto-topics', 'auto-topics.dat', 'auto-topics'],
  ['topic-groups', 'topic-groups.dat', 'topic-groups'],
  ['group-developers', 'group-developers.dat', 'group'],
  ['cb-heb', 'cb-heb.dat', 'channel-list'],
  ['cb-eng', 'cb-eng.dat', 'channel-list'],
  ['data', 'data.dat', 'banners'],
];

interface ListEntry {
  name: string;
  url: string;
  category: string;
  description: string;
  'number-of-users': number;
}
interface TopicJson {
  name: string;
  channels: Array<{ name: string; url: string }>;
}
interface GroupJson {
  name: string;
  locale: string;
  about: string;
  topics?: TopicJson[];
  download?: string;
}

function source<T>(name: string): T {
  return JSON.parse(readFileSync(join(sourceDir, `${name}.json`), 'utf8')) as T;
}

// A public username: a letter, then letters, digits and underscores, 4 to 32 characters in all.
const CHANNEL_LINK = /^https:\/\/t\.me\/([A-Za-z][A-Za-z0-9_]{3,31})$/;
const HEBREW = /[\u0590-\u05FF]/;

const hebrew = source<ListEntry[]>('cb-heb');
const english = source<ListEntry[]>('cb-eng');
const listed = new Map([...hebrew, ...english].map((entry) => [entry.url, entry]));

/** Every topic of the set: the auto-topics, the inline collections and the group files. */
function allTopics(): Array<{ where: string; topic: TopicJson }> {
  const topics: Array<{ where: string; topic: TopicJson }> = [];
  for (const topic of source<{ topics: TopicJson[] }>('auto-topics').topics) topics.push({ where: 'auto-topics', topic });
  for (const group of source<{ groups: GroupJson[] }>('topic-groups').groups) {
    for (const topic of group.topics ?? []) topics.push({ where: group.name, topic });
  }
  for (const topic of source<GroupJson>('group-developers').topics ?? []) topics.push({ where: 'group-developers', topic });
  return topics;
}

describe('built-in data set', () => {
  it.each(FILES)('%s is a payload of its kind', (name, _packed, kind) => {
    expect(payloadProblem(kind, source(name))).toBeNull();
  });

  it('has no update file and no file outside the table', () => {
    const names = readdirSync(sourceDir).filter((file) => file.endsWith('.json')).map((file) => file.replace(/\.json$/, ''));
    expect(names.sort()).toEqual(FILES.map(([name]) => name).sort());
  });

  // The floors are the sizes the lists have reached; a change that drops channels must say so here.
  it.each([
    ['cb-heb', hebrew, 26],
    ['cb-eng', english, 60],
  ] as const)('%s lists well-formed channels', (_name, list, atLeast) => {
    expect(list.length).toBeGreaterThanOrEqual(atLeast);
    for (const entry of list) {
      expect(entry.url, entry.name).toMatch(CHANNEL_LINK);
      expect(entry.name.trim(), entry.url).not.toBe('');
      expect(entry.category.trim(), entry.url).not.toBe('');
      expect(entry.description.trim(), entry.url).not.toBe('');
      expect(Number.isInteger(entry['number-of-users']) && entry['number-of-users'] >= 0, entry.url).toBe(true);
    }
  });

  it("carries no advertising: banners come only from a publisher's own data server", () => {
    expect(source<{ banners: unknown[] }>('data').banners).toEqual([]);
  });

  it('lists Hebrew channels with Hebrew names and categories', () => {
    for (const entry of hebrew) {
      expect(entry.name, entry.url).toMatch(HEBREW);
      expect(entry.category, entry.url).toMatch(HEBREW);
    }
  });

  it('lists every channel once over both lists, whatever the letter case', () => {
    const usernames = [...hebrew, ...english].map((entry) => CHANNEL_LINK.exec(entry.url)?.[1]?.toLowerCase());
    const repeated = usernames.filter((name, index) => usernames.indexOf(name) !== index);
    expect(repeated).toEqual([]);
  });

  it('builds every topic from channels of the lists, under their listed names', () => {
    const topics = allTopics();
    expect(topics.length).toBeGreaterThan(0);
    for (const { where, topic } of topics) {
      expect(topic.channels.length, `${where} / ${topic.name}`).toBeGreaterThan(0);
      expect(topic.channels.length, `${where} / ${topic.name}`).toBeLessThanOrEqual(20);
      for (const channel of topic.channels) {
        expect(listed.get(channel.url)?.name, `${where} / ${topic.name}: ${channel.url}`).toBe(channel.name);
      }
    }
  });

  it('offers a few collections, each in a language the browser filters by', () => {
    const groups = source<{ groups: GroupJson[] }>('topic-groups').groups;
    expect(groups.length).toBeGreaterThanOrEqual(3);
    expect(groups.length).toBeLessThanOrEqual(6);
    for (const group of groups) expect(['he', 'en', 'all'], group.name).toContain(group.locale);
  });

  it('names group files that the set holds', () => {
    const downloads = source<{ groups: GroupJson[] }>('topic-groups').groups.flatMap((group) => group.download ?? []);
    expect(downloads.length).toBeGreaterThan(0);
    for (const download of downloads) {
      expect(download).toMatch(/^\/v1\/[a-z0-9-]+\.dat$/);
      expect(FILES.map(([, packed]) => `/v1/${packed}`)).toContain(download);
    }
  });

  describe('packed by the build', () => {
    // The build repacks a file whose source changed, so a stale packed file cannot pass.
    beforeAll(() => {
      execFileSync('cmake', ['--build', 'build', '--target', 'builtin_data'], { cwd: projectRoot, stdio: 'ignore' });
    });

    it.each(FILES)('%s opens to its JSON source', (name, packed) => {
      const { data, err } = Cipher.decJ1(readFileSync(join(packedDir, packed), 'utf8'));
      expect(err).toBe(EnvelopeError.None);
      expect(data).toEqual(source(name));
    });
  });
});
