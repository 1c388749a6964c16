// The notified-ID store: the alert ids already shown, newest last, at most 200, so a post raises
// its alert once, also across restarts.
import { Logger } from '../base/logger';
import type { KeyValueStorage } from './store-access';

const NOTIFIED_KEY = 'tt_0002';
const NOTIFIED_MAX = 200;

/** Records alert ids; gives those not recorded before, in their given order, each once. */
export async function storeNotifiedIds(storage: KeyValueStorage, ids: readonly string[]): Promise<string[]> {
  let recorded: unknown[] = [];
  try {
    const stored = (await storage.get([NOTIFIED_KEY]))[NOTIFIED_KEY];
    if (Array.isArray(stored)) recorded = [...stored];
  } catch (error) {
    Logger.warn('Failed to read notified IDs from session storage.', error);
  }
  const known = new Set(recorded);
  const fresh: string[] = [];
  for (const id of Array.isArray(ids) ? ids : []) {
    if (known.has(id)) continue;
    known.add(id);
    recorded.push(id);
    fresh.push(id);
  }
  if (fresh.length === 0) return fresh;
  if (recorded.length > NOTIFIED_MAX) recorded.splice(0, recorded.length - NOTIFIED_MAX);
  try {
    await storage.set({ [NOTIFIED_KEY]: recorded });
  } catch (error) {
    Logger.warn('Failed to save notified IDs to session.', error, fresh);
  }
  return fresh;
}

/**
 * Takes ids out of the store again: alerts that could not be shown, so that they count as new the
 * next time. False when the store could not be written.
 */
export async function forgetNotifiedIds(storage: KeyValueStorage, ids: readonly string[]): Promise<boolean> {
  const dropped = new Set(ids);
  if (dropped.size === 0) return true;
  try {
    const stored = (await storage.get([NOTIFIED_KEY]))[NOTIFIED_KEY];
    if (!Array.isArray(stored)) return true;
    const kept = stored.filter((id) => !dropped.has(id as string));
    if (kept.length !== stored.length) await storage.set({ [NOTIFIED_KEY]: kept });
    return true;
  } catch (error) {
    Logger.warn('Failed to take notified IDs back.', error);
    return false;
  }
}
