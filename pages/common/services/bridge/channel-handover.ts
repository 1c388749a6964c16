// Channel links routed in a window that cannot show channels (the settings window, or the settings
// page in the main window's topic-editor frame) are handed to the main window, which opens them
// as it opens its own: through the router's `open-channel-host` window event. The settings window
// gives its links to the host, which checks them and passes them on like the links given to
// another start of the application ("vantrell https://t.me/name"): it keeps those that come
// before the main window asks for them, and sends the later ones as the host event. Only the host
// sends that event; a page cannot.
import { channelLinkOf, OPEN_CHANNEL_EVENT } from './router';

/** The host event that carries a channel link from another window to the main window. */
export const HANDED_CHANNEL_EVENT = 'open-channel-in-main';
/** The host command that gives the links handed over by other starts before the main window listened. */
export const TAKE_HANDED_LINKS = 'take_handed_links';
/** The host command that hands a channel link to the main window. */
export const OPEN_CHANNEL_IN_MAIN = 'open_channel_in_main';
const MAIN_WINDOW_LABEL = 'main';

type ChannelDetail = { url?: unknown };

/** The main window's page when this page is the settings page in its topic-editor frame. */
function parentPage(): Window | null {
  try {
    if (window.parent === window) return null;
    // Reading the parent's location throws for a page of another origin.
    return window.parent.location.origin === location.origin ? window.parent : null;
  } catch {
    return null;
  }
}

async function handOver(link: string): Promise<void> {
  const parent = parentPage();
  if (parent) {
    const Event = (parent as unknown as { CustomEvent: typeof CustomEvent }).CustomEvent;
    parent.dispatchEvent(new Event(OPEN_CHANNEL_EVENT, { detail: { url: link } }));
    return;
  }
  try {
    const { invoke } = await import('../host/core');
    await invoke(OPEN_CHANNEL_IN_MAIN, { url: link });
    const { WebviewWindow } = await import('../host/window');
    await (await WebviewWindow.getByLabel(MAIN_WINDOW_LABEL))?.setFocus();
  } catch (error) {
    console.error('Failed to hand the channel to the main window:', error);
  }
}

/** In a window other than the main one: every channel link the router opens here goes to the main window. */
export function handChannelLinksToMainWindow(): void {
  window.addEventListener(OPEN_CHANNEL_EVENT, (event) => {
    const url = (event as CustomEvent<ChannelDetail>).detail?.url;
    const link = typeof url === 'string' ? channelLinkOf(url) : null;
    if (link) void handOver(link);
  });
}

/**
 * In the main window: channel links handed over by the other windows and by other starts arrive
 * as the router's `open-channel-host` event. Only channel links pass; anything else is dropped.
 */
export async function receiveHandedChannelLinks(): Promise<void> {
  const open = (url: unknown) => {
    const link = typeof url === 'string' ? channelLinkOf(url) : null;
    if (link) window.dispatchEvent(new CustomEvent(OPEN_CHANNEL_EVENT, { detail: { url: link } }));
  };
  let invoke: typeof import('../host/core').invoke;
  try {
    const core = await import('../host/core');
    invoke = core.invoke;
    await core.listen<ChannelDetail>(HANDED_CHANNEL_EVENT, (event) => open(event.payload?.url));
  } catch (error) {
    console.error('Channels from the other windows cannot arrive:', error);
    return;
  }
  // Listening before asking: a link that comes in between arrives as the event.
  try {
    const kept = await invoke<unknown>(TAKE_HANDED_LINKS);
    if (Array.isArray(kept)) kept.forEach(open);
  } catch (error) {
    console.error('Channels given to another start cannot arrive:', error);
  }
}
