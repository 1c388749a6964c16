// @vitest-environment happy-dom
// The window's shortcuts by key, in any keyboard layout, never while typing nor under a dialog; the
// viewer's steps follow the reading direction.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { Overlay } from '../../../pages/common/ui/overlay';
import { viewerStep } from '../../../pages/main/ui/post-viewer';
import { ShortcutKeys, shortcutOf } from '../../../pages/main/ui/shortcut-keys';

const key = (code: string, key: string, mods: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}) =>
  ({ code, key, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods });

describe('shortcutOf', () => {
  it.each([
    ['j', key('KeyJ', 'j'), 'next'],
    ['k under the Hebrew layout (ל)', key('KeyK', 'ל'), 'previous'],
    ['r under the Hebrew layout (ר)', key('KeyR', 'ר'), 'refresh'],
    ['m under the Hebrew layout (צ)', key('KeyM', 'צ'), 'markRead'],
    ['F5', key('F5', 'F5'), 'refresh'],
    ['/', key('Slash', '/'), 'search'],
    ['/ under the Hebrew layout (on Q)', key('KeyQ', '/'), 'search'],
    ['Ctrl+F', key('KeyF', 'f', { ctrlKey: true }), 'search'],
    ['?', key('Slash', '?', { shiftKey: true }), 'help'],
    ['f alone (the sidebar\'s)', key('KeyF', 'f'), null],
    ['Ctrl+J', key('KeyJ', 'j', { ctrlKey: true }), null],
    ['Alt+R', key('KeyR', 'r', { altKey: true }), null],
    ['Shift+J', key('KeyJ', 'J', { shiftKey: true }), null],
    ['Ctrl+M', key('KeyM', 'm', { ctrlKey: true }), null],
  ])('%s', (_name, event, expected) => {
    expect(shortcutOf(event)?.shortcut ?? null).toBe(expected);
  });
});

describe('ShortcutKeys', () => {
  let calls: string[];
  let keys: ShortcutKeys;
  beforeEach(() => {
    calls = [];
    keys = new ShortcutKeys({
      step: (delta) => calls.push(`step ${delta}`),
      search: () => calls.push('search'),
      refresh: () => calls.push('refresh'),
      help: () => calls.push('help'),
      markRead: () => calls.push('markRead'),
    });
    keys.install();
  });
  afterEach(() => {
    keys.dispose();
    document.body.innerHTML = '';
  });
  const press = (target: Element, code: string, k: string, mods = {}) => {
    const event = new KeyboardEvent('keydown', { code, key: k, bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it('acts on the page, stays out of typing, and keeps F5 and Ctrl+F working in a text field', () => {
    expect([press(document.body, 'KeyJ', 'j'), press(document.body, 'KeyK', 'k'), press(document.body, 'Slash', '?', { shiftKey: true })]).toEqual([true, true, true]);
    const input = document.createElement('input');
    document.body.append(input);
    input.focus();
    expect([press(input, 'KeyJ', 'j'), press(input, 'KeyR', 'r'), press(input, 'Slash', '/')]).toEqual([false, false, false]);
    expect([press(input, 'F5', 'F5'), press(input, 'KeyF', 'f', { ctrlKey: true })]).toEqual([true, true]);
    expect(calls).toEqual(['step 1', 'step -1', 'help', 'refresh', 'search']);
  });

  it('under an open dialog only F5 still refreshes (and never reloads the page)', () => {
    const layer = new Overlay('ov-test', true, true);
    layer.open();
    press(document.body, 'KeyJ', 'j');
    press(document.body, 'Slash', '?', { shiftKey: true });
    press(document.body, 'KeyF', 'f', { ctrlKey: true });
    expect(press(document.body, 'F5', 'F5')).toBe(true);
    expect(calls).toEqual(['refresh']);
    layer.close();
  });
});

describe('viewerStep', () => {
  it.each([
    ['ArrowDown', '', false, 1], ['ArrowUp', '', true, -1],
    ['ArrowRight', '', false, 1], ['ArrowLeft', '', false, -1],
    ['ArrowLeft', '', true, 1], ['ArrowRight', '', true, -1],
    ['j', 'KeyJ', true, 1], ['ל', 'KeyK', true, -1], ['Enter', 'Enter', false, 0],
  ] as const)('%s (%s, right to left: %s) steps %i', (k, code, rtl, step) => {
    expect(viewerStep({ key: k, code }, rtl)).toBe(step);
  });
});
