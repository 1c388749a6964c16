// A short notice at the bottom of the window with an Undo button, gone after a few seconds or
// once used. One at a time: a new notice replaces the one showing (whose undo is then forgone).
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';

export const UNDO_SHOWN_MS = 8000;

export class UndoToast {
  private el_root: HTMLElement | null = null;
  private el_text: HTMLElement | null = null;
  private _undo: (() => void) | null = null;
  private _timer: ReturnType<typeof setTimeout> | null = null;

  render(parent: HTMLElement): void {
    const root = Html.create1(parent, 'div', 'rs-toast');
    root.setAttribute('role', 'status');
    root.hidden = true;
    this.el_text = Html.create1(root, 'span', 'rs-toast-text');
    const button = Html.createT(root, 'button', 'rs-toast-undo', msg('6c1f8e3a_9b2d_4a70_b5e4_d0a7c3f92b18', 'Undo'));
    button.type = 'button';
    button.addEventListener('click', () => {
      const undo = this._undo;
      this.hide();
      undo?.();
    });
    this.el_root = root;
  }

  show(text: string, undo: () => void): void {
    if (!this.el_root || !this.el_text) return;
    this.el_text.textContent = text;
    this._undo = undo;
    this.el_root.hidden = false;
    if (this._timer !== null) clearTimeout(this._timer);
    this._timer = setTimeout(() => this.hide(), UNDO_SHOWN_MS);
  }

  hide(): void {
    if (this._timer !== null) clearTimeout(this._timer);
    this._timer = null;
    this._undo = null;
    if (this.el_root) this.el_root.hidden = true;
  }
}
