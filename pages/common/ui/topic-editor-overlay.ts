// The topic editor over the main window: the settings page's topics tab in a frame, opened after
// the channels picked in this window were handed over through the settings store.
import './topic-editor-overlay.css';
import { msg } from '../base/locale';
import { Logger } from '../base/logger';
import type { ChannelEntry } from '../model/channel';
import { Settings } from '../services/settings';
import { Html } from './html';
import { Overlay } from './overlay';

const EDITOR_OVERLAY_ID = 'settings-iframe-overlay';

let editorOverlay: Overlay | null = null;
let editorMessages: ((event: MessageEvent) => void) | null = null;
let editorKeys: (() => void) | null = null;

export class TopicEditorOverlay {
  /** Hands `entries` to the topic editor and shows it over this window. */
  static open(entries: ChannelEntry[]): void {
    Settings.openTopicEditor(entries, () => TopicEditorOverlay._show());
  }

  private static _show(): void {
    editorOverlay ??= new Overlay(EDITOR_OVERLAY_ID, true, true);
    const overlay = editorOverlay;
    TopicEditorOverlay._stopMessages();
    overlay.clear();
    const frame = Html.create1(null, 'iframe', 'settings-iframe');
    frame.src = new URL('/options/options.html#groups', location.href).href;
    const label = msg('e5d4c3b2_a1f6_4209_c8d7_e6f5a4b3c2d1', 'Local topics');
    frame.title = label;
    overlay.root.querySelector('.ov-dialog')?.setAttribute('aria-label', label);
    overlay.append(frame);
    const returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    // Only the settings page in this frame may close it; other frames (banners) post messages too.
    const onMessage = (event: MessageEvent): void => {
      if (!frame.contentWindow || event.source !== frame.contentWindow) return;
      if ((event.data as { action?: unknown } | null)?.action !== Settings._msgTopicEditorClose) return;
      Logger.debug('Handle Topic Editor Close');
      overlay.close();
    };
    editorMessages = onMessage;
    window.addEventListener('message', onMessage);
    // Escape closes the editor, from this page or from the settings page in the frame, unless a
    // dialog of that page is open (it answers first).
    const onKey = (event: KeyboardEvent): void => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      const inner = frame.contentDocument;
      if (inner && [...inner.querySelectorAll<HTMLElement>('.ov-backdrop')].some((layer) => layer.style.display === 'flex')) return;
      overlay.close();
    };
    let watched: Window | null = null;
    const watchFrameKeys = (): void => {
      watched = frame.contentWindow;
      watched?.addEventListener('keydown', onKey);
    };
    frame.addEventListener('load', watchFrameKeys);
    window.addEventListener('keydown', onKey);
    editorKeys = () => {
      window.removeEventListener('keydown', onKey);
      frame.removeEventListener('load', watchFrameKeys);
      watched?.removeEventListener('keydown', onKey);
    };
    overlay.onClose = () => {
      TopicEditorOverlay._stopMessages();
      Logger.debug('Close Topic Editor');
      returnFocus?.focus();
    };
    overlay.open();
    frame.focus();
  }

  private static _stopMessages(): void {
    if (editorMessages) window.removeEventListener('message', editorMessages);
    editorMessages = null;
    editorKeys?.();
    editorKeys = null;
  }
}
