// The main window's header area in the real application: topic tabs that overflow into the More
// list as the window narrows, the Settings and Help buttons, the header and the channel selector
// of a chosen topic; screenshots in both languages and two window sizes.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface TabState {
  names: string[];
  inRow: boolean[];
  inList: boolean[];
  tops: number[];
  overflowShown: boolean;
  more: string;
  moreClasses: string[];
  active: string | null;
}

const TAB_STATE = `
  const tabs = [...document.querySelectorAll('.tt-tab')];
  const items = [...document.querySelectorAll('.tt-drop-item')];
  const more = document.querySelector('.tt-more');
  return {
    names: tabs.map((t) => t.textContent),
    inRow: tabs.map((t) => getComputedStyle(t).display !== 'none'),
    inList: items.map((i) => i.style.display !== 'none'),
    tops: tabs.filter((t) => getComputedStyle(t).display !== 'none').map((t) => Math.round(t.getBoundingClientRect().top)),
    overflowShown: getComputedStyle(document.querySelector('.tt-overflow')).display !== 'none',
    more: more.textContent,
    moreClasses: [...more.classList],
    active: document.querySelector('.tt-tab.active')?.textContent ?? null,
  };`;

describe('header area', () => {
  let app: AppSession;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    app = await launchApp();
    // Eight local topics after the three remote ones of the sample data, and English. The language
    // goes last, on its own: saving it starts the page again, which ends any script still running.
    await app.run(`
      const { settings, Topic } = ${hooks};
      const names = ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo', 'Foxtrot', 'Golf', 'Hotel'];
      await settings.saveLocalTopics(await Topic.fromJsonArr(names.map((name, i) => ({ name, channels: [
        { name: name + ' one', url: 'https://t.me/s/' + name.toLowerCase() + '_one_vt' },
        { name: name + ' two', url: 'https://t.me/s/' + name.toLowerCase() + '_two_vt' },
        ...(i === 0 ? [{ name: 'Alpha three', url: 'https://t.me/s/alpha_three_vt' }] : []),
      ] }))));`);
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
    await app.waitFor(`return document.querySelectorAll('.tt-tab').length === 11`);
  });
  afterAll(async () => { await app?.close(); });

  const textOf = (css: string) => app.execute<string>('return document.querySelector(arguments[0]).textContent', css);
  const tabState = () => app.execute<TabState>(TAB_STATE);
  /**
   * Resizes the window and waits for the layout pass that follows (rendering updates can come
   * late on a loaded machine): until `settled` holds for the tab state, and it holds still.
   */
  async function resize(width: number, height: number, settled: (state: TabState) => boolean = () => true): Promise<TabState> {
    await app.setWindowSize(width, height);
    await app.waitFor('return Math.abs(window.outerWidth - arguments[0]) < 2', 5000, width);
    const oneLine = (state: TabState) => new Set(state.tops).size === 1;
    let last = '';
    for (let i = 0; i < 100; i++) {
      await sleep(150);
      const state = await tabState();
      const now = JSON.stringify(state);
      if (now === last && oneLine(state) && settled(state)) return state;
      last = now;
    }
    throw new Error(`the tabs did not settle at ${width}×${height}: ${last}`);
  }

  it('keeps the tabs on one line, moving the last ones into the More list, the first one always in the row', async () => {
    const narrow = await resize(800, 600, (state) => state.inRow.includes(false));
    const visible = narrow.inRow.filter(Boolean).length;
    expect(visible).toBeGreaterThanOrEqual(1);
    expect(visible).toBeLessThan(11);
    // The row holds a prefix of the tabs; the list holds exactly the others.
    expect(narrow.inRow).toEqual(narrow.names.map((_, i) => i < visible));
    expect(narrow.inList).toEqual(narrow.inRow.map((shown) => !shown));
    expect(new Set(narrow.tops).size).toBe(1);
    expect(narrow.overflowShown).toBe(true);
    expect(narrow.more).toBe('More topics▾');

    const wide = await resize(1280, 900, (state) => state.inRow.filter(Boolean).length > visible);
    expect(wide.inRow.filter(Boolean).length).toBeGreaterThan(visible);
    expect(new Set(wide.tops).size).toBe(1);
  });

  it('names the current topic on the More button while its tab is in the list, and not once a resize brings it back', async () => {
    const narrow = await resize(800, 600, (state) => state.inRow.includes(false));
    const hidden = narrow.inRow.indexOf(false);
    const name = narrow.names[hidden];
    await app.click('.tt-more');
    expect(await app.execute(`return document.querySelector('.tt-more').getAttribute('aria-expanded')`)).toBe('true');
    await app.click(`.tt-drop-item:nth-child(${hidden + 1})`);
    let state = await tabState();
    expect(state.active).toBe(name);
    expect(state.inRow[hidden]).toBe(false);
    expect(state.more).toBe(`${name}▾`);
    expect(state.moreClasses).toContain('active-dropdown');
    expect(state.moreClasses).not.toContain('is-remote');
    expect(await app.execute(`return getComputedStyle(document.querySelector('.tt-drop')).display`)).toBe('none');
    await app.waitFor(`return document.querySelector('.hd-title')?.textContent === arguments[0]`, 10000, name);

    state = await resize(1280, 900, (now) => now.inRow[hidden]);
    expect(state.inRow[hidden]).toBe(true);
    expect(state.more).toBe('More topics▾');
    expect(state.moreClasses).not.toContain('active-dropdown');
  });

  it('shows a chosen topic in the header and its channels in the selector, which narrows to one channel', async () => {
    await resize(1280, 900);
    await app.click('.tt-tab:nth-child(4)');
    expect(await textOf('.hd-title')).toBe('Alpha');
    expect(await textOf('.cs-label')).toBe('All channels (3)');
    await app.click('.cs-header');
    // The topic's posts load, so each row may end with its channel's post count.
    const rows = await app.execute<string[]>(`return [...document.querySelectorAll('.cs-row')].map((r) => r.textContent.replace(/\\(\\d+\\)$/, ''))`);
    expect(rows).toEqual(['Select all', 'Alpha one', 'Alpha two', 'Alpha three']);
    await app.click('.cs-row[data-id="alpha_two_vt"] .cs-name');
    expect(await textOf('.cs-label')).toBe('Alpha two (1/3)');
    expect(await app.execute(`return getComputedStyle(document.querySelector('.cs-drop')).display`)).toBe('none');
  });

  it('opens the settings window at General from Settings, and Help only focuses it once open', async () => {
    const main = await app.currentWindow();
    await app.click('.tt-settings');
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 8000 }).toBe(2);
    const options = (await app.windowHandles()).find((handle) => handle !== main)!;
    await app.switchToWindow(options);
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#general');
    await app.switchToWindow(main);
    await app.click('.tt-help');
    await sleep(500);
    expect((await app.windowHandles()).length).toBe(2);
    await app.switchToWindow(options);
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#general');
    await app.switchToWindow(main);
  });

  it.each(['xx', 'he'])('looks right in language %s at 800×600 and 1280×900', async (language) => {
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
    await app.waitFor(`return document.querySelectorAll('.tt-tab.active').length === 1`);
    const dir = await app.execute<string>('return getComputedStyle(document.body).direction');
    expect(dir).toBe(language === 'he' ? 'rtl' : 'ltr');
    for (const [width, height] of [[800, 600], [1280, 900]] as const) {
      await resize(width, height);
      await app.screenshot(join(screenshots, `header-${language}-${width}.png`));
      for (const [list, opener] of [['topics', '.tt-more'], ['channels', '.cs-header'], ['modes', '.vm-toggle']]) {
        await app.click(opener);
        await sleep(200);
        await app.screenshot(join(screenshots, `header-${list}-${language}-${width}.png`));
        await app.execute('document.body.click()');
      }
    }
  });
});
