// Which archived posts may match a query of the query language, as words the archive's full-text
// index can look up. The index finds any run of three or more characters inside a text, so every
// word a post must hold (from a phrase, a whole word or a part of a word) narrows the candidates;
// exclusions and prices cannot, and the query language's own matching decides in the end.
import { parseQuery } from '../../common/model/query-syntax';

/** The index needs at least this many characters to look a word up. */
export const MIN_INDEXED_LENGTH = 3;

export type CandidateQuery =
  /** The query asks for nothing: no search. */
  | { kind: 'none' }
  /** Some alternative has no word the index can look up: the newest posts are read instead. */
  | { kind: 'scan' }
  /** Posts holding every word of some alternative. */
  | { kind: 'index'; anyOf: string[][] };

export function candidateQuery(query: string): CandidateQuery {
  const alternatives = parseQuery(query);
  if (alternatives.length === 0) return { kind: 'none' };
  const anyOf: string[][] = [];
  for (const q of alternatives) {
    // A normalised term is words joined by single blanks; only the words themselves are sure to
    // stand in the post's text as typed (the gaps between them may be any punctuation).
    const words = [...q.exact, ...q.include, ...q.partInclude]
      .flatMap((term) => term.split(' '))
      .filter((word) => [...word].length >= MIN_INDEXED_LENGTH);
    if (words.length === 0) return { kind: 'scan' };
    anyOf.push([...new Set(words)]);
  }
  return { kind: 'index', anyOf };
}
