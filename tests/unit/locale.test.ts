// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { AppName, Locale, msg } from '../../pages/common/base/locale';

const OK_KEY = 'da29b742_fe95_4cbf_875d_4c06fb099127';
const ADD_KEY = 'e035d21a_6042_4bc1_8659_9123c584a291';
const ADD_TEXT = '📂 Add to category ({count})';

const shipped = (folder: string) => readFileSync(join(projectRoot, 'assets/_locales', folder, 'messages.json'), 'utf8');

// What the page's origin answers under /_locales/<name>/messages.json. A number is a status code,
// 'drop' breaks the connection; any other folder gets the main page's HTML with status 200, as
// the host answers unknown paths.
const catalogues: Record<string, string | number> = {
  he: shipped('he'),
  xx: shipped('xx'),
  tt: JSON.stringify({
    blank: { message: '   ' },
    empty: { message: '' },
    noMessage: { text: 'no message field' },
    hello: { message: 'Hello {name}' },
  }),
  broken: '{"da29b742_fe95_4cbf_875d_4c06fb099127": {"message": "Broken"',
  list: '[{"message": "not an object"}]',
  gone: 500,
  dropped: 'drop',
};

function serveCatalogue(_req: IncomingMessage, res: ServerResponse, match: RegExpMatchArray): void {
  const answer = catalogues[decodeURIComponent(match[1])];
  if (answer === 'drop') {
    res.socket?.destroy();
  } else if (typeof answer === 'number') {
    res.writeHead(answer, { 'Content-Type': 'text/plain' });
    res.end('failure');
  } else if (answer === undefined) {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><html><body><div class="app"></div></body></html>');
  } else {
    res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
    res.end(answer);
  }
}

let server: TestServer;

beforeAll(async () => {
  server = await startServer({ extraRoutes: [[/^\/_locales\/([^/]+)\/messages\.json$/, serveCatalogue]] });
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${server.url}/index.html`);
});

afterAll(async () => {
  await server.close();
});

beforeEach(() => {
  Locale._resetForTests();
  server.requests.length = 0;
  document.body.className = '';
  document.body.removeAttribute('dir');
  document.documentElement.removeAttribute('dir');
  document.documentElement.lang = 'en';
});

afterEach(() => {
  vi.restoreAllMocks();
});

const requestedCatalogues = () =>
  server.requests.filter((r) => r.path.startsWith('/_locales/')).map((r) => r.path.split('/')[2]);

const langClasses = () => [...document.body.classList].filter((c) => c.startsWith('lang-'));

describe('Locale.init', () => {
  it.each([
    // language, catalogues requested in order, body class, right to left, text for "OK"
    ['xx', ['xx'], ['lang-xx'], false, 'OK'],
    ['he', ['he'], ['lang-he'], true, 'אישור'],
    ['fr', ['fr', 'en'], [], false, 'OK'],
    ['he-IL', ['he_IL', 'he'], ['lang-he'], true, 'אישור'],
    ['xx-a-b', ['xx_a-b', 'xx'], ['lang-xx'], false, 'OK'],
    [undefined, ['en_US', 'en'], [], false, 'OK'],
    ['', ['en_US', 'en'], [], false, 'OK'],
    ['broken', ['broken', 'en'], [], false, 'OK'],
    ['list', ['list', 'en'], [], false, 'OK'],
    ['gone', ['gone', 'en'], [], false, 'OK'],
    ['dropped', ['dropped', 'en'], [], false, 'OK'],
  ])('language %j tries %j, marks the body %j, rtl %s', async (language, tried, classes, rtl, okText) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    // The DOM's own report of failed requests, as a browser's console would show it.
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await Locale.init(language);

    expect(requestedCatalogues()).toEqual(tried);
    expect(langClasses()).toEqual(classes);
    expect(Locale.main?.isRtl).toBe(rtl);
    expect(document.body.dir).toBe(rtl ? 'rtl' : '');
    expect(document.documentElement.dir).toBe(rtl ? 'rtl' : '');
    expect(document.documentElement.lang).toBe(rtl ? 'he' : 'en');
    expect(msg(OK_KEY, 'OK')).toBe(okText);
    expect(warn).not.toHaveBeenCalled();
  });

  it('loads once per page: later and concurrent calls change nothing', async () => {
    await Promise.all([Locale.init('xx'), Locale.init('he')]);
    await Locale.init('he');

    expect(requestedCatalogues()).toEqual(['xx']);
    expect(langClasses()).toEqual(['lang-xx']);
    expect(Locale.main?.isRtl).toBe(false);
  });

  it('an unexpected failure logs the warning and leaves every lookup on its default', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const failure = new Error('no body yet');
    vi.spyOn(document.body.classList, 'add').mockImplementation(() => {
      throw failure;
    });

    await Locale.init('he');

    expect(warn).toHaveBeenCalledWith('Locale init error. Falling back to English defaults.', failure);
    expect(Locale.main?.isInitialized).toBe(true);
    expect(Locale.main?.isRtl).toBe(false);
    expect(msg(OK_KEY, 'OK')).toBe('OK');
  });
});

describe('msg', () => {
  it('before init returns the default as written, placeholders unreplaced', () => {
    expect(Locale.main).toBeNull();
    expect(msg(ADD_KEY, ADD_TEXT, { count: 3 })).toBe(ADD_TEXT);
  });

  it('the product name is the same in every language', async () => {
    await Locale.init('he');
    expect(AppName).toBe('Vantrell');
    expect(msg('c9a8b7c6_d5e4_4321_8b7a_6c5d4e3f2a10', '{AppName} Alert', { AppName })).toBe('התראת Vantrell');
  });

  describe('with the Hebrew catalogue', () => {
    beforeEach(() => Locale.init('he'));

    it.each([
      ['catalogue text with its placeholder filled', ADD_KEY, ADD_TEXT, { count: 3 }, '📂 הוספה לנושא (3)'],
      ['catalogue text without params keeps the placeholder', ADD_KEY, ADD_TEXT, undefined, '📂 הוספה לנושא ({count})'],
      ['unknown key falls back to the default', 'missing', 'Plain {x}', { x: 'y' }, 'Plain y'],
      ['every occurrence is replaced', 'missing', '{n} of {n}', { n: 2 }, '2 of 2'],
      ['replacement values are literal', 'missing', 'Cost {price}', { price: "$& $1 $' {x}" }, "Cost $& $1 $' {x}"],
      ['names are case-sensitive', 'missing', '{Count} {count}', { count: 1 }, '{Count} 1'],
      ['placeholders without a value stay', 'missing', '{a} {b}', { a: 1 }, '1 {b}'],
      ['a missing value becomes its text', 'missing', '[{a}]', { a: undefined }, '[undefined]'],
      ['numbers in plain decimal form', 'missing', '{n} subscribers', { n: 12500 }, '12500 subscribers'],
      ['prototype names are not catalogue keys', 'constructor', 'Default', undefined, 'Default'],
    ])('%s', (_name, key, defaultText, params, expected) => {
      expect(msg(key, defaultText, params)).toBe(expected);
    });
  });

  describe('with a catalogue holding unusable entries', () => {
    beforeEach(() => Locale.init('tt'));

    it.each([
      ['blank', 'Default for blank'],
      ['empty', 'Default for empty'],
      ['noMessage', 'Default without message'],
    ])('entry %s yields the default', (key, defaultText) => {
      expect(msg(key, defaultText)).toBe(defaultText);
    });

    it('usable entries are still read', () => {
      expect(msg('hello', 'Hi {name}', { name: 'Dana' })).toBe('Hello Dana');
    });
  });
});
