// Letters of every script, price conditions, either-or and words that ask for nothing.
import { describe, expect, it } from 'vitest';
import { parsePriceTerm } from '../../../pages/common/model/price-term';
import { emptyWords } from '../../../pages/common/model/query-syntax';
import { normalizeQueryText } from '../../../pages/common/model/query-text';
import { QueryFilter } from '../../../pages/main/model/query-filter';

const filter = new QueryFilter();

interface Sample {
  text: string;
  pricesILS?: number[];
  pricesUSD?: number[];
}
const texts = (list: Sample[]) => list.map((post) => post.text);

describe('normalisation keeps the letters of every script', () => {
  it.each([
    ['Cyrillic, lower-cased', 'Продам ДИВАН, срочно!', 'продам диван срочно'],
    ['accented Latin', 'Ünïcode CAFÉ', 'ünïcode café'],
    ['decomposed accents compose', 'cafe\u0301', 'café'],
    ['Arabic with its question mark', 'مرحبا بالعالم؟', 'مرحبا بالعالم'],
    ['Arabic tatweel only stretches a word', 'مـــرحبا', 'مرحبا'],
    ['Persian ZWNJ is a word gap', 'می\u200Cخواهم', 'می خواهم'],
    ['CJK with its punctuation', '東京タワー、最高！', '東京タワー 最高'],
    ['Greek', 'ΟΔΟΣ', 'οδος'],
    ['mixed scripts in one text', 'iPhone 15 — דירה/квартира', 'iphone 15 דירה квартира'],
    ['Hebrew points stay even after a symbol', '!\u05BCא', '\u05BCא'],
    ['emoji marks never join a word', '❤️apple 1️⃣', 'apple 1'],
    ['a mark with nothing under it goes', '\u0301x', 'x'],
  ])('%s', (_case, text, expected) => {
    expect(normalizeQueryText(text)).toBe(expected);
  });

  const list: Sample[] = [
    { text: 'Сдаётся квартира, центр' },
    { text: 'Café près de la gare' },
    { text: 'cafe\u0301 au lait' },
    { text: 'من می\u200Cخواهم بروم' },
    { text: 'من می خواهم بروم' },
    { text: 'دیگر میخواهم' },
    { text: 'مرحبا بالعالم' },
    { text: '東京タワー' },
  ];

  it.each([
    ['a Cyrillic word in another case', 'КВАРТИРА', ['Сдаётся квартира, центр']],
    ['a Cyrillic whole word', '+центр', ['Сдаётся квартира, центр']],
    ['an accented word finds both composed and decomposed text', 'café', ['Café près de la gare', 'cafe\u0301 au lait']],
    ['a decomposed query finds both as well', 'cafe\u0301', ['Café près de la gare', 'cafe\u0301 au lait']],
    ['an accent is no wildcard', 'cafe', []],
    ['Persian typed with ZWNJ finds ZWNJ and space', 'می\u200Cخواهم', ['من می\u200Cخواهم بروم', 'من می خواهم بروم']],
    ['Persian typed with a space finds the same', '"می خواهم"', ['من می\u200Cخواهم بروم', 'من می خواهم بروم']],
    ['Arabic', 'بالعالم', ['مرحبا بالعالم']],
    ['CJK', 'タワー', ['東京タワー']],
  ])('search: %s', (_case, query, expected) => {
    expect(texts(filter.add(list, query))).toEqual(expected);
  });
});

describe('price conditions', () => {
  it.each<[string, string | null]>([
    ['₪<5000', '₪<5000'],
    ['₪<=5,000', '₪<=5000'],
    ['$>=100', '$>=100'],
    ['₪>3000', '₪>3000'],
    ['₪3,000..5,000', '₪3000..5000'],
    ['₪5000..3000', '₪3000..5000'],
    ['₪4000', '₪4000'],
    ['₪=4000', '₪4000'],
    ['ש״ח<99.90', '₪<99.9'],
    ['ש"ח<100', '₪<100'],
    ["ש''ח>=10", '₪>=10'],
    ['₪', null],
    ['₪<', null],
    ['₪<<5000', null],
    ['₪<5,00', null],
    ['₪abc', null],
    ['₪3000..', null],
    ['€<10', null],
    ['<5000', null],
  ])('%j reads as %j', (piece, expected) => {
    expect(parsePriceTerm(piece)?.text ?? null).toBe(expected);
  });

  const list: Sample[] = [
    { text: 'flat A', pricesILS: [4200] },
    { text: 'flat B', pricesILS: [5000] },
    { text: 'flat C', pricesILS: [2900, 6000] },
    { text: 'phone', pricesUSD: [100] },
    { text: 'no price' },
  ];

  it.each([
    ['₪<5000', ['flat A', 'flat C']],
    ['₪<=5000', ['flat A', 'flat B', 'flat C']],
    ['₪>5000', ['flat C']],
    ['₪3000..5000', ['flat A', 'flat B']],
    ['₪5000', ['flat B']],
    ['$>=100', ['phone']],
    ['$<100', []],
    ['ש"ח<4500 flat', ['flat A', 'flat C']],
    ['-₪<5000', ['flat B', 'phone', 'no price']],
    ['₪<5000 "flat c"', ['flat C']],
    // A malformed price piece is an ordinary word.
    ['₪<abc', []],
  ])('search %j', (query, expected) => {
    expect(texts(filter.add(list, query))).toEqual(expected);
  });

  it.each<[string[], string[]]>([
    [['₪<5000'], ['flat B', 'phone', 'no price']],
    [['₪3000..5000', '$100'], ['flat C', 'no price']],
    [['-$>0'], ['phone']],
  ])('filter words %j hide the posts that satisfy them', (words, expected) => {
    expect(texts(filter.del(list, words))).toEqual(expected);
  });
});

describe('either-or and words that ask for nothing', () => {
  const list: Sample[] = [
    { text: 'דחוף: דירה פנויה', pricesILS: [2500] },
    { text: 'urgent repair', pricesUSD: [700] },
    { text: 'quiet week', pricesUSD: [900] },
    { text: 'a | b literal' },
  ];

  it.each([
    ['דחוף | urgent', ['דחוף: דירה פנויה', 'urgent repair']],
    ['₪<3000 | $<800', ['דחוף: דירה פנויה', 'urgent repair']],
    ['+week | -repair', ['דחוף: דירה פנויה', 'quiet week', 'a | b literal']],
    ['"a | b"', ['a | b literal']],
    ['urgent |', ['urgent repair']],
    ['| | urgent', ['urgent repair']],
    ['|', texts(list)],
    ['a|b', ['a | b literal']],
  ])('search %j', (query, expected) => {
    expect(texts(filter.add(list, query))).toEqual(expected);
  });

  it('filter words hide either side of a "|"', () => {
    expect(texts(filter.del(list, ['דחוף | urgent']))).toEqual(['quiet week', 'a | b literal']);
  });

  it.each<[string[], string[]]>([
    [['urgent', 'week'], ['urgent repair', 'quiet week']],
    [['דחוף | urgent'], ['דחוף: דירה פנויה', 'urgent repair']],
    [['$>500', '-quiet'], ['urgent repair']],
    [['₪'], []],
    [['₪', 'urgent'], ['urgent repair']],
    [[], []],
  ])('alert words %j', (words, expected) => {
    expect(texts(filter.alerting(list, words))).toEqual(expected);
  });

  it('a filter word that asks for nothing hides nothing', () => {
    expect(filter.del(list, ['₪', '!!!'])).toEqual(list);
  });

  it('names the words that ask for nothing', () => {
    expect(emptyWords(['₪', 'urgent', '!!!', '|', '₪<5000', '"…"'])).toEqual(['₪', '!!!', '|', '"…"']);
  });

  it('a price-only search still names a deeper search', () => {
    expect(filter.getSearchWords('₪<5000 | sale')).toBe('sale ₪<5000');
    expect(filter.getHighlightTerms('₪<5000 | sale')).toEqual(['sale']);
  });
});
