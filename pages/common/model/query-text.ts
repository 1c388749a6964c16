// The normalised form in which the query language compares texts: letters, digits and the marks
// that sit on them are kept in every script, everything else (punctuation, symbols, emoji, joiners)
// is a blank, and cased letters are lower-cased. Query terms and post texts go through the same
// steps, so a term typed in decomposed form still finds the composed text and the other way round.

/** Characters kept as they are: letters, decimal digits and the whole Hebrew block (points and marks too). */
const KEPT_BASE = '\\p{L}\\p{Nd}\\u0590-\\u05FF';
/** Marks that only style emoji and symbols (variation selectors, keycaps): never part of a word. */
const SYMBOL_MARK = '[\\uFE00-\\uFE0F\\u20D0-\\u20FF\\u{E0100}-\\u{E01EF}]';
/** Marks outside the Hebrew block; a Hebrew point is kept wherever it stands, as it always was. */
const FOREIGN_MARK = '(?![\\u0590-\\u05FF])\\p{M}';

/**
 * A run of what becomes a blank: a character that is neither kept nor a mark, an emoji mark, or a
 * mark with no kept character before it; each takes the marks that sit on it along.
 */
const NOT_KEPT = new RegExp(
  `(?:[^${KEPT_BASE}\\p{M}\\s]|${SYMBOL_MARK}|(?<![${KEPT_BASE}\\p{M}])${FOREIGN_MARK})(?:${FOREIGN_MARK})*`,
  'gu',
);
/** Without marks outside the Hebrew block (the usual text), a plain class does the same, faster. */
const NOT_KEPT_PLAIN = new RegExp(`[^${KEPT_BASE}\\s]+`, 'gu');
const HAS_FOREIGN_MARK = new RegExp(FOREIGN_MARK, 'u');
const WHITE_RUN = /\s+/g;
/** The Arabic tatweel only stretches a word for looks: dropped, so a stretched word still matches. */
const TATWEEL = /\u0640/g;

/**
 * A pattern source for what may stand between two words of a normalised term in the original
 * text: one or more characters that normalisation turns into blanks.
 */
export const WORD_GAP_PATTERN = `[^${KEPT_BASE}\\p{M}]+`;

/** Composed form, tatweel dropped; punctuation, symbols, emoji and joiners become blanks; blanks collapse; ends trimmed. */
export function stripPunctuation(text: string): string {
  const composed = text.normalize('NFC').replace(TATWEEL, '');
  const notKept = HAS_FOREIGN_MARK.test(composed) ? NOT_KEPT : NOT_KEPT_PLAIN;
  return composed.replace(notKept, ' ').replace(WHITE_RUN, ' ').trim();
}

/** The form terms and texts are compared in: stripped, then lower-cased. */
export function normalizeQueryText(text: string): string {
  return stripPunctuation(text).toLowerCase();
}
