// Which shown texts of a window do not come from the message catalogue of its language.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { projectRoot } from '../support/server.mjs';
import type { AppSession } from './harness';

export type Language = 'xx' | 'he';

export const catalogue = (folder: Language) =>
  JSON.parse(readFileSync(join(projectRoot, 'assets/_locales', folder, 'messages.json'), 'utf8')) as Record<string, { message: string }>;

/** Every text the page shows (text nodes, and the title, label, placeholder and alt attributes), its frames' too. */
const SHOWN_TEXTS = `
  const texts = [];
  const walk = (doc) => {
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let node = walker.currentNode; node; node = walker.nextNode()) {
      if (node.nodeType === Node.TEXT_NODE) {
        // Queries in <code> and keys in <kbd> are what is typed, the same in every language.
        if (!['SCRIPT', 'STYLE', 'CODE', 'KBD'].includes(node.parentElement?.tagName)) texts.push(node.textContent);
        continue;
      }
      for (const name of ['title', 'aria-label', 'placeholder', 'alt']) if (node.hasAttribute(name)) texts.push(node.getAttribute(name));
      if (node.tagName === 'IFRAME') { try { if (node.contentDocument?.body) walk(node.contentDocument); } catch { /* another origin */ } }
    }
  };
  walk(document);
  return texts.map((text) => text.trim()).filter((text) => text !== '');`;

/**
 * The shown texts of the current window that neither come from the catalogue of `locale` (its
 * placeholders standing for anything) nor are data (names of topics and channels and the like):
 * each must be a catalogue text, with at most symbols around it, or data.
 */
export async function uncatalogued(app: AppSession, locale: Language, data: string[]): Promise<string[]> {
  const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  // A message of placeholders alone ("{AppName}") would match any text: its values are data.
  const patterns = Object.values(catalogue(locale))
    .map(({ message }) => message.trim().split(/\{[A-Za-z]+\}/))
    .filter((parts) => parts.some((part) => /\p{L}/u.test(part)))
    // Symbols around a message may show apart from it (an icon of its own beside a button's label).
    .map((parts) => parts.map((part, i) => i === 0 ? part.replace(/^[^\p{L}\p{N}]+/u, '') : part))
    .map((parts) => parts.map((part, i) => i === parts.length - 1 ? part.replace(/[^\p{L}\p{N}]+$/u, '') : part))
    .map((parts) => parts.map((part) => escape(part.trim()).replace(/\s+/g, '\\s+')))
    .map((parts) => new RegExp(`^[^\\p{L}\\p{N}]*${parts.join('[\\s\\S]*?')}[^\\p{L}\\p{N}]*$`, 'u'));
  // Data may stand inside a catalogue text ("Drag to reorder: Topic 1"): it is taken out first.
  const values = [...data].filter((value) => value !== '').sort((a, b) => b.length - a.length);
  const known = (text: string) => {
    const rest = values.reduce((left, value) => left.split(value).join(' '), text).trim();
    return !/\p{L}/u.test(rest) || patterns.some((pattern) => pattern.test(text) || pattern.test(rest));
  };
  return [...new Set((await app.execute<string[]>(SHOWN_TEXTS)).filter((text) => !known(text)))];
}
