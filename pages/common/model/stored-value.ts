// How a stored setting, cache entry or backup value is written: two-space JSON, encrypted with the
// fixed-key scheme (enc3). The scheme is deterministic, so an unchanged value is always the same text.
import { Logger } from '../base/logger';
import { Cipher } from './cipher';

/** A value as stored: enc3 of its two-space JSON; the empty text when encryption fails. */
export function encodeValue(value: unknown): string {
  return Cipher.enc3(JSON.stringify(value, null, 2)) ?? '';
}

/**
 * `encodeValue` through the platform's cipher. The value is read now (the JSON text is made before
 * this returns), so later changes to it do not reach the stored text.
 */
export function encodeValueAsync(value: unknown): Promise<string> {
  return encodeJsonAsync(storedJson(value));
}

/** The JSON text a value is stored as, before encryption: equal texts store the same. */
export function storedJson(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

/** `encodeValueAsync` of a value's JSON text already made by `storedJson`. */
export function encodeJsonAsync(json: string): Promise<string> {
  return Cipher.enc3Async(json).then((sealed) => sealed ?? '');
}

/** `decodeValue` through the platform's cipher. */
export async function decodeValueAsync(stored: unknown, fallback: () => unknown): Promise<unknown> {
  if (stored === undefined || stored === null) return fallback();
  const text = typeof stored === 'string' ? await Cipher.dec3Async(stored) : null;
  return parseDecoded(text, fallback);
}

/** A stored value back, or `fallback` when it is missing or does not decrypt and parse. */
export function decodeValue(stored: unknown, fallback: () => unknown): unknown {
  if (stored === undefined || stored === null) return fallback();
  const text = typeof stored === 'string' ? Cipher.dec3(stored) : null;
  return parseDecoded(text, fallback);
}

function parseDecoded(text: string | null, fallback: () => unknown): unknown {
  if (!text) return fallback();
  try {
    return JSON.parse(text);
  } catch {
    Logger.warn('Failed to decrypt settings value, returning default.');
    return fallback();
  }
}
