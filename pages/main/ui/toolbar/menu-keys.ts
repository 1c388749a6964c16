// Arrow keys inside a group of controls (the topic tabs, a menu's items, a selector's rows): the
// focus moves to the neighbouring control along the group's axis, Home and End to its ends, and
// the key is used up, so the page behind does not scroll.
import { isMoveKey, type KeyAxis, keyStep, stepIndex } from '../../model/key-steps';
import { isRightToLeft } from '../direction';

/** Shown controls only: a control hidden by display none (a tab moved into the overflow list) is skipped. */
function shown(items: readonly HTMLElement[]): HTMLElement[] {
  return items.filter((item) => item.style.display !== 'none' && !item.closest('[style*="display: none"]'));
}

/**
 * Moves the focus among `itemsOf()` on arrow keys pressed inside `container`; `onMove` hears of
 * the newly focused control (the tabs keep their one Tab stop on it).
 */
export function arrowKeysMoveFocus(
  container: HTMLElement,
  itemsOf: (focused: Element | null) => HTMLElement[],
  axis: KeyAxis,
  onMove: (item: HTMLElement) => void = () => undefined,
): void {
  container.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.defaultPrevented || !isMoveKey(event.key)) return;
    const step = keyStep(event.key, axis, isRightToLeft());
    if (step === null || step === 'up' || step === 'down') return;
    const focused = document.activeElement;
    const items = shown(itemsOf(focused));
    if (items.length === 0) return;
    event.preventDefault();
    const index = items.findIndex((item) => item === focused || item.contains(focused));
    const next = items[stepIndex(index, items.length, step)];
    next.focus();
    onMove(next);
  });
}

/** Keeps the one Tab stop of a group on `current`: every other control leaves the Tab order. */
export function rovingTabStop(items: readonly HTMLElement[], current: HTMLElement | null): void {
  const stop = current ?? shown(items)[0] ?? null;
  for (const item of items) item.tabIndex = item === stop ? 0 : -1;
}
