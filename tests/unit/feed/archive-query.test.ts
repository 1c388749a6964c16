import { describe, expect, it } from 'vitest';
import { candidateQuery } from '../../../pages/main/model/archive-query';
import { QueryFilter } from '../../../pages/main/model/query-filter';

describe('candidateQuery: the words the archive index looks up', () => {
  it.each([
    ['one word', 'דירה', { kind: 'index', anyOf: [['דירה']] }],
    ['two words must both hold', 'דירה  מרכז', { kind: 'index', anyOf: [['דירה', 'מרכז']] }],
    ['a phrase gives its words, punctuation gone', '"3-room, flat"', { kind: 'index', anyOf: [['room', 'flat']] }],
    ['a whole word', '+Urgent', { kind: 'index', anyOf: [['urgent']] }],
    ['exclusions do not narrow', 'flat -spam --ad', { kind: 'index', anyOf: [['flat']] }],
    ['a short word beside a long one', 'tv מקרר', { kind: 'index', anyOf: [['מקרר']] }],
    ['a repeated word once', 'flat FLAT', { kind: 'index', anyOf: [['flat']] }],
    ['alternatives', 'דחוף | urgent', { kind: 'index', anyOf: [['דחוף'], ['urgent']] }],
    ['a price beside a word', '₪<5000 דירה', { kind: 'index', anyOf: [['דירה']] }],
    ['Cyrillic lower-cased; a joiner parts words', 'Квартира کتاب\u200cها', { kind: 'index', anyOf: [['квартира', 'کتاب']] }],
    ['three letters counted as characters', 'שכר', { kind: 'index', anyOf: [['שכר']] }],
    ['only two-letter words: a scan', 'tv דו', { kind: 'scan' }],
    ['a price only: a scan', '₪<5000', { kind: 'scan' }],
    ['one alternative without a word makes all a scan', 'urgent | ₪<3000', { kind: 'scan' }],
    ['only exclusions: a scan', '-spam', { kind: 'scan' }],
    ['nothing', '', { kind: 'none' }],
    ['punctuation only', '!!! ₪', { kind: 'none' }],
  ])('%s', (_name, query, expected) => {
    expect(candidateQuery(query)).toEqual(expected);
  });

  // The words are necessary conditions: every post the query language keeps holds them as typed.
  it.each([
    ['והמחיר 4000 ש"ח', 'מחיר'],
    ['Flat, 3-room; URGENT!', '"3 room" +urgent'],
    ['Квартира в центре', 'квартира ЦЕНТР'],
  ])('a post that matches %s holds every looked-up word', (text, query) => {
    expect(new QueryFilter().add([{ text }], query)).toHaveLength(1);
    const result = candidateQuery(query);
    if (result.kind !== 'index') throw new Error('expected words');
    const words = result.anyOf.flat();
    for (const word of words) expect(text.toLowerCase()).toContain(word);
  });
});
