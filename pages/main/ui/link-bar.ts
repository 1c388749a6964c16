// Two buttons under a post's picture: open the post in Telegram, copy its link.
import './bars.css';
import { Logger } from '../../common/base/logger';
import { msg } from '../../common/base/locale';
import { getURL } from '../../common/base/runtime';
import { Html } from '../../common/ui/html';
import { webAddressOrNull } from '../model/safe-address';

/** How long a copy confirmation stays. */
export const COPY_FEEDBACK_MS = 2000;

export function shareIcon(name: string): string {
  return getURL(`icons/share/${name}.svg`);
}

export class LinkBar {
  readonly _link: string;
  _copyTimeout: ReturnType<typeof setTimeout> | null = null;
  el_root: HTMLElement | null = null;

  constructor(link: string | null | undefined) {
    this._link = (link ?? '').trim();
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  render(parent: Element): HTMLElement {
    if (this._link === '') {
      this.el_root = Html.create1(parent, 'div', 'lb-bar lb-hidden');
      return this.el_root;
    }
    const link = this._link;
    const root = Html.create1(parent, 'div', 'lb-bar');
    this.el_root = root;

    const open = this._button(root, 'lb-open', 'telegram', msg('7ba77b04_e5ae_4091_822b_0b119bff24ba', 'Open'));
    open.title = msg('7ef3e656_d6d3_481c_a640_34fb70829584', 'Open this message in telegram\n\n{url}', { url: link });
    open.addEventListener('click', (event) => {
      event.stopPropagation();
      const target = webAddressOrNull(link);
      if (target) window.open(target, '_blank', 'noopener,noreferrer');
    });

    const copy = this._button(root, 'lb-copy', 'copy', msg('f4e3d2c1_b5a6_4789_9c0d_1e2f3a4b5c6d', 'Copy link'));
    copy.addEventListener('click', (event) => {
      event.stopPropagation();
      navigator.clipboard.writeText(link).then(
        () => this._confirmCopy(copy),
        (error: unknown) => Logger.error('Failed to copy link', error),
      );
    });
    return root;
  }

  destroy(): void {
    if (this._copyTimeout !== null) clearTimeout(this._copyTimeout);
    this._copyTimeout = null;
  }

  private _button(parent: Element, cls: string, icon: string, text: string): HTMLButtonElement {
    const button = Html.create1(parent, 'button', `lb-btn ${cls}`);
    button.type = 'button';
    const image = Html.create1(button, 'img', 'lb-icon');
    image.src = shareIcon(icon);
    image.alt = '';
    Html.createT(button, 'span', 'lb-text', text);
    return button;
  }

  private _confirmCopy(button: HTMLButtonElement): void {
    this.destroy();
    const text = button.querySelector('.lb-text');
    const icon = button.querySelector<HTMLImageElement>('.lb-icon');
    if (text) text.textContent = msg('b58b50b7_0a64_4368_8091_495b7942843a', 'Copied!');
    if (icon) icon.src = shareIcon('check');
    button.classList.add('lb-copied');
    this._copyTimeout = setTimeout(() => {
      this._copyTimeout = null;
      if (text) text.textContent = msg('b4d9c9ac_cf32_4a77_bc4f_cc225231644c', 'Copy link');
      if (icon) icon.src = shareIcon('copy');
      button.classList.remove('lb-copied');
    }, COPY_FEEDBACK_MS);
  }
}
