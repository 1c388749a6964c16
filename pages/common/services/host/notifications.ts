// Desktop notifications through the host: the user's decision (kept by the host, so it holds in
// every window and across restarts), and showing one once allowed. A click comes back as the event
// "notification-clicked" with the tag the page gave.
import { msg } from '../../base/locale';
import { invoke, listen } from './core';

export type NotificationDecision = 'granted' | 'denied' | 'default';

const CLICKED_EVENT = 'notification-clicked';
const CLICKS_KEPT = 200;

const onClicks = new Map<string, () => void>();
let listening: Promise<unknown> | null = null;
let tagCount = 0;

function asDecision(value: unknown): NotificationDecision {
  return value === 'granted' || value === 'denied' ? value : 'default';
}

/** The user's decision; "default" while undecided or when the host cannot say. */
export async function notificationDecision(): Promise<NotificationDecision> {
  try {
    return asDecision(await invoke<string>('notifications:decision'));
  } catch (error) {
    console.error('notifications: cannot read the decision:', error);
    return 'default';
  }
}

/** Records the user's decision (null: undecided again, so the next alert asks); gives it back. */
export async function decideNotifications(allowed: boolean | null): Promise<NotificationDecision> {
  return asDecision(await invoke<string>('notifications:decide', { allowed }));
}

/** Shows one notification; true once the desktop has it. `onClick` runs if the user clicks it. */
export async function showDesktopNotification(title: string, body: string, onClick: (() => void) | null): Promise<boolean> {
  const tag = `n${++tagCount}`;
  if (onClick) {
    listening ??= listen<{ tag?: unknown }>(CLICKED_EVENT, ({ payload }) => {
      const handler = onClicks.get(String(payload?.tag ?? ''));
      onClicks.delete(String(payload?.tag ?? ''));
      handler?.();
    });
    await listening;
    onClicks.set(tag, onClick);
    // Notifications the user closed without a click never come back: keep the newest ones only.
    if (onClicks.size > CLICKS_KEPT) onClicks.delete(onClicks.keys().next().value as string);
  }
  try {
    // The notification's button, in the interface language.
    const action = msg('7468a3f4_2f6e_478b_8f87_4840ee05824f', 'Open');
    await invoke('notifications:show', { title, body, tag, action });
    return true;
  } catch (error) {
    onClicks.delete(tag);
    console.error('showNotify failed:', error);
    return false;
  }
}
