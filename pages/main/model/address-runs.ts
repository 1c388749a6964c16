// Web addresses inside a post's title, so a view can set them apart: an address reads left to
// right from its start even inside a right-to-left title.

export interface TitleRun {
  readonly text: string;
  readonly isAddress: boolean;
}

/**
 * An address: with a scheme, starting with "www.", or a host name followed by a path. It ends on
 * a letter, digit, "-", "_", "~", "/" or "#", so closing punctuation stays with the text.
 */
const ADDRESS =
  /(?:https?:\/\/|www\.)[A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=%]*[A-Za-z0-9\-_~/#]|\b[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}\/[A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=%]*[A-Za-z0-9\-_~/#]/g;

/** The title cut into plain and address runs, in order; a title without an address is one plain run. */
export function splitAddresses(text: string): TitleRun[] {
  const runs: TitleRun[] = [];
  let last = 0;
  for (const match of text.matchAll(ADDRESS)) {
    const start = match.index ?? 0;
    if (start > last) runs.push({ text: text.slice(last, start), isAddress: false });
    runs.push({ text: match[0], isAddress: true });
    last = start + match[0].length;
  }
  if (last < text.length || runs.length === 0) runs.push({ text: text.slice(last), isAddress: false });
  return runs;
}
