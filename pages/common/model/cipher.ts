// The two AES-256-CBC schemes of the page layer and the tagged envelope built on them.
//
// - Salted (enc1/dec1 with passphrase slot 1, enc2/dec2 with slot 2): the layout of the OpenSSL
//   `enc` command with the MD5 digest: Base64("Salted__" + 8-byte salt + cipher text), key and IV
//   from EVP_BytesToKey (MD5, one iteration). A fresh salt per message.
// - Fixed-key (enc3/dec3, slot 3): key SHA-256(passphrase), IV MD5(prefix + passphrase + suffix),
//   unpadded URL-safe Base64 of the cipher text alone. Deterministic: equal texts give equal output.
//   enc3Async/dec3Async give the same bytes. In this web view the script cipher is several times
//   quicker than the platform's AES (WebCrypto) even on the largest values (the topic list, a
//   backup), so it serves both pairs; the platform's can be switched on for measuring. The
//   latest large texts and their cipher texts are kept, so a value stored and then put in a
//   backup, or read and then stored unchanged, is encrypted once.
// - Tagged envelope (encJ1/decJ1): "TABG" + salted slot-1 cipher text of a JSON document.
//
// Nothing here throws (except an error callback the caller chose to raise from); failures are
// logged and come back as null or as an envelope error code. The passphrases are read from the
// configuration at each call, so a changed configuration takes effect at once.
import { cbc } from '@noble/ciphers/aes.js';
import { md5 } from '@noble/hashes/legacy.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { appConfig } from '../base/config';
import { Logger } from '../base/logger';

/** The marker that opens every tagged envelope. */
export const ENVELOPE_TAG = 'TABG';

/** Envelope error codes (`err` of an envelope result). */
export const EnvelopeError = {
  None: 0,
  NoInput: 1,
  NotDecrypted: 2,
  NotJson: 3,
  NoTag: 4,
} as const;

export interface EnvelopeResult<T = unknown> {
  /** The envelope text (encJ1) or the parsed JSON value (decJ1); null on failure. */
  data: T | null;
  /** 0 on success, else one of the EnvelopeError codes. */
  err: number;
}

/** Called with the code 3 only; may raise, and the raise reaches the caller. */
export type EnvelopeErrorCallback = (code: number) => void;

const SALT_MARKER = new TextEncoder().encode('Salted__');
const encoder = new TextEncoder();
// fatal: invalid UTF-8 is a failure, not replacement characters; ignoreBOM: a leading U+FEFF is text.
const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const LONE_SURROGATE = /\p{Cs}/u;

interface FixedKey {
  key: Uint8Array;
  iv: Uint8Array;
}
// enc3/dec3 run for every stored value; the key pair is derived once per passphrase and affixes.
const fixedKeys = new Map<string, FixedKey>();
// The same key imported into the platform's cipher, once per derived key pair.
const platformKeys = new WeakMap<FixedKey, Promise<CryptoKey>>();
let platformCipherOn = false;

/** Below this many characters the platform's cipher is never asked, and nothing is kept. */
const LARGE_TEXT = 4096;

/** The platform's cipher for a text of `length` when it is switched on, else null. */
function platformCipher(length: number): SubtleCrypto | null {
  if (!platformCipherOn || length < LARGE_TEXT) return null;
  return globalThis.crypto?.subtle ?? null;
}

/** Makes the asynchronous enc3/dec3 use the platform's AES (WebCrypto): for measuring one against the other. */
export function usePlatformCipher(on: boolean): void {
  platformCipherOn = on;
}

/**
 * The latest large plain texts and their fixed-key cipher texts, newest last, each under the
 * key pair it was made with. Deterministic encryption makes a kept pair as good as a new one.
 */
const KEPT_PAIRS = 4;
const keptPairs: Array<{ fixed: FixedKey; plain: string; sealed: string }> = [];

function keptSealed(fixed: FixedKey, plain: string): string | null {
  return keptPairs.find((pair) => pair.fixed === fixed && pair.plain === plain)?.sealed ?? null;
}

function keptPlain(fixed: FixedKey, sealed: string): string | null {
  return keptPairs.find((pair) => pair.fixed === fixed && pair.sealed === sealed)?.plain ?? null;
}

function keep(fixed: FixedKey, plain: string, sealed: string): void {
  if (plain.length < LARGE_TEXT) return;
  const known = keptPairs.findIndex((pair) => pair.fixed === fixed && pair.plain === plain);
  if (known >= 0) keptPairs.splice(known, 1);
  keptPairs.push({ fixed, plain, sealed });
  if (keptPairs.length > KEPT_PAIRS) keptPairs.shift();
}

export class Cipher {
  static enc1(text: string): string | null {
    return Cipher._saltedEncrypt(text, 1);
  }

  static dec1(base64: string): string | null {
    return Cipher._saltedDecrypt(base64, 1);
  }

  static enc2(text: string): string | null {
    return Cipher._saltedEncrypt(text, 2);
  }

  static dec2(base64: string): string | null {
    return Cipher._saltedDecrypt(base64, 2);
  }

  static enc3(text: string): string | null {
    if (text === '') return '';
    try {
      const fixed = Cipher._fixedKey();
      const kept = keptSealed(fixed, text);
      if (kept !== null) return kept;
      const sealed = toBase64Url(cbc(fixed.key, fixed.iv).encrypt(utf8Bytes(text)));
      keep(fixed, text, sealed);
      return sealed;
    } catch (error) {
      Logger.error('enc3 error:', error);
      return null;
    }
  }

  static dec3(text: string): string | null {
    if (text === '') return '';
    try {
      const fixed = Cipher._fixedKey();
      const kept = keptPlain(fixed, text);
      if (kept !== null) return kept;
      let base64 = text.replace(/-/g, '+').replace(/_/g, '/');
      while (base64.length % 4 !== 0) base64 += '=';
      const plain = decoder.decode(cbc(fixed.key, fixed.iv).decrypt(fromBase64(base64)));
      keep(fixed, plain, text);
      return plain;
    } catch (error) {
      Logger.error('dec3 error:', error);
      return null;
    }
  }

  /** enc3, through the platform's cipher when that is switched on. */
  static async enc3Async(text: string): Promise<string | null> {
    const subtle = platformCipher(text.length);
    if (!subtle) return Cipher.enc3(text);
    try {
      const fixed = Cipher._fixedKey();
      const kept = keptSealed(fixed, text);
      if (kept !== null) return kept;
      const key = await Cipher._platformKey(subtle, fixed);
      const sealed = toBase64Url(new Uint8Array(await subtle.encrypt({ name: 'AES-CBC', iv: buffer(fixed.iv) }, key, buffer(utf8Bytes(text)))));
      keep(fixed, text, sealed);
      return sealed;
    } catch (error) {
      Logger.error('enc3 error:', error);
      return null;
    }
  }

  /** dec3, through the platform's cipher when that is switched on; null where dec3 gives null. */
  static async dec3Async(text: string): Promise<string | null> {
    const subtle = platformCipher(text.length);
    if (!subtle) return Cipher.dec3(text);
    try {
      const fixed = Cipher._fixedKey();
      const kept = keptPlain(fixed, text);
      if (kept !== null) return kept;
      let base64 = text.replace(/-/g, '+').replace(/_/g, '/');
      while (base64.length % 4 !== 0) base64 += '=';
      const key = await Cipher._platformKey(subtle, fixed);
      const plain = decoder.decode(await subtle.decrypt({ name: 'AES-CBC', iv: buffer(fixed.iv) }, key, buffer(fromBase64(base64))));
      keep(fixed, plain, text);
      return plain;
    } catch (error) {
      Logger.error('dec3 error:', error);
      return null;
    }
  }

  /** Makes a tagged envelope of `value` (JSON with two-space indentation). */
  static encJ1(value: unknown, onError?: EnvelopeErrorCallback): EnvelopeResult<string> {
    let json: string | undefined;
    try {
      json = JSON.stringify(value, null, 2);
    } catch (error) {
      Logger.error('encJ1 error:', error);
    }
    const sealed = typeof json === 'string' ? Cipher.enc1(json) : null;
    if (sealed === null) {
      onError?.(EnvelopeError.NotJson);
      return { data: null, err: EnvelopeError.NotJson };
    }
    return { data: ENVELOPE_TAG + sealed, err: EnvelopeError.None };
  }

  /** Opens a tagged envelope. `text` null or undefined is "no input" (a fetch that gave nothing). */
  static decJ1<T = unknown>(text: string | null | undefined, onError?: EnvelopeErrorCallback): EnvelopeResult<T> {
    const result: EnvelopeResult<T> = { data: null, err: EnvelopeError.None };
    if (text === null || text === undefined) {
      result.err = EnvelopeError.NoInput;
      return result;
    }
    if (typeof text !== 'string') {
      result.err = EnvelopeError.NotJson;
    } else if (!text.startsWith(ENVELOPE_TAG)) {
      result.err = EnvelopeError.NoTag;
      return result;
    } else {
      const json = Cipher.dec1(text.slice(ENVELOPE_TAG.length));
      if (json === null) {
        result.err = EnvelopeError.NotDecrypted;
        return result;
      }
      try {
        result.data = JSON.parse(json) as T;
      } catch {
        result.err = EnvelopeError.NotJson;
      }
    }
    if (result.err === EnvelopeError.NotJson) onError?.(EnvelopeError.NotJson);
    return result;
  }

  private static _saltedEncrypt(text: string, slot: 1 | 2): string | null {
    try {
      const salt = crypto.getRandomValues(new Uint8Array(8));
      const { key, iv } = bytesToKey(utf8Bytes(appConfig().passphrases[slot]), salt);
      const sealed = cbc(key, iv).encrypt(utf8Bytes(text));
      return toBase64(concat(SALT_MARKER, salt, sealed));
    } catch (error) {
      Logger.error('enc1 error', error);
      return null;
    }
  }

  private static _saltedDecrypt(base64: string, slot: 1 | 2): string | null {
    try {
      const bytes = fromBase64(base64);
      if (bytes.length < 16 || !SALT_MARKER.every((byte, i) => bytes[i] === byte)) {
        throw new Error('no salt marker');
      }
      const { key, iv } = bytesToKey(utf8Bytes(appConfig().passphrases[slot]), bytes.subarray(8, 16));
      const text = decoder.decode(cbc(key, iv).decrypt(bytes.subarray(16)));
      return text === '' ? null : text;
    } catch (error) {
      Logger.error('dec1 error', error);
      return null;
    }
  }

  private static _platformKey(subtle: SubtleCrypto, fixed: FixedKey): Promise<CryptoKey> {
    let key = platformKeys.get(fixed);
    if (!key) {
      key = Promise.resolve(subtle.importKey('raw', buffer(fixed.key), { name: 'AES-CBC' }, false, ['encrypt', 'decrypt']));
      // A refused import is not kept: the next call tries again.
      key.catch(() => platformKeys.delete(fixed));
      platformKeys.set(fixed, key);
    }
    return key;
  }

  private static _fixedKey(): FixedKey {
    const { passphrases, ivPrefix, ivSuffix } = appConfig();
    const passphrase = passphrases[3];
    const cacheKey = JSON.stringify([passphrase, ivPrefix, ivSuffix]);
    let derived = fixedKeys.get(cacheKey);
    if (!derived) {
      derived = {
        key: sha256(utf8Bytes(passphrase)),
        iv: md5(utf8Bytes(ivPrefix + passphrase + ivSuffix)),
      };
      fixedKeys.set(cacheKey, derived);
    }
    return derived;
  }
}

/** OpenSSL EVP_BytesToKey with MD5 and one iteration: 32 key bytes, then 16 IV bytes. */
function bytesToKey(passphrase: Uint8Array, salt: Uint8Array): FixedKey {
  const derived = new Uint8Array(48);
  let block = new Uint8Array(0);
  for (let filled = 0; filled < derived.length; filled += block.length) {
    block = md5(concat(block, passphrase, salt));
    derived.set(block.subarray(0, derived.length - filled), filled);
  }
  return { key: derived.slice(0, 32), iv: derived.slice(32, 48) };
}

/** UTF-8 bytes of `text`; a lone surrogate has none, so it is a failure rather than a silent U+FFFD. */
function utf8Bytes(text: string): Uint8Array {
  if (typeof text !== 'string') throw new TypeError('not a text');
  if (LONE_SURROGATE.test(text)) throw new Error('text holds a lone surrogate');
  return encoder.encode(text);
}

/** The bytes as WebCrypto takes them; every array here is over a plain ArrayBuffer. */
function buffer(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes as Uint8Array<ArrayBuffer>;
}

function concat(...parts: Uint8Array[]): Uint8Array {
  const joined = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x1000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x1000));
  }
  return btoa(binary);
}

const BASE64_URL_CODES = Uint8Array.from('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_', (c) => c.charCodeAt(0));
const asciiDecoder = new TextDecoder('latin1');

/**
 * Unpadded URL-safe Base64, written straight into a byte array: on a large cipher text many
 * times quicker than `btoa` of a binary string followed by replacements.
 */
function toBase64Url(bytes: Uint8Array): string {
  const whole = bytes.length - (bytes.length % 3);
  const out = new Uint8Array(Math.ceil((bytes.length * 4) / 3));
  let o = 0;
  let i = 0;
  for (; i < whole; i += 3) {
    const v = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    out[o++] = BASE64_URL_CODES[v >> 18]!;
    out[o++] = BASE64_URL_CODES[(v >> 12) & 63]!;
    out[o++] = BASE64_URL_CODES[(v >> 6) & 63]!;
    out[o++] = BASE64_URL_CODES[v & 63]!;
  }
  const rest = bytes.length - whole;
  if (rest > 0) {
    const v = (bytes[i]! << 16) | (rest === 2 ? bytes[i + 1]! << 8 : 0);
    out[o++] = BASE64_URL_CODES[v >> 18]!;
    out[o++] = BASE64_URL_CODES[(v >> 12) & 63]!;
    if (rest === 2) out[o++] = BASE64_URL_CODES[(v >> 6) & 63]!;
  }
  return asciiDecoder.decode(out.subarray(0, o));
}

/** Standard Base64 (white space allowed, as in OpenSSL's line-wrapped output); throws on anything else. */
function fromBase64(text: string): Uint8Array {
  if (typeof text !== 'string') throw new TypeError('not a text');
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
