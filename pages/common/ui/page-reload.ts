// A window starts its page again when the interface language changed (a saved setting, from either
// window), and comes back at the same place: the address keeps the topic or tab, and the scroll
// position is kept for the page that starts next.
import { Logger } from '../base/logger';
import type { Settings } from '../services/settings';

const PLACE_KEY = 'vantrell.reloadPlace';
/** How long a restarted page waits for its list to grow back to the kept scroll position. */
const RESTORE_WAIT_MS = 8000;
const RESTORE_STEP_MS = 100;
const RELOAD_RETRY_MS = 700;
const RELOAD_RETRIES = 5;

interface Place {
  address: string;
  y: number;
}

/** Starts the page again, keeping the scroll position for it. */
export function reloadKeepingPlace(): void {
  try {
    const place: Place = { address: location.pathname + location.hash, y: window.scrollY };
    sessionStorage.setItem(PLACE_KEY, JSON.stringify(place));
  } catch (error) {
    Logger.warn('The scroll position could not be kept:', error);
  }
  location.reload();
  // A download started just after (the backup a save writes) cancels a reload in the web view; the
  // page then asks again, once the download has left it. A page that went away runs no timer.
  let retries = RELOAD_RETRIES;
  const again = (): void => {
    if (retries-- <= 0) return;
    location.reload();
    setTimeout(again, RELOAD_RETRY_MS);
  };
  setTimeout(again, RELOAD_RETRY_MS);
}

/** Scrolls back to the kept place once the page is tall enough (the list loads after the start). */
export function restorePlace(): void {
  let place: Place | null = null;
  try {
    const text = sessionStorage.getItem(PLACE_KEY);
    sessionStorage.removeItem(PLACE_KEY);
    place = text ? (JSON.parse(text) as Place) : null;
  } catch {
    place = null;
  }
  if (!place || place.address !== location.pathname + location.hash || !(place.y > 0)) return;
  const target = place.y;
  const started = Date.now();
  const step = (): void => {
    const room = document.documentElement.scrollHeight - window.innerHeight;
    if (room >= target || Date.now() - started > RESTORE_WAIT_MS) {
      window.scrollTo(0, Math.min(target, Math.max(0, room)));
      return;
    }
    setTimeout(step, RESTORE_STEP_MS);
  };
  step();
}

/**
 * Reloads the page when the stored language is no longer the one it was built in. `language` is
 * the page's language at start.
 */
export function followLanguage(settings: Settings, language: string): void {
  settings.onChange(() => {
    if ((settings.locale || 'he') !== (language || 'he')) reloadKeepingPlace();
  });
}
