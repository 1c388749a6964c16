// The view-mode menu: expandable table, table with post viewer, or cards.
import { ModeLabels, TableMode } from '../../../common/model/topic';
import { Html } from '../../../common/ui/html';
import { arrowKeysMoveFocus } from './menu-keys';

const MODES: readonly TableMode[] = [TableMode.TableInline, TableMode.TableWindow, TableMode.Grid];

export class ViewModeSelector {
  selected: TableMode;
  private readonly _onChange: (mode: TableMode) => void;
  private _isOpen = false;

  private el_root: HTMLElement | null = null;
  private el_toggle: HTMLButtonElement | null = null;
  private el_toggleText: HTMLElement | null = null;
  private el_menu: HTMLElement | null = null;

  private readonly _onDocumentClick = (event: MouseEvent): void => {
    if (!this._isOpen || !this.el_root) return;
    if (event.target instanceof Node && this.el_root.contains(event.target)) return;
    this._close();
  };

  constructor(initial: TableMode, onChange: (mode: TableMode) => void) {
    this.selected = initial;
    this._onChange = onChange;
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  render(parent: HTMLElement): void {
    const root = Html.create1(parent, 'div', 'vm-root');
    this.el_root = root;
    const toggle = Html.create1(root, 'button', 'vm-toggle');
    toggle.type = 'button';
    toggle.setAttribute('aria-haspopup', 'menu');
    toggle.setAttribute('aria-expanded', 'false');
    this.el_toggle = toggle;
    this.el_toggleText = Html.create1(toggle, 'span', 'vm-text');
    Html.createT(toggle, 'span', 'vm-arrow', '▼').setAttribute('aria-hidden', 'true');

    const menu = Html.create1(root, 'div', 'vm-menu');
    menu.setAttribute('role', 'menu');
    this.el_menu = menu;
    for (const mode of MODES) {
      const item = Html.createT(menu, 'button', 'tm-item', ModeLabels.TableMode.get(mode) ?? String(mode));
      item.type = 'button';
      item.setAttribute('role', 'menuitemradio');
      item.dataset.mode = String(mode);
      item.addEventListener('click', (event) => {
        event.stopPropagation();
        this.setMode(mode, true);
        this._close();
        toggle.focus();
      });
    }

    toggle.addEventListener('click', (event) => {
      event.stopPropagation();
      if (this._isOpen) this._close();
      else this._open();
    });
    root.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !this._isOpen) return;
      event.stopPropagation();
      this._close();
      toggle.focus();
    });
    document.addEventListener('click', this._onDocumentClick);
    arrowKeysMoveFocus(menu, () => [...menu.querySelectorAll<HTMLElement>('.tm-item')], 'vertical');
    toggle.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowDown' || this._isOpen || event.altKey || event.ctrlKey || event.shiftKey) return;
      event.preventDefault();
      this._open();
    });
    this._refresh();
  }

  /** Changes the mode when it differs; `notify` calls the change callback. */
  setMode(mode: TableMode, notify = false): void {
    if (mode === this.selected) return;
    this.selected = mode;
    this._refresh();
    if (notify) this._onChange(mode);
  }

  destroy(): void {
    document.removeEventListener('click', this._onDocumentClick);
  }

  private _refresh(): void {
    if (this.el_toggleText) this.el_toggleText.textContent = ModeLabels.TableMode.get(this.selected) ?? String(this.selected);
    if (!this.el_menu) return;
    for (const item of this.el_menu.querySelectorAll<HTMLElement>('.tm-item')) {
      const active = item.dataset.mode === String(this.selected);
      item.classList.toggle('active', active);
      item.setAttribute('aria-checked', String(active));
    }
  }

  private _open(): void {
    if (!this.el_toggle || !this.el_menu) return;
    this.el_toggle.classList.add('active');
    this.el_toggle.setAttribute('aria-expanded', 'true');
    this.el_menu.classList.add('show');
    this._isOpen = true;
    this.el_menu.querySelector<HTMLElement>('.tm-item.active')?.focus();
  }

  private _close(): void {
    if (!this.el_toggle || !this.el_menu) return;
    this.el_toggle.classList.remove('active');
    this.el_toggle.setAttribute('aria-expanded', 'false');
    this.el_menu.classList.remove('show');
    this._isOpen = false;
  }
}
