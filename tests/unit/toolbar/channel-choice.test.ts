// The channel selector's label and row order, in both catalogues.
import { afterAll, describe, expect, it } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { orderByCount, selectorLabel, totalCount } from '../../../pages/main/model/channel-choice';
import { useCatalogue } from '../support/catalogue';

const channel = (id: string, displayName = id.toUpperCase()) => ({ id, displayName });
const five = ['a', 'b', 'c', 'd', 'e'].map((id) => channel(id));
const mapOf = (ids: string[], all = five) => Object.fromEntries(all.map((c) => [c.id, ids.includes(c.id)]));

afterAll(() => Locale._resetForTests());

describe('selectorLabel', () => {
  it.each([
    ['3 of 5 selected', five, mapOf(['a', 'c', 'e']), 'Selected 3/5', 'נבחרו 3/5'],
    ['the only channel of a one-channel topic', [channel('solo', 'Solo')], { solo: true }, 'All channels (1)', 'כל הערוצים (1)'],
    ['none of 5', five, mapOf([]), 'Select channel (0/5)', 'בחירת ערוץ (0/5)'],
    ['an empty map counts no channel', five, {}, 'Select channel (0/5)', 'בחירת ערוץ (0/5)'],
    ['all of 5', five, mapOf(['a', 'b', 'c', 'd', 'e']), 'All channels (5)', 'כל הערוצים (5)'],
    ['one of 5 names it', five, mapOf(['d']), 'D (1/5)', 'D (1/5)'],
    ['a selected id outside the list is named "Channel"', five, { ...mapOf([]), ghost: true }, 'Channel (1/5)', 'ערוץ (1/5)'],
    ['a selected id outside the list counts as selected', five, { ...mapOf(['a', 'b']), ghost: true }, 'Selected 3/5', 'נבחרו 3/5'],
  ])('%s', (_name, channels, map, english, hebrew) => {
    useCatalogue('xx');
    expect(selectorLabel(channels, map)).toBe(english);
    useCatalogue('he');
    expect(selectorLabel(channels, map)).toBe(hebrew);
  });
});

describe('orderByCount', () => {
  it.each([
    ['highest count first', { a: 1, b: 5, c: 3, d: 0, e: 2 }, ['b', 'c', 'e', 'a', 'd']],
    ['equal counts keep the channel order', { a: 2, b: 2, c: 7, d: 2, e: 2 }, ['c', 'a', 'b', 'd', 'e']],
    ['missing ids count 0', { e: 1 }, ['e', 'a', 'b', 'c', 'd']],
    ['no counts keep the channel order', {}, ['a', 'b', 'c', 'd', 'e']],
  ])('%s', (_name, counts, expected) => {
    expect(orderByCount(five, counts)).toEqual(expected);
  });

  it('sums the counts of the listed channels only', () => {
    expect(totalCount(five, { a: 1, b: 5, ghost: 100, c: Number.NaN })).toBe(6);
  });
});
