// A row of icon buttons around a post: copy its text with the source line, or share it through
// Telegram, WhatsApp, Facebook or Twitter.
import './bars.css';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import { SHARE_TARGETS, shareAddress, shareText, type SharedPost, type ShareTarget } from '../model/share-links';
import { COPY_FEEDBACK_MS, shareIcon } from './link-bar';

export class ShareBar {
  readonly _post: SharedPost;
  _copyTimeout: ReturnType<typeof setTimeout> | null = null;
  el_root: HTMLElement | null = null;

  constructor(post: SharedPost) {
    this._post = post;
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  render(parent: Element): HTMLElement {
    const root = Html.create1(parent, 'div', 'sb-bar');
    this.el_root = root;
    const copyText = this._makeText(true);
    const copy = this._createButton(root, 'copy', msg('5555c74c_281b_4bb2_b368_317b143f5230', 'Copy link'), 'sb-copy');
    copy.addEventListener('click', (event) => {
      event.stopPropagation();
      navigator.clipboard.writeText(copyText).then(
        () => this._confirmCopy(copy),
        () => undefined, // a failed copy leaves the button as it was
      );
    });
    for (const target of SHARE_TARGETS) {
      const button = this._createButton(root, target.icon, target.label, `sb-${target.name}`);
      button.addEventListener('click', (event) => {
        event.stopPropagation();
        this._shareTo(target);
      });
    }
    return root;
  }

  destroy(): void {
    if (this._copyTimeout !== null) clearTimeout(this._copyTimeout);
    this._copyTimeout = null;
  }

  _shareTo(target: ShareTarget): void {
    window.open(shareAddress(target, this._post), '_blank', 'noopener,noreferrer');
  }

  _makeText(withSource: boolean): string {
    return shareText(this._post, withSource);
  }

  _createButton(parent: Element, icon: string, label: string, cls: string): HTMLButtonElement {
    const button = Html.create1(parent, 'button', `sb-btn ${cls}`);
    button.type = 'button';
    button.title = label;
    const image = Html.create1(button, 'img', 'sb-icon');
    image.src = shareIcon(icon);
    image.alt = label;
    return button;
  }

  private _confirmCopy(button: HTMLButtonElement): void {
    this.destroy();
    const icon = button.querySelector<HTMLImageElement>('.sb-icon');
    if (icon) icon.src = shareIcon('check');
    button.classList.add('sb-copied');
    this._copyTimeout = setTimeout(() => {
      this._copyTimeout = null;
      if (icon) icon.src = shareIcon('copy');
      button.classList.remove('sb-copied');
    }, COPY_FEEDBACK_MS);
  }
}
