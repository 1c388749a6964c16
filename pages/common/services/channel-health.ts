// The archive's account of the followed channels, read from the host in one call, and the
// system's opener for their public addresses.
import { Logger } from '../base/logger';
import { type ChannelHealthFacts, healthFacts } from '../model/channel-health';
import { invoke } from './host/core';
import { openUrl } from './host/opener';

/** A host call, replaceable in tests. */
export type HealthInvoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

/** Most channels one call asks for; the host refuses larger lists. */
const PER_CALL = 5000;

/**
 * The archive's facts of `ids` by channel id; a channel the archive cannot tell about is missing.
 * Never fails: an archive that cannot be read gives an empty map.
 */
export async function readChannelHealth(ids: readonly string[], call: HealthInvoke = invoke): Promise<Map<string, ChannelHealthFacts>> {
  const found = new Map<string, ChannelHealthFacts>();
  const unique = [...new Set(ids)];
  const offsetMinutes = -new Date().getTimezoneOffset();
  for (let start = 0; start < unique.length; start += PER_CALL) {
    let answer: unknown;
    try {
      const reply = await call<unknown>('archive:channels', { channels: unique.slice(start, start + PER_CALL), offsetMinutes });
      answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
    } catch (error) {
      Logger.warn('The archive could not tell about the channels:', error);
      return found;
    }
    for (const entry of Array.isArray(answer) ? answer : []) {
      const facts = healthFacts(entry);
      if (facts) found.set(facts.id, facts);
    }
  }
  return found;
}

/** Opens a web address with the system's handler (the host checks it first). */
export function openOutside(url: string): Promise<void> {
  return openUrl(url);
}
