// Which shown posts are read, and marking them as the reader goes: a post is read once opened in
// the viewer, expanded in the table, or fully visible and then scrolled a few pixels past the top
// of the list (the bottom of the window's header, or of a table's header row stuck beneath it). Only intersection observers watch the scrolling; nothing here reads the layout in a
// scroll handler.
//
// What moves because the list changed (rows inserted by a load, the scroll keeper's correction)
// is not the reader's scrolling: after each change the tracker stays quiet for two frames, then
// takes every row's place afresh before it marks again. A list too short to scroll never passes
// anything over the top; an overscroll past the end of the page marks nothing.
import { postNumber } from '../model/archived-post';
import type { Post } from '../model/post';
import { ReadStates } from '../model/read-state';
import { type PostRef, ReadMarks, type ReadUndo } from '../services/read-marks';
import { POST_ITEM_SELECTOR } from './scroll-keeper';
import { HEAD_CELL_SELECTOR } from './table-view';
import './read-state.css';

/** The class of a post element that is read. */
export const READ_CLASS = 'rs-read';
/** How far past the top of the list a fully seen post must go to count as read. */
export const PASS_PX = 8;
/** An intersection ratio at or above this counts as fully inside. */
const FULL = 0.995;
const STICKY_HEIGHT_VAR = '--tt-sticky-height';

/** The post's channel and number, when it has a post address. */
export function refOf(post: Post): PostRef | null {
  const number = postNumber(post.url);
  return number === null ? null : { channel: post.chId, number };
}

export class ReadTracker {
  readonly states = new ReadStates();
  readonly marks: ReadMarks;
  /** Told after the reader marked or unmarked posts (not after loading states). */
  onChanged: (() => void) | null = null;
  private _seen: IntersectionObserver | null = null;
  private _passed: IntersectionObserver | null = null;
  private _topPx = -1;
  private readonly _posts = new WeakMap<Element, Post>();
  private _elements: HTMLElement[] = [];
  private readonly _fullySeen = new WeakSet<Element>();
  private readonly _inside = new WeakSet<Element>();
  private readonly _fresh = new WeakSet<Element>();
  private _quietFrames = 0;
  private _quietTicket = 0;

  constructor(marks = new ReadMarks()) {
    this.marks = marks;
  }

  /** Whether `post` counts as read. */
  isRead(post: Post): boolean {
    const ref = refOf(post);
    return ref !== null && this.states.isRead(ref.channel, ref.number);
  }

  /** Reads the host's state of `channels`; true when any was read. */
  async load(channels: readonly string[]): Promise<boolean> {
    const records = await this.marks.states(channels);
    this.states.load(records);
    return records.length > 0;
  }

  /** The elements of the shown posts (in list order, one per post of `posts`) are watched and dressed. */
  sync(host: HTMLElement, posts: readonly Post[]): void {
    this._ensureObservers(host);
    const elements = [...host.querySelectorAll<HTMLElement>(POST_ITEM_SELECTOR)];
    this._elements = elements;
    elements.forEach((element, index) => {
      const post = posts[index];
      if (!post) return;
      this._posts.set(element, post);
      element.classList.toggle(READ_CLASS, this.isRead(post));
    });
    this.quiet();
  }

  /** The list moved by itself: nothing is marked until it has settled. */
  quiet(): void {
    const ticket = ++this._quietTicket;
    this._quietFrames = 2;
    const tick = (): void => {
      if (ticket !== this._quietTicket) return;
      if (--this._quietFrames > 0) {
        requestAnimationFrame(tick);
        return;
      }
      this._reseed();
    };
    requestAnimationFrame(tick);
  }

  /** Marks a post read (opened, expanded, passed, or the `m` key). */
  markRead(post: Post): void {
    const ref = refOf(post);
    if (!ref || !this.states.markRead(ref.channel, ref.number)) return;
    this._dress(post, true);
    void this.marks.markRead([ref]).then(() => this.onChanged?.());
  }

  markUnread(post: Post): void {
    const ref = refOf(post);
    if (!ref || !this.states.markUnread(ref.channel, ref.number)) return;
    this._dress(post, false);
    void this.marks.markUnread(ref).then(() => this.onChanged?.());
  }

  /** The post a shown element stands for. */
  postOf(element: Element | null): Post | null {
    return (element && this._posts.get(element)) ?? null;
  }

  /**
   * Marks every archived post of `channels` read; what undoes it (null when the host refused).
   * The shown posts look read at once; posts the archive does not hold yet are marked one by one.
   */
  async markAllRead(channels: readonly string[], shown: readonly Post[]): Promise<ReadUndo | null> {
    const wanted = new Set(channels);
    const refs = shown.map(refOf).filter((ref): ref is PostRef => ref !== null && wanted.has(ref.channel));
    const undo = await this.marks.markAllRead(channels);
    if (!undo) return null;
    if (refs.length > 0) await this.marks.markRead(refs);
    await this.load(channels);
    this.redress();
    this.onChanged?.();
    return undo;
  }

  /** Puts back what `markAllRead` changed. */
  async undo(undo: ReadUndo): Promise<void> {
    await this.marks.undo(undo);
    await this.load(undo.map((record) => record.channel));
    this.redress();
    this.onChanged?.();
  }

  /** Every shown post's look follows the states (after a load of states or an undo). */
  redress(): void {
    for (const element of this._elements) {
      const post = this._posts.get(element);
      if (post) element.classList.toggle(READ_CLASS, this.isRead(post));
    }
  }

  dispose(): void {
    this._seen?.disconnect();
    this._passed?.disconnect();
    this._seen = this._passed = null;
  }

  private _dress(post: Post, read: boolean): void {
    for (const element of this._elements) if (this._posts.get(element) === post) element.classList.toggle(READ_CLASS, read);
  }

  // The top of the list is the bottom of the sticky header, and in a table the bottom of its header
  // row, which sticks beneath it; the observers follow it when it changes.
  private _ensureObservers(host: HTMLElement): void {
    const head = host.querySelector<HTMLElement>(HEAD_CELL_SELECTOR);
    const sticky = Math.round((parseFloat(document.documentElement.style.getPropertyValue(STICKY_HEIGHT_VAR)) || 0) + (head?.offsetHeight ?? 0));
    if (this._seen && sticky === this._topPx) return;
    this.dispose();
    this._topPx = sticky;
    this._seen = new IntersectionObserver((entries) => this._onSeen(entries), { rootMargin: `-${sticky}px 0px 0px 0px`, threshold: [FULL] });
    this._passed = new IntersectionObserver((entries) => this._onPassed(entries), {
      rootMargin: `${PASS_PX - sticky}px 0px 0px 0px`,
      threshold: [FULL],
    });
    for (const element of this._elements) {
      this._seen.observe(element);
      this._passed.observe(element);
    }
  }

  // Every watched element observed again: the first answers give where each is now, marking nothing.
  private _reseed(): void {
    const seen = this._seen;
    const passed = this._passed;
    if (!seen || !passed) return;
    seen.disconnect();
    passed.disconnect();
    for (const element of this._elements) {
      this._fresh.add(element);
      seen.observe(element);
      passed.observe(element);
    }
  }

  private _onSeen(entries: IntersectionObserverEntry[]): void {
    if (this._quietFrames > 0) return;
    for (const entry of entries) if (entry.isIntersecting && entry.intersectionRatio >= FULL) this._fullySeen.add(entry.target);
  }

  private _onPassed(entries: IntersectionObserverEntry[]): void {
    const quiet = this._quietFrames > 0;
    for (const entry of entries) {
      const element = entry.target;
      const fresh = this._fresh.has(element);
      this._fresh.delete(element);
      const inside = entry.isIntersecting && entry.intersectionRatio >= FULL;
      const wasInside = this._inside.has(element);
      if (inside) this._inside.add(element);
      else this._inside.delete(element);
      if (quiet || fresh || inside || !wasInside || !this._fullySeen.has(element)) continue;
      const root = entry.rootBounds;
      if (!root || entry.boundingClientRect.top >= root.top) continue; // left at the bottom
      if (this._overscrolled()) continue;
      const post = this._posts.get(element);
      if (post) this.markRead(post);
    }
  }

  // Read in an observer's callback, after layout: costs no extra layout.
  private _overscrolled(): boolean {
    const page = document.scrollingElement ?? document.documentElement;
    return window.scrollY < 0 || window.scrollY + window.innerHeight > page.scrollHeight + 1;
  }
}
