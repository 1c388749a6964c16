// The two message catalogues against each other and against every msg(...) call in the pages.
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { parseAst, transformWithEsbuild } from 'vite';
import { projectRoot } from '../support/server.mjs';

interface Entry {
  message: string;
  description?: string;
}
type Catalogue = Record<string, Entry>;

const readCatalogue = (folder: string): Catalogue =>
  JSON.parse(readFileSync(join(projectRoot, 'assets/_locales', folder, 'messages.json'), 'utf8')) as Catalogue;

const english = readCatalogue('xx');
const hebrew = readCatalogue('he');
const catalogues: Array<[string, Catalogue]> = [['xx', english], ['he', hebrew]];

const KEY_FORM = /^[0-9a-f]{8}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{12}$/;
const NAMED_KEYS = ['appName', 'webName', 'appDesc'];

const placeholders = (text: string) => [...new Set(text.match(/\{[A-Za-z]+\}/g) ?? [])].sort();

// ---- Finding the msg(...) calls -------------------------------------------------------------

interface MsgCall {
  key: string | null;
  defaultText: string | null;
  source: string;
}

interface AstNode {
  type: string;
  start: number;
  end: number;
  [field: string]: unknown;
}

const isNode = (value: unknown): value is AstNode =>
  typeof value === 'object' && value !== null && typeof (value as AstNode).type === 'string';

/** The value of a string literal or a template without substitutions; null for anything else. */
function literalText(node: AstNode | undefined): string | null {
  if (!node) return null;
  if (node.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node.type === 'TemplateLiteral' && (node.expressions as unknown[]).length === 0) {
    return (node.quasis as Array<{ value: { cooked: string } }>)[0].value.cooked;
  }
  return null;
}

/** Every call of the plain function `msg` in a TypeScript source, with its literal arguments. */
async function msgCallsIn(source: string, fileName: string): Promise<MsgCall[]> {
  const { code } = await transformWithEsbuild(source, fileName, { loader: 'ts' });
  const calls: MsgCall[] = [];
  const visit = (node: AstNode) => {
    const callee = node.callee;
    if (node.type === 'CallExpression' && isNode(callee) && callee.type === 'Identifier' && callee.name === 'msg') {
      const args = node.arguments as AstNode[];
      calls.push({ key: literalText(args[0]), defaultText: literalText(args[1]), source: code.slice(node.start, node.end) });
    }
    for (const value of Object.values(node)) {
      if (Array.isArray(value)) value.filter(isNode).forEach(visit);
      else if (isNode(value)) visit(value);
    }
  };
  visit(parseAst(code) as unknown as AstNode);
  return calls;
}

function pageSources(dir = join(projectRoot, 'pages')): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return pageSources(path);
    return entry.name.endsWith('.ts') && !entry.name.endsWith('.d.ts') ? [path] : [];
  });
}

// ---- Tests ----------------------------------------------------------------------------------

describe('msg call scanner', () => {
  it('reads multi-line calls, both quote kinds, escapes and plain templates; skips other callees', async () => {
    const source = `
      const a: string = msg(
        'k1',
        "It's {count}\\n",
        { count: 1 },
      );
      const b = msg("k2", 'Say "hi"'); // msg('in a comment', 'x')
      const c = msg(\`k3\`, \`plain\`);
      const d = msg(key, \`Hello \${name}\`);
      const e = Locale.main?.find('k4', 'not a msg call');
      const f = 'msg("in a string", "y")';
    `;
    const calls = (await msgCallsIn(source, 'sample.ts')).map(({ key, defaultText }) => [key, defaultText]);
    expect(calls).toEqual([
      ['k1', "It's {count}\n"],
      ['k2', 'Say "hi"'],
      ['k3', 'plain'],
      [null, null],
    ]);
  });
});

describe('catalogue use in the pages', () => {
  it('every msg call has a literal key and default that match the English catalogue; Hebrew has the key', async () => {
    const problems: string[] = [];
    let count = 0;
    for (const file of pageSources()) {
      const name = relative(projectRoot, file);
      for (const call of await msgCallsIn(readFileSync(file, 'utf8'), file)) {
        count++;
        const where = `${name}: ${call.source.replace(/\s+/g, ' ')}`;
        if (call.key === null || call.defaultText === null) {
          problems.push(`${where}: key and default text must be plain string literals`);
          continue;
        }
        if (!english[call.key]) problems.push(`${where}: key missing from xx`);
        else if (english[call.key].message !== call.defaultText) {
          problems.push(`${where}: default differs from xx message ${JSON.stringify(english[call.key].message)}`);
        }
        if (!hebrew[call.key]) problems.push(`${where}: key missing from he`);
      }
    }
    expect(problems).toEqual([]);
    expect(count).toBeGreaterThan(0);
  });
});

describe('catalogue files', () => {
  it('hold the same keys in the same order, each a catalogue key form', () => {
    expect(Object.keys(hebrew)).toEqual(Object.keys(english));
    const badKeys = Object.keys(english).filter((key) => !KEY_FORM.test(key) && !NAMED_KEYS.includes(key));
    expect(badKeys).toEqual([]);
    expect(Object.keys(english)).toEqual(expect.arrayContaining(NAMED_KEYS));
  });

  it.each(catalogues)('%s has no empty message', (_folder, catalogue) => {
    const empty = Object.entries(catalogue)
      .filter(([, entry]) => typeof entry?.message !== 'string' || entry.message.trim() === '')
      .map(([key]) => key);
    expect(empty).toEqual([]);
  });

  it('every Hebrew entry describes itself with the English text', () => {
    const wrong = Object.keys(hebrew).filter((key) => hebrew[key].description !== english[key]?.message);
    expect(wrong).toEqual([]);
  });

  it('English and Hebrew texts of an entry use the same placeholders', () => {
    const differing = Object.keys(english)
      .filter((key) => hebrew[key])
      .filter((key) => placeholders(english[key].message).join() !== placeholders(hebrew[key].message).join())
      .map((key) => `${key}: ${english[key].message} | ${hebrew[key].message}`);
    expect(differing).toEqual([]);
  });

  it('the application entries carry the same text in both languages', () => {
    for (const key of NAMED_KEYS) expect(hebrew[key].message).toBe(english[key].message);
    expect(english.appName.message).toBe('Vantrell');
  });
});
