// Makes happy-dom good enough for DOMPurify, which the page uses unchanged with the web view's own
// window. Two happy-dom faults break DOMPurify there and make it fail open (an <embed> or a
// javascript: address after the first removed element survives):
//
// 1. `Node.prototype.nodeName` is a stub returning "" that subclasses override. DOMPurify reads
//    node names through that very getter (to resist DOM clobbering), so every element looks
//    nameless. Here the base getter dispatches to the subclass's getter.
// 2. `createNodeIterator` returns a tree walker that loses its place when the current node is
//    removed, so DOMPurify stops at the first element it removes. Here it is replaced by an
//    iterator that follows the DOM standard's rule for a removed reference node, for the
//    pattern DOMPurify uses (only the node just returned is changed or removed), and that
//    does not wander into a <template>'s content (happy-dom lists it as the template's children).
//
// Call `fixHappyDomForPurify()` before the first sanitising call (DOMPurify captures both
// functions when its instance is created). Calling it again does nothing.

const FIXED = Symbol.for('vantrell.happyDomPurifyFix');

type Win = typeof globalThis & { Node: typeof Node; Document: typeof Document };

export function fixHappyDomForPurify(win: Win = globalThis as Win): void {
  const nodeProto = win.Node.prototype as unknown as Record<symbol, boolean>;
  if (nodeProto[FIXED]) return;
  nodeProto[FIXED] = true;
  fixNodeName(win);
  fixNodeIterator(win);
}

function fixNodeName(win: Win): void {
  const base = win.Node.prototype;
  Object.defineProperty(base, 'nodeName', {
    configurable: true,
    get(this: Node): string {
      for (let proto = Object.getPrototypeOf(this); proto && proto !== base; proto = Object.getPrototypeOf(proto)) {
        const own = Object.getOwnPropertyDescriptor(proto, 'nodeName');
        if (own?.get) return own.get.call(this) as string;
      }
      return '';
    },
  });
}

function fixNodeIterator(win: Win): void {
  // Documents made by DOMParser and by the window share the prototype that defines the method.
  let owner: object | null = Object.getPrototypeOf(win.document);
  while (owner && !Object.prototype.hasOwnProperty.call(owner, 'createNodeIterator')) owner = Object.getPrototypeOf(owner);
  Object.defineProperty(owner ?? win.Document.prototype, 'createNodeIterator', {
    configurable: true,
    writable: true,
    value(root: Node, whatToShow = 0xffffffff, filter: NodeFilter | null = null) {
      return new RemovalSafeIterator(root, whatToShow, filter);
    },
  });
}

class RemovalSafeIterator {
  private _reference: Node;
  private _pointerBeforeReference = true;
  // Where the reference sat when it was returned, to recover the standard's position after its removal.
  private _refParent: Node | null = null;
  private _refPrevious: Node | null = null;

  constructor(
    readonly root: Node,
    readonly whatToShow: number,
    readonly filter: NodeFilter | null,
  ) {
    this._reference = root;
  }

  nextNode(): Node | null {
    this._recoverFromRemoval();
    let node: Node | null = this._reference;
    let before = this._pointerBeforeReference;
    for (;;) {
      if (before) before = false;
      else {
        node = following(node!, this.root);
        if (!node) return null;
      }
      if (this._accepts(node!)) {
        this._setReference(node!);
        return node;
      }
    }
  }

  previousNode(): Node | null {
    throw new Error('previousNode is not needed by DOMPurify and not provided');
  }

  detach(): void {}

  private _setReference(node: Node): void {
    this._reference = node;
    this._pointerBeforeReference = false;
    this._refParent = node.parentNode;
    this._refPrevious = node.previousSibling;
  }

  // The standard moves the reference to the node before the removed one in tree order.
  private _recoverFromRemoval(): void {
    const ref = this._reference;
    if (isInclusiveDescendant(ref, this.root)) return;
    const parent = this._refParent;
    const previous = this._refPrevious;
    if (previous && previous.parentNode === parent) this._reference = lastInclusiveDescendant(previous);
    else if (parent && isInclusiveDescendant(parent, this.root)) this._reference = parent;
    else this._reference = this.root;
  }

  private _accepts(node: Node): boolean {
    if (!(this.whatToShow & (1 << (node.nodeType - 1)))) return false;
    if (!this.filter) return true;
    const verdict = typeof this.filter === 'function' ? this.filter(node) : this.filter.acceptNode(node);
    return verdict === 1;
  }
}

// Walks parents rather than asking `contains`, which happy-dom answers wrongly inside a
// template's content.
function isInclusiveDescendant(node: Node, root: Node): boolean {
  for (let at: Node | null = node; at; at = at.parentNode) if (at === root) return true;
  return false;
}

function following(node: Node, root: Node): Node | null {
  // happy-dom lists a <template>'s content as its children although their parent is the content
  // fragment; the standard tree has no such children, and DOMPurify cleans the content apart.
  if (node.firstChild && node.firstChild.parentNode === node) return node.firstChild;
  for (let at: Node | null = node; at && at !== root; at = at.parentNode) {
    if (at.nextSibling) return at.nextSibling;
  }
  return null;
}

function lastInclusiveDescendant(node: Node): Node {
  let at = node;
  while (at.lastChild) at = at.lastChild;
  return at;
}
