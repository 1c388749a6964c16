// One popular channel in the channel browser: its name, its subscribers and an Open button. A
// click picks it for a new topic or gives the pick back, when the browser accepts.
import { msg } from '../../../common/base/locale';
import { plural } from '../../../common/base/plural';
import type { Channel } from '../../../common/model/channel';
import { Html } from '../../../common/ui/html';
import { cardColourClass, formatCount, subscriberCount } from '../../model/browser-rules';
import { hashCode } from '../../model/string-hash';

/** Asked with the wanted picked state; answers whether the change is accepted. */
export type CardToggle = (picked: boolean) => boolean;

export class ChannelCard {
  readonly channel: Channel;
  private _picked: boolean;
  private readonly _onToggle: CardToggle;
  private el_root: HTMLElement | null = null;

  constructor(channel: Channel, picked: boolean, onToggle: CardToggle) {
    this.channel = channel;
    this._picked = picked;
    this._onToggle = onToggle;
  }

  /** The string hash of the cards' colour classes, before its absolute value is taken. */
  static _hashCode(text: string): number {
    return hashCode(text);
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  get picked(): boolean {
    return this._picked;
  }

  /** Sets the picked state without asking (the browser clears its picks on every opening). */
  setPicked(picked: boolean): void {
    this._picked = picked;
    this._paint();
  }

  /** Builds the card; `language` chooses the digit grouping of the subscriber count. */
  render(parent: Node, language = 'xx'): HTMLElement {
    const channel = this.channel;
    const card = Html.create1(null, 'div', 'cc-card ' + cardColourClass(channel.name));
    this.el_root = card;
    card.tabIndex = -1; // the grid keeps one Tab stop among its cards
    card.setAttribute('role', 'checkbox');
    card.setAttribute('aria-label', channel.name ?? '');
    card.title = channel.description || channel.name || '';

    Html.createT(card, 'div', 'cc-title', channel.name ?? '');
    const count = subscriberCount(channel.userCount);
    if (count !== null) {
      const users = formatCount(count, language);
      const text = plural(count, {
        one: () => msg('c566cc11_8c35_4061_8fc2_a99fb2dd5a28', '1 subscriber'),
        other: () => msg('e1c6b5b2_8a22_4187_920d_12c98233f2a1', '{userCount} subscribers', { userCount: users }),
      });
      Html.createT(card, 'div', 'cc-users', text);
    }
    const open = Html.createT(card, 'button', 'cc-open', msg('d29940aa_e00f_44fa_8a8e_c628e3b3c375', 'Open'));
    open.type = 'button';
    open.tabIndex = -1;
    open.addEventListener('click', (event) => {
      event.stopPropagation();
      // A new-window link: the page bridge routes a channel link to the main window.
      if (channel.url) window.open(channel.url, '_blank');
    });
    open.addEventListener('keydown', (event) => event.stopPropagation());

    card.addEventListener('click', (event) => {
      event.stopPropagation();
      this._toggle();
    });
    card.addEventListener('keydown', (event) => {
      if (event.key !== ' ' && event.key !== 'Enter') return;
      event.preventDefault();
      this._toggle();
    });
    this._paint();
    parent.appendChild(card);
    return card;
  }

  private _toggle(): void {
    const wanted = !this._picked;
    if (!this._onToggle(wanted)) return;
    this._picked = wanted;
    this._paint();
  }

  private _paint(): void {
    if (!this.el_root) return;
    this.el_root.classList.toggle('cc-selected', this._picked);
    this.el_root.setAttribute('aria-checked', String(this._picked));
  }
}
