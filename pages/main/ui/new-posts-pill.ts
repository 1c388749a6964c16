// The "N new posts" pill: newer posts that a refresh put above the reader are counted here
// instead of pushing the list down; a click goes up to them.
import './new-posts-pill.css';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';

export class NewPostsPill {
  el_root: HTMLElement | null = null;
  el_button: HTMLButtonElement | null = null;
  private _count = 0;

  constructor(private readonly _onClick: () => void) {}

  get count(): number {
    return this._count;
  }

  render(parent: Element): HTMLElement {
    const bar = Html.create1(parent, 'div', 'mt-new-pill-bar');
    const button = Html.create1(bar, 'button', 'mt-new-pill');
    button.type = 'button';
    button.hidden = true;
    button.addEventListener('click', () => this._onClick());
    this.el_root = bar;
    this.el_button = button;
    return bar;
  }

  /**
   * Counts `count` more new posts above the reader and shows the pill, `clearOf` pixels further
   * below the window's sticky header: the height of the list's own header row.
   */
  add(count: number, clearOf = 0): void {
    if (count <= 0 || !this.el_button) return;
    this.el_root?.style.setProperty('--mt-pill-clear', `${Math.ceil(clearOf)}px`);
    this._count += count;
    this.el_button.textContent =
      this._count === 1
        ? msg('61b8d081_ce6e_4e44_9862_e667a66b0aea', '↑ 1 new post')
        : msg('e5181906_cf0b_4cb2_a53f_3a4249fc79d9', '↑ {count} new posts', { count: this._count });
    this.el_button.hidden = false;
  }

  hide(): void {
    this._count = 0;
    if (this.el_button) this.el_button.hidden = true;
  }
}
