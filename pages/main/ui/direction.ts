// The page's writing direction, which the keys that move sideways follow.

/** Whether the page runs right to left (the Hebrew interface). */
export function isRightToLeft(): boolean {
  return document.documentElement.dir === 'rtl';
}
