// Price conditions of the query language: a piece that starts with a currency sign and holds a
// comparison ("₪<5000", "$>=100", "₪3000..5000", "₪4000"). A piece that looks like one but is not
// well formed is no price condition; the query reads it as an ordinary word.

export type PriceCurrency = 'ILS' | 'USD';

export interface PriceTerm {
  currency: PriceCurrency;
  /** Lowest value that holds (inclusive); -Infinity when there is none. */
  low: number;
  lowInclusive: boolean;
  /** Highest value that holds; Infinity when there is none. */
  high: number;
  highInclusive: boolean;
  /** The condition written one way only, e.g. "₪<5000" or "$100..200". */
  text: string;
}

/** What price conditions look at: every distinct price the post's text named, per currency. */
export interface HasPrices {
  readonly pricesILS?: readonly number[];
  readonly pricesUSD?: readonly number[];
}

/** Currency signs in the ways they are typed, longest first so "ש''ח" is not read as "ש'". */
const CURRENCY_SIGNS: ReadonlyArray<[string, PriceCurrency]> = [
  ["ש''ח", 'ILS'],
  ['ש"ח', 'ILS'],
  ['ש\u05F4ח', 'ILS'],
  ['₪', 'ILS'],
  ['$', 'USD'],
];
const SIGN_OF: Record<PriceCurrency, string> = { ILS: '₪', USD: '$' };

/** A number with optional groups of a comma and three digits, and optional decimals. */
const NUMBER = '(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\\.[0-9]+)?';
const COMPARISON = new RegExp(`^(<=|>=|<|>|=)?(${NUMBER})$`);
const RANGE = new RegExp(`^(${NUMBER})\\.\\.(${NUMBER})$`);

/** The sign a price piece starts with, when it starts with one. */
function currencyPrefix(piece: string): [string, PriceCurrency] | null {
  return CURRENCY_SIGNS.find(([sign]) => piece.startsWith(sign)) ?? null;
}

/** Whether `piece` starts with a currency sign: a price piece, well formed or not. */
export function startsWithCurrency(piece: string): boolean {
  return currencyPrefix(piece) !== null;
}

function toNumber(written: string): number {
  return Number(written.replaceAll(',', ''));
}

function term(currency: PriceCurrency, low: number, lowInclusive: boolean, high: number, highInclusive: boolean, condition: string): PriceTerm {
  return { currency, low, lowInclusive, high, highInclusive, text: SIGN_OF[currency] + condition };
}

/** The price condition `piece` writes; null when it is not a well-formed one. */
export function parsePriceTerm(piece: string): PriceTerm | null {
  const prefix = currencyPrefix(piece);
  if (prefix === null) return null;
  const [sign, currency] = prefix;
  const rest = piece.slice(sign.length);

  const range = RANGE.exec(rest);
  if (range) {
    // A range written high to low means the same range.
    const [a, b] = [toNumber(range[1]), toNumber(range[2])];
    const [low, high] = a <= b ? [a, b] : [b, a];
    return term(currency, low, true, high, true, `${low}..${high}`);
  }
  const comparison = COMPARISON.exec(rest);
  if (!comparison) return null;
  const value = toNumber(comparison[2]);
  switch (comparison[1]) {
    case '<':
      return term(currency, -Infinity, false, value, false, `<${value}`);
    case '<=':
      return term(currency, -Infinity, false, value, true, `<=${value}`);
    case '>':
      return term(currency, value, false, Infinity, false, `>${value}`);
    case '>=':
      return term(currency, value, true, Infinity, false, `>=${value}`);
    default:
      return term(currency, value, true, value, true, `${value}`);
  }
}

/** Whether one price in the term's currency satisfies the term. */
export function priceSatisfies(term: PriceTerm, currency: PriceCurrency, value: number): boolean {
  if (currency !== term.currency || !Number.isFinite(value)) return false;
  const aboveLow = term.lowInclusive ? value >= term.low : value > term.low;
  const belowHigh = term.highInclusive ? value <= term.high : value < term.high;
  return aboveLow && belowHigh;
}

/** Whether any of the post's prices satisfies the term. */
export function postSatisfies(term: PriceTerm, post: HasPrices): boolean {
  const prices = (term.currency === 'ILS' ? post.pricesILS : post.pricesUSD) ?? [];
  return prices.some((value) => priceSatisfies(term, term.currency, value));
}
