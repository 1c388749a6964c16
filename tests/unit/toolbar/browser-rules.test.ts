// The browsers' rules: the pick limit, card colours, subscriber counts, filters and the counts of
// a collection.
import { describe, expect, it } from 'vitest';
import { Topic } from '../../../pages/common/model/topic';
import { TopicGroup } from '../../../pages/common/model/topic-group';
import {
  cardColourClass, collectionCounts, filterCollections, filterPopular, formatCount, pickLimit, subscriberCount,
} from '../../../pages/main/model/browser-rules';
import { hashCode, stringHash } from '../../../pages/main/model/string-hash';

describe('pickLimit', () => {
  it.each([
    ['an empty store allows one full topic', 0, 20],
    ['990 busy channels leave 10', 990, 10],
    ['985 busy channels still allow 15', 985, 15],
    ['1000 busy channels allow none', 1000, 0],
    ['more than the total allow none, never a negative limit', 1040, 0],
  ])('%s', (_name, busy, limit) => {
    expect(pickLimit(1000, busy, 20)).toBe(limit);
  });
});

describe('string hash and card colours', () => {
  it.each([
    ['', 0],
    ['abc', 96354],
    // Beyond 32 bits only the shifted term wraps.
    ['abcdefgh', 3035293564],
  ])('hash of %j is %i', (text, expected) => {
    expect(stringHash(text)).toBe(expected);
  });

  it('gives the same class to the same name and only cc-100 to cc-114', () => {
    const names = ['חדשות היום', 'Tech Daily', '', 'a'.repeat(300), '🚀 Launch', 'abcdefgh'];
    for (const name of names) {
      const cls = cardColourClass(name);
      expect(cls).toBe(cardColourClass(name));
      expect(cls).toMatch(/^cc-1(0\d|1[0-4])$/);
      expect(cls).toBe('cc-' + (100 + (Math.abs(hashCode(name)) % 15)));
    }
    expect(cardColourClass(undefined)).toBe('cc-100');
  });
});

describe('subscriber counts', () => {
  it.each([
    [12500, 12500],
    ['12500', 12500],
    ['not a number', null],
    ['', null],
    [null, null],
    [undefined, null],
    [Number.NaN, null],
    [{}, null],
    [0, null],
    [-5, null],
  ])('%j reads as %j', (value, expected) => {
    expect(subscriberCount(value)).toBe(expected);
  });

  it.each([
    ['xx', '12,500'],
    ['he', '12,500'],
  ])('groups digits for language %s', (language, expected) => {
    expect(formatCount(12500, language)).toBe(expected);
  });
});

describe('filters', () => {
  const popular = [
    { name: 'חדשות היום', locale: 'he' },
    { name: 'News Daily', locale: 'en' },
    { name: 'Tech Hub', locale: 'en' },
    { name: 'חדשות News', locale: 'he' },
  ];

  it.each([
    ['English, empty query', 'en', '', ['News Daily', 'Tech Hub']],
    ['all languages keep the list order (Hebrew first)', '', '', ['חדשות היום', 'News Daily', 'Tech Hub', 'חדשות News']],
    ['the query is trimmed and case-blind', '', '  NEWS ', ['News Daily', 'חדשות News']],
    ['language and query together', 'he', 'news', ['חדשות News']],
    ['a query matching nothing', 'en', 'zzz', []],
  ])('popular channels: %s', (_name, locale, text, names) => {
    expect(filterPopular(popular, locale, text).map((entry) => entry.name)).toEqual(names);
  });

  const collections = [
    { name: 'ערוצי חדשות', locale: 'he', about: 'חדשות וכלכלה' },
    { name: 'Space and Science', locale: 'en', about: 'Launches, telescopes and lab news.' },
    { name: 'Travel', locale: 'all', about: 'Both languages.' },
  ];

  it.each([
    ['all languages', '', 'all', ['ערוצי חדשות', 'Space and Science', 'Travel']],
    ['English only', '', 'en', ['Space and Science']],
    ['Hebrew only; the all-language collection is not listed', '', 'he', ['ערוצי חדשות']],
    ['a word only in a description', 'telescopes', 'all', ['Space and Science']],
    ['name or description, with the language filter', 'news', 'en', ['Space and Science']],
  ])('collections: %s', (_name, query, locale, names) => {
    expect(filterCollections(collections, query, locale).map((entry) => entry.name)).toEqual(names);
  });
});

describe('collectionCounts', () => {
  it('counts listed channels, else announced ones, and mega topics apart', async () => {
    const group = await TopicGroup.loadFromData({
      name: 'Mixed',
      topics: [
        { name: 'Five', channels: ['a', 'b', 'c', 'd', 'e'].map((n) => ({ name: n, url: `https://t.me/${n}` })) },
        { name: 'Announced', cChannels: 12, channels: [] },
        { name: 'Mega', megaTopic: 1, source: '/v1/none.dat', cChannels: 300, channels: [] },
      ],
    });
    expect(collectionCounts(group.topics)).toEqual({ topics: 2, megaTopics: 1, channels: 317 });
  });

  it('counts a collection without topics as empty', async () => {
    expect(collectionCounts([])).toEqual({ topics: 0, megaTopics: 0, channels: 0 });
    const noAnnouncement = new Topic('Plain');
    noAnnouncement.cChannels = Number.NaN;
    expect(collectionCounts([noAnnouncement])).toEqual({ topics: 1, megaTopics: 0, channels: 0 });
  });
});
