// The ciphers against the real `openssl` command line as the peer, and the envelope's codes.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Cipher, usePlatformCipher } from '../../pages/common/model/cipher';
import { appConfig, overrideConfig, resetConfig } from '../../pages/common/base/config';
import { Logger } from '../../pages/common/base/logger';

function openssl(args: string[], input: string | Buffer): Buffer {
  return execFileSync('openssl', args, { input, stdio: ['pipe', 'pipe', 'pipe'] });
}

/** `openssl enc` with the salted layout, MD5 key derivation and Base64 (one line with -A). */
function opensslSalted(direction: '-e' | '-d', passphrase: string, input: string | Buffer, oneLine = true): Buffer {
  const args = ['enc', direction, '-aes-256-cbc', '-md', 'md5', '-a', ...(oneLine ? ['-A'] : []), '-pass', `pass:${passphrase}`];
  return openssl(args, input);
}

/** The fixed-key scheme computed with OpenSSL and Node's hashes, independent of the page code. */
function opensslFixed(text: string): string {
  const { passphrases, ivPrefix, ivSuffix } = appConfig();
  const key = createHash('sha256').update(passphrases[3]).digest('hex');
  const iv = createHash('md5').update(ivPrefix + passphrases[3] + ivSuffix).digest('hex');
  const base64 = openssl(['enc', '-e', '-aes-256-cbc', '-K', key, '-iv', iv, '-a', '-A'], text).toString();
  return base64.replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** The fixed-key scheme over raw bytes, for plaintexts that are not UTF-8. */
function opensslFixedBytes(bytes: Buffer): string {
  const { passphrases, ivPrefix, ivSuffix } = appConfig();
  const key = createHash('sha256').update(passphrases[3]).digest('hex');
  const iv = createHash('md5').update(ivPrefix + passphrases[3] + ivSuffix).digest('hex');
  return openssl(['enc', '-e', '-aes-256-cbc', '-K', key, '-iv', iv, '-a', '-A'], bytes).toString().replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** Console lines the Logger wrote at `level`, as their texts after mark and timestamp. */
function loggedTexts(spy: { mock: { calls: unknown[][] } }): string[] {
  return spy.mock.calls.map((call) => String(call[0]).replace(/^\S+ \[\s*\d+\] /, ''));
}

const texts: Array<[string, string]> = [
  ['ASCII', 'hello world'],
  ['Hebrew', 'שלום עולם, מה שלומך?'],
  ['emoji and symbols', '🟡 ₪ 100 — "quoted" \\ / + = & ?'],
  ['exactly one block', '0123456789abcdef'],
  ['long text over several Base64 lines', 'long text '.repeat(40)],
  ['leading byte-order mark', '\uFEFFkept'],
];

afterEach(() => {
  resetConfig();
  Logger._setDebugForTests(false);
  vi.restoreAllMocks();
});

describe('salted passphrase scheme', () => {
  it.each(texts)('openssl decrypts enc1 of %s, and dec1 decrypts what openssl encrypted', (_name, text) => {
    const sealed = Cipher.enc1(text)!;
    expect(sealed.startsWith('U2FsdGVkX1')).toBe(true);
    expect(opensslSalted('-d', appConfig().passphrases[1], sealed).toString('utf8')).toBe(text);

    const fromOpenssl = opensslSalted('-e', appConfig().passphrases[1], text).toString();
    expect(Cipher.dec1(fromOpenssl)).toBe(text);
    // Without -A OpenSSL wraps its Base64 every 64 characters.
    const wrapped = opensslSalted('-e', appConfig().passphrases[1], text, false).toString();
    expect(Cipher.dec1(wrapped)).toBe(text);
  });

  it('uses a fresh salt: the same text twice gives two cipher texts that both decrypt', () => {
    const first = Cipher.enc1('same text')!;
    const second = Cipher.enc1('same text')!;
    expect(first).not.toBe(second);
    expect([Cipher.dec1(first), Cipher.dec1(second)]).toEqual(['same text', 'same text']);
  });

  it('enc2/dec2 use passphrase slot 2, which the other slot cannot open', () => {
    overrideConfig({ passphrases: ['p0', 'slot-one-p', 'slot-two-passphrase-26-chr', 'slot-two-passphrase-26-chr'] });
    const sealed = Cipher.enc2('for slot two')!;
    expect(opensslSalted('-d', 'slot-two-passphrase-26-chr', sealed).toString()).toBe('for slot two');
    expect(Cipher.dec2(opensslSalted('-e', 'slot-two-passphrase-26-chr', 'back').toString())).toBe('back');
    expect(Cipher.dec1(sealed)).toBeNull();
  });

  it('reads the passphrase at call time', () => {
    overrideConfig({ passphrases: ['p0', 'Other#Pass', 'x', 'x'] });
    expect(opensslSalted('-d', 'Other#Pass', Cipher.enc1('changed')!).toString()).toBe('changed');
  });

  it.each([
    ['not Base64', () => '!!! not base64 !!!'],
    ['Base64 without the salt marker', () => Buffer.from('plain bytes, no marker here').toString('base64')],
    ['the empty text', () => ''],
    ['another passphrase', () => opensslSalted('-e', 'not-the-pass', 'secret text').toString()],
    ['a cut cipher text', () => Cipher.enc1('a text long enough for two blocks')!.slice(0, 40)],
    ['a plaintext that is not UTF-8', () => opensslSalted('-e', appConfig().passphrases[1], Buffer.from([0x7b, 0xff, 0xfe, 0x7d])).toString()],
  ])('dec1 of %s gives null and logs "dec1 error"', (_name, make) => {
    const input = make();
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(Cipher.dec1(input)).toBeNull();
    expect(loggedTexts(errors)).toEqual(['dec1 error']);
  });

  it('dec1 of an empty plaintext gives null without an error', () => {
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(Cipher.dec1(Cipher.enc1('')!)).toBeNull();
    expect(errors).not.toHaveBeenCalled();
  });

  it('enc1 of a text with a lone surrogate fails instead of changing the text', () => {
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(Cipher.enc1('broken \uD800 pair')).toBeNull();
    expect(loggedTexts(errors)).toEqual(['enc1 error']);
  });
});

describe('fixed-key scheme', () => {
  it.each(texts)('enc3 of %s equals openssl with the derived key and IV, and dec3 reverses it', (_name, text) => {
    const sealed = Cipher.enc3(text)!;
    expect(sealed).toBe(opensslFixed(text));
    expect(sealed).not.toMatch(/[+/=]/);
    expect(Cipher.enc3(text)).toBe(sealed);
    expect(Cipher.dec3(sealed)).toBe(text);
  });

  it('writes - and _ where standard Base64 would have + and /', () => {
    // Enough different texts that the cipher texts hold both characters.
    const pairs = Array.from({ length: 60 }, (_, i) => `tt=l_topic ${i}`).map((text) => [text, Cipher.enc3(text)!]);
    const joined = pairs.map(([, sealed]) => sealed).join('');
    expect(joined).toMatch(/-/);
    expect(joined).toMatch(/_/);
    expect(joined).not.toMatch(/[+/=]/);
    for (const [text, sealed] of pairs) expect(Cipher.dec3(sealed)).toBe(text);
  });

  it('maps the empty text to the empty text both ways', () => {
    expect(Cipher.enc3('')).toBe('');
    expect(Cipher.dec3('')).toBe('');
  });

  it('follows a changed passphrase and affixes at once', () => {
    const before = Cipher.enc3('tt=l_News')!;
    overrideConfig({ passphrases: ['a', 'b', 'Another26CharacterPassword', 'Another26CharacterPassword'] });
    const changed = Cipher.enc3('tt=l_News')!;
    expect(changed).not.toBe(before);
    expect(changed).toBe(opensslFixed('tt=l_News'));
    overrideConfig({ ivPrefix: 'zzzz' });
    expect(Cipher.enc3('tt=l_News')).toBe(opensslFixed('tt=l_News'));
    resetConfig();
    expect(Cipher.enc3('tt=l_News')).toBe(before);
  });

  it.each([
    ['not Base64', 'not*base64'],
    ['one character too many', Cipher.enc3('text') + 'A'],
    ['a damaged cipher text', opensslFixed('x').replace(/^./, (c) => (c === 'A' ? 'B' : 'A'))],
  ])('dec3 of %s gives null and logs "dec3 error:"', (_name, input) => {
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(Cipher.dec3(input)).toBeNull();
    expect(loggedTexts(errors)).toEqual(['dec3 error:']);
    expect(errors.mock.calls[0]![1]).toBeInstanceOf(Error);
  });

  it('enc3 of a lone surrogate gives null and logs "enc3 error:"', () => {
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(Cipher.enc3('\uDC00')).toBeNull();
    expect(loggedTexts(errors)).toEqual(['enc3 error:']);
  });
});

describe('fixed-key scheme through the platform cipher', () => {
  // A topic list of the largest size a user may keep is about 120 KB of JSON.
  const large = JSON.stringify(Array.from({ length: 1000 }, (_, i) => ({ name: `ערוץ ${i}`, url: `https://t.me/channel_${i}` })), null, 2);

  it.each([...texts, ['a 1,000-channel topic list', large]])('enc3Async of %s is byte for byte openssl and enc3; dec3Async reverses it', async (_name, text) => {
    const sealed = (await Cipher.enc3Async(text))!;
    expect(sealed).toBe(opensslFixed(text));
    expect(sealed).toBe(Cipher.enc3(text));
    expect(await Cipher.dec3Async(sealed)).toBe(text);
    expect(await Cipher.dec3Async(opensslFixed(text))).toBe(text);
  });

  it('maps the empty text to the empty text and follows a changed passphrase', async () => {
    expect([await Cipher.enc3Async(''), await Cipher.dec3Async('')]).toEqual(['', '']);
    overrideConfig({ passphrases: ['a', 'b', 'Another26CharacterPassword', 'Another26CharacterPassword'] });
    expect(await Cipher.enc3Async('tt=l_News')).toBe(opensslFixed('tt=l_News'));
  });

  it.each([
    ['not Base64', 'not*base64'],
    ['one character too many', Cipher.enc3('text') + 'A'],
    ['a damaged cipher text', opensslFixed('x').replace(/^./, (c) => (c === 'A' ? 'B' : 'A'))],
    ['a plaintext that is not UTF-8', opensslFixedBytes(Buffer.from([0x7b, 0xff, 0xfe, 0x7d]))],
    ['a long plaintext that is not UTF-8', opensslFixedBytes(Buffer.concat([Buffer.from(large), Buffer.from([0xff])]))],
    ['a long cipher text with a damaged end', opensslFixed(large).slice(0, -6) + 'AAAAAA'],
  ])('dec3Async of %s gives null and logs "dec3 error:"', async (_name, input) => {
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await Cipher.dec3Async(input)).toBeNull();
    expect(loggedTexts(errors)).toEqual(['dec3 error:']);
  });

  it('enc3Async of a lone surrogate gives null and logs "enc3 error:"', async () => {
    Logger._setDebugForTests(true);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await Cipher.enc3Async('\uDC00')).toBeNull();
    expect(loggedTexts(errors)).toEqual(['enc3 error:']);
  });
});

describe('fixed-key scheme: both ciphers, and texts encrypted before', () => {
  const large = JSON.stringify(Array.from({ length: 1000 }, (_, i) => ({ name: `ערוץ ${i}`, url: `https://t.me/channel_${i}` })), null, 2);
  afterEach(() => usePlatformCipher(false));

  // Lengths around every remainder of the Base64 groups, short and long.
  const lengths = [1, 15, 16, 17, 31, 32, 33, 4095, 4096, 4097, 4111, 4112, 4113];
  it.each([['page-script', false], ['platform', true]] as const)('the %s cipher gives openssl\'s bytes at every length', async (_name, platform) => {
    usePlatformCipher(platform);
    for (const length of lengths) {
      const text = large.slice(0, length);
      const sealed = (await Cipher.enc3Async(text))!;
      expect(sealed, `${length} characters`).toBe(opensslFixed(text));
      expect(await Cipher.dec3Async(sealed)).toBe(text);
    }
  });

  it('a large text encrypted before is given again, but never for another key or a changed cipher text', async () => {
    const sealed = (await Cipher.enc3Async(large))!;
    expect(Cipher.enc3(large)).toBe(sealed);
    expect(Cipher.dec3(sealed)).toBe(large);
    // A damaged copy of a known cipher text is decrypted, and fails, rather than matched.
    Logger._setDebugForTests(true);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await Cipher.dec3Async(sealed.slice(0, -6) + 'AAAAAA')).toBeNull();
    overrideConfig({ passphrases: ['a', 'b', 'Another26CharacterPassword', 'Another26CharacterPassword'] });
    expect(await Cipher.enc3Async(large)).toBe(opensslFixed(large));
    expect(await Cipher.enc3Async(large)).not.toBe(sealed);
    resetConfig();
    expect(await Cipher.enc3Async(large)).toBe(sealed);
  });
});

describe('tagged envelope', () => {
  const value = { type: 'auto-topics', topics: [{ name: 'חדשות', channels: [{ name: 'A', url: 'https://t.me/a' }] }] };

  it('encJ1 makes "TABG" + a salted cipher text of the JSON with two-space indentation', () => {
    const onError = vi.fn();
    const { data, err } = Cipher.encJ1(value, onError);
    expect(err).toBe(0);
    expect(data!.startsWith('TABGU2FsdGVkX1')).toBe(true);
    expect(opensslSalted('-d', appConfig().passphrases[1], data!.slice(4)).toString()).toBe(JSON.stringify(value, null, 2));
    expect(Cipher.decJ1(data)).toEqual({ data: value, err: 0 });
    expect(onError).not.toHaveBeenCalled();
  });

  it('decJ1 opens an envelope that openssl made', () => {
    const body = opensslSalted('-e', appConfig().passphrases[1], JSON.stringify(value)).toString();
    expect(Cipher.decJ1('TABG' + body)).toEqual({ data: value, err: 0 });
  });

  it.each([
    ['null', () => null, 1, false],
    ['undefined (a fetch that gave nothing)', () => undefined, 1, false],
    ['a text without the marker', () => JSON.stringify(value), 4, false],
    ['the marker in other letter case', () => 'tabg' + Cipher.enc1('{}')!, 4, false],
    ['the marker followed by garbage', () => 'TABG garbage', 2, false],
    ['the marker alone', () => 'TABG', 2, false],
    ['an envelope made with another passphrase', () => 'TABG' + opensslSalted('-e', 'wrong-pass', '{"a":1}').toString(), 2, false],
    ['an envelope around the text hello', () => 'TABG' + Cipher.enc1('hello')!, 3, true],
    ['an input that is not text', () => 42 as unknown as string, 3, true],
  ])('decJ1 of %s gives code %i', (_name, make, code, callsBack) => {
    const onError = vi.fn();
    expect(Cipher.decJ1(make(), onError)).toEqual({ data: null, err: code });
    expect(onError.mock.calls).toEqual(callsBack ? [[3]] : []);
  });

  it('a callback that raises reaches the caller, so readers can turn code 3 into their own error', () => {
    const raise = (code: number) => {
      throw new Error('Failed to decrypt remote topics: ' + code);
    };
    expect(() => Cipher.decJ1('TABG' + Cipher.enc1('hello')!, raise)).toThrow('Failed to decrypt remote topics: 3');
  });

  it.each([
    ['undefined', undefined],
    ['a value with a cycle', (() => {
      const node: Record<string, unknown> = {};
      node.self = node;
      return node;
    })()],
  ])('encJ1 of %s gives code 3 and calls back', (_name, input) => {
    const onError = vi.fn();
    expect(Cipher.encJ1(input, onError)).toEqual({ data: null, err: 3 });
    expect(onError.mock.calls).toEqual([[3]]);
  });

  it('encJ1 writes a lone surrogate as a JSON escape, so it survives the round trip', () => {
    const input = { name: 'x\uD800' };
    expect(Cipher.decJ1(Cipher.encJ1(input).data)).toEqual({ data: input, err: 0 });
  });
});
