// Every theme is readable: each text colour against each background it is drawn on keeps the
// contrast ratio of 4.5:1 that body text needs (WCAG 2 AA), in every state a control can be in
// (under the pointer, chosen, chosen and under the pointer, picked, new), and the focus ring keeps
// the 3:1 that a control's outline needs on every background it is drawn against. How each
// component draws these states (sidebar rows, tabs, menus, browsers, the settings window) is
// measured in the real window by the end-to-end test of the state colours.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { THEME_CYCLE } from '../../../pages/common/ui/theme';
import { projectRoot } from '../../support/server.mjs';

const css = readFileSync(join(projectRoot, 'pages/common/ui/theme.css'), 'utf8');

/** The --th- colours of each theme block; the plain :root block is the light theme. */
function palettes(): Map<string, Record<string, string>> {
  const result = new Map<string, Record<string, string>>();
  for (const [, name, body] of css.matchAll(/:root(?:\[data-theme="(\w+)"\])?\s*\{([^}]*)\}/g)) {
    const colours = Object.fromEntries([...body.matchAll(/--th-([\w-]+):\s*(#[0-9a-fA-F]{6})\s*;/g)].map((m) => [m[1], m[2]]));
    if (Object.keys(colours).length > 0) result.set(name ?? 'light', colours);
  }
  return result;
}

function luminance(hex: string): number {
  const channel = (i: number) => {
    const c = parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** [text colour, background] pairs as the styles use them. */
const PAIRS: Array<[string, string]> = [
  ['text', 'bg'], ['text', 'surface'], ['text', 'surface-2'],
  ['muted', 'bg'], ['muted', 'surface'], ['muted', 'surface-2'],
  ['link', 'bg'], ['link', 'surface'],
  ['accent', 'surface'],
  ['accent-text', 'accent'], ['accent-text', 'accent-hover'],
  ['highlight-text', 'highlight-bg'],
  ['badge-text', 'badge-bg'],
  ['banner-text', 'banner-bg'],
  ['danger-text', 'danger'],
  // states
  ['text', 'hover-bg'], ['muted', 'hover-bg'],
  ['active-text', 'active-bg'], ['active-text', 'active-hover-bg'],
  ['selected-text', 'selected-bg'],
  ['new-text', 'new-bg'],
  ['text', 'remote-bg'], ['text', 'remote-hover-bg'],
];

/** [ring colour, background] pairs: the focus ring against what lies around it. */
const RING_PAIRS: Array<[string, string]> = [
  ['focus', 'bg'], ['focus', 'surface'], ['focus', 'surface-2'], ['focus', 'hover-bg'], ['focus', 'selected-bg'], ['focus', 'remote-bg'],
];

const themes = palettes();
const named = THEME_CYCLE.filter((theme) => theme !== 'auto');

describe('theme colours', () => {
  it('define one palette for each theme with the same colours', () => {
    expect([...themes.keys()].sort()).toEqual([...named].sort());
    const names = Object.keys(themes.get('light')!).sort();
    for (const [theme, colours] of themes) expect([theme, Object.keys(colours).sort()]).toEqual([theme, names]);
  });

  const weakPairs = (colours: Record<string, string>, pairs: Array<[string, string]>, least: number) =>
    pairs.map(([text, background]) => [`${text} on ${background}`, contrast(colours[text], colours[background])] as const)
      .filter(([, ratio]) => !(ratio >= least))
      .map(([pair, ratio]) => `${pair}: ${ratio.toFixed(2)}`);

  it.each(named)('%s keeps every text readable in every state', (theme) => {
    expect(weakPairs(themes.get(theme)!, PAIRS, 4.5)).toEqual([]);
  });

  it.each(named)('%s shows the focus ring on every background', (theme) => {
    expect(weakPairs(themes.get(theme)!, RING_PAIRS, 3)).toEqual([]);
  });

  it('finds a weak pair when there is one', () => {
    // The active tab of the dark theme as it was: dark text on the brown of a published topic.
    expect(weakPairs({ 'active-text': '#0b1220', 'active-bg': '#3a2f17' }, [['active-text', 'active-bg']], 4.5)).toEqual(['active-text on active-bg: 1.43']);
  });
});
