// The main window from the keyboard alone, in the real application, in Hebrew and English: the
// keys of each view, the topic tabs and menus, the viewer's arrows along the reading direction,
// the shortcuts and their list, Escape on every kind of dialog; then the right-to-left details and
// the state colours as they are drawn.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readingRoutes, samplePages, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

enum Mode { Inline = 1, Window = 2, Grid = 3 }

const ADDRESS_TITLE = 'מבצע מטורף על מטענים https://www.ksp.co.il/web/item/123456789/very/long/path/that/goes/on?ref=deals עד חצות';

describe('the main window by keyboard', () => {
  let dir: string;
  let server: TestServer;
  let app: AppSession;
  let topics = 0;

  const channel = (name: string, title: string) => ({ name: title, url: `${server.url}/s/${name}` });
  const channels = () => [channel('gadgets_he', 'גאדג׳טים'), channel('tech_en', 'Tech Daily')];

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-keys-'));
    server = await startServer({ channelsDir: dir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, [
      // The first post is new enough for today, the last a day and more older: the header names both days.
      { name: 'gadgets_he', title: 'גאדג׳טים', pages: [[{ text: ADDRESS_TITLE, ageHours: 0.2 }, ...samplePages(true, 1, 14, 1)[0], { text: 'ישן מאוד', ageHours: 40 }]] },
      { name: 'tech_en', title: 'Tech Daily', pages: samplePages(false, 1, 14, 2) },
    ]);
    app = await launchApp({ server });
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  async function setLanguage(language: 'he' | 'xx'): Promise<void> {
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
  }

  /** A new topic of the two channels in `mode`, shown; gives the number of posts. */
  async function showTopic(mode: Mode, extraTopics = 0): Promise<number> {
    const result = await app.run<number | { error: string }>(`
      const { Topic, settings, readingList, top } = ${hooks};
      const [channels, mode, name, extra] = arguments;
      const topic = await Topic.fromJson({ name, channels });
      const others = [];
      for (let i = 0; i < extra; i++) others.push(await Topic.fromJson({ name: name + ' ' + (i + 2), channels }));
      settings.localTopics = [topic, ...others];
      settings.tableMode = mode;
      settings.sideMode = 1;
      await settings.save();
      // The tabs show the catalogue as loaded: load it again with the new topics.
      await top.topics.loadTopics();
      top.toolbar.updateTopics(top.topics);
      await readingList.showTopic(top.topics.getAll().find((t) => t.name === name));
      await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
      return readingList.table._filtered.length;`, channels(), mode, `Keys ${++topics}`, extraTopics);
    if (typeof result !== 'number') throw new Error(JSON.stringify(result));
    return result;
  }

  async function setSize(width: number, height: number): Promise<void> {
    await app.setWindowSize(width, height);
    await app.waitFor('return innerWidth === arguments[0] && innerHeight === arguments[1]', 5000, width, height);
    await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
    await sleep(500);
  }

  /** The index of the focused post among the list's posts, -1 for none. */
  const focusedPost = () => app.execute<number>(`return [...document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')].indexOf(document.activeElement)`);
  const tabStops = () => app.execute<number>(`return [...document.querySelectorAll('.tv-row, .mc-card:not(.mc-banner)')].filter((e) => e.tabIndex === 0).length`);
  const overlayShown = (id: string) => app.execute<boolean>(`const o = document.getElementById(arguments[0]); return !!o && getComputedStyle(o).display !== 'none'`, id);
  const blur = () => app.execute('document.activeElement?.blur(); window.scrollTo(0, 0)');

  describe.each(['he', 'xx'] as const)('in %s', (language) => {
    const rtl = language === 'he';
    const forward = rtl ? 'ArrowLeft' : 'ArrowRight';
    const backward = rtl ? 'ArrowRight' : 'ArrowLeft';

    beforeAll(async () => {
      await setLanguage(language);
      await setSize(1280, 900);
    });

    it.each([Mode.Inline, Mode.Window])('steps through the rows of table mode %i with one Tab stop', async (mode) => {
      const total = await showTopic(mode);
      expect(total).toBe(30);
      expect(await tabStops()).toBe(1);
      await blur();
      // [key, modifiers, focused post afterwards]
      const steps: Array<[string, Array<'Shift'>, number]> = [
        ['j', [], 0], ['ArrowDown', [], 1], ['ArrowDown', [], 2], ['ArrowUp', [], 1],
        [forward, [], 1], [backward, [], 1], ['End', [], total - 1], ['Home', [], 0], ['j', [], 1], ['k', [], 0], ['ArrowUp', [], 0],
      ];
      for (const [key, modifiers, expected] of steps) {
        await app.press(key, modifiers);
        expect(await focusedPost(), `${key} in mode ${mode}`).toBe(expected);
      }
      expect(await tabStops()).toBe(1);
      // The focused row shows its ring.
      expect(await app.execute(`const s = getComputedStyle(document.activeElement); return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2`)).toBe(true);
      if (mode === Mode.Inline) {
        await app.press('Space');
        expect(await app.execute(`return document.activeElement.getAttribute('aria-expanded')`)).toBe('true');
        await app.press('Enter');
        expect(await app.execute(`return document.activeElement.getAttribute('aria-expanded')`)).toBe('false');
      } else {
        await app.press('Enter');
        expect(await overlayShown('mv-overlay')).toBe(true);
        await app.press('Escape');
        expect(await overlayShown('mv-overlay')).toBe(false);
        expect(await focusedPost()).toBe(0);
      }
      // Past the last post: the load-more control, and back.
      await app.press('End');
      await app.press('ArrowDown');
      expect(await app.execute(`return document.activeElement.classList.contains('tv-more-btn-load') || document.activeElement === document.querySelectorAll('.tv-row')[arguments[0]]`, total - 1)).toBe(true);
    });

    it('moves between cards along the reading direction and line by line', async () => {
      const total = await showTopic(Mode.Grid);
      expect(await tabStops()).toBe(1);
      const perLine = await app.execute<number>(`
        const cards = [...document.querySelectorAll('.mc-card:not(.mc-banner)')];
        const top = cards[0].getBoundingClientRect().top;
        return cards.findIndex((c) => c.getBoundingClientRect().top > top + 1);`);
      expect(perLine).toBeGreaterThanOrEqual(2);
      // The card right below the second one (a banner cell may take a place in the grid).
      const below = await app.execute<number>(`
        const cards = [...document.querySelectorAll('.mc-card:not(.mc-banner)')].map((c) => c.getBoundingClientRect());
        const from = cards[1];
        let best = -1;
        cards.forEach((c, i) => { if (Math.abs(c.left - from.left) < 2 && c.top > from.top + 1 && (best < 0 || c.top < cards[best].top)) best = i; });
        return best;`);
      expect(below).toBeGreaterThan(1);
      // The next card in reading order lies to the left in Hebrew, to the right in English.
      const side = await app.execute<number>(`
        const cards = document.querySelectorAll('.mc-card:not(.mc-banner)');
        return Math.sign(cards[1].getBoundingClientRect().left - cards[0].getBoundingClientRect().left);`);
      expect(side).toBe(rtl ? -1 : 1);
      await blur();
      const steps: Array<[string, number]> = [
        ['j', 0], [forward, 1], [forward, 2], [backward, 1], ['ArrowDown', below], ['ArrowUp', 1], ['End', total - 1], ['Home', 0], ['k', 0],
      ];
      for (const [key, expected] of steps) {
        await app.press(key);
        expect(await focusedPost(), key).toBe(expected);
      }
      expect(await app.execute('return window.scrollY')).toBe(0);
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await setSize(width, height);
        await app.screenshot(join(screenshots, `keys-card-focus-${language}-${width}x${height}.png`));
      }
      await app.press('Enter');
      expect(await overlayShown('mv-overlay')).toBe(true);
      await app.press('Escape');
      expect(await focusedPost()).toBe(0);
    });

    it('walks the sidebar rows with the arrows, one Tab stop, Enter and the sidebar letters on a focused row', async () => {
      await setSize(1280, 900);
      await showTopic(Mode.Window);
      await blur();
      const rows = `[...document.querySelectorAll('.mt-sidebar-row')]`;
      const stops = () => app.execute<string[]>(`return [...document.querySelectorAll('.mt-sidebar [tabindex="0"]')].map((e) => e.dataset.id ?? e.className)`);
      /** The focused row's channel and which of its controls holds the focus ('row' for the row itself). */
      const focused = () => app.execute<[string | null, string]>(`
        const a = document.activeElement; const row = a.closest('.mt-sidebar-row');
        return [row?.dataset.id ?? null, a === row ? 'row' : a.classList.contains('mt-sidebar-act') ? 'act' : a.classList.contains('mt-sidebar-health') ? 'health' : a.classList.contains('mt-sidebar-count-btn') ? 'count' : a.className];`);
      const shownChannels = () => app.execute<string[]>(`return [...document.querySelectorAll('.mt-sidebar-row.mt-active:not(.mt-sidebar-all)')].map((r) => r.dataset.id)`);
      // One Tab stop among the rows and their buttons: the first shown channel's row.
      expect(await stops()).toEqual(['gadgets_he']);
      expect(await app.execute(`return ${rows}.map((r) => r.tabIndex)`)).toEqual([-1, 0, -1]);
      // Tab from the sidebar's last header button reaches the list's one stop, and the next Tab leaves the list.
      await app.execute(`document.querySelector('.mt-sidebar-clear').disabled = false; document.querySelector('.mt-sidebar-clear').focus()`);
      await app.press('Tab');
      expect(await focused()).toEqual(['gadgets_he', 'row']);
      const scrolled = await app.execute<number>('return window.scrollY');
      // [key, focused row, focused control]
      const steps: Array<[string, string, string]> = [
        ['ArrowDown', 'tech_en', 'row'], ['ArrowDown', 'tech_en', 'row'], ['ArrowUp', 'gadgets_he', 'row'], ['Home', 'all', 'row'],
        ['End', 'tech_en', 'row'], [forward, 'tech_en', 'health'], [forward, 'tech_en', 'act'], [forward, 'tech_en', 'count'], [forward, 'tech_en', 'count'],
        [backward, 'tech_en', 'act'], ['ArrowUp', 'gadgets_he', 'row'], [backward, 'gadgets_he', 'row'], ['ArrowDown', 'tech_en', 'row'],
      ];
      for (const [key, row, control] of steps) {
        await app.press(key);
        expect(await focused(), key).toEqual([row, control]);
      }
      expect(await app.execute('return window.scrollY')).toBe(scrolled);
      expect(await stops()).toEqual(['tech_en']);
      expect(await app.execute(`const s = getComputedStyle(document.activeElement); return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2`)).toBe(true);
      for (const theme of ['light', 'dark']) {
        await app.execute(`if (arguments[0] === 'light') document.documentElement.removeAttribute('data-theme'); else document.documentElement.setAttribute('data-theme', arguments[0])`, theme);
        for (const [width, height] of [[800, 600], [1280, 900]]) {
          await setSize(width, height);
          await app.screenshot(join(screenshots, `keys-sidebar-focus-${theme}-${language}-${width}x${height}.png`));
        }
      }
      await app.execute(`document.documentElement.removeAttribute('data-theme')`);
      // Enter shows the focused row's channel alone; the rows are built again and the focus stays on it.
      await app.press('Enter');
      await app.waitFor(`return document.querySelectorAll('.mt-sidebar-row.mt-active:not(.mt-sidebar-all)').length === 1`);
      expect(await shownChannels()).toEqual(['tech_en']);
      expect(await focused()).toEqual(['tech_en', 'row']);
      expect(await stops()).toEqual(['tech_en']);
      // The sidebar's letters act with the focus on a row: A shows the channel above, D picks it for a new topic.
      await app.press('a');
      await app.waitFor(`return document.querySelector('.mt-sidebar-row[data-id="gadgets_he"]').classList.contains('mt-active')`);
      expect(await shownChannels()).toEqual(['gadgets_he']);
      expect(await focused()).toEqual(['tech_en', 'row']);
      await app.press('d');
      expect(await app.execute(`return document.querySelector('.mt-sidebar-row[data-id="gadgets_he"] .mt-sidebar-act').getAttribute('aria-pressed')`)).toBe('true');
      // The count button of a row shows or hides its channel from the keyboard too (past the
      // health and pick buttons).
      await app.press(forward);
      await app.press(forward);
      await app.press(forward);
      expect(await focused()).toEqual(['tech_en', 'count']);
      await app.press('Enter');
      await app.waitFor(`return document.querySelectorAll('.mt-sidebar-row.mt-active:not(.mt-sidebar-all)').length === 2`);
      expect(await focused()).toEqual(['tech_en', 'count']);
      await app.press('f');
    });

    it('walks the cards of both browsers by the layout, Enter picking or importing as a click does', async () => {
      await setSize(1280, 900);
      await showTopic(Mode.Window);
      const focusedCard = (selector: string) => app.execute<number>(`return [...document.querySelectorAll(arguments[0])].indexOf(document.activeElement)`, selector);
      /** The card right below card `from`, by the layout; the card after it along the line. */
      const neighbours = (selector: string, from: number) => app.execute<{ below: number; side: number }>(`
        const cards = [...document.querySelectorAll(arguments[0])].map((c) => c.getBoundingClientRect());
        const start = cards[arguments[1]];
        let below = -1;
        cards.forEach((c, i) => { if (Math.abs(c.left - start.left) < 2 && c.top > start.top + 1 && (below < 0 || c.top < cards[below].top)) below = i; });
        return { below, side: Math.sign(cards[arguments[1] + 1].left - start.left) };`, selector, from);

      // The popular channels: Tab from the controls reaches the first card, then its own Open button.
      await app.click('.cb-open-btn');
      await app.waitFor(`return document.querySelectorAll('.cc-card').length > 0`, 20000);
      await app.execute(`const a = document.querySelector('#global-al-overlay-0 .al-btn-primary'); if (a) a.click()`);
      expect(await app.execute(`return [...document.querySelectorAll('#cb-overlay [tabindex="0"]')].map((e) => e.className.split(' ')[0])`)).toEqual(['cc-card', 'cc-open']);
      await app.execute(`document.querySelector('.br-add').focus()`);
      await app.press('Tab');
      expect(await focusedCard('.cc-card')).toBe(0);
      const cards = await app.execute<number>(`return document.querySelectorAll('.cc-card').length`);
      const channelLayout = await neighbours('.cc-card', 1);
      expect(channelLayout.side).toBe(rtl ? -1 : 1);
      expect(channelLayout.below).toBeGreaterThan(2);
      for (const [key, expected] of [[forward, 1], [forward, 2], [backward, 1], ['ArrowDown', channelLayout.below], ['ArrowUp', 1], ['End', cards - 1], ['Home', 0], [backward, 0], ['ArrowUp', 0]] as const) {
        await app.press(key);
        expect(await focusedCard('.cc-card'), `channels ${key}`).toBe(expected);
      }
      const picked = () => app.execute<string>(`return document.activeElement.getAttribute('aria-checked')`);
      await app.press('Enter');
      expect(await picked()).toBe('true');
      await app.press('Space');
      expect(await picked()).toBe('false');
      await app.press('Tab');
      expect(await app.execute(`return document.activeElement === document.querySelector('.cc-card .cc-open')`)).toBe(true);
      await app.press('Tab', ['Shift']);
      expect(await focusedCard('.cc-card')).toBe(0);
      for (const theme of ['light', 'dark']) {
        await app.execute(`if (arguments[0] === 'light') document.documentElement.removeAttribute('data-theme'); else document.documentElement.setAttribute('data-theme', arguments[0])`, theme);
        await app.screenshot(join(screenshots, `keys-channel-browser-focus-${theme}-${language}-1280x900.png`));
      }
      await app.execute(`document.documentElement.removeAttribute('data-theme')`);
      await app.press('Escape');

      // The collections: the same keys over cards laid out in fewer, wider columns.
      await app.click('.tk-open-btn');
      await app.waitFor(`return document.querySelectorAll('.tk-card').length > 2`, 20000);
      await app.execute(`document.querySelector('#tk-overlay .br-language').focus()`);
      await app.press('Tab');
      expect(await focusedCard('.tk-card')).toBe(0);
      const total = await app.execute<number>(`return document.querySelectorAll('.tk-card').length`);
      const collectionLayout = await neighbours('.tk-card', 0);
      expect(collectionLayout.side).toBe(rtl ? -1 : 1);
      for (const [key, expected] of [[forward, 1], [backward, 0], ['ArrowDown', collectionLayout.below], ['ArrowUp', 0], ['End', total - 1], ['Home', 0]] as const) {
        await app.press(key);
        expect(await focusedCard('.tk-card'), `collections ${key}`).toBe(expected);
      }
      expect(await app.execute(`const s = getComputedStyle(document.activeElement); return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2`)).toBe(true);
      await app.screenshot(join(screenshots, `keys-collections-focus-${language}-1280x900.png`));
      // Enter imports the focused collection, as its button does: the report answers.
      await app.press('Enter');
      await app.waitFor(`return [...document.querySelectorAll('#mu-report-overlay, #conflict-overlay')].some((o) => o.style.display === 'flex')`, 10000);
      // The report (or the conflict question) closes with Escape, and the browser after it.
      for (let i = 0; i < 3 && (await app.execute<boolean>(`return [...document.querySelectorAll('.ov-overlay, [id$="-overlay"]')].some((o) => o.style.display === 'flex')`)); i++) await app.press('Escape');
    });

    it('walks the viewer with the arrows along the reading direction, the older one at the end of the line', async () => {
      await setSize(1280, 900);
      const total = await showTopic(Mode.Window);
      await blur();
      await app.press('j');
      await app.press('Enter');
      const position = () => app.execute<string>(`return document.querySelector('#mv-overlay .mv-position').textContent`);
      expect(await position()).toBe(`1 / ${total}`);
      const arrows = await app.execute<Record<string, unknown>>(`
        const older = document.querySelector('#mv-overlay .mv-arrow-older');
        const newer = document.querySelector('#mv-overlay .mv-arrow-newer');
        return { older: older.textContent, newer: newer.textContent,
                 olderOnRight: older.getBoundingClientRect().left > newer.getBoundingClientRect().left,
                 newerDisabled: newer.classList.contains('mv-disabled-btn') };`);
      expect(arrows).toEqual({ older: rtl ? '❮' : '❯', newer: rtl ? '❯' : '❮', olderOnRight: !rtl, newerDisabled: true });
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await setSize(width, height);
        await app.screenshot(join(screenshots, `keys-viewer-arrows-${language}-${width}x${height}.png`));
      }
      for (const [key, expected] of [[backward, 1], [forward, 2], [forward, 3], ['ArrowUp', 2], ['j', 3], ['k', 2], [backward, 1]] as const) {
        await app.press(key);
        expect(await position(), key).toBe(`${expected} / ${total}`);
      }
      await app.click('#mv-overlay .mv-arrow-older');
      expect(await position()).toBe(`2 / ${total}`);
      await app.press('Escape');
      expect(await overlayShown('mv-overlay')).toBe(false);
    });

    it('moves along the topic tabs and in the menus without scrolling the page', async () => {
      await setSize(1280, 900);
      await showTopic(Mode.Window, 2);
      await app.execute('window.scrollTo(0, 300)');
      const scrolled = await app.execute<number>('return window.scrollY');
      expect(scrolled).toBeGreaterThan(0);
      const tabs = () => app.execute<Array<[string, number]>>(`return [...document.querySelectorAll('.tt-tab')].map((t) => [t.textContent, t.tabIndex])`);
      const names = (await tabs()).map(([name]) => name);
      const first = names.indexOf(`Keys ${topics}`);
      expect(names.slice(first)).toEqual([`Keys ${topics}`, `Keys ${topics} 2`, `Keys ${topics} 3`]);
      // One Tab stop, on the chosen topic's tab.
      expect((await tabs()).map(([, stop]) => stop)).toEqual(names.map((_name, i) => (i === first ? 0 : -1)));
      await app.execute(`document.querySelector('.tt-tab.active').focus()`);
      const focusedTab = () => app.execute<string>(`return document.activeElement.textContent`);
      const last = names.length - 1;
      for (const [key, expected] of [[forward, first + 1], [forward, first + 2], [forward, first + 2], [backward, first + 1], ['Home', 0], ['End', last]] as const) {
        await app.press(key);
        expect(await focusedTab(), key).toBe(names[expected]);
      }
      expect((await tabs()).map(([, stop]) => stop)).toEqual(names.map((_name, i) => (i === last ? 0 : -1)));

      // The view-mode menu: Down opens it on the chosen item, the arrows walk it, Escape closes it.
      await app.execute(`document.querySelector('.vm-toggle').focus()`);
      await app.press('ArrowDown');
      const item = () => app.execute<string | null>(`return document.activeElement.classList.contains('tm-item') ? document.activeElement.dataset.mode : null`);
      expect(await item()).toBe(String(Mode.Window));
      for (const [key, expected] of [['ArrowDown', Mode.Grid], ['ArrowDown', Mode.Grid], ['ArrowUp', Mode.Window], ['Home', Mode.Inline], ['End', Mode.Grid]] as const) {
        await app.press(key);
        expect(await item(), key).toBe(String(expected));
      }
      await app.press('Escape');
      expect(await app.execute(`return document.querySelector('.vm-menu').classList.contains('show')`)).toBe(false);

      // The channel selector: Down opens it at the first name; the arrows go from row to row.
      await app.execute(`document.querySelector('.cs-header').focus()`);
      await app.press('ArrowDown');
      const row = () => app.execute<string | null>(`return document.activeElement.closest('.cs-row')?.dataset.id ?? null`);
      expect(await row()).toBe('all');
      await app.press('ArrowDown');
      expect(await row()).not.toBe('all');
      await app.press('ArrowUp');
      expect(await row()).toBe('all');
      await app.press('Escape');
      expect(await app.execute('return window.scrollY')).toBe(scrolled);
    });

    it('walks the topics that do not fit on the line, in their list, without scrolling the page', async () => {
      await setSize(800, 600);
      await showTopic(Mode.Window, 8);
      await app.waitFor(`return getComputedStyle(document.querySelector('.tt-overflow')).display !== 'none'`);
      await app.execute('window.scrollTo(0, 200)');
      const scrolled = await app.execute<number>('return window.scrollY');
      expect(scrolled).toBeGreaterThan(0);
      await app.execute(`document.querySelector('.tt-more').focus()`);
      await app.press('ArrowDown');
      const items = await app.execute<string[]>(`return [...document.querySelectorAll('.tt-drop-item')].filter((i) => i.style.display !== 'none').map((i) => i.textContent)`);
      expect(items.length).toBeGreaterThan(1);
      const focusedItem = () => app.execute<string>(`return document.activeElement.classList.contains('tt-drop-item') ? document.activeElement.textContent : ''`);
      expect(await focusedItem()).toBe(items[0]);
      for (const [key, expected] of [['ArrowDown', 1], ['ArrowUp', 0], ['ArrowUp', 0], ['End', items.length - 1], ['Home', 0]] as const) {
        await app.press(key);
        expect(await focusedItem(), key).toBe(items[expected]);
      }
      expect(await app.execute('return window.scrollY')).toBe(scrolled);
      await app.press('Escape');
      expect(await app.execute(`return document.activeElement.classList.contains('tt-more')`)).toBe(true);
    });

    it('lists every shortcut with "?", goes to the search with "/", and leaves typing alone', async () => {
      await setSize(1280, 900);
      await showTopic(Mode.Window);
      await blur();
      await app.press('?');
      expect(await overlayShown('sk-overlay')).toBe(true);
      const keys = await app.execute<string[]>(`return [...document.querySelectorAll('#sk-overlay .sk-key')].map((k) => k.textContent)`);
      for (const key of ['j', 'k', '/', 'Ctrl+F', 'r', 'F5', '?', 'Enter', 'Space', 'Escape', 'E', 'A', 'S', 'D', 'Z', 'F', 'X', 'O', 'P', 'I']) expect(keys, key).toContain(key);
      expect(await app.execute(`return document.querySelector('#sk-overlay .al-title').textContent`)).toBe(rtl ? 'קיצורי מקלדת' : 'Keyboard shortcuts');
      for (const [width, height] of [[800, 600], [1280, 900]]) {
        await setSize(width, height);
        await app.screenshot(join(screenshots, `keys-shortcuts-${language}-${width}x${height}.png`));
      }
      // Keys of the list do not act under it.
      await app.press('j');
      expect(await focusedPost()).toBe(-1);
      await app.press('Escape');
      expect(await overlayShown('sk-overlay')).toBe(false);

      await app.press('/');
      expect(await app.execute(`return document.activeElement.classList.contains('tb-search-input')`)).toBe(true);
      await app.pressKeys('jkr?');
      expect(await app.execute(`return document.activeElement.value`)).toBe('jkr?');
      expect(await overlayShown('sk-overlay')).toBe(false);
      await app.execute(`const i = document.activeElement; i.value = ''; i.dispatchEvent(new Event('input')); i.blur()`);
      await app.press('f', ['Control']);
      expect(await app.execute(`return document.activeElement.classList.contains('tb-search-input')`)).toBe(true);
      await app.execute('document.activeElement.blur()');

      // r and F5 fetch the channels again, and F5 never reloads the page.
      await app.execute('window.__sameLoad = true');
      for (const key of ['r', 'F5']) {
        const before = server.requests.filter((r) => r.path.startsWith('/s/')).length;
        await app.press(key);
        await sleep(1500);
        expect(server.requests.filter((r) => r.path.startsWith('/s/')).length, key).toBeGreaterThan(before);
        expect(await app.execute('return window.__sameLoad === true')).toBe(true);
      }
    });
  });

  it('closes every kind of dialog with Escape', async () => {
    await setLanguage('xx');
    await showTopic(Mode.Grid);
    const open: Array<[string, string, string]> = [
      ['message', `${hooks}.Alert.show('Saved')`, 'global-al-overlay-0'],
      ['report', `${hooks}.Alert.report('A long report')`, 'global-report-overlay-0'],
      ['confirmation', `window.__answer = 'none'; ${hooks}.Alert.confirm('Delete?').then((a) => { window.__answer = a; })`, 'global-confirm-overlay-0'],
      ['dangerous confirmation', `window.__answer = 'none'; ${hooks}.Alert.confirm('Delete?', '', 'Delete', true).then((a) => { window.__answer = a; })`, 'global-confirm-overlay-0'],
      ['channel browser', `document.querySelector('.tt-bar-buttons button:nth-child(2)').click()`, 'cb-overlay'],
      ['collections browser', `document.querySelector('.tt-bar-buttons button:nth-child(1)').click()`, 'tk-overlay'],
      ['post viewer', `document.querySelector('.mc-card:not(.mc-banner)').click()`, 'mv-overlay'],
      ['shortcuts list', `document.dispatchEvent(new KeyboardEvent('keydown', { key: '?', code: 'Slash', shiftKey: true, bubbles: true }))`, 'sk-overlay'],
    ];
    for (const [kind, script, id] of open) {
      await app.execute(script);
      await app.waitFor(`const o = document.getElementById(arguments[0]); return !!o && getComputedStyle(o).display !== 'none'`, 5000, id);
      await app.press('Escape');
      await app.waitFor(`return getComputedStyle(document.getElementById(arguments[0])).display === 'none'`, 3000, id).catch(() => undefined);
      expect(await overlayShown(id), kind).toBe(false);
      if (kind.includes('confirmation')) expect(await app.execute('return window.__answer'), kind).toBe(false);
    }
  });

  it('keeps an address in a Hebrew title readable from its start, and names both days in the header', async () => {
    await setLanguage('he');
    await setSize(800, 600);
    await showTopic(Mode.Window);
    const address = await app.execute<Record<string, unknown>>(`
      const addr = document.querySelector('.tv-title-text .mt-addr');
      const cell = addr.closest('.tv-cell-title').getBoundingClientRect();
      const box = addr.getBoundingClientRect();
      const style = getComputedStyle(addr);
      return { text: addr.textContent.slice(0, 12), direction: style.direction, cut: style.textOverflow,
               startInside: box.left >= cell.left - 1 && box.left <= cell.right, overflows: addr.scrollWidth > addr.clientWidth };`);
    expect(address).toEqual({ text: 'https://www.', direction: 'ltr', cut: 'ellipsis', startInside: true, overflows: true });
    await app.screenshot(join(screenshots, 'keys-rtl-address-he-800x600.png'));
    const range = await app.execute<string>(`return document.querySelector('.hd-range').textContent`);
    expect(range).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d – \d{4}-\d\d-\d\d \d\d:\d\d$/);
    // A native list follows the page's direction.
    expect(await app.execute(`const s = document.createElement('select'); s.append(new Option('אחת')); document.body.append(s);
      const style = getComputedStyle(s); const out = [style.direction, style.textAlign]; s.remove(); return out;`)).toEqual(['rtl', 'start']);
  });

  it('draws the chosen tab readably in every theme, also under the pointer and for a published topic', async () => {
    await setLanguage('xx');
    await setSize(1280, 900);
    await showTopic(Mode.Window, 1);
    // The pointer rests on the chosen tab (a click on it chooses it again).
    await app.clickAt('.tt-tab.active', 0, 0);
    await app.waitFor(`return document.querySelector('.tt-tab.active')?.matches(':hover')`);
    const ratios = await app.executeAsync<Record<string, number>>(`
      const done = arguments[arguments.length - 1];
      const parse = (c) => c.match(/[\\d.]+/g).slice(0, 3).map(Number);
      const lum = (rgb) => { const [r, g, b] = rgb.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }); return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
      const ratio = (a, b) => { const [hi, lo] = [lum(parse(a)), lum(parse(b))].sort((x, y) => y - x); return (hi + 0.05) / (lo + 0.05); };
      const tab = document.querySelector('.tt-tab.active');
      tab.classList.add('is-remote');
      const out = {};
      (async () => {
        for (const theme of ['light', 'dark', 'sunrise', 'nature', 'sky']) {
          if (theme === 'light') document.documentElement.removeAttribute('data-theme'); else document.documentElement.setAttribute('data-theme', theme);
          await new Promise((r) => requestAnimationFrame(r));
          const s = getComputedStyle(tab);
          out[theme] = Math.round(ratio(s.color, s.backgroundColor) * 100) / 100;
        }
        document.documentElement.removeAttribute('data-theme');
        done(out);
      })();`);
    for (const [theme, ratio] of Object.entries(ratios)) expect(ratio, theme).toBeGreaterThanOrEqual(4.5);
  });
});
