// The cards of a browser from the keyboard: the grid is one Tab stop (the card last focused), the
// sideways arrows go to the next or previous card along the reading direction, Up and Down to the
// card on the line below or above as the layout shows it, Home and End to the first and last
// card. The focused card's own button stays in the Tab order right after it; Enter and Space on a
// card are the card's own (the same as a click).
import { boxBelowOrAbove, keyStep, stepIndex } from '../../model/key-steps';
import { isRightToLeft } from '../direction';

export class CardKeys {
  private readonly _grid: HTMLElement;
  private readonly _cardSelector: string;
  private readonly _buttonSelector: string;
  private _current: HTMLElement | null = null;

  /** Cards are the `cardSelector` elements of `grid`; `buttonSelector` finds a card's own button. */
  constructor(grid: HTMLElement, cardSelector: string, buttonSelector: string) {
    this._grid = grid;
    this._cardSelector = cardSelector;
    this._buttonSelector = buttonSelector;
    grid.addEventListener('keydown', (event) => this._onKeyDown(event));
    grid.addEventListener('focusin', (event) => {
      const card = this._cardOf(event.target);
      if (card) this._makeCurrent(card);
    });
  }

  /** After cards were added or replaced: the last focused card keeps the Tab stop while shown, else the first. */
  sync(): void {
    const cards = this._cards();
    const stop = this._current && this._current.isConnected && cards.includes(this._current) ? this._current : cards[0] ?? null;
    this._current = null;
    for (const card of cards) {
      card.tabIndex = -1;
      for (const button of card.querySelectorAll<HTMLElement>(this._buttonSelector)) button.tabIndex = -1;
    }
    if (stop) this._makeCurrent(stop);
  }

  private _onKeyDown(event: KeyboardEvent): void {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.defaultPrevented) return;
    const card = this._cardOf(event.target);
    if (!card || card !== event.target) return;
    const step = keyStep(event.key, 'flow', isRightToLeft());
    if (step === null) return;
    event.preventDefault();
    const cards = this._cards();
    const from = cards.indexOf(card);
    const next =
      step === 'up' || step === 'down'
        ? boxBelowOrAbove(cards.map((item) => item.getBoundingClientRect()), from, step)
        : stepIndex(from, cards.length, step);
    const target = cards[next];
    if (!target) return;
    target.focus({ preventScroll: true });
    target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  private _makeCurrent(card: HTMLElement): void {
    if (this._current === card) return;
    if (this._current) this._setStop(this._current, false);
    this._current = card;
    this._setStop(card, true);
  }

  private _setStop(card: HTMLElement, on: boolean): void {
    card.tabIndex = on ? 0 : -1;
    for (const button of card.querySelectorAll<HTMLElement>(this._buttonSelector)) button.tabIndex = on ? 0 : -1;
  }

  private _cards(): HTMLElement[] {
    return [...this._grid.querySelectorAll<HTMLElement>(this._cardSelector)];
  }

  private _cardOf(target: EventTarget | null): HTMLElement | null {
    if (!(target instanceof Element)) return null;
    const card = target.closest<HTMLElement>(this._cardSelector);
    return card && this._grid.contains(card) ? card : null;
  }
}
