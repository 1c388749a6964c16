// @vitest-environment happy-dom
// When scrolling makes a post read, decided from what the intersection observers report: fully in
// view and then past the top edge by a few pixels; not a post never fully seen, one leaving at the
// bottom, one moved while the list settles after a change, one first seen above the edge after the
// list settled, nor what an overscroll past the end passes. The observers are the only fake: they
// report what the web view would.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReadMarks } from '../../../pages/main/services/read-marks';
import { ReadTracker } from '../../../pages/main/ui/read-tracker';
import { manyPosts } from '../list/posts';

type Callback = (entries: IntersectionObserverEntry[]) => void;
const observers: Array<{ callback: Callback; margin: string }> = [];
class RecordingObserver {
  constructor(callback: Callback, options: IntersectionObserverInit) {
    observers.push({ callback, margin: options.rootMargin ?? '' });
  }
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}

// What each observer reports for `element` at the place given: `top` of the element against a
// list whose top edge is at 100 (the sticky header's bottom), 40 pixels high, window 600 high.
function report(element: Element, top: number): void {
  const [seen, passed] = observers.slice(-2);
  const ratioIn = (rootTop: number) => Math.max(0, Math.min(top + 40, 600) - Math.max(top, rootTop)) / 40;
  const entry = (rootTop: number): IntersectionObserverEntry =>
    ({
      target: element,
      isIntersecting: ratioIn(rootTop) > 0,
      intersectionRatio: ratioIn(rootTop),
      boundingClientRect: { top } as DOMRectReadOnly,
      rootBounds: { top: rootTop } as DOMRectReadOnly,
    }) as IntersectionObserverEntry;
  seen.callback([entry(100)]);
  passed.callback([entry(92)]);
}

const frames = () => new Promise((resolve) => setTimeout(resolve, 60));

describe('ReadTracker marking by scrolling', () => {
  let marked: number[];
  let tracker: ReadTracker;
  let host: HTMLElement;
  const posts = manyPosts(3, 'news', 10);

  beforeEach(async () => {
    observers.length = 0;
    vi.stubGlobal('IntersectionObserver', RecordingObserver);
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => setTimeout(run, 10));
    document.documentElement.style.setProperty('--tt-sticky-height', '100px');
    // A page far longer than the window, scrolled somewhere in its middle.
    for (const element of [document.documentElement, document.body]) Object.defineProperty(element, 'scrollHeight', { configurable: true, value: 5000 });
    Object.defineProperty(window, 'scrollY', { configurable: true, value: 1000 });
    Object.defineProperty(window, 'innerHeight', { configurable: true, value: 600 });
    marked = [];
    const marks = { markRead: async (refs: Array<{ number: number }>) => void marked.push(...refs.map((r) => r.number)) };
    tracker = new ReadTracker(marks as unknown as ReadMarks);
    host = document.createElement('div');
    host.innerHTML = '<div class="tv-row"></div><div class="tv-row"></div><div class="tv-row"></div>';
    document.body.append(host);
    tracker.sync(host, posts);
    await frames(); // the list settles; the first reports after it only say where each row is
    for (const [index, element] of [...host.children].entries()) report(element, 700 + index * 50); // below the window
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    host.remove();
  });

  const row = (index: number) => host.children[index];

  it.each([
    ['fully seen, then scrolled 10 px past the top', [[0, 200], [0, 90]], true],
    ['fully seen, then only 4 px past the top', [[0, 200], [0, 96]], false],
    ['fully seen, then far above at once (a fast scroll)', [[0, 200], [0, -300]], true],
    ['fully seen, then out at the bottom', [[0, 200], [0, 590]], false],
    ['never fully seen: partly in at the bottom, then at once under the header and above', [[0, 590], [0, 70], [0, 20]], false],
  ] as const)('%s', async (_name, places, read) => {
    for (const [index, top] of places) report(row(index), top);
    await frames();
    expect(marked).toEqual(read ? [13] : []); // the first post's number
  });

  it('marks nothing that moves while the list settles after a change, nor what it finds above the edge after', async () => {
    report(row(1), 200); // fully seen by the reader
    tracker.quiet(); // rows inserted above: the keeper scrolls to keep the place
    report(row(1), -100);
    report(row(2), 300);
    report(row(2), -50);
    await frames();
    // After settling, the rows are observed afresh: their first reports only say where they are.
    report(row(1), -100);
    report(row(2), -50);
    await frames();
    expect(marked).toEqual([]);
  });

  it('marks nothing an overscroll past the end of the page passes', async () => {
    report(row(2), 200);
    Object.defineProperty(window, 'scrollY', { configurable: true, value: 4500 }); // 100 px past the end
    report(row(2), 50);
    await frames();
    expect(marked).toEqual([]);
  });
});
