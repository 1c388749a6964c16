// The small query language shared by the search box, the filter words, the highlight words and
// the notify words. Matching looks at a post's plain text, in a normalised form in which
// punctuation, symbols and emoji are blanks, so "Apple, 999!" matches +apple and +999, and at the
// prices found in that text, for price conditions such as "₪<5000".
import { postSatisfies, type HasPrices, type PriceTerm } from '../../common/model/price-term';
import { hasWantedTerms, parseQuery, parseTerms, type ParsedQuery } from '../../common/model/query-syntax';
import { normalizeQueryText, stripPunctuation } from '../../common/model/query-text';

export type { ParsedQuery } from '../../common/model/query-syntax';

/** What the filter needs of a post: its plain text, and its prices for price conditions. */
export interface HasText extends HasPrices {
  readonly text: string;
}

/** A post's text ready for matching: `s` for substring tests, `w` padded for whole-word tests. */
interface MatchText {
  /** The text these forms were made from. */
  source: string;
  s: string;
  w: string;
}

export class QueryFilter {
  // Normalising dominates the cost of matching, and the same posts are matched again on every
  // search keystroke and every merge; the normalised forms are kept while a post's text is unchanged.
  private readonly _matchTexts = new WeakMap<HasText, MatchText>();

  /** The posts that match `query` (any one of its "|" alternatives), in their order; all of them for a query without terms. */
  add<T extends HasText>(posts: readonly T[], query: string): T[] {
    const alternatives = parseQuery(query);
    if (alternatives.length === 0) return [...posts];
    return posts.filter((post) => alternatives.some((q) => this._keeps(q, post)));
  }

  /** The posts that none of the filter `words` hides, in their order. */
  del<T extends HasText>(posts: readonly T[], words?: readonly string[] | null): T[] {
    if (!words || words.length === 0) return [...posts];
    // Every filter term hides on its own, so a "|" between them changes nothing.
    const alternatives = parseQuery(words.join(' '));
    if (alternatives.length === 0) return [...posts];
    return posts.filter((post) => !alternatives.some((q) => this._hides(q, post)));
  }

  /**
   * The posts that alert for the notify `words`: each word (with its own "+", "-" and "|") is one
   * query, and one matching word is enough. Words that only exclude ("-spam") are conditions on
   * every alert instead; alone, they alert for every post they allow. Words that ask for nothing
   * ("₪", "!!!") are ignored, so a list made only of them alerts for nothing.
   */
  alerting<T extends HasText>(posts: readonly T[], words?: readonly string[] | null): T[] {
    const queries = (words ?? []).map((word) => parseQuery(String(word ?? ''))).filter((alts) => alts.length > 0);
    if (queries.length === 0) return [];
    const wanted = queries.filter((alts) => alts.some(hasWantedTerms));
    const conditions = queries.filter((alts) => !alts.some(hasWantedTerms));
    const matches = (alts: ParsedQuery[], post: T): boolean => alts.some((q) => this._keeps(q, post));
    return posts.filter(
      (post) => conditions.every((alts) => matches(alts, post)) && (wanted.length === 0 || wanted.some((alts) => matches(alts, post))),
    );
  }

  /** Exact phrases, then whole-word includes, then partial includes, in their written order. */
  getHighlightTerms(query: string): string[] {
    const alternatives = parseQuery(query);
    return [
      ...alternatives.flatMap((q) => q.exact),
      ...alternatives.flatMap((q) => q.include),
      ...alternatives.flatMap((q) => q.partInclude),
    ];
  }

  /** The price conditions a matching post satisfies (not the negated ones), in their written order. */
  getPriceTerms(query: string): PriceTerm[] {
    return parseQuery(query).flatMap((q) => q.prices ?? []);
  }

  /** What names a search: its highlight terms and its price conditions; empty when it asks for neither. */
  getSearchWords(query: string): string {
    return [...this.getHighlightTerms(query), ...this.getPriceTerms(query).map((price) => price.text)].join(' ');
  }

  /** The terms of a query without alternatives. */
  _parseQuery(query: string): ParsedQuery {
    return parseTerms(query);
  }

  /** Punctuation, symbols and emoji become blanks; blanks collapse; ends trimmed. */
  _stripPunctuation(text: string): string {
    return stripPunctuation(text);
  }

  private _matchText(post: HasText): MatchText {
    const source = post.text ?? '';
    const cached = this._matchTexts.get(post);
    if (cached && cached.source === source) return cached;
    const s = normalizeQueryText(source);
    const made = { source, s, w: ` ${s} ` };
    this._matchTexts.set(post, made);
    return made;
  }

  private _keeps(q: ParsedQuery, post: HasText): boolean {
    const t = this._matchText(post);
    if (q.partExclude.some((term) => t.s.includes(term))) return false;
    if (q.exclude.some((term) => t.w.includes(` ${term} `))) return false;
    if (q.include.some((term) => !t.w.includes(` ${term} `))) return false;
    if (q.partInclude.some((term) => !t.s.includes(term))) return false;
    if (q.exact.some((term) => !t.s.includes(term))) return false;
    if (q.priceExcludes?.some((price) => postSatisfies(price, post))) return false;
    if (q.prices?.some((price) => !postSatisfies(price, post))) return false;
    return true;
  }

  private _hides(q: ParsedQuery, post: HasText): boolean {
    const t = this._matchText(post);
    if (q.partExclude.some((term) => !t.s.includes(term))) return true;
    if (q.exclude.some((term) => !t.w.includes(` ${term} `))) return true;
    if (q.include.some((term) => t.w.includes(` ${term} `))) return true;
    if (q.partInclude.some((term) => t.s.includes(term))) return true;
    if (q.exact.some((term) => t.s.includes(term))) return true;
    if (q.priceExcludes?.some((price) => !postSatisfies(price, post))) return true;
    if (q.prices?.some((price) => postSatisfies(price, post))) return true;
    return false;
  }
}
