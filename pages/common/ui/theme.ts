// The colour theme and the base font size of a page, with their keyboard shortcuts: "o" smaller,
// "p" larger, "i" the next theme. The themes are colour sets in theme.css, chosen by the root
// element's `data-theme` attribute (none for the light theme, the styles' default).
import './theme.css';
import { Logger } from '../base/logger';
import { decodeValue } from '../model/stored-value';
import { currentStorage } from '../services/store-access';

export type ThemeName = 'auto' | 'light' | 'dark' | 'sunrise' | 'nature' | 'sky';

/** The order the theme shortcut walks through; after the last comes the first again. */
export const THEME_CYCLE: readonly ThemeName[] = ['light', 'dark', 'auto', 'sunrise', 'nature', 'sky'];

export const DEFAULT_THEME: ThemeName = 'light';
export const MIN_FONT_SIZE = 8;
export const MAX_FONT_SIZE = 32;
export const DEFAULT_FONT_SIZE = 16;

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** The stored theme setting; a change of it alone does not reload the settings, so the theme follows it itself. */
const THEME_KEY = 'ss_0014';
const FONT_SIZE_KEY = 'ss_0015';

/**
 * The shortcuts by physical key, so they work whatever the keyboard layout: under the Hebrew
 * layout these keys type "ם", "פ" and "ן".
 */
const SHORTCUT_CODES: Readonly<Record<string, Shortcut>> = { KeyO: 'smaller', KeyP: 'larger', KeyI: 'theme' };
/** For key events that name no physical key (some synthetic ones): the letters themselves. */
const SHORTCUT_KEYS: Readonly<Record<string, Shortcut>> = { o: 'smaller', p: 'larger', i: 'theme' };

type Shortcut = 'smaller' | 'larger' | 'theme';

/** Input types that take typed text; the shortcuts keep out of them. */
const TEXT_INPUT_TYPES = new Set([
  'text', 'search', 'url', 'email', 'password', 'number', 'tel',
  'date', 'datetime-local', 'month', 'time', 'week',
]);

/** The settings a window's theme reads and writes. */
export interface ThemeSettings {
  theme: string;
  fontSize: number;
  save(): Promise<void>;
  onChange(listener: () => void): void;
}

/** The theme shown for a chosen one: "auto" is "dark" while the system prefers dark colours, else "light". */
export function effectiveTheme(theme: string, prefersDark: boolean): string {
  if (theme === 'auto') return prefersDark ? 'dark' : 'light';
  return theme;
}

/** The theme after `theme` in the shortcut's cycle; a theme outside the cycle is followed by "light". */
export function nextTheme(theme: string): ThemeName {
  const index = THEME_CYCLE.indexOf(theme as ThemeName);
  return index < 0 ? 'light' : THEME_CYCLE[(index + 1) % THEME_CYCLE.length];
}

/** Whether key presses in `target` are typing rather than commands. */
function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(target.type);
}

function shortcutOf(event: KeyboardEvent): Shortcut | null {
  if (event.code) return SHORTCUT_CODES[event.code] ?? null;
  return SHORTCUT_KEYS[(event.key ?? '').toLowerCase()] ?? null;
}

let shortcutHandler: ((event: KeyboardEvent) => void) | null = null;

export class Theme {
  private _theme: string;
  private _mediaListener: ((event: MediaQueryListEvent) => void) | null = null;
  private readonly _media: MediaQueryList | null;
  private readonly _onThemeChange: (theme: string) => void;
  private readonly _onFontSizeChange: (size: number) => void;
  private readonly _root: HTMLElement;

  /**
   * Applies `theme` and `fontSize` (pixels) to the document, follows the system's dark-mode
   * preference and installs the shortcuts. The callbacks hear of changes made by the shortcuts.
   */
  constructor(
    theme: string,
    fontSize: number,
    onThemeChange: (theme: string) => void = () => undefined,
    onFontSizeChange: (size: number) => void = () => undefined,
  ) {
    this._root = document.documentElement;
    this._theme = theme;
    this._onThemeChange = onThemeChange;
    this._onFontSizeChange = onFontSizeChange;
    this._media = typeof window.matchMedia === 'function' ? window.matchMedia(DARK_QUERY) : null;
    this._apply();
    this._setFontSize(fontSize);
    if (this._media) {
      this._mediaListener = () => {
        if (this._theme === 'auto') this._apply();
      };
      this._media.addEventListener('change', this._mediaListener);
    }
    // One theme per page: a later one takes the shortcuts over, so no key is handled twice.
    if (shortcutHandler) document.removeEventListener('keydown', shortcutHandler);
    shortcutHandler = (event) => this._onKeyDown(event);
    document.addEventListener('keydown', shortcutHandler);
  }

  /**
   * A window's theme from its settings: the shortcuts store their change and save at once, every
   * settings change applies the stored theme again, and so does a theme saved by another window.
   * `onStored` hears of every theme or font size a shortcut (here or in another window) stored.
   */
  static start(settings: ThemeSettings, onStored: () => void = () => undefined): Theme {
    const theme = new Theme(
      settings.theme,
      settings.fontSize,
      (chosen) => {
        settings.theme = chosen;
        saveQuietly(settings);
        onStored();
      },
      (size) => {
        settings.fontSize = size;
        saveQuietly(settings);
        onStored();
      },
    );
    settings.onChange(() => theme.update(settings.theme));
    followStoredTheme(settings, theme, onStored);
    return theme;
  }

  /** The chosen theme ("auto" included). */
  get theme(): string {
    return this._theme;
  }

  /** The theme shown now. */
  get effective(): string {
    return effectiveTheme(this._theme, this._media?.matches ?? false);
  }

  /** Makes `theme` the chosen theme and shows it. */
  update(theme: string): void {
    this._theme = theme;
    this._apply();
  }

  /** Stops following the system preference; the shortcuts stay. */
  dispose(): void {
    if (this._media && this._mediaListener) this._media.removeEventListener('change', this._mediaListener);
    this._mediaListener = null;
  }

  private _apply(): void {
    const shown = this.effective;
    if (shown === 'light' || shown === '') this._root.removeAttribute('data-theme');
    else this._root.setAttribute('data-theme', shown);
  }

  /** Applies a font size stored elsewhere (the other window's save), as the shortcuts apply theirs. */
  applyFontSize(size: number): void {
    if (Number.isFinite(size) && size > 0) this._setFontSize(size);
  }

  private _setFontSize(size: number): void {
    this._root.style.fontSize = `${size}px`;
  }

  private _currentFontSize(): number {
    const size = parseFloat(getComputedStyle(this._root).fontSize);
    return Number.isFinite(size) && size > 0 ? size : DEFAULT_FONT_SIZE;
  }

  private _onKeyDown(event: KeyboardEvent): void {
    if (event.isComposing || isTyping(event.target)) return;
    const shortcut = shortcutOf(event);
    if (!shortcut) return;
    if (shortcut === 'theme') {
      this.update(nextTheme(this._theme));
      this._onThemeChange(this._theme);
      return;
    }
    const step = shortcut === 'larger' ? 1 : -1;
    const size = Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, Math.round(this._currentFontSize()) + step));
    this._setFontSize(size);
    this._onFontSizeChange(size);
  }
}

function saveQuietly(settings: ThemeSettings): void {
  settings.save().catch((error: unknown) => Logger.error('Saving the theme or font size failed:', error));
}

/**
 * The settings reload on changes of the keys they track, and the theme key is not one of them:
 * a theme saved alone by another window (its shortcut) reaches this one only here.
 */
function followStoredTheme(settings: ThemeSettings, theme: Theme, onStored: () => void): void {
  currentStorage().onChanged.addListener((changes, area) => {
    if (area !== 'local' || !changes) return;
    if (FONT_SIZE_KEY in changes) {
      // A saved font size applies at once, in this window as in the one that saved it.
      const size = decodeValue(changes[FONT_SIZE_KEY]?.newValue, () => null);
      if (typeof size === 'number' && size > 0) {
        settings.fontSize = size;
        theme.applyFontSize(size);
      }
    }
    if (!(THEME_KEY in changes)) return;
    const stored = decodeValue(changes[THEME_KEY]?.newValue, () => null);
    if (typeof stored !== 'string' || stored === theme.theme) return;
    // This window's own save of a theme chosen here is no news to report.
    const fromElsewhere = stored !== settings.theme;
    settings.theme = stored;
    theme.update(stored);
    if (fromElsewhere) onStored();
  });
}
