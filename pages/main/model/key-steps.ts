// Where an arrow key moves the focus in a row of items (tabs), a column of items (menus, table
// rows) or a flow read line by line (cards): pure arithmetic on positions, so the components only
// find their items and focus the one named here.

/** How the items are laid out: one above the other, side by side, or side by side wrapping into lines. */
export type KeyAxis = 'vertical' | 'horizontal' | 'flow';

/** The keys that move within a set of items. */
const MOVE_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End']);

export function isMoveKey(key: string): boolean {
  return MOVE_KEYS.has(key);
}

/**
 * The step a key makes in reading order: +1 next, -1 previous, 'first', 'last', or null when the
 * key does not move along this axis. Side keys follow the reading direction: in a right-to-left
 * page Left is the next item. In a flow, Up and Down change line, which only the layout can say
 * ('up' and 'down').
 */
export function keyStep(key: string, axis: KeyAxis, rtl: boolean): 1 | -1 | 'first' | 'last' | 'up' | 'down' | null {
  if (key === 'Home') return 'first';
  if (key === 'End') return 'last';
  const forward = rtl ? 'ArrowLeft' : 'ArrowRight';
  const backward = rtl ? 'ArrowRight' : 'ArrowLeft';
  if (axis !== 'vertical') {
    if (key === forward) return 1;
    if (key === backward) return -1;
  }
  if (axis === 'horizontal') return null;
  if (key === 'ArrowDown') return axis === 'flow' ? 'down' : 1;
  if (key === 'ArrowUp') return axis === 'flow' ? 'up' : -1;
  return null;
}

/** The index after a step from `index` among `count` items, staying at the ends (no wrap); -1 for none. */
export function stepIndex(index: number, count: number, step: 1 | -1 | 'first' | 'last'): number {
  if (count <= 0) return -1;
  if (step === 'first') return 0;
  if (step === 'last') return count - 1;
  if (index < 0) return step === 1 ? 0 : count - 1;
  return Math.min(count - 1, Math.max(0, index + step));
}

/** A box on the screen, as the layout gives it. */
export interface Box {
  readonly left: number;
  readonly right: number;
  readonly top: number;
  readonly bottom: number;
}

/**
 * The item one line below (or above) `from` in a flow of boxes: among the boxes that share some
 * of its width, the nearest in that direction; without one (a short last line), the nearest line's
 * box closest to it sideways. -1 when nothing lies that way.
 */
export function boxBelowOrAbove(boxes: readonly Box[], from: number, direction: 'up' | 'down'): number {
  const start = boxes[from];
  if (!start) return -1;
  const down = direction === 'down';
  const centre = (box: Box) => (box.left + box.right) / 2;
  const gap = (box: Box) => (down ? box.top - start.top : start.top - box.top);
  let best = -1;
  let bestRank: [number, number, number] | null = null;
  boxes.forEach((box, i) => {
    if (i === from || gap(box) <= 1) return;
    const overlaps = Math.min(box.right, start.right) - Math.max(box.left, start.left) > 1 ? 0 : 1;
    const rank: [number, number, number] = [overlaps, gap(box), Math.abs(centre(box) - centre(start))];
    if (!bestRank || rank[0] < bestRank[0] || (rank[0] === bestRank[0] && (rank[1] < bestRank[1] - 1 || (Math.abs(rank[1] - bestRank[1]) <= 1 && rank[2] < bestRank[2])))) {
      best = i;
      bestRank = rank;
    }
  });
  return best;
}
