// Web-view windows by label. Loaded on demand by the page bridge.
import { hostGlobal } from './host-global';

export interface WindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
}

export class WebviewWindow {
  private constructor(readonly label: string) {}

  /** The window with this label, or null when there is none. */
  static async getByLabel(label: string): Promise<WebviewWindow | null> {
    const found = await hostGlobal().invoke('window:get-by-label', { label });
    return found ? new WebviewWindow(label) : null;
  }

  /** Opens a new window on a page of the application. */
  static async create(label: string, options: WindowOptions): Promise<WebviewWindow> {
    await hostGlobal().invoke('window:create', { label, ...options });
    return new WebviewWindow(label);
  }

  async setFocus(): Promise<void> {
    await hostGlobal().invoke('window:set-focus', { label: this.label });
  }
}

/**
 * What the host asks before the window manager closes this window: true lets it close; false
 * keeps it open, and the page closes it itself (window.close()) once it is done. A page that does
 * not answer within a few seconds is closed anyway.
 */
export function setBeforeClose(guard: (() => boolean) | null): void {
  const target = window as unknown as { __vantrellBeforeClose?: () => boolean };
  if (guard) target.__vantrellBeforeClose = guard;
  else delete target.__vantrellBeforeClose;
}
