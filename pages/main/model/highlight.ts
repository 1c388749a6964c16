// Highlight markup for the views. Texts (titles, channel names, any remote text) are always
// escaped; only the parser's sanitised post content is treated as markup, and the caller says
// which of the two it passes by its type: a plain string is text, `SanitisedContent` is markup.
import { parsePriceTerm, priceSatisfies, type HasPrices, type PriceCurrency, type PriceTerm } from '../../common/model/price-term';
import { normalizeQueryText, WORD_GAP_PATTERN } from '../../common/model/query-text';
import { sanitizeHtml } from './content-sanitizer';

declare const markupBrand: unique symbol;

/**
 * Markup the views may insert: escaped text with highlight spans, or sanitised content. Only this
 * module makes values of the type, so a plain string cannot reach `innerHTML` by accident.
 */
export type Markup = string & { readonly [markupBrand]: true };

/** Post markup that went through the sanitiser. */
export class SanitisedContent {
  readonly html: string;

  private constructor(html: string) {
    this.html = html;
  }

  /** A post's content: the parser stores it only in the sanitised form. */
  static of(post: { readonly contentHtml: string }): SanitisedContent {
    return new SanitisedContent(post.contentHtml ?? '');
  }

  /** Markup from elsewhere (banners), sanitised here. */
  static sanitise(html: string): SanitisedContent {
    return new SanitisedContent(sanitizeHtml(html ?? ''));
  }
}

/** What the views pass to the highlighter. */
export type HighlightInput = string | SanitisedContent;

export const HIGHLIGHT_CLASS = 'tv-cell-title-highlight';
export const SEARCH_HIGHLIGHT_CLASS = 'tv-highlight-search';

const HTML_ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const HTML_SPECIAL = /[&<>"']/g;
const REGEXP_SPECIAL = /[.*+?^${}()|[\]\\]/g;
const DIGITS_ONLY = /^[0-9]+$/;
/** A lone "|" between the alternatives of a highlight word. */
const ALTERNATIVE_BAR = /\s+\|\s+|^\|\s+|\s+\|$/;

/** The alternatives of one highlight word ("urgent | דחוף"), trimmed, blank ones dropped. */
function alternativesOf(word: unknown): string[] {
  return String(word ?? '')
    .split(ALTERNATIVE_BAR)
    .map((alternative) => alternative.trim())
    .filter((alternative) => alternative !== '' && alternative !== '|');
}

/** The price conditions among highlight words: an alternative that is one whole price condition. */
export function highlightPriceTerms(words: readonly string[]): PriceTerm[] {
  return words.flatMap(alternativesOf).flatMap((alternative) => parsePriceTerm(alternative) ?? []);
}

/** A pattern for `source` that also matches a leading "+" before a number. */
function numberOrLiteral(source: string, literal: string): string {
  return DIGITS_ONLY.test(literal) ? `\\+?${literal}` : source;
}

/**
 * A search term is normalised, so it matches wherever normalisation would have found it: case
 * aside, and with any punctuation, symbol or joiner standing for each blank between its words.
 */
function searchTermPattern(term: string): string {
  const words = term.split(' ').map((word) => word.replace(REGEXP_SPECIAL, '\\$&'));
  return numberOrLiteral(words.join(WORD_GAP_PATTERN), term);
}

/** A highlight word matches literally, case aside. */
function highlightWordPattern(word: string): string {
  return numberOrLiteral(word.replace(REGEXP_SPECIAL, '\\$&'), word);
}

/** Text as markup that shows it literally. */
export function escapeText(text: string): Markup {
  return String(text ?? '').replace(HTML_SPECIAL, (c) => HTML_ESCAPES[c]) as Markup;
}

/** Sanitised content as insertable markup, unchanged. */
export function contentMarkup(content: SanitisedContent): Markup {
  return content.html as Markup;
}

/** One combined pattern of the search terms and highlight words of a render pass. */
export class HighlightPattern {
  readonly regex: RegExp;
  private readonly _searchTerms: Set<string>;

  private constructor(regex: RegExp, searchTerms: Set<string>) {
    this.regex = regex;
    this._searchTerms = searchTerms;
  }

  /**
   * Search terms first, then highlight words; blank entries and price conditions skipped, and a
   * highlight word's "|" alternatives taken one by one. A word of digits also matches with a
   * leading "+"; a search term matches as normalisation reads it, a highlight word literally; both
   * case-insensitively in every script. Longer patterns are tried first. Null when nothing is left.
   */
  static build(searchTerms: readonly string[], words: readonly string[]): HighlightPattern | null {
    const patterns: string[] = [];
    const add = (pattern: string): void => {
      if (!patterns.includes(pattern)) patterns.push(pattern);
    };
    const terms = new Set<string>();
    for (const raw of searchTerms) {
      const term = normalizeQueryText(String(raw ?? ''));
      if (term === '') continue;
      terms.add(term);
      add(searchTermPattern(term));
    }
    for (const alternative of words.flatMap(alternativesOf)) {
      if (parsePriceTerm(alternative) === null) add(highlightWordPattern(alternative.normalize('NFC')));
    }
    if (patterns.length === 0) return null;
    // Array sort is stable: patterns of equal length keep the search-terms-first order.
    patterns.sort((a, b) => b.length - a.length);
    return new HighlightPattern(new RegExp(patterns.join('|'), 'giu'), terms);
  }

  /** Whether `text` holds any occurrence. */
  test(text: string): boolean {
    this.regex.lastIndex = 0;
    const found = this.regex.test(text.normalize('NFC'));
    this.regex.lastIndex = 0;
    return found;
  }

  /** `text` escaped (in composed form), with every occurrence wrapped in a highlight span. */
  mark(raw: string): { markup: Markup; matched: boolean } {
    const text = raw.normalize('NFC');
    let markup = '';
    let from = 0;
    let matched = false;
    this.regex.lastIndex = 0;
    for (const match of text.matchAll(this.regex)) {
      const found = match[0];
      if (found === '') continue;
      matched = true;
      markup += escapeText(text.slice(from, match.index)) + this._wrap(found);
      from = match.index + found.length;
    }
    markup += escapeText(text.slice(from));
    return { markup: markup as Markup, matched };
  }

  /** The content parsed inertly, each text node with an occurrence replaced by its marked form. */
  markContent(content: SanitisedContent): { markup: Markup; matched: boolean } {
    const holder = document.createElement('template');
    holder.innerHTML = content.html;
    const walker = document.createTreeWalker(holder.content, NodeFilter.SHOW_TEXT);
    const hits: Text[] = [];
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (this.test((node as Text).data)) hits.push(node as Text);
    }
    if (hits.length === 0) return { markup: contentMarkup(content), matched: false };
    for (const node of hits) {
      const piece = document.createElement('template');
      piece.innerHTML = this.mark(node.data).markup;
      node.replaceWith(piece.content);
    }
    return { markup: holder.innerHTML as Markup, matched: true };
  }

  private _wrap(found: string): string {
    const classes = this._searchTerms.has(normalizeQueryText(found)) ? `${HIGHLIGHT_CLASS} ${SEARCH_HIGHLIGHT_CLASS}` : HIGHLIGHT_CLASS;
    return `<span class="${classes}">${escapeText(found)}</span>`;
  }
}

/** Plain-text markup with each line break shown as a line break. */
export function withLineBreaks(markup: Markup): Markup {
  return markup.replace(/\r?\n/g, '<br>') as Markup;
}

export type HighlightCallback = (markup: Markup, matched: boolean) => void;

const TAG = /<[^>]*>/g;
const ENTITY = /&(?:amp|lt|gt|quot|#39|nbsp);/g;
const ENTITIES: Record<string, string> = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'", '&nbsp;': '\u00a0' };

/** The readable text of markup, good enough to decide whether a term occurs (never inserted). */
function textForMatching(html: string): string {
  return html.replace(TAG, ' ').replace(ENTITY, (entity) => ENTITIES[entity]);
}

/** Decides which price badges are highlighted: a price that satisfies a search or highlight condition. */
export type PriceHighlight = (currency: PriceCurrency, value: number) => boolean;

/**
 * Highlight markup for one list: the highlight terms of the current search query and the
 * effective highlight words, and the price conditions of both. The pattern is rebuilt only when
 * they change.
 */
export class Highlighter {
  private readonly _words: () => readonly string[];
  private readonly _terms: () => readonly string[];
  private readonly _searchPrices: () => readonly PriceTerm[];
  private _cacheKey = '';
  private _cached: HighlightPattern | null = null;
  private _pricesKey = '';
  private _prices: readonly PriceTerm[] = [];

  constructor(words: () => readonly string[], terms: () => readonly string[], searchPrices: () => readonly PriceTerm[] = () => []) {
    this._words = words;
    this._terms = terms;
    this._searchPrices = searchPrices;
  }

  /** The pattern of the current terms and words (or of `words` when given); null when there are none. */
  pattern(words?: readonly string[]): HighlightPattern | null {
    const terms = this._terms();
    const chosen = words ?? this._words() ?? [];
    const key = JSON.stringify([terms, chosen]);
    if (key !== this._cacheKey) {
      this._cacheKey = key;
      this._cached = HighlightPattern.build(terms, chosen);
    }
    return this._cached;
  }

  /** The price conditions of the current search and highlight words. */
  priceTerms(): readonly PriceTerm[] {
    const searchPrices = this._searchPrices();
    const words = this._words() ?? [];
    const key = JSON.stringify([searchPrices, words]);
    if (key !== this._pricesKey) {
      this._pricesKey = key;
      this._prices = [...searchPrices, ...highlightPriceTerms(words)];
    }
    return this._prices;
  }

  /** Whether a price shown in a badge satisfies one of the current price conditions. */
  readonly priceHighlight: PriceHighlight = (currency, value) => this.priceTerms().some((term) => priceSatisfies(term, currency, value));

  /** Markup of `input` with highlight spans; `callback` learns whether anything matched. */
  highlight(input: HighlightInput, callback?: HighlightCallback, words?: readonly string[]): Markup {
    const pattern = this.pattern(words);
    if (typeof input === 'string') {
      const { markup, matched } = pattern === null || input === '' ? { markup: escapeText(input), matched: false } : pattern.mark(input);
      callback?.(markup, matched);
      return markup;
    }
    const { markup, matched } = pattern === null || input.html === '' ? { markup: contentMarkup(input), matched: false } : pattern.markContent(input);
    callback?.(markup, matched);
    return markup;
  }

  /** Whether any term occurs in the texts or in the content's text, or a price condition holds for `prices`. */
  matches(texts: readonly string[], content?: SanitisedContent, prices?: HasPrices): boolean {
    if (prices !== undefined && this._pricesMatch(prices)) return true;
    const pattern = this.pattern();
    if (pattern === null) return false;
    if (texts.some((text) => text !== '' && pattern.test(text))) return true;
    return content !== undefined && content.html !== '' && pattern.test(textForMatching(content.html));
  }

  private _pricesMatch(post: HasPrices): boolean {
    const ils = post.pricesILS ?? [];
    const usd = post.pricesUSD ?? [];
    return ils.some((value) => this.priceHighlight('ILS', value)) || usd.some((value) => this.priceHighlight('USD', value));
  }
}
