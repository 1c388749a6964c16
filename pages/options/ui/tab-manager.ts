// The settings window's tabs: a navigation bar of tab buttons over their contents, one shown at a
// time, optionally named in the address fragment (replaced in place, never a history entry).
import { Html } from '../../common/ui/html';

const ACTIVE = 'active';

export class TabManager {
  el_root: HTMLElement;
  el_tabs: HTMLElement | null = null;
  el_navHeader: HTMLElement | null = null;
  el_tabsParent: HTMLElement | null = null;
  private readonly _useUrlHash: boolean;
  private readonly _onChangeCallback: ((id: string) => void) | null;
  /**
   * Asked before the user leaves the tab shown (by click or key) for another one; false keeps
   * the tab. Switches made by the code itself are not asked.
   */
  beforeLeave: ((from: string, to: string) => Promise<boolean>) | null = null;

  /**
   * `container` is an element or a selector (the document body when it names none). Elements it
   * already holds with a `data-tab` attribute switch to their tab when clicked.
   */
  constructor(container: string | HTMLElement | null = null, useUrlHash = false, onChange: ((id: string) => void) | null = null) {
    this.el_root = Html.find(container) ?? document.body;
    this._useUrlHash = useUrlHash;
    this._onChangeCallback = onChange;
    const existing = [...this.el_root.querySelectorAll<HTMLElement>('[data-tab]')];
    for (const button of existing) button.addEventListener('click', () => this.switchTo(button.dataset.tab ?? ''));
    const named = this._fragment();
    if (useUrlHash && existing.some((button) => button.dataset.tab === named)) this.switchTo(named);
  }

  /** The identifier of the tab shown, or null before any tab exists. */
  get activeId(): string | null {
    return this._buttons().find((button) => button.classList.contains(ACTIVE))?.dataset.tab ?? null;
  }

  /** Adds the navigation bar (brand text, then the tab bar) to `parent`; tab contents go into `tabsParent`. */
  createTabHeader(parent: HTMLElement, tabsParent: HTMLElement, brandText: string): void {
    this.el_navHeader = Html.create1(parent, 'nav', 'top-nav');
    Html.createT(this.el_navHeader, 'div', 'nav-brand', brandText);
    this.el_tabs = Html.create1(this.el_navHeader, 'div', 'nav-tabs');
    this.el_tabs.setAttribute('role', 'tablist');
    this.el_tabsParent = tabsParent;
    this.el_tabs.addEventListener('click', (event) => {
      const button = (event.target as Element | null)?.closest<HTMLElement>('[data-tab]');
      if (button && this.el_tabs?.contains(button)) void this.requestSwitch(button.dataset.tab ?? '');
    });
    this.el_tabs.addEventListener('keydown', (event) => this._onKeyDown(event));
  }

  /** Adds a tab and gives its content element; nothing before `createTabHeader`. */
  addTab(id: string, label: string = id): HTMLElement | undefined {
    if (!this.el_tabs || !this.el_tabsParent) {
      console.error('TabManager: You must call createTabHeader() before addTab()');
      return undefined;
    }
    const first = this._buttons().length === 0;
    const button = Html.createT(this.el_tabs, 'button', 'nav-tab', label);
    button.type = 'button';
    button.dataset.tab = id;
    button.id = `tab-button-${id}`;
    button.setAttribute('role', 'tab');
    button.setAttribute('aria-controls', `tab-${id}`);
    const content = Html.create2(this.el_tabsParent, 'section', 'tab-content', `tab-${id}`);
    content.setAttribute('role', 'tabpanel');
    content.setAttribute('aria-labelledby', button.id);
    this._mark(button, first);
    content.classList.toggle(ACTIVE, first);
    if (this._useUrlHash && id === this._fragment()) this.switchTo(id);
    return content;
  }

  /** The user's switch to `id`: asked of `beforeLeave` first; true when the tab is shown. */
  async requestSwitch(id: string): Promise<boolean> {
    const from = this.activeId;
    if (from !== null && from !== id && this.beforeLeave && !(await this.beforeLeave(from, id))) {
      this._buttons().find((button) => button.dataset.tab === from)?.focus();
      return false;
    }
    this.switchTo(id);
    return true;
  }

  /** Shows the tab `id`, names it in the address fragment (with `useUrlHash`) and reports it. */
  switchTo(id: string): void {
    for (const button of this._buttons()) this._mark(button, button.dataset.tab === id);
    const content = document.getElementById(`tab-${id}`);
    if (content) {
      for (const sibling of content.parentElement?.children ?? []) {
        if (sibling.classList.contains('tab-content')) sibling.classList.remove(ACTIVE);
      }
      content.classList.add(ACTIVE);
    }
    if (this._useUrlHash && location.hash !== `#${id}`) history.replaceState(history.state, '', `#${id}`);
    this._onChangeCallback?.(id);
  }

  private _buttons(): HTMLElement[] {
    const bar = this.el_tabs ?? this.el_root;
    return [...bar.querySelectorAll<HTMLElement>('[data-tab]')];
  }

  private _mark(button: HTMLElement, active: boolean): void {
    button.classList.toggle(ACTIVE, active);
    button.setAttribute('aria-selected', String(active));
    button.tabIndex = active ? 0 : -1;
  }

  private _fragment(): string {
    return location.hash.replace(/^#/, '');
  }

  /** Arrow keys move between the tabs in reading order (mirrored right to left), Home and End to the ends. */
  private _onKeyDown(event: KeyboardEvent): void {
    const buttons = this._buttons();
    const current = buttons.findIndex((button) => button === document.activeElement);
    if (current < 0) return;
    const rtl = getComputedStyle(this.el_tabs as HTMLElement).direction === 'rtl';
    const steps: Record<string, number> = { ArrowRight: rtl ? -1 : 1, ArrowLeft: rtl ? 1 : -1 };
    let next: number;
    if (event.key in steps) next = (current + steps[event.key] + buttons.length) % buttons.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = buttons.length - 1;
    else return;
    event.preventDefault();
    const target = buttons[next];
    void this.requestSwitch(target.dataset.tab ?? '').then((switched) => {
      if (switched) target.focus();
    });
  }
}
