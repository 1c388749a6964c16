// @vitest-environment happy-dom
// The colour theme and font size of a page: the root attribute, the system preference followed
// live, the three shortcuts under any keyboard layout, and a window's theme kept with its settings.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { encodeValue } from '../../../pages/common/model/stored-value';
import { Settings } from '../../../pages/common/services/settings';
import { effectiveTheme, nextTheme, Theme } from '../../../pages/common/ui/theme';
import { MemoryStorage } from '../settings/memory-storage';

/** The system's dark-mode preference: the one thing outside the page, so it is stood in. */
class SystemPreference {
  matches: boolean;
  private readonly _listeners = new Set<(event: MediaQueryListEvent) => void>();
  constructor(dark: boolean) {
    this.matches = dark;
  }
  addEventListener(_type: string, listener: (event: MediaQueryListEvent) => void): void {
    this._listeners.add(listener);
  }
  removeEventListener(_type: string, listener: (event: MediaQueryListEvent) => void): void {
    this._listeners.delete(listener);
  }
  set(dark: boolean): void {
    this.matches = dark;
    for (const listener of this._listeners) listener({ matches: dark } as MediaQueryListEvent);
  }
  get listenerCount(): number {
    return this._listeners.size;
  }
}

let system: SystemPreference;
const root = () => document.documentElement;
const shown = () => root().getAttribute('data-theme');

function press(code: string, key: string, target: EventTarget = document.body, extra: KeyboardEventInit = {}): void {
  target.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, ...extra }));
}

beforeEach(() => {
  system = new SystemPreference(false);
  vi.spyOn(window, 'matchMedia').mockImplementation(() => system as unknown as MediaQueryList);
});

afterEach(() => {
  root().removeAttribute('data-theme');
  root().style.fontSize = '';
  document.body.innerHTML = '';
  Settings.useStorage(null);
  vi.restoreAllMocks();
});

describe('theme rules', () => {
  it.each([
    ['auto', true, 'dark'],
    ['auto', false, 'light'],
    ['dark', false, 'dark'],
    ['sky', true, 'sky'],
    ['light', true, 'light'],
  ])('%s with the system dark=%s shows %s', (theme, dark, expected) => {
    expect(effectiveTheme(theme, dark)).toBe(expected);
  });

  it('cycles light, dark, auto, sunrise, nature, sky and back; an unknown theme is followed by light', () => {
    const seen = ['light'];
    for (let i = 0; i < 6; i++) seen.push(nextTheme(seen.at(-1)!));
    expect(seen).toEqual(['light', 'dark', 'auto', 'sunrise', 'nature', 'sky', 'light']);
    expect(nextTheme('purple')).toBe('light');
  });
});

describe('Theme in a page', () => {
  it('shows the light theme without an attribute and the others by name', () => {
    const theme = new Theme('light', 16);
    expect(root().hasAttribute('data-theme')).toBe(false);
    for (const name of ['dark', 'sunrise', 'nature', 'sky']) {
      theme.update(name);
      expect(shown()).toBe(name);
    }
    theme.update('light');
    expect(root().hasAttribute('data-theme')).toBe(false);
  });

  it('follows the system preference live while the theme is auto, and stops after dispose', () => {
    system.set(true);
    const theme = new Theme('auto', 16);
    expect(shown()).toBe('dark');
    system.set(false);
    expect(root().hasAttribute('data-theme')).toBe(false);
    system.set(true);
    expect(shown()).toBe('dark');

    theme.update('sunrise');
    system.set(false);
    expect(shown()).toBe('sunrise');

    theme.update('auto');
    expect(root().hasAttribute('data-theme')).toBe(false);
    theme.dispose();
    expect(system.listenerCount).toBe(0);
    system.set(true);
    expect(root().hasAttribute('data-theme')).toBe(false);
  });

  it.each([
    // case, physical key, typed key, start size, expected size
    ['p on an English layout', 'KeyP', 'p', 16, 17],
    ['p on the Hebrew layout', 'KeyP', 'פ', 16, 17],
    ['P with Shift', 'KeyP', 'P', 20, 21],
    ['o on the Hebrew layout', 'KeyO', 'ם', 16, 15],
    ['p at the largest size', 'KeyP', 'p', 32, 32],
    ['o at the smallest size', 'KeyO', 'o', 8, 8],
    ['a synthetic key without a physical key', '', 'o', 12, 11],
  ])('font size: %s', (_case, code, key, start, expected) => {
    const sizes: number[] = [];
    new Theme('light', start, undefined, (size) => sizes.push(size));
    press(code, key, document.body, { shiftKey: key === 'P' });
    expect(root().style.fontSize).toBe(`${expected}px`);
    expect(sizes).toEqual([expected]);
  });

  it('the theme key walks the cycle under the Hebrew layout and reports each theme', () => {
    const themes: string[] = [];
    const theme = new Theme('light', 16, (chosen) => themes.push(chosen));
    for (let i = 0; i < 6; i++) press('KeyI', 'ן');
    expect(themes).toEqual(['dark', 'auto', 'sunrise', 'nature', 'sky', 'light']);
    expect(theme.theme).toBe('light');
  });

  it.each([
    ['a text field', () => Object.assign(document.createElement('input'), { type: 'text' })],
    ['a number field', () => Object.assign(document.createElement('input'), { type: 'number' })],
    ['a text area', () => document.createElement('textarea')],
    ['an editable element', () => Object.assign(document.createElement('div'), { contentEditable: 'true' })],
  ])('changes nothing while typing in %s', (_case, make) => {
    const changes: unknown[] = [];
    new Theme('light', 16, (t) => changes.push(t), (s) => changes.push(s));
    const field = document.body.appendChild(make());
    for (const [code, key] of [['KeyO', 'o'], ['KeyP', 'p'], ['KeyI', 'i']]) press(code, key, field);
    expect(changes).toEqual([]);
    expect(root().style.fontSize).toBe('16px');
    expect(root().hasAttribute('data-theme')).toBe(false);
  });

  it('a check box does not count as typing', () => {
    const themes: string[] = [];
    new Theme('light', 16, (t) => themes.push(t));
    const box = document.body.appendChild(Object.assign(document.createElement('input'), { type: 'checkbox' }));
    press('KeyI', 'i', box);
    expect(themes).toEqual(['dark']);
  });
});

describe('a window theme started from its settings', () => {
  async function started(stored: Record<string, unknown> = {}) {
    const storage = new MemoryStorage();
    for (const [key, value] of Object.entries(stored)) storage.values.set(key, encodeValue(value));
    Settings.useStorage(storage);
    const settings = new Settings(storage);
    await settings.load();
    return { storage, settings, theme: Theme.start(settings) };
  }

  it('applies the stored theme and font size and saves what the shortcuts change', async () => {
    const { storage, settings } = await started({ ss_0014: 'nature', ss_0015: 20 });
    expect(shown()).toBe('nature');
    expect(root().style.fontSize).toBe('20px');
    press('KeyI', 'i');
    press('KeyO', 'o');
    await vi.waitFor(() => expect(storage.writes.length).toBe(2));
    expect(settings.theme).toBe('sky');
    expect(settings.fontSize).toBe(19);
    const reread = new Settings(storage);
    await reread.load(false);
    expect([reread.theme, reread.fontSize]).toEqual(['sky', 19]);
  });

  it('applies a theme saved by the other window, alone or with the other settings', async () => {
    const { storage, settings, theme } = await started();
    // A shortcut in the other window saves all keys, and only the theme's value changed.
    storage.notify({ ss_0014: { newValue: encodeValue('sunrise') } });
    expect(shown()).toBe('sunrise');
    expect(settings.theme).toBe('sunrise');

    // A save with tracked keys reloads the settings, and the listeners apply the theme again.
    storage.values.set('ss_0014', encodeValue('dark'));
    storage.notify({ ss_0014: { newValue: encodeValue('dark') }, ss_0001: { newValue: encodeValue([]) } });
    await vi.waitFor(() => expect(shown()).toBe('dark'));
    expect(theme.theme).toBe('dark');
  });

  it('reports what the keys stored, here or in the other window, but not a theme this window saved itself', async () => {
    const storage = new MemoryStorage();
    Settings.useStorage(storage);
    const settings = new Settings(storage);
    await settings.load();
    const reports: string[] = [];
    Theme.start(settings, () => reports.push(settings.theme));
    // A settings tab here chose "dark" and saved it.
    settings.theme = 'dark';
    await settings.save();
    expect(shown()).toBe('dark');
    // The key here, then the other window's key.
    press('KeyI', 'i');
    storage.notify({ ss_0014: { newValue: encodeValue('nature') } });
    expect(reports).toEqual(['auto', 'nature']);
    expect(shown()).toBe('nature');
    // The shortcut's save is still on its way: it lands within this test, not in the next one.
    await vi.waitFor(() => expect(storage.writes.length).toBe(2));
  });

  it('ignores a stored theme that does not decode', async () => {
    const { storage } = await started({ ss_0014: 'sky' });
    storage.notify({ ss_0014: { newValue: 'not cipher text' } });
    storage.notify({ ss_0014: {} });
    expect(shown()).toBe('sky');
  });
});
