// Every theme's state colours as the real window draws them: each control of the sidebar, the
// topic tabs, the menus and selectors, the list, both browsers and the settings window is put in
// each of its states (at rest, under the pointer, chosen, picked, new, focused) and its text is
// measured against what lies under it (4.5:1), its focus ring and its state marks against their
// surroundings (3:1). The colour palettes alone are checked by the unit test of the theme.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readingRoutes, samplePages, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const THEMES = ['light', 'dark', 'sunrise', 'nature', 'sky'] as const;

/**
 * One measurement: `text` (the colour of `measured` on what lies under it, 4.5:1), `ring` (its
 * focus outline, 3:1, which must be drawn) or `mark:<property>` (a state-marking colour of it, such
 * as a border, 3:1 against what lies under the element). `hover` or `focus` put the control in
 * that state first (`focus` as the keyboard does, so the ring shows).
 */
interface Probe {
  name: string;
  measured: string;
  check: 'text' | 'ring' | `mark:${string}`;
  hover?: string;
  focus?: string;
  /** Measured only when shown (the "new" marks come with the posts that are new). */
  optional?: boolean;
}

/** Gives [ratio, needed] for a probe, or a text saying what is missing. Runs in the page. */
const MEASURE = `
  const [selector, check, optional] = arguments;
  const el = document.querySelector(selector);
  if (!el) return optional ? null : 'missing ' + selector;
  const parse = (c) => { c = c.trim(); if (/^#[0-9a-f]{6}$/i.test(c)) return [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16)).concat(1); const m = /rgba?\\(([^)]*)\\)/.exec(c); if (!m) return null; const p = m[1].split(/[\\s,\\/]+/).filter(Boolean).map(Number); return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1]; };
  const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
  const under = (node) => {
    const layers = [];
    for (let n = node; n && n.nodeType === 1; n = n.parentElement) {
      const c = parse(getComputedStyle(n).backgroundColor);
      if (c && c[3] > 0) { layers.push(c); if (c[3] >= 1) break; }
    }
    return layers.reverse().reduce((base, layer) => over(layer, base), [255, 255, 255, 1]);
  };
  const opacity = (node) => { let o = 1; for (let n = node; n && n.nodeType === 1; n = n.parentElement) o *= Number(getComputedStyle(n).opacity); return o; };
  const lum = (rgb) => { const [r, g, b] = rgb.slice(0, 3).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }); return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
  const ratio = (a, b) => { const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x); return Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100; };
  const style = getComputedStyle(el);
  for (const colour of [style.color, style.outlineColor]) if (!parse(colour)) return 'unreadable colour ' + colour + ' of ' + selector;
  if (check === 'text') {
    const back = under(el);
    const fg = parse(style.color);
    fg[3] *= opacity(el);
    return [ratio(over(fg, back), back), 4.5];
  }
  if (check === 'ring') {
    if (style.outlineStyle === 'none' || parseFloat(style.outlineWidth) < 2) return 'no focus ring on ' + selector;
    const back = parseFloat(style.outlineOffset) < 0 ? under(el) : under(el.parentElement);
    return [ratio(over(parse(style.outlineColor), back), back), 3];
  }
  const back = under(el.parentElement);
  return [ratio(over(parse(style.getPropertyValue(check.slice(5))), back), back), 3];`;

describe('state colours in every theme', () => {
  let dir: string;
  let server: TestServer;
  let app: AppSession;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-colours-'));
    server = await startServer({ channelsDir: dir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, [
      { name: 'gadgets_he', title: 'גאדג׳טים', pages: samplePages(true, 1, 8, 1) },
      { name: 'tech_en', title: 'Tech Daily', pages: samplePages(false, 1, 8, 2) },
    ]);
    app = await launchApp({ server });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
    await app.setWindowSize(1280, 900);
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const setTheme = (theme: string) =>
    app.run(`
      if (arguments[0] === 'light') document.documentElement.removeAttribute('data-theme'); else document.documentElement.setAttribute('data-theme', arguments[0]);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return true;`, theme);

  /**
   * Measures every probe in every theme; gives the ones that fall short, as "theme probe: ratio <
   * needed". Between probes the pointer rests at `rest` (window coordinates), on nothing that reacts.
   */
  async function weakProbes(probes: Probe[], rest: [number, number]): Promise<string[]> {
    const weak: string[] = [];
    for (const theme of THEMES) {
      await setTheme(theme);
      for (const probe of probes) {
        try {
          await app.hover(probe.hover ?? null, probe.hover ? 0 : rest[0], probe.hover ? 0 : rest[1]);
        } catch (error) {
          weak.push(`${theme} ${probe.name}: cannot point at ${probe.hover}: ${String(error)}`);
          continue;
        }
        if (probe.focus) {
          // A focus moved by Tab first: the focus a script moves on from there shows its ring as keyboard focus does.
          await app.press('Tab');
          await app.execute(`document.querySelector(arguments[0]).focus()`, probe.focus);
        }
        // Hover colours may fade in.
        await new Promise((r) => setTimeout(r, probe.hover ? 250 : 0));
        if (probe.hover && !(await app.execute<boolean>(`return document.querySelector(arguments[0]).matches(':hover')`, probe.hover))) {
          weak.push(`${theme} ${probe.name}: not under the pointer`);
          continue;
        }
        const result = await app.execute<[number, number] | string | null>(MEASURE, probe.measured, probe.check, probe.optional === true);
        if (result === null) continue;
        if (typeof result === 'string') weak.push(`${theme} ${probe.name}: ${result}`);
        else if (!(result[0] >= result[1])) weak.push(`${theme} ${probe.name}: ${result[0]} < ${result[1]}`);
      }
    }
    await setTheme('light');
    return weak;
  }

  it('keeps the sidebar, the topic tabs, the menus and the list readable in every state', async () => {
    const shown = await app.run<number | { error: string }>(`
      const { Topic, settings, readingList, top } = ${hooks};
      const [channels] = arguments;
      const topics = [await Topic.fromJson({ name: 'Colours', channels }), await Topic.fromJson({ name: 'Other', channels })];
      settings.localTopics = topics;
      settings.tableMode = 2;
      settings.sideMode = 1;
      await settings.save();
      await top.topics.loadTopics();
      top.toolbar.updateTopics(top.topics);
      await readingList.showTopic(top.topics.getAll().find((t) => t.name === 'Colours'));
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      return readingList.table._filtered.length;`, [
      { name: 'גאדג׳טים', url: `${server.url}/s/gadgets_he` },
      { name: 'Tech Daily', url: `${server.url}/s/tech_en` },
    ]);
    expect(shown).toBeGreaterThan(0);
    // One channel picked for a new topic, and one published topic's tab.
    await app.press('d');
    await app.execute(`document.querySelector('.tt-tab:not(.active)').classList.add('is-remote')`);

    const row = '.mt-sidebar-row[data-id="tech_en"]';
    const picked = '.mt-sidebar-row[data-id="gadgets_he"]';
    const tab = '.tt-tab:not(.active)';
    const probes: Probe[] = [
      { name: 'sidebar name', measured: `${row} .mt-sidebar-name`, check: 'text' },
      { name: 'sidebar name under the pointer', measured: `${row} .mt-sidebar-name`, check: 'text', hover: row },
      { name: 'sidebar count under the pointer', measured: `${row} .mt-sidebar-count`, check: 'text', hover: row },
      { name: 'sidebar count button under the pointer', measured: `${row} .mt-sidebar-count`, check: 'text', hover: `${row} .mt-sidebar-count` },
      { name: 'sidebar "select all" under the pointer', measured: '.mt-sidebar-all .mt-sidebar-name', check: 'text', hover: '.mt-sidebar-all' },
      { name: 'sidebar picked channel', measured: `${picked} .mt-sidebar-act`, check: 'text' },
      { name: 'sidebar picked channel under the pointer', measured: `${picked} .mt-sidebar-act`, check: 'text', hover: `${picked} .mt-sidebar-act` },
      { name: 'sidebar pick button', measured: `${row} .mt-sidebar-act`, check: 'text' },
      { name: 'sidebar shown channel mark', measured: row, check: 'mark:border-inline-start-color' },
      { name: 'sidebar row focus', measured: row, check: 'ring', focus: row },
      { name: 'sidebar row focus under the pointer', measured: row, check: 'ring', focus: row, hover: row },
      { name: 'sidebar count button focus', measured: `${row} .mt-sidebar-count-btn`, check: 'ring', focus: `${row} .mt-sidebar-count-btn` },
      { name: 'sidebar pick button focus', measured: `${picked} .mt-sidebar-act`, check: 'ring', focus: `${picked} .mt-sidebar-act` },
      { name: 'tab', measured: tab, check: 'text' },
      { name: 'tab under the pointer', measured: tab, check: 'text', hover: tab },
      { name: 'chosen tab', measured: '.tt-tab.active', check: 'text' },
      { name: 'chosen tab under the pointer', measured: '.tt-tab.active', check: 'text', hover: '.tt-tab.active' },
      { name: 'tab focus', measured: tab, check: 'ring', focus: tab },
      { name: 'chosen tab focus', measured: '.tt-tab.active', check: 'ring', focus: '.tt-tab.active' },
      { name: 'toolbar button under the pointer', measured: '.vm-toggle', check: 'text', hover: '.vm-toggle' },
      { name: 'toolbar button focus', measured: '.vm-toggle', check: 'ring', focus: '.vm-toggle' },
      { name: 'post row', measured: '.tv-row .tv-title-text', check: 'text' },
      { name: 'post row under the pointer', measured: '.tv-row .tv-title-text', check: 'text', hover: '.tv-row .tv-title-text' },
      { name: 'post row focus', measured: '.tv-row', check: 'ring', focus: '.tv-row' },
      { name: 'new post badge', measured: '.tv-badge-new', check: 'text', optional: true },
      { name: 'new post mark', measured: '.tv-row.mt-is-new', check: 'mark:--mt-new', optional: true },
    ];
    const weak = await weakProbes(probes, [640, 890]);

    // The menus, open: the view-mode menu and the channel selector.
    await app.execute(`document.querySelector('.vm-toggle').focus()`);
    await app.press('ArrowDown');
    await app.waitFor(`return document.querySelector('.vm-menu').classList.contains('show')`);
    const menuProbes: Probe[] = [
      { name: 'view menu chosen item', measured: '.tm-item.active', check: 'text' },
      { name: 'view menu chosen item under the pointer', measured: '.tm-item.active', check: 'text', hover: '.tm-item.active' },
      { name: 'view menu item under the pointer', measured: '.tm-item:not(.active)', check: 'text', hover: '.tm-item:not(.active)' },
      { name: 'view menu item focus', measured: '.tm-item:not(.active)', check: 'ring', focus: '.tm-item:not(.active)' },
      { name: 'view menu chosen item focus', measured: '.tm-item.active', check: 'ring', focus: '.tm-item.active' },
    ];
    weak.push(...(await weakProbes(menuProbes, [640, 890])));
    await app.press('Escape');
    await app.execute(`document.querySelector('.cs-header').focus()`);
    await app.press('ArrowDown');
    await app.waitFor(`return !!document.activeElement.closest('.cs-row')`);
    const selectorProbes: Probe[] = [
      { name: 'channel selector row', measured: '.cs-row:not([data-id="all"]) .cs-name', check: 'text' },
      { name: 'channel selector row under the pointer', measured: '.cs-row:not([data-id="all"]) .cs-name', check: 'text', hover: '.cs-row:not([data-id="all"])' },
      { name: 'channel selector name focus', measured: '.cs-row:not([data-id="all"]) .cs-name', check: 'ring', focus: '.cs-row:not([data-id="all"]) .cs-name' },
    ];
    weak.push(...(await weakProbes(selectorProbes, [640, 890])));
    await app.press('Escape');
    await app.screenshot(join(screenshots, 'state-colours-main-1280x900.png'));
    await app.press('f');
    expect(weak).toEqual([]);
  });

  it('keeps both browsers readable in every state', async () => {
    await app.execute(`document.querySelector('.cb-open-btn').focus()`);
    await app.press('Enter');
    await app.waitFor(`return document.querySelectorAll('.cc-card').length > 2`, 20000);
    await app.execute(`const a = document.querySelector('#global-al-overlay-0 .al-btn-primary'); if (a) a.click()`);
    await app.execute(`document.querySelector('.cc-card:nth-child(2)').click()`);
    const card = '.cc-card:nth-child(1)';
    const chosen = '.cc-card:nth-child(2)';
    const probes: Probe[] = [
      { name: 'channel card title', measured: `${card} .cc-title`, check: 'text' },
      { name: 'channel card subscribers', measured: `${card} .cc-users`, check: 'text' },
      { name: 'channel card under the pointer', measured: `${card} .cc-title`, check: 'text', hover: card },
      { name: 'channel card Open under the pointer', measured: `${card} .cc-open`, check: 'text', hover: `${card} .cc-open` },
      { name: 'picked channel card', measured: `${chosen} .cc-title`, check: 'text' },
      { name: 'picked channel card mark', measured: chosen, check: 'mark:border-top-color' },
      { name: 'channel card focus', measured: card, check: 'ring', focus: card },
      { name: 'channel card Open focus', measured: `${card} .cc-open`, check: 'ring', focus: `${card} .cc-open` },
      { name: 'add button', measured: '.br-add', check: 'text' },
      { name: 'add button focus', measured: '.br-add', check: 'ring', focus: '.br-add' },
      { name: 'language focus', measured: '#cb-overlay .br-language', check: 'ring', focus: '#cb-overlay .br-language' },
    ];
    const weak = await weakProbes(probes, [5, 890]);
    await app.screenshot(join(screenshots, 'state-colours-channel-browser-1280x900.png'));
    await app.press('Escape');

    await app.execute(`document.querySelector('.tk-open-btn').focus()`);
    await app.press('Enter');
    await app.waitFor(`return document.querySelectorAll('.tk-card').length > 0`, 20000);
    const collection = '.tk-card:nth-child(1)';
    const collectionProbes: Probe[] = [
      { name: 'collection title', measured: `${collection} .tk-title`, check: 'text' },
      { name: 'collection description', measured: `${collection} .tk-about`, check: 'text' },
      { name: 'collection language', measured: `${collection} .tk-locale`, check: 'text' },
      { name: 'collection count', measured: `${collection} .tk-badge`, check: 'text' },
      { name: 'collection import', measured: `${collection} .tk-import`, check: 'text' },
      { name: 'collection import under the pointer', measured: `${collection} .tk-import`, check: 'text', hover: `${collection} .tk-import` },
      { name: 'collection card focus', measured: collection, check: 'ring', focus: collection },
      { name: 'collection import focus', measured: `${collection} .tk-import`, check: 'ring', focus: `${collection} .tk-import` },
    ];
    weak.push(...(await weakProbes(collectionProbes, [5, 890])));
    await app.press('Escape');
    expect(weak).toEqual([]);
  });

  it('keeps the settings window readable in every state', async () => {
    const main = await app.currentWindow();
    await app.execute(`${hooks}.openUrlInHost(location.origin + '/options/options.html')`);
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 8000 }).toBe(2);
    await app.switchToWindow((await app.windowHandles()).find((h) => h !== main)!);
    await app.pageReady();
    await app.waitFor(`return document.querySelectorAll('.nav-tab').length > 1`, 20000);
    const displayProbes: Probe[] = [
      { name: 'settings list focus', measured: '#tab-display .st-select', check: 'ring', focus: '#tab-display .st-select' },
      { name: 'settings button focus', measured: '#tab-display .st-btn', check: 'ring', focus: '#tab-display .st-btn', optional: true },
    ];
    const weak = await weakProbes(displayProbes, [5, 5]);
    await app.execute(`document.querySelector('.nav-tab[data-tab="topics"]').click()`);
    await app.waitFor(`return document.querySelectorAll('#tab-topics .tp-card').length > 0`, 20000);
    const tab = '.nav-tab:not(.active)';
    const topic = '.tp-card:nth-child(1)';
    const probes: Probe[] = [
      { name: 'settings tab', measured: tab, check: 'text' },
      { name: 'settings tab under the pointer', measured: tab, check: 'text', hover: tab },
      { name: 'settings chosen tab', measured: '.nav-tab.active', check: 'text' },
      { name: 'settings chosen tab under the pointer', measured: '.nav-tab.active', check: 'text', hover: '.nav-tab.active' },
      { name: 'settings chosen tab mark', measured: '.nav-tab.active', check: 'mark:border-bottom-color' },
      { name: 'settings tab focus', measured: '.nav-tab.active', check: 'ring', focus: '.nav-tab.active' },
      { name: 'topic name', measured: `${topic} .tp-name`, check: 'text' },
      { name: 'topic channel count', measured: `${topic} .tp-count`, check: 'text' },
      { name: 'topic button under the pointer', measured: `${topic} .tp-btn`, check: 'text', hover: `${topic} .tp-btn` },
      { name: 'topic button focus', measured: `${topic} .tp-btn`, check: 'ring', focus: `${topic} .tp-btn` },
      { name: 'topic handle under the pointer', measured: `${topic} .tp-handle`, check: 'text', hover: `${topic} .tp-handle` },
      { name: 'topic handle focus', measured: `${topic} .tp-handle`, check: 'ring', focus: `${topic} .tp-handle` },
    ];
    weak.push(...(await weakProbes(probes, [5, 5])));
    await app.screenshot(join(screenshots, 'state-colours-settings-1280x900.png'));
    await app.execute('window.close()');
    await app.switchToWindow(main);
    expect(weak).toEqual([]);
  });
});
