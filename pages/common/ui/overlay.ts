// Modal layers: a backdrop holding one dialog box, identified by the backdrop's element id and
// reused for the life of the page (shown and hidden, never removed).
import { Html } from './html';

const noop = (): void => {};

export class Overlay {
  // Every opening raises the layer above all others, so a dialog opened from another dialog
  // (of any pool) is on top whatever the order in which the layers were created.
  private static _topLayer = 1000;
  // The layers shown now, in the order they were opened; Escape answers for the last one.
  private static _shown: Overlay[] = [];
  private static readonly _keyDocuments = new WeakSet<Document>();

  readonly _idString: string;
  readonly _withClose: boolean;
  readonly _fitContent: boolean;
  el_root: HTMLElement;
  el_main: HTMLElement | null;
  el_closeBtn: HTMLElement | null = null;
  private _onClose: () => void = noop;
  /**
   * What Escape does while this layer is the top one: closing it, by default, for every kind of
   * dialog (a question closed this way is answered "no"). Null for a layer that cannot be
   * dismissed, such as a running download.
   */
  onEscape: (() => void) | null = () => this.close();

  constructor(idString: string, withClose: boolean, fitContent = false) {
    this._idString = idString;
    this._withClose = withClose;
    this._fitContent = fitContent;

    const existing = document.getElementById(idString);
    if (existing) {
      this.el_root = existing;
      const dialog = existing.querySelector<HTMLElement>('.ov-dialog');
      if (dialog && fitContent) dialog.classList.add('ov-fit-content');
      this.el_main = existing.querySelector<HTMLElement>('.ov-main');
      this.el_closeBtn = existing.querySelector<HTMLElement>('.ov-close');
    } else {
      this.el_root = Html.create2(null, 'div', 'ov-backdrop', idString);
      this.el_root.style.display = 'none';
      const dialog = Html.create1(this.el_root, 'div', fitContent ? 'ov-dialog ov-fit-content' : 'ov-dialog');
      dialog.setAttribute('role', 'dialog');
      dialog.setAttribute('aria-modal', 'true');
      if (withClose) {
        this.el_closeBtn = Html.createT(dialog, 'button', 'ov-close', '×');
        this.el_closeBtn.setAttribute('type', 'button');
      }
      this.el_main = Html.create1(dialog, 'div', 'ov-main');
      document.body.appendChild(this.el_root);
    }

    Overlay._listenForEscape(this.el_root.ownerDocument);

    // Handler properties rather than listeners: a later Overlay made for the same element
    // (after OverlayPool.destroyAll) takes the element over instead of doubling the handlers.
    if (this.el_closeBtn) this.el_closeBtn.onclick = withClose ? () => this.close() : null;
    this.el_root.onclick = withClose
      ? (event) => {
          if (event.target === this.el_root) this.close();
        }
      : null;
  }

  /** Whether any layer is shown now. */
  static get anyOpen(): boolean {
    return Overlay._topShown() !== null;
  }

  private static _topShown(): Overlay | null {
    Overlay._shown = Overlay._shown.filter((layer) => layer.el_root.isConnected && layer.el_root.style.display !== 'none');
    return Overlay._shown[Overlay._shown.length - 1] ?? null;
  }

  // One key listener per document serves every layer. A handler that took the key first (a menu
  // inside the dialog, a dialog with its own Escape rule) marks it handled and is left alone.
  private static _listenForEscape(doc: Document): void {
    if (Overlay._keyDocuments.has(doc)) return;
    Overlay._keyDocuments.add(doc);
    doc.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
      const top = Overlay._topShown();
      if (!top) return;
      event.preventDefault();
      top.onEscape?.();
    });
  }

  set onClose(handler: (() => void) | null | undefined) {
    this._onClose = handler ?? noop;
  }

  get root(): HTMLElement {
    return this.el_root;
  }

  append(element: Node): void {
    this.el_main?.appendChild(element);
  }

  open(): void {
    this.el_root.style.zIndex = String(++Overlay._topLayer);
    this.el_root.style.display = 'flex';
    Overlay._shown = Overlay._shown.filter((layer) => layer !== this);
    Overlay._shown.push(this);
  }

  /** Calls the close handler, then hides the layer and empties its content. */
  close(): void {
    this._onClose();
    this.el_root.style.display = 'none';
    Overlay._shown = Overlay._shown.filter((layer) => layer !== this);
    Html.clear(this.el_main);
  }

  clear(): void {
    Html.clear(this.el_main);
  }
}

/** Hands out one overlay per nesting level, so a dialog opened inside another gets its own layer. */
export class OverlayPool {
  readonly _idPrefix: string;
  private readonly _factory: (id: string) => Overlay;
  /** Overlays made so far, by depth. */
  _pool: Overlay[] = [];
  /** Number of overlays currently handed out. */
  _depth = 0;

  constructor(idPrefix: string, factory: (id: string) => Overlay) {
    this._idPrefix = idPrefix;
    this._factory = factory;
  }

  get(): Overlay {
    const level = this._depth;
    let overlay = this._pool[level];
    if (!overlay) {
      overlay = this._factory(`${this._idPrefix}-${level}`);
      this._pool[level] = overlay;
    }
    this._depth += 1;
    return overlay;
  }

  release(): void {
    this._depth = Math.max(0, this._depth - 1);
  }

  /** Empties every overlay made so far and forgets them; their elements stay in the document. */
  destroyAll(): void {
    for (const overlay of this._pool) overlay.clear();
    this._pool = [];
    this._depth = 0;
  }
}
