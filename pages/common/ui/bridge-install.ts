// Puts the page bridge in place when the shared module loads, before any page code runs, with the
// message dialog for the router's failures. Both start files import this module first; installing
// twice changes nothing.
import { Alert } from './alert';
import { askAboutNotifications } from './notification-question';
import { exposeForAutomation } from '../base/automation';
import { download } from '../services/bridge/downloads';
import { sendMessage, useNotificationQuestion } from '../services/bridge/messages';
import { fetchRemote } from '../services/bridge/page-fetch';
import { openUrlInHost, useRouteFailureNotice } from '../services/bridge/router';
import { storage } from '../services/bridge/storage';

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
  useRouteFailureNotice((text) => Alert.show(text));
  useNotificationQuestion(askAboutNotifications);
  exposeForAutomation({ Alert, storage, sendMessage, fetchRemote, download, openUrlInHost });
}

installBridge();
