// Puts the page bridge in place when the shared module loads, before any page code runs. Both start
// files import this module first; installing twice changes nothing.
import { Alert } from '../alert';
import { exposeForAutomation } from '../automation';
import { download } from './downloads';
import { sendMessage } from './messages';
import { fetchRemote } from './page-fetch';
import { openUrlInHost } from './router';
import { storage } from './storage';

const INSTALLED = Symbol.for('vantrell.bridge.installed');

type OpenFunction = typeof window.open;

/** The page's new-window call, routed: a URL never opens a web-view window. */
export function routedOpen(original: OpenFunction): OpenFunction {
  return function open(url?: string | URL, target?: string, features?: string): WindowProxy | null {
    if (url === undefined || url === null || url === '') return original.call(window, url, target, features);
    void openUrlInHost(String(url));
    return null;
  };
}

export function installBridge(): void {
  if (typeof window === 'undefined') return;
  const marked = window as unknown as Record<symbol, boolean>;
  if (marked[INSTALLED]) return;
  marked[INSTALLED] = true;
  window.open = routedOpen(window.open);
  exposeForAutomation({ Alert, storage, sendMessage, fetchRemote, download, openUrlInHost });
}

installBridge();
