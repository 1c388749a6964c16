// How a query of the small query language is read: alternatives joined by a lone "|", each made of
// quoted phrases, words with their "+", "-" and "--" marks, and price conditions. Matching lives
// with the posts (the main window's QueryFilter); the settings window reads words here to warn
// about those that can never match.
import { normalizeQueryText } from './query-text';
import { parsePriceTerm, type PriceTerm } from './price-term';

/** The terms of one alternative, each normalised and lower-cased, in the order they were written. */
export interface ParsedQuery {
  /** "a phrase": must occur as written (search) / hides when it occurs (filter). */
  exact: string[];
  /** +word: must occur as whole words / hides when it occurs as whole words. */
  include: string[];
  /** -word: must not occur as whole words / hides when it does not. */
  exclude: string[];
  /** word: must occur anywhere / hides when it occurs anywhere. */
  partInclude: string[];
  /** --word: must not occur anywhere / hides when it does not. */
  partExclude: string[];
  /** ₪<5000: a price must satisfy it / hides when one does. Absent when the query has none. */
  prices?: PriceTerm[];
  /** -₪<5000: no price may satisfy it / hides when none does. Absent when the query has none. */
  priceExcludes?: PriceTerm[];
}

const QUOTED_PHRASE = /"([^"]+)"/g;
const WHITE_RUN = /\s+/g;
/** A lone "|" between pieces. */
const ALTERNATIVE_BAR = /(?<=^|\s)\|(?=\s|$)/g;
/** "ש"ח" written with a plain double quote: read as the currency before a price, never as a quote. */
const SHEKEL_WITH_QUOTE = /ש"ח(?=[<>=0-9])/g;

/** The terms of a query without alternatives (a lone "|" is no term there). */
export function parseTerms(query: string): ParsedQuery {
  const parsed: ParsedQuery = { exact: [], include: [], exclude: [], partInclude: [], partExclude: [] };
  const push = (list: string[], raw: string): void => {
    const term = normalizeQueryText(raw);
    if (term !== '') list.push(term);
  };
  // A price condition after "+" is the same condition; after "-" or "--" it is negated.
  const pushPrice = (negated: boolean, raw: string): boolean => {
    const price = parsePriceTerm(raw);
    if (price === null) return false;
    if (negated) (parsed.priceExcludes ??= []).push(price);
    else (parsed.prices ??= []).push(price);
    return true;
  };

  for (const match of query.matchAll(QUOTED_PHRASE)) push(parsed.exact, match[1]);
  const rest = query.replace(QUOTED_PHRASE, '');

  for (const piece of rest.split(WHITE_RUN)) {
    if (piece === '') continue;
    if (piece.startsWith('--')) {
      if (!pushPrice(true, piece.slice(2))) push(parsed.partExclude, piece.slice(2));
    } else if (piece.startsWith('-')) {
      if (!pushPrice(true, piece.slice(1))) push(parsed.exclude, piece.slice(1));
    } else if (piece.startsWith('+') && !/^\+[0-9]/.test(piece)) {
      // "+972" is a telephone prefix, not a whole-word include.
      if (!pushPrice(false, piece.slice(1))) push(parsed.include, piece.slice(1));
    } else if (!pushPrice(false, piece)) {
      push(parsed.partInclude, piece);
    }
  }
  return parsed;
}

/**
 * The alternatives of a query, cut at every lone "|" outside quoted phrases; alternatives without
 * any term are dropped, so an empty list means the query asks for nothing.
 */
export function parseQuery(query: string): ParsedQuery[] {
  if (!query) return [];
  const text = query.replace(SHEKEL_WITH_QUOTE, 'ש\u05F4ח');
  const quoted = [...text.matchAll(QUOTED_PHRASE)].map((m) => [m.index, m.index + m[0].length]);
  const cuts = [...text.matchAll(ALTERNATIVE_BAR)]
    .map((m) => m.index)
    .filter((at) => !quoted.some(([from, to]) => at > from && at < to));
  const parts: string[] = [];
  let from = 0;
  for (const at of cuts) {
    parts.push(text.slice(from, at));
    from = at + 1;
  }
  parts.push(text.slice(from));
  return parts.map(parseTerms).filter(hasTerms);
}

/** Whether the alternative holds any term at all. */
export function hasTerms(q: ParsedQuery): boolean {
  return (
    q.exact.length + q.include.length + q.exclude.length + q.partInclude.length + q.partExclude.length > 0 ||
    (q.prices?.length ?? 0) + (q.priceExcludes?.length ?? 0) > 0
  );
}

/** Whether the alternative asks for something to be present (not only for things to be absent). */
export function hasWantedTerms(q: ParsedQuery): boolean {
  return q.exact.length + q.include.length + q.partInclude.length + (q.prices?.length ?? 0) > 0;
}

/** The words of a list that ask for nothing once normalised ("₪", "!!!"), so they can never match. */
export function emptyWords(words: readonly string[]): string[] {
  return words.filter((word) => parseQuery(word).length === 0);
}
