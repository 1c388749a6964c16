// The top line of the main window: the place for the topic tabs, then the two browsers' buttons,
// Settings and Help. Settings and Help open the settings window at their section.
import { msg } from '../../../common/base/locale';
import { Logger } from '../../../common/base/logger';
import { sendMessage } from '../../../common/services/bridge/messages';
import { Html } from '../../../common/ui/html';
import { barButton } from './bar-button';
import type { TopicBarButton } from './toolbar-types';
import './topic-bar.css';

/** The settings page at `fragment`, on the application's own origin. */
export function settingsAddress(fragment: string): string {
  return new URL(`/options/options.html#${fragment}`, location.href).href;
}

export class TopicBar {
  private readonly _channelBrowser: TopicBarButton;
  private readonly _collectionsBrowser: TopicBarButton;

  private el_root: HTMLElement | null = null;
  private el_placeholder: HTMLElement | null = null;

  constructor(channelBrowser: TopicBarButton, collectionsBrowser: TopicBarButton) {
    this._channelBrowser = channelBrowser;
    this._collectionsBrowser = collectionsBrowser;
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  /** The element that receives the topic tabs. */
  get placeholder(): HTMLElement {
    if (!this.el_placeholder) throw new Error('TopicBar: render it before asking for its placeholder');
    return this.el_placeholder;
  }

  render(parent: HTMLElement): void {
    const bar = Html.create1(parent, 'div', 'tt-topic-bar');
    this.el_root = bar;
    this.el_placeholder = Html.create1(bar, 'div', 'tt-topic-placeholder');
    const buttons = Html.create1(bar, 'div', 'tt-bar-buttons');
    this._collectionsBrowser.render(buttons);
    this._channelBrowser.render(buttons);

    const settings = barButton(buttons, 'tt-settings', msg('f93b5a12_4d2e_48b1_8a3c_7c9e12b4a8e3', '⚙️ Settings'),
      msg('a1c2e3b4_d5f6_47a8_9b0c_1d2e3f4a5b6c', 'Settings'));
    settings.addEventListener('click', () => void TopicBar.openSettings('general'));

    const help = barButton(buttons, 'tt-help', msg('d4e5f6a7_b8c9_40d1_e2f3_a4b5c6d7e8f9', '❓ Help'),
      msg('b8c7d6e5_f4a3_42b1_c0d9_e8f7a6b5c4d3', 'Help and explanations'));
    help.addEventListener('click', () => void TopicBar.openSettings('help'));
  }

  /**
   * Asks the page bridge to open the settings window at `fragment` (it only focuses a window that
   * is already open). When the message fails, the address is opened as a new-window link.
   */
  static async openSettings(fragment: string): Promise<void> {
    const url = settingsAddress(fragment);
    let answer: Record<string, unknown> | null = null;
    try {
      answer = await sendMessage({ action: 'openTab', url });
    } catch (error) {
      Logger.warn('TopicBar: openTab failed', error);
    }
    if (answer?.success === true) return;
    Logger.warn('TopicBar: openTab was not handled; opening the settings as a link', url);
    window.open(url, '_blank');
  }
}
