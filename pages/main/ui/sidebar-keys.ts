// The channel sidebar from the keyboard: its rows are one Tab stop (the row last focused, else the
// shown channel's), Up and Down go from row to row, Home and End to the first and last, and the
// sideways arrows step along the reading direction into the row's own buttons and back. Enter and
// Space on a row are the row's own (it shows that channel); the window's single-letter keys work
// wherever the focus is. The rows are built again on every change, so the focus is put back on the
// row (or button) that held it.
import { keyStep, stepIndex } from '../model/key-steps';
import { isRightToLeft } from './direction';

const ROW = 'mt-sidebar-row';
const HIDDEN = 'mt-hidden';
/**
 * A row's own controls, in reading order: the failure marker, the health button, the pick button,
 * the count button.
 */
const CONTROLS = '.mt-sidebar-status, .mt-sidebar-health, .mt-sidebar-act, .mt-sidebar-count-btn';

/** Where the focus was in the rows: the row's channel id and, on one of its controls, which. */
export interface SidebarFocus {
  readonly id: string;
  readonly control: string | null;
}

/** Scrolls `row` into the sidebar's view, clear of its sticky header. */
export function revealRow(root: HTMLElement, row: HTMLElement): void {
  const header = root.querySelector<HTMLElement>('.mt-sidebar-sticky-header');
  const rowBox = row.getBoundingClientRect();
  const top = header ? header.getBoundingClientRect().bottom : root.getBoundingClientRect().top;
  const bottom = root.getBoundingClientRect().bottom;
  if (rowBox.top < top) root.scrollTop -= top - rowBox.top;
  else if (rowBox.bottom > bottom) root.scrollTop += rowBox.bottom - bottom;
}

export class SidebarKeys {
  private readonly _root: HTMLElement;
  /** The channel id of the row the user focused last; until then the shown channel's row holds the Tab stop. */
  private _currentId: string | null = null;

  constructor(root: HTMLElement) {
    this._root = root;
    root.addEventListener('keydown', (event) => this._onKeyDown(event));
    root.addEventListener('focusin', (event) => {
      const row = this._rowOf(event.target);
      if (row) this._setStop(row);
    });
  }

  /** Where the focus is among the rows now; null when it is elsewhere. */
  focusPlace(): SidebarFocus | null {
    const active = document.activeElement;
    const row = this._rowOf(active);
    if (!row || !(active instanceof HTMLElement)) return null;
    const control = active === row ? null : [...active.classList].find((name) => name.startsWith('mt-sidebar-')) ?? null;
    return { id: row.dataset.id ?? '', control };
  }

  /**
   * After the rows were built or filtered: exactly one shown row holds the Tab stop and the rows'
   * buttons leave the Tab order; with `place`, the focus goes back where it was.
   */
  sync(place: SidebarFocus | null = null): void {
    const rows = this._rows();
    for (const control of this._root.querySelectorAll<HTMLElement>(`.${ROW} :is(${CONTROLS})`)) control.tabIndex = -1;
    const stop =
      rows.find((row) => row.dataset.id === this._currentId) ??
      rows.find((row) => row.classList.contains('mt-active') && !row.classList.contains('mt-sidebar-all')) ??
      rows[0];
    for (const row of this._root.querySelectorAll<HTMLElement>(`.${ROW}`)) row.tabIndex = row === stop ? 0 : -1;
    if (!place) return;
    const row = rows.find((candidate) => candidate.dataset.id === place.id);
    if (!row) return;
    const control = place.control ? row.querySelector<HTMLElement>(`.${place.control}`) : null;
    (control && this._shown(control) ? control : row).focus({ preventScroll: true });
  }

  private _onKeyDown(event: KeyboardEvent): void {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.defaultPrevented) return;
    const row = this._rowOf(event.target);
    if (!row) return;
    const vertical = keyStep(event.key, 'vertical', isRightToLeft());
    const sideways = keyStep(event.key, 'horizontal', isRightToLeft());
    if (vertical === null && sideways === null) return;
    event.preventDefault();
    if (vertical !== null) {
      const rows = this._rows();
      this._focus(rows[stepIndex(rows.indexOf(row), rows.length, vertical as 1 | -1 | 'first' | 'last')], row);
      return;
    }
    const stops = [row, ...[...row.querySelectorAll<HTMLElement>(CONTROLS)].filter((control) => this._shown(control))];
    const from = stops.indexOf(event.target as HTMLElement);
    this._focus(stops[stepIndex(from, stops.length, sideways as 1 | -1)], row);
  }

  private _focus(target: HTMLElement | undefined, row: HTMLElement): void {
    if (!target) return;
    target.focus({ preventScroll: true });
    revealRow(this._root, this._rowOf(target) ?? row);
  }

  private _setStop(row: HTMLElement): void {
    if (this._currentId === row.dataset.id && row.tabIndex === 0) return;
    for (const other of this._root.querySelectorAll<HTMLElement>(`.${ROW}`)) other.tabIndex = other === row ? 0 : -1;
    this._currentId = row.dataset.id ?? null;
  }

  /** The shown rows, "select all" first. */
  private _rows(): HTMLElement[] {
    return [...this._root.querySelectorAll<HTMLElement>(`.${ROW}:not(.${HIDDEN})`)];
  }

  private _rowOf(target: EventTarget | null): HTMLElement | null {
    if (!(target instanceof Element)) return null;
    const row = target.closest<HTMLElement>(`.${ROW}`);
    return row && this._root.contains(row) ? row : null;
  }

  /** A control that takes room: an empty failure marker is not drawn. */
  private _shown(control: HTMLElement): boolean {
    return control.getClientRects().length > 0;
  }
}
