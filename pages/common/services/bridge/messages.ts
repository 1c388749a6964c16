// Page messages: small requests the page code sends to its surroundings, each answered with a
// record. No failure escapes as an exception; a failure is an answer (`success` false, an empty
// list, or an empty record).
import { forgetNotifiedIds, storeNotifiedIds } from '../notified-ids';
import { currentStorage } from '../store-access';
import { openUrlInHost } from './router';

export const MessageAction = {
  FetchUrl: 'fetchUrl',
  ShowNotify: 'showNotify',
  StoreNotified: 'storeNotified',
  ForgetNotified: 'forgetNotified',
  OpenTab: 'openTab',
  OpenOptions: 'openOptions',
} as const;

export interface PageMessage {
  action?: string;
  [field: string]: unknown;
}

export type FetchUrlAnswer = { success: true; data: string } | { success: false; error: string };
export type PageAnswer = Record<string, unknown>;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

async function fetchUrl(message: PageMessage): Promise<FetchUrlAnswer> {
  try {
    const { invoke } = await import('../host/core');
    // A caller that knows how large a real answer can be has the host stop reading past it.
    const limit = typeof message.maxBytes === 'number' ? { maxBytes: message.maxBytes } : {};
    const data = await invoke<string>('fetch_url', { url: message.url, timeoutMs: message.timeout, ...limit });
    return { success: true, data: typeof data === 'string' ? data : String(data ?? '') };
  } catch (error) {
    console.error('Host fetch_url failed:', error);
    return { success: false, error: errorText(error) };
  }
}

/**
 * Asks the user whether alerts may show desktop notifications: true, false, or null when the
 * question was closed without an answer. The main window puts its dialog here.
 */
export type NotificationQuestion = () => Promise<boolean | null>;

let notificationQuestion: NotificationQuestion | null = null;
let openQuestion: Promise<boolean | null> | null = null;
let questionDismissed = false;

export function useNotificationQuestion(ask: NotificationQuestion | null): void {
  notificationQuestion = ask;
  questionDismissed = false;
}

/** The user's decision, asked for once when it is still open: one question for every alert due meanwhile. */
async function notificationsAllowed(): Promise<boolean> {
  const { decideNotifications, notificationDecision } = await import('../host/notifications');
  const decision = await notificationDecision();
  if (decision !== 'default') return decision === 'granted';
  if (!notificationQuestion || questionDismissed) return false;
  openQuestion ??= notificationQuestion().finally(() => (openQuestion = null));
  const answer = await openQuestion;
  // Closed without an answer: not asked again until the window starts again.
  if (answer === null) {
    questionDismissed = true;
    return false;
  }
  try {
    return (await decideNotifications(answer)) === 'granted';
  } catch (error) {
    console.error('notifications: cannot keep the answer:', error);
    return answer;
  }
}

/** Shows a desktop notification when allowed, asking first while undecided; `success` tells whether it was shown. */
async function showNotify(message: PageMessage): Promise<{ success: boolean }> {
  const title = String(message.title ?? '');
  const body = String(message.message ?? '');
  // A click opens the post the notification is about; a grouped alert names no post.
  const url = typeof message.url === 'string' && /^https?:\/\//i.test(message.url) ? message.url : null;
  if (!(await notificationsAllowed())) return { success: false };
  const { showDesktopNotification } = await import('../host/notifications');
  const shown = await showDesktopNotification(title, body, url ? () => void openUrlInHost(url) : null);
  return { success: shown };
}

async function storeNotified(message: PageMessage): Promise<{ newIds: string[] }> {
  try {
    const ids = Array.isArray(message.ids) ? (message.ids as string[]) : [];
    const newIds = await storeNotifiedIds(currentStorage(), ids);
    return { newIds: Array.isArray(newIds) ? newIds : [] };
  } catch (error) {
    console.error('storeNotified failed:', error);
    return { newIds: [] };
  }
}

async function forgetNotified(message: PageMessage): Promise<{ success: boolean }> {
  const ids = Array.isArray(message.ids) ? (message.ids as unknown[]).map(String) : [];
  return { success: await forgetNotifiedIds(currentStorage(), ids) };
}

async function answer(message: PageMessage | null | undefined): Promise<PageAnswer> {
  if (!message || typeof message !== 'object') return {};
  switch (message.action) {
    case MessageAction.OpenOptions:
      await openUrlInHost(`${location.origin}/options/options.html#topics`);
      return {};
    case MessageAction.OpenTab:
      await openUrlInHost(String(message.url ?? ''));
      return { success: true };
    case MessageAction.FetchUrl:
      return fetchUrl(message);
    case MessageAction.ShowNotify:
      try {
        return await showNotify(message);
      } catch (error) {
        console.error('showNotify failed:', error);
        return { success: false };
      }
    case MessageAction.ForgetNotified:
      return forgetNotified(message);
    case MessageAction.StoreNotified:
      return storeNotified(message);
    default:
      return {};
  }
}

/** Logs the message, acts on it and answers through `callback` (always later) or the promise. */
export function sendMessage<T = PageAnswer>(message: PageMessage | null | undefined, callback?: (answer: T) => void): Promise<T> {
  console.log('sendMessage:', message);
  const outcome = answer(message).catch((error: unknown) => {
    console.error('sendMessage failed:', error);
    return {};
  }) as Promise<T>;
  if (callback) void outcome.then(callback);
  return outcome;
}
