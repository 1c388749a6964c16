// The only places where the reading list inserts markup: highlight output and sanitised content,
// both typed `Markup`, which plain strings are not.
import './addresses.css';
import { splitAddresses } from '../model/address-runs';
import type { HighlightCallback, HighlightInput, Markup } from '../model/highlight';

export function setMarkup(element: Element, markup: Markup): void {
  element.innerHTML = markup;
}

/**
 * Shows `text` with its highlights; a text without any is set as plain text, which spares the
 * markup parser. Gives whether anything was highlighted.
 */
export function showHighlighted(
  element: Element,
  text: string,
  highlight: (input: HighlightInput, callback?: HighlightCallback) => Markup,
): boolean {
  let matched = false;
  const markup = highlight(text, (_markup, found) => (matched = found));
  if (matched) setMarkup(element, markup);
  else element.textContent = text;
  return matched;
}

/**
 * Shows a post's title with its highlights, each web address in it set apart (class `mt-addr`,
 * left to right, isolated), so that inside a right-to-left title an address still shows its start
 * and is cut at its end. Gives whether anything was highlighted.
 */
export function showTitle(
  element: HTMLElement,
  text: string,
  highlight: (input: HighlightInput, callback?: HighlightCallback) => Markup,
): boolean {
  const runs = splitAddresses(text);
  if (runs.length === 1 && !runs[0].isAddress) return showHighlighted(element, text, highlight);
  element.textContent = '';
  element.classList.add('mt-has-addr');
  let matched = false;
  for (const run of runs) {
    const part = document.createElement(run.isAddress ? 'bdi' : 'span');
    if (run.isAddress) {
      part.className = 'mt-addr';
      part.dir = 'ltr';
    }
    if (showHighlighted(part, run.text, highlight)) matched = true;
    element.appendChild(part);
  }
  return matched;
}
