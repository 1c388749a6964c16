// The main window's own shortcuts: j and k step through the posts, "/" and Ctrl+F go to the search
// box, r and F5 refresh, m marks the focused post read, "?" lists every shortcut. Letters are physical keys, so they work in any
// keyboard layout; none of them fires while the user types, nor under an open dialog (the viewer
// has its own j and k). Ctrl+F and F5 are never typing, and F5 would otherwise reload the page.
import { Overlay } from '../../common/ui/overlay';
import { isTypingTarget } from './message-table';

export type Shortcut = 'next' | 'previous' | 'search' | 'refresh' | 'help' | 'markRead';

export interface ShortcutActions {
  step(delta: 1 | -1): void;
  search(): void;
  refresh(): void;
  help(): void;
  markRead(): void;
}

type KeyFacts = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'>;

/** A shortcut with where it applies: also while typing, also under an open dialog. */
export interface ShortcutUse {
  shortcut: Shortcut;
  whileTyping: boolean;
  underDialog: boolean;
}

/** The shortcut a key press asks for; null for none. */
export function shortcutOf(event: KeyFacts): ShortcutUse | null {
  if (event.altKey || event.metaKey) return null;
  const use = (shortcut: Shortcut, whileTyping = false, underDialog = false): ShortcutUse => ({ shortcut, whileTyping, underDialog });
  if (event.key === 'F5' && !event.shiftKey) return use('refresh', true, true);
  if (event.ctrlKey) return event.code === 'KeyF' && !event.shiftKey ? use('search', true) : null;
  if (event.key === '?' || (event.code === 'Slash' && event.shiftKey)) return use('help');
  if (event.shiftKey) return null;
  if (event.key === '/' || event.code === 'Slash') return use('search');
  const letters: Record<string, Shortcut> = { KeyJ: 'next', KeyK: 'previous', KeyR: 'refresh', KeyM: 'markRead' };
  const shortcut = letters[event.code];
  return shortcut ? use(shortcut) : null;
}

export class ShortcutKeys {
  private readonly _actions: ShortcutActions;
  private readonly _handler = (event: KeyboardEvent): void => this._onKeyDown(event);

  constructor(actions: ShortcutActions) {
    this._actions = actions;
  }

  install(): void {
    document.addEventListener('keydown', this._handler);
  }

  dispose(): void {
    document.removeEventListener('keydown', this._handler);
  }

  private _onKeyDown(event: KeyboardEvent): void {
    if (event.defaultPrevented || event.isComposing) return;
    const found = shortcutOf(event);
    if (!found) return;
    const { shortcut, whileTyping, underDialog } = found;
    if (!whileTyping && isTypingTarget(document.activeElement)) return;
    if (!underDialog && Overlay.anyOpen) return;
    event.preventDefault();
    switch (shortcut) {
      case 'next':
        this._actions.step(1);
        break;
      case 'previous':
        this._actions.step(-1);
        break;
      case 'search':
        this._actions.search();
        break;
      case 'refresh':
        this._actions.refresh();
        break;
      case 'help':
        this._actions.help();
        break;
      case 'markRead':
        this._actions.markRead();
        break;
    }
  }
}
