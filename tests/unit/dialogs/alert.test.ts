// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Alert as AlertClass } from '../../../pages/common/ui/alert';

let Alert: typeof AlertClass;

/** A fresh module per test: the pools live as long as the module, and the body is emptied between tests. */
beforeEach(async () => {
  document.body.innerHTML = '';
  vi.resetModules();
  ({ Alert } = await import('../../../pages/common/ui/alert'));
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function layer(id: string): HTMLElement {
  const element = document.getElementById(id);
  if (!element) throw new Error(`no layer ${id}`);
  return element;
}

function shown(id: string): boolean {
  return document.getElementById(id)?.style.display === 'flex';
}

function click(element: Element | null | undefined): void {
  if (!element) throw new Error('nothing to click');
  element.dispatchEvent(new MouseEvent('click', { bubbles: true }));
}

function texts(root: Element, selector: string): string[] {
  return [...root.querySelectorAll(selector)].map((element) => element.textContent ?? '');
}

const flush = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

describe('Alert.show', () => {
  it('builds the message dialog and focuses OK', () => {
    Alert.show('Line one\nLine <b>two</b>');
    const root = layer('global-al-overlay-0');
    expect(shown('global-al-overlay-0')).toBe(true);
    expect(root.querySelector('.ov-dialog')?.classList.contains('ov-fit-content')).toBe(true);
    expect(root.querySelector('.ov-close')).not.toBeNull();
    const wrapper = root.querySelector('.ov-main > .al-wrapper') as HTMLElement;
    expect(wrapper.className).toBe('al-wrapper');
    expect(texts(wrapper, '.al-title')).toEqual(['Message']);
    expect(wrapper.querySelector('.al-text')?.className).toBe('al-text al-text-pre');
    expect(texts(wrapper, '.al-text')).toEqual(['Line one\nLine <b>two</b>']);
    expect(wrapper.querySelector('b')).toBeNull();
    const ok = wrapper.querySelector('.al-action-bar > button') as HTMLElement;
    expect([ok.className, ok.textContent]).toEqual(['al-btn al-btn-primary', 'OK']);
    expect(document.activeElement).toBe(ok);
  });

  it.each([
    ['OK', (root: HTMLElement) => click(root.querySelector('.al-btn'))],
    ['the close button', (root: HTMLElement) => click(root.querySelector('.ov-close'))],
    ['the backdrop', (root: HTMLElement) => click(root)],
    ['the overlay closed by code', () => Alert._messagePool._pool[0].close()],
  ])('closing through %s hides it and calls onDone once', async (_name, close) => {
    const onDone = vi.fn();
    Alert.show('text', 'Title', onDone);
    const root = layer('global-al-overlay-0');
    close(root);
    Alert._messagePool._pool[0].close(); // a second closing changes nothing
    await flush();
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(shown('global-al-overlay-0')).toBe(false);
    expect(root.querySelector('.ov-main')?.childNodes.length).toBe(0);
    expect(Alert._messagePool._depth).toBe(0);
  });

  it('a click inside the dialog box does not close it', () => {
    Alert.show('text');
    click(layer('global-al-overlay-0').querySelector('.al-text'));
    expect(shown('global-al-overlay-0')).toBe(true);
  });

  it('a dialog opened over another gets the next layer on top; closing it returns to depth 1', () => {
    Alert.show('outer');
    Alert.show('inner');
    expect([shown('global-al-overlay-0'), shown('global-al-overlay-1')]).toEqual([true, true]);
    expect(Number(layer('global-al-overlay-1').style.zIndex)).toBeGreaterThan(Number(layer('global-al-overlay-0').style.zIndex));
    click(layer('global-al-overlay-1').querySelector('.al-btn'));
    expect(Alert._messagePool._depth).toBe(1);
    expect(texts(layer('global-al-overlay-0'), '.al-text')).toEqual(['outer']);
  });

  it('a dialog opened from onDone stays visible', async () => {
    Alert.show('first', undefined, () => Alert.show('second'));
    click(layer('global-al-overlay-0').querySelector('.al-btn'));
    await flush();
    expect(shown('global-al-overlay-0')).toBe(true);
    expect(texts(layer('global-al-overlay-0'), '.al-text')).toEqual(['second']);
    expect(Alert._messagePool._depth).toBe(1);
  });
});

describe('Alert.report', () => {
  it('shows long text as plain text in a large dialog of its own pool', () => {
    const text = 'Imported 3 topics\n<script>x</script>\n'.repeat(40);
    Alert.report(text);
    const root = layer('global-report-overlay-0');
    expect(root.querySelector('.ov-dialog')?.className).toBe('ov-dialog');
    const wrapper = root.querySelector('.al-wrapper') as HTMLElement;
    expect(wrapper.className).toBe('al-wrapper al-wrapper-large');
    expect(texts(wrapper, '.al-title')).toEqual(['Report']);
    expect(wrapper.querySelector('.al-text')).toBeNull();
    expect(texts(wrapper, '.al-report-text')).toEqual([text]);
    expect(wrapper.querySelector('script')).toBeNull();
    expect(document.activeElement).toBe(wrapper.querySelector('.al-btn-primary'));
  });

  it('uses its own pool beside an open message dialog', () => {
    Alert.show('message');
    Alert.report('report', 'Import result');
    expect([shown('global-al-overlay-0'), shown('global-report-overlay-0')]).toEqual([true, true]);
    expect(texts(layer('global-report-overlay-0'), '.al-title')).toEqual(['Import result']);
  });
});

describe('Alert.confirm', () => {
  it.each([
    ['the confirm button', (root: HTMLElement) => click(root.querySelectorAll('.al-btn')[0]), true],
    ['Cancel', (root: HTMLElement) => click(root.querySelector('.al-btn-secondary')), false],
    ['a closing from outside', () => Alert._confirmPool._pool[0].close(), false],
  ])('answers %s with %s, once, and frees its layer', async (_name, act, expected) => {
    const answer = Alert.confirm('Delete the topic?');
    act(layer('global-confirm-overlay-0'));
    Alert._confirmPool._pool[0].close();
    await expect(answer).resolves.toBe(expected);
    expect(shown('global-confirm-overlay-0')).toBe(false);
    expect(Alert._confirmPool._depth).toBe(0);
  });

  it('has no close button and ignores a click on the backdrop', async () => {
    let settled = false;
    void Alert.confirm('Sure?').then(() => { settled = true; });
    const root = layer('global-confirm-overlay-0');
    expect(root.querySelector('.ov-close')).toBeNull();
    click(root);
    await flush();
    expect([shown('global-confirm-overlay-0'), settled]).toEqual([true, false]);
  });

  it.each([
    // danger, title classes, confirm button classes, focused button
    [false, 'al-title', 'al-btn al-btn-primary', 'confirm'],
    [true, 'al-title al-title-danger', 'al-btn al-btn-danger', 'cancel'],
  ])('with danger %s: title %s, confirm button %s, focus on %s', (danger, titleClasses, confirmClasses, focused) => {
    void Alert.confirm('Delete all topics?', 'Delete', 'Delete all', danger);
    const root = layer('global-confirm-overlay-0');
    const [confirmBtn, cancelBtn] = [...root.querySelectorAll('.al-action-bar > button')];
    expect(root.querySelector('h3')?.className).toBe(titleClasses);
    expect([confirmBtn.className, confirmBtn.textContent]).toEqual([confirmClasses, 'Delete all']);
    expect([cancelBtn.className, cancelBtn.textContent]).toEqual(['al-btn al-btn-secondary', 'Cancel']);
    expect(document.activeElement).toBe(focused === 'confirm' ? confirmBtn : cancelBtn);
  });

  it('empty title and button text mean the defaults', () => {
    void Alert.confirm('Sure?', '', '');
    const root = layer('global-confirm-overlay-0');
    expect(texts(root, '.al-title')).toEqual(['Confirm action']);
    expect(texts(root, '.al-btn')).toEqual(['OK', 'Cancel']);
  });

  it('a question asked after the answer to another reuses the first layer and stays visible', async () => {
    const first = Alert.confirm('First?');
    click(layer('global-confirm-overlay-0').querySelector('.al-btn-primary'));
    await first;
    const second = Alert.confirm('Second?');
    expect(shown('global-confirm-overlay-0')).toBe(true);
    expect(texts(layer('global-confirm-overlay-0'), '.al-text')).toEqual(['Second?']);
    click(layer('global-confirm-overlay-0').querySelector('.al-btn-secondary'));
    await expect(second).resolves.toBe(false);
  });
});

describe('texts in the interface language', () => {
  it('come from the Hebrew catalogue once it is loaded', async () => {
    const catalogue = readFileSync(resolve(__dirname, '../../../assets/_locales/he/messages.json'), 'utf8');
    vi.stubGlobal('fetch', async (url: string) =>
      String(url).includes('/he/') ? new Response(catalogue, { status: 200 }) : new Response('', { status: 404 }));
    const { Locale } = await import('../../../pages/common/base/locale');
    await Locale.init('he');

    Alert.show('x');
    Alert.report('x');
    void Alert.confirm('x');
    expect(texts(layer('global-al-overlay-0'), '.al-title, .al-btn')).toEqual(['הודעה', 'אישור']);
    expect(texts(layer('global-report-overlay-0'), '.al-title, .al-btn')).toEqual(['דוח', 'אישור']);
    expect(texts(layer('global-confirm-overlay-0'), '.al-title, .al-btn')).toEqual(['אישור פעולה', 'אישור', 'ביטול']);
  });
});
