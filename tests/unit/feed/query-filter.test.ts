import { describe, expect, it } from 'vitest';
import { QueryFilter, type ParsedQuery } from '../../../pages/main/model/query-filter';

const filter = new QueryFilter();
const posts = (...texts: string[]) => texts.map((text) => ({ text }));
const texts = (list: { text: string }[]) => list.map((post) => post.text);

function terms(partial: Partial<ParsedQuery>): ParsedQuery {
  return { exact: [], include: [], exclude: [], partInclude: [], partExclude: [], ...partial };
}

describe('QueryFilter parsing', () => {
  it.each<[string, Partial<ParsedQuery>]>([
    ['"big sale" phone', { exact: ['big sale'], partInclude: ['phone'] }],
    ['+phone -case', { include: ['phone'], exclude: ['case'] }],
    ['--refurb', { partExclude: ['refurb'] }],
    ['+972', { partInclude: ['972'] }],
    ['wi-fi', { partInclude: ['wi fi'] }],
    ['USB/C', { partInclude: ['usb c'] }],
    ['+Wi-Fi', { include: ['wi fi'] }],
    ['- -- + ---', {}],
    ['---x', { partExclude: ['x'] }],
    ['"..." "!?"', {}],
    ['"one""two"', { exact: ['one', 'two'] }],
    ['a "Quoted, Phrase!" b', { exact: ['quoted phrase'], partInclude: ['a', 'b'] }],
    ['"unclosed phrase', { partInclude: ['unclosed', 'phrase'] }],
    ['  spaced\t\nout  ', { partInclude: ['spaced', 'out'] }],
    ['🔥 deal🔥 +🎉', { partInclude: ['deal'] }],
    ['+iPhone --Pro -MAX', { include: ['iphone'], exclude: ['max'], partExclude: ['pro'] }],
    // The Hebrew block (points and marks included) is kept as it is.
    ['שָׁלוֹם, ש״ח! -מבצע', { partInclude: ['שָׁלוֹם', 'ש״ח'], exclude: ['מבצע'] }],
  ])('%j', (query, expected) => {
    expect(filter._parseQuery(query)).toEqual(terms(expected));
  });

  it.each([
    ['', []],
    ['   ', []],
    ['plain +whole -gone --partgone "a phrase"', ['a phrase', 'whole', 'plain']],
    ['-only --exclusions', []],
    ['+972 "x"', ['x', '972']],
  ])('highlight terms of %j', (query, expected) => {
    expect(filter.getHighlightTerms(query)).toEqual(expected);
  });

  it.each([
    ['Apple, 999!', 'apple 999'],
    ['  a\u00a0\u2003b\n\nc  ', 'a b c'],
    ['x🙂y👍🏽z', 'x y z'],
    ['קופון: 50₪', 'קופון 50'],
    ['Ünïcode café', 'ünïcode café'],
  ])('normalises %j to %j', (text, expected) => {
    expect(filter._stripPunctuation(text).toLowerCase()).toBe(expected);
  });
});

describe('QueryFilter search (add)', () => {
  const list = posts(
    'New iPhone case for sale',
    'Cheap phones, chargers!',
    'Phone holder - refurbished',
    'Call +972-50-1234567 today',
    'Wi-Fi router, fast',
    'wifi extender',
    'מבצע על אוזניות 🎧 ב-99 ש״ח',
  );

  it.each([
    ['', list.map((p) => p.text)],
    ['   ', list.map((p) => p.text)],
    ['phone', ['New iPhone case for sale', 'Cheap phones, chargers!', 'Phone holder - refurbished']],
    ['+phone', ['Phone holder - refurbished']],
    ['-phone', ['New iPhone case for sale', 'Cheap phones, chargers!', 'Call +972-50-1234567 today', 'Wi-Fi router, fast', 'wifi extender', 'מבצע על אוזניות 🎧 ב-99 ש״ח']],
    ['--phone', ['Call +972-50-1234567 today', 'Wi-Fi router, fast', 'wifi extender', 'מבצע על אוזניות 🎧 ב-99 ש״ח']],
    ['phone cheap', ['Cheap phones, chargers!']],
    ['phone --refurb', ['New iPhone case for sale', 'Cheap phones, chargers!']],
    ['+972', ['Call +972-50-1234567 today']],
    ['"972 50"', ['Call +972-50-1234567 today']],
    ['wi-fi', ['Wi-Fi router, fast']],
    ['+wi-fi', ['Wi-Fi router, fast']],
    ['"phones chargers"', ['Cheap phones, chargers!']],
    ['"..."', list.map((p) => p.text)],
    ['- --', list.map((p) => p.text)],
    ['+מבצע +ש״ח', ['מבצע על אוזניות 🎧 ב-99 ש״ח']],
    ['+99', ['מבצע על אוזניות 🎧 ב-99 ש״ח']],
    ['"sale" "new"', ['New iPhone case for sale']],
    ['"sale""cheap"', []],
  ])('%j', (query, expected) => {
    expect(texts(filter.add(list, query))).toEqual(expected);
  });

  it('punctuation and emoji around words never prevent a whole-word match', () => {
    const found = filter.add(posts('🔥Samsung, 1999!🔥 only today'), '+samsung +1999');
    expect(found).toHaveLength(1);
  });

  it('looks only at the text, not at other fields of the post', () => {
    const post = { text: 'see link', contentHtml: '<a href="https://shop.example/deal">link</a>', chName: 'Deal channel' };
    expect(filter.add([post], 'deal')).toEqual([]);
    expect(filter.add([post], 'link')).toEqual([post]);
  });

  it('returns a new list and keeps the posts themselves', () => {
    const list2 = posts('a', 'b');
    const all = filter.add(list2, '');
    expect(all).not.toBe(list2);
    expect(all[1]).toBe(list2[1]);
  });

  it('matches a post again after its text changed', () => {
    const post = { text: 'old words' };
    expect(filter.add([post], 'old')).toEqual([post]);
    post.text = 'new words';
    expect(filter.add([post], 'old')).toEqual([]);
    expect(filter.del([post], ['new'])).toEqual([]);
  });

  it('treats a missing text as empty', () => {
    const odd = [{ text: undefined as unknown as string }];
    expect(filter.add(odd, 'x')).toEqual([]);
    expect(filter.add(odd, '-x')).toEqual(odd);
  });
});

describe('QueryFilter filter words (del)', () => {
  const list = posts('Phone case sale', 'iPhone 15 deal', 'Laptop deal', 'Refurbished laptop', 'מבצע טלפונים');

  it.each<[readonly string[] | null | undefined, string[]]>([
    [undefined, ['Phone case sale', 'iPhone 15 deal', 'Laptop deal', 'Refurbished laptop', 'מבצע טלפונים']],
    [null, ['Phone case sale', 'iPhone 15 deal', 'Laptop deal', 'Refurbished laptop', 'מבצע טלפונים']],
    [[], ['Phone case sale', 'iPhone 15 deal', 'Laptop deal', 'Refurbished laptop', 'מבצע טלפונים']],
    // Any one plain word hides, anywhere in a word.
    [['phone'], ['Laptop deal', 'Refurbished laptop', 'מבצע טלפונים']],
    [['sale', 'refurb'], ['iPhone 15 deal', 'Laptop deal', 'מבצע טלפונים']],
    // "+" hides only the whole word.
    [['+phone'], ['iPhone 15 deal', 'Laptop deal', 'Refurbished laptop', 'מבצע טלפונים']],
    // "-" and "--" make a must-have list.
    [['-deal'], ['iPhone 15 deal', 'Laptop deal']],
    [['--lap'], ['Laptop deal', 'Refurbished laptop']],
    [['"laptop deal"'], ['Phone case sale', 'iPhone 15 deal', 'Refurbished laptop', 'מבצע טלפונים']],
    [['"laptop', 'deal"'], ['Phone case sale', 'iPhone 15 deal', 'Refurbished laptop', 'מבצע טלפונים']],
    [['מבצע'], ['Phone case sale', 'iPhone 15 deal', 'Laptop deal', 'Refurbished laptop']],
    [['-', '--', '"!!"'], ['Phone case sale', 'iPhone 15 deal', 'Laptop deal', 'Refurbished laptop', 'מבצע טלפונים']],
  ])('%j', (words, expected) => {
    expect(texts(filter.del(list, words))).toEqual(expected);
  });
});
