// The Channels tab without a page: each followed channel once with its topics and archive facts,
// the inactive flag, the words for failures (also those the main window records), the order by
// every column, and the host's answer checked as untrusted input.
import { beforeEach, describe, expect, it } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { ACTIVITY_DAYS, type ChannelHealthFacts, healthFacts } from '../../../pages/common/model/channel-health';
import { Topic } from '../../../pages/common/model/topic';
import { readChannelHealth } from '../../../pages/common/services/channel-health';
import { failureReason } from '../../../pages/main/services/post-archive';
import { channelRows, failureText, sortRows, type SortColumn } from '../../../pages/options/model/channel-rows';
import { useCatalogue } from '../support/catalogue';

const DAY = 86_400_000;
const NOW = Date.UTC(2026, 11, 17, 12);
const link = (name: string) => `https://t.me/s/${name}`;

async function topic(name: string, channels: string[], options: { remote?: boolean; mega?: boolean } = {}): Promise<Topic> {
  return Topic.fromJson({ name, megaTopic: options.mega ? 1 : 0, channels: channels.map((c) => ({ name: c, url: link(c) })) }, options.remote);
}

function facts(id: string, fields: Partial<ChannelHealthFacts> = {}): ChannelHealthFacts {
  return { id, title: '', picture: '', posts: 0, newest: 0, updatedAt: 0, failedAt: 0, failure: '', perDay: new Array(ACTIVITY_DAYS).fill(0), ...fields };
}

beforeEach(() => Locale._resetForTests());

describe('channel rows', () => {
  it('lists each channel once with every topic it is in, its archive facts and whether it can be removed here', async () => {
    const topics = [
      await topic('Deals', ['Deals_IL', 'news']),
      await topic('World', ['news', 'quiet']),
      await topic('Server', ['remote_only', 'news'], { remote: true }),
    ];
    const perDay = new Array(ACTIVITY_DAYS).fill(0);
    perDay[ACTIVITY_DAYS - 1] = 3;
    perDay[0] = 2;
    const known = new Map([
      ['news', facts('news', { title: 'The News', posts: 40, newest: NOW - DAY, updatedAt: NOW - 1000, perDay })],
      ['quiet', facts('quiet', { posts: 5, newest: NOW - 30 * DAY })],
    ]);
    const rows = channelRows(topics, known, NOW);
    expect(rows.map((row) => [row.id, row.name, row.topics, row.removable, row.posts, row.recent, row.inactive])).toEqual([
      ['deals_il', 'Deals_IL', ['Deals'], true, 0, 0, false], // never archived: not known to be silent
      ['news', 'The News', ['Deals', 'World', 'Server'], true, 40, 5, false],
      ['quiet', 'quiet', ['World'], true, 5, 0, true], // thirty days without a post
      ['remote_only', 'remote_only', ['Server'], false, 0, 0, false],
    ]);
    expect(rows[0].url).toBe(link('Deals_IL'));
  });

  it.each<[SortColumn, boolean, string[]]>([
    ['channel', false, ['alpha', 'beta', 'gamma']],
    ['channel', true, ['gamma', 'beta', 'alpha']],
    ['posts', true, ['beta', 'alpha', 'gamma']],
    ['posts', false, ['gamma', 'alpha', 'beta']],
    ['newest', true, ['gamma', 'beta', 'alpha']],
    ['updated', true, ['alpha', 'beta', 'gamma']],
    ['failure', true, ['gamma', 'alpha', 'beta']],
    ['activity', true, ['beta', 'alpha', 'gamma']],
    // equal counts keep the names' order in both directions
    ['topics', false, ['alpha', 'beta', 'gamma']],
    ['topics', true, ['alpha', 'beta', 'gamma']],
  ])('sorts by %s (descending %s)', async (column, descending, expected) => {
    const many = new Array(ACTIVITY_DAYS).fill(1);
    const few = new Array(ACTIVITY_DAYS).fill(0).map((_, i) => (i === 0 ? 4 : 0));
    const known = new Map([
      ['alpha', facts('alpha', { posts: 20, newest: NOW - 3 * DAY, updatedAt: NOW, failedAt: NOW - 5 * DAY, perDay: few })],
      ['beta', facts('beta', { posts: 30, newest: NOW - 2 * DAY, updatedAt: NOW - DAY, perDay: many })],
      ['gamma', facts('gamma', { posts: 10, newest: NOW - DAY, updatedAt: NOW - 2 * DAY, failedAt: NOW })],
    ]);
    const rows = channelRows([await topic('One', ['gamma', 'alpha', 'beta'])], known, NOW);
    expect(sortRows(rows, column, descending).map((row) => row.id)).toEqual(expected);
  });
});

describe('failure words', () => {
  it.each<[string, 'xx' | 'he', string]>([
    ['no-preview', 'xx', 'No public preview'],
    ['no-channel', 'xx', 'No such channel'],
    ['too-large', 'xx', 'Failed: the page is too large'],
    ['HTTP 503', 'xx', 'Failed: HTTP 503'],
    ['no-preview', 'he', 'אין תצוגה ציבורית'],
    ['timeout', 'he', 'נכשל: timeout'],
  ])('%s in %s', (failure, language, expected) => {
    useCatalogue(language);
    expect(failureText(failure)).toBe(expected);
  });

  it('are what the main window records for each way a read can fail', () => {
    expect(failureReason({ kind: 'failed', reason: 'HTTP 503' })).toBe('HTTP 503');
    expect(failureReason({ kind: 'no-preview' })).toBe('no-preview');
    expect(failureReason({ kind: 'no-channel' })).toBe('no-channel');
    expect(failureReason({ kind: 'too-large' })).toBe('too-large');
    expect(failureReason({ kind: 'ok' })).toBeNull();
    expect(failureReason({ kind: 'no-posts', cause: 'none' })).toBeNull();
  });
});

describe("the host's answer", () => {
  it('keeps only well-formed entries and values', async () => {
    const good = { id: 'news', title: 'News', picture: 'https://cdn.example/p.jpg', posts: 3, newest: 5, updatedAt: 6, failedAt: 7, failure: 'x', perDay: new Array(ACTIVITY_DAYS).fill(1) };
    const answer = JSON.stringify([
      good,
      { ...good, id: '../x' },
      { ...good, id: 'odd', picture: 'javascript:alert(1)', posts: -4, newest: 'soon', perDay: [1, 2] },
      null,
      'text',
    ]);
    const asked: unknown[] = [];
    const found = await readChannelHealth(['news', 'odd', 'news'], async <T>(command: string, args?: Record<string, unknown>) => {
      asked.push([command, args?.channels]);
      return answer as T;
    });
    expect(asked).toEqual([['archive:channels', ['news', 'odd']]]);
    expect([...found.keys()]).toEqual(['news', 'odd']);
    expect(found.get('news')).toEqual(good);
    expect(found.get('odd')).toMatchObject({ picture: '', posts: 0, newest: 0, perDay: new Array(ACTIVITY_DAYS).fill(0) });
    expect(healthFacts({ id: 'UPPER' })).toBeNull();
  });

  it('gives an empty map when the archive cannot be read', async () => {
    const found = await readChannelHealth(['news'], async () => {
      throw new Error('archive: read: disk I/O error');
    });
    expect(found.size).toBe(0);
  });
});
