// The settings window in the real application, beside the main window: tabs and the address
// fragment, the theme across both windows, topics created, handed over, exported, imported and
// restored, the guide's links, and screenshots of every tab in both languages.
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';
import { hooks, launchApp, listFiles, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Shown means on screen: the element exists and neither it nor a parent is hidden. */
const visible = (css: string) => `const el = document.querySelector(${JSON.stringify(css)}); return !!el && el.getClientRects().length > 0;`;

/**
 * The system file chooser answers with `file` the next time the page opens it (WebDriver itself
 * cancels every chooser). The page's own chooser code runs as it does for a user.
 */
async function answerFileChooser(app: AppSession, name: string, text: string): Promise<void> {
  await app.execute(`
    const [name, text] = arguments;
    const click = HTMLInputElement.prototype.click;
    HTMLInputElement.prototype.click = function () {
      if (this.type !== 'file') return click.call(this);
      HTMLInputElement.prototype.click = click;
      const files = new DataTransfer();
      files.items.add(new File([text], name));
      this.files = files.files;
      this.dispatchEvent(new Event('change'));
    };`, name, text);
}

/** Chooses the option `value` of the select `css` as the user does. */
async function choose(app: AppSession, css: string, value: string): Promise<void> {
  await app.click(`${css} option[value="${value}"]`);
  await app.waitFor(`return document.querySelector(${JSON.stringify(css)}).value === arguments[0]`, 3000, value);
}

/** The open message dialog's title and text, then closes it with OK. */
async function dismissMessage(app: AppSession): Promise<{ title: string; text: string }> {
  const shown = await app.waitFor<{ title: string; text: string }>(`
    const open = [...document.querySelectorAll('[id^="global-al-overlay"]')].find((el) => el.style.display === 'flex');
    return open && { title: open.querySelector('.al-title').textContent, text: open.querySelector('.al-text').textContent };`);
  await app.execute(`[...document.querySelectorAll('[id^="global-al-overlay"]')].find((el) => el.style.display === 'flex').querySelector('.al-btn-primary').click()`);
  return shown;
}

/** Loads `path` in the current window as a fresh page (also when only the fragment differs) and waits for its start. */
async function openPage(app: AppSession, path: string): Promise<void> {
  await app.execute('window.__leaving = true');
  await app.navigate(path);
  await app.execute('if (window.__leaving) location.reload()');
  await app.waitFor(`return !window.__leaving && ${hooks}?.ready`);
}

/** The stored settings as the host keeps them on disk, key by key. */
const storedSettings = (app: AppSession) =>
  app.run<Record<string, string>>(`
    const stored = await window.__vantrellHost.invoke('storage:get', {});
    return Object.fromEntries(stored.filter(([key]) => key.startsWith('ss_')));`);

describe('settings window', () => {
  let app: AppSession;
  let mainWindow: string;
  let optionsWindow: string;

  const toMain = () => app.switchToWindow(mainWindow);
  const toOptions = () => app.switchToWindow(optionsWindow);
  const mainTopics = () => app.execute<Array<{ name: string; links: string[] }>>(
    `return ${hooks}.settings.localTopics.map((t) => ({ name: t.name, links: t.channels.map((c) => c.url) }))`);
  const backups = () => listFiles(app.downloadDir).filter((file) => /^Vantrell\/Vantrell-d-.*\.dat$/.test(file));
  const link = (name: string) => `${app.server.url}/s/${name}`;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    app = await launchApp();
    mainWindow = await app.currentWindow();
    // English for the texts the tests read; the screenshots cover Hebrew too.
    await app.run(`const s = ${hooks}.settings; s.locale = 'xx'; await s.save(); return true;`);
    await app.restart();
    mainWindow = await app.currentWindow();
    await app.execute(`window.__reloads = 0; ${hooks}.settings.onChange(() => { window.__reloads += 1; });`);
  });
  afterAll(async () => { await app?.close(); });

  it('opens from the main window on the topics tab; tabs name themselves in the address without history entries', async () => {
    await app.execute(`${hooks}.sendMessage({ action: 'openOptions' })`);
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 8000 }).toBe(2);
    optionsWindow = (await app.windowHandles()).find((handle) => handle !== mainWindow)!;
    await toOptions();
    await app.pageReady();
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#topics');
    expect(await app.execute('return document.title')).toBe('Vantrell - Dashboard');
    const active = () => app.execute<string>(`return document.querySelector('.nav-tab.active').dataset.tab + ' ' + document.querySelector('.tab-content.active').id`);
    expect(await active()).toBe('topics tab-topics');
    expect(await app.execute(`return [...document.querySelectorAll('.nav-tab')].map((b) => b.textContent)`))
      .toEqual(['Display', 'Main', 'Local topics', 'Channels', 'User guide', 'About']);

    const before = await app.execute<number>('return history.length');
    await app.click('[data-tab="global"]');
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#global');
    await app.click('[data-tab="about"]');
    expect(await active()).toBe('about tab-about');
    expect(await app.execute<number>('return history.length')).toBe(before);

    // The fragment of the main window's topic editor names no tab: the first one shows.
    await openPage(app, 'options/options.html#groups');
    expect(await active()).toBe('display tab-display');
    await openPage(app, 'options/options.html#about');
    expect(await active()).toBe('about tab-about');
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#about');
  });

  it('a theme saved in the settings window reaches the main window at once, and a theme key in the main window comes back', async () => {
    await toMain();
    await app.execute(`window.__theme = ${hooks}.Theme.start(${hooks}.settings)`);
    await toOptions();
    await app.click('[data-tab="display"]');
    await choose(app, '#tab-display select', 'dark');
    await app.execute('window.__staying = true');
    await app.click('#tab-display .st-btn-backup');
    await app.waitFor(`return document.documentElement.dataset.theme === 'dark'`);
    // The theme applies at once: the button confirms the save, with no dialog and no reload.
    await app.waitFor(`return document.querySelector('#tab-display .st-btn-backup').disabled`);
    expect(await app.execute(visible('[id^="global-al-overlay"] .al-wrapper'))).toBe(false);
    expect(await app.execute('return window.__staying === true')).toBe(true);

    await toMain();
    expect(await app.waitFor(`return document.documentElement.dataset.theme === 'dark'`)).toBe(true);
    // Two theme keys in the main window: dark, auto, sunrise.
    await app.execute('document.activeElement?.blur()');
    await app.pressKeys('ii');
    // The keys are handled after the driver's call returns; wait for the page to have seen both.
    expect(await app.waitFor(`return document.documentElement.dataset.theme === 'sunrise'`)).toBe(true);
    await toOptions();
    expect(await app.waitFor(`return document.documentElement.dataset.theme === 'sunrise'`)).toBe(true);
    expect(await app.execute(`return ${hooks}.settings.theme`)).toBe('sunrise');
    // The Display tab shows what the main window's key stored.
    expect(await app.execute(`return document.querySelector('#tab-display select').value`)).toBe('sunrise');
    await app.screenshot(join(screenshots, 'options-theme-sunrise.png'));
  });

  it('shows a stored value none of its options has as "(other)" and keeps it when saving', async () => {
    await toMain();
    await app.run(`const s = ${hooks}.settings; s.sideMode = 3; s.dateFormat = 'HH:mm'; await s.save(); return true;`);
    await toOptions();
    await openPage(app, 'options/options.html#global');
    const sidebar = await app.execute<{ value: string; label: string }>(`
      const select = document.querySelectorAll('#tab-global select')[1];
      return { value: select.value, label: select.selectedOptions[0].textContent };`);
    expect(sidebar).toEqual({ value: '3', label: '(other)' });
    const views = await app.execute<string[]>(`return [...document.querySelectorAll('#tab-global select')[0].options].map((o) => o.value)`);
    expect(views).toEqual(['1', '2', '3']);
    await app.click('#tab-global .st-btn-backup');
    await app.waitFor(`return document.querySelector('#tab-global .st-btn-backup').textContent === '✅ Saved successfully!'`);
    const reread = await app.run<{ side: number; date: string }>(`
      const s = new ${hooks}.Settings(); await s.load(false); return { side: s.sideMode, date: s.dateFormat };`);
    expect(reread).toEqual({ side: 3, date: 'HH:mm' });
    // The confirmation lasts two seconds, then the button is back.
    await app.waitFor(`const b = document.querySelector('#tab-global .st-btn-backup'); return !b.disabled && b.textContent.includes('Save')`, 4000);
  });

  it('creates a topic with three channels, refuses a duplicate first, and the main window has it', async () => {
    await openPage(app, 'options/options.html#topics');
    // Backups made within the same minute share a name; start from an empty folder.
    rmSync(join(app.downloadDir, 'Vantrell'), { recursive: true, force: true });
    await app.click('.tp-create');
    expect(await app.text('.te-title')).toBe('➕ Create a new topic');
    expect(await app.execute(visible('.st-tab-side .te-save'))).toBe(true);
    await app.type('#te-topic-name', 'Deals & tech');
    const rows: Array<[string, string]> = [['Deals', '@dealsil'], ['Tech review', 't.me/techreview'], ['Tech again', 't.me/s/TechReview']];
    for (const [i, [name, url]] of rows.entries()) {
      await app.click('.te-add-row');
      await app.type(`.te-row:nth-child(${i + 1}) .te-row-name`, name);
      await app.type(`.te-row:nth-child(${i + 1}) .te-row-url`, url);
    }
    await app.click('.te-save');
    expect(await dismissMessage(app)).toEqual({
      title: 'Duplicate entry',
      text: 'You have duplicate URLs in this topic. Each channel URL must be unique within the topic.',
    });
    expect(await app.execute(`return [...document.querySelectorAll('.te-row.has-duplicate')].length`)).toBe(2);
    await app.execute(`const input = document.querySelector('.te-row:nth-child(3) .te-row-url'); input.value = ''; input.dispatchEvent(new Event('input'));`);
    await app.type('.te-row:nth-child(3) .te-row-url', `${app.server.url}/s/quietchan`);
    await app.click('.te-row:nth-child(3) .te-row-btn');
    expect(await app.text('.te-row:nth-child(3) .te-row-label')).toBe('Tech again');
    await app.click('.te-save');

    await app.waitFor(visible('.tp-card'));
    expect(await app.text('.tp-card .tp-count')).toBe('Contains 3 channels');
    await expect.poll(() => backups().length, { timeout: 8000 }).toBe(1);
    await toMain();
    await app.waitFor(`return ${hooks}.settings.localTopics.length === 1`);
    expect(await mainTopics()).toEqual([{ name: 'Deals & tech', links: [link('dealsil'), link('techreview'), link('quietchan')] }]);
  });

  it('finishes channels picked in the main window in the editor overlay, into a new or an existing topic', async () => {
    await toMain();
    const open = (entries: unknown[]) => app.execute(`${hooks}.TopicEditorOverlay.open(arguments[0])`, entries);
    await open([{ name: 'Deals', url: link('dealsil') }, { name: 'Gadgets', url: 'https://t.me/gadgets_il' }]);
    await app.waitFor(visible('#settings-iframe-overlay iframe.settings-iframe'));
    await app.switchToFrame('#settings-iframe-overlay iframe.settings-iframe');
    await app.pageReady();
    await app.waitFor(visible('.te-form'));
    // A new topic with the two channels in edit mode, and the choice of an existing topic.
    expect(await app.execute(`return [...document.querySelectorAll('.te-row .te-row-url')].map((input) => input.value)`))
      .toEqual([link('dealsil'), 'https://t.me/gadgets_il']);
    expect(await app.execute(`return [...document.querySelectorAll('#te-merge-choice option')].map((o) => o.value + ' ' + o.textContent)`))
      .toEqual(['-1 ➕ Create new topic', '0 📂 Deals & tech']);
    expect(await app.execute('return location.hash')).toBe('#topics');

    // Into the existing topic: the channel it has already adds no second row.
    await choose(app, '#te-merge-choice', '0');
    await app.waitFor(`return document.querySelectorAll('.te-row').length === 4`);
    expect(await app.text('.te-title')).toBe('✏️ Edit topic: Deals & tech');
    await app.switchToFrame(null);
    await app.screenshot(join(screenshots, 'options-editor-overlay-xx-800x600.png'));
    await app.switchToFrame('#settings-iframe-overlay iframe.settings-iframe');
    await app.click('.te-save');
    await app.waitFor(visible('.tp-card'));
    await app.switchToFrame(null);
    // Saving leaves the overlay open on the list; the main window has the change.
    expect(await app.execute(visible('#settings-iframe-overlay iframe'))).toBe(true);
    await app.waitFor(`return ${hooks}.settings.localTopics[0]?.channels.length === 4`);
    expect((await mainTopics())[0].links.at(-1)).toBe(link('gadgets_il'));
    await app.click('#settings-iframe-overlay .ov-close');
    expect(await app.execute(visible('#settings-iframe-overlay .ov-dialog'))).toBe(false);

    // Back without saving closes the overlay and stores nothing.
    await open([{ name: 'XSS', url: '@xsschan' }]);
    await app.waitFor(visible('#settings-iframe-overlay iframe.settings-iframe'));
    await app.switchToFrame('#settings-iframe-overlay iframe.settings-iframe');
    await app.pageReady();
    await app.waitFor(visible('.te-cancel'));
    await app.click('.te-cancel');
    await app.switchToFrame(null);
    await app.waitFor(`return document.getElementById('settings-iframe-overlay').style.display === 'none'`);
    expect((await mainTopics()).map((topic) => topic.name)).toEqual(['Deals & tech']);

    // Escape in the editor closes it too.
    await open([{ name: 'XSS', url: '@xsschan' }]);
    await app.waitFor(visible('#settings-iframe-overlay iframe.settings-iframe'));
    await app.switchToFrame('#settings-iframe-overlay iframe.settings-iframe');
    await app.pageReady();
    await app.waitFor(visible('.te-form'));
    await app.execute('document.activeElement?.blur()');
    await app.pressKeys('\uE00C');
    await app.switchToFrame(null);
    await app.waitFor(`return document.getElementById('settings-iframe-overlay').style.display === 'none'`);
  });

  it("an override edited here applies at once to the main window's active topic", async () => {
    await toMain();
    await app.execute(`const s = ${hooks}.settings; s.setActiveTopic(s.localTopics[0]);`);
    expect(await app.execute(`return ${hooks}.settings.ef_tableMode`)).toBe(3);
    await toOptions();
    await openPage(app, 'options/options.html#topics');
    await app.click('.tp-card:nth-child(1) .tp-btn-edit');
    await app.waitFor(visible('.te-form'));
    await app.click('.te-overrides .te-section-head');
    const defaultView = '.te-overrides .st-row:nth-child(2) select';
    await choose(app, defaultView, '2');
    expect(await app.text('.te-overrides .te-badge')).toBe('1');
    await app.click('.te-save');
    await app.waitFor(visible('.tp-card'));
    await toMain();
    await app.waitFor(`return ${hooks}.settings.ef_tableMode === 2`);
    expect(await app.execute(`return ${hooks}.settings.ef_activeTopic.name`)).toBe('Deals & tech');
    await toOptions();
  });

  it('exports two topics as a collection file and imports it into a fresh data directory', async () => {
    await toOptions();
    await openPage(app, 'options/options.html#topics');
    // A second topic through the editor.
    await app.click('.tp-create');
    await app.type('#te-topic-name', 'חדשות');
    await app.click('.te-add-row');
    await app.type('.te-row-name', 'Quiet');
    await app.type('.te-row-url', '@quietchan');
    await app.click('.te-save');
    await app.waitFor(`return document.querySelectorAll('.tp-card').length === 2`);

    await app.click('.tp-card:nth-child(1) .tp-check');
    await app.click('.tp-card:nth-child(2) .tp-check');
    expect(await app.text('.tp-export')).toBe('📤 Export collection (2)');
    await app.click('.tp-export');
    await app.waitFor(visible('#export-collection-overlay .ex-form'));
    await app.click('#export-collection-overlay .ex-export');
    expect(await dismissMessage(app)).toEqual({ title: 'Error', text: 'Please enter a collection name.' });
    expect(await app.execute(visible('#export-collection-overlay .ex-form'))).toBe(true);
    await app.type('#ex-name', 'Best News!');
    await choose(app, '#ex-locale', 'he');
    await app.click('#export-collection-overlay .ex-export');
    const file = join(app.downloadDir, 'best_news__collection.dat');
    await expect.poll(() => existsSync(file), { timeout: 8000 }).toBe(true);
    await app.waitFor(`return document.querySelector('.tp-export').textContent === '📤 Export collection (0)'`);
    expect(readFileSync(file, 'utf8')).toMatch(/^TABG/);

    const fresh = await launchApp({ server: app.server, page: 'options/options.html#topics' });
    try {
      await answerFileChooser(fresh, 'best_news__collection.dat', readFileSync(file, 'utf8'));
      await fresh.click('.tp-import');
      const report = await fresh.waitFor<string>(`
        const el = document.getElementById('mu-report-overlay');
        return el && el.style.display === 'flex' && el.textContent;`);
      expect(report).toContain('Deals & tech');
      expect(report).toContain('חדשות');
      await fresh.click('#mu-report-overlay .al-btn-primary');
      await fresh.waitFor(`return document.querySelectorAll('.tp-card').length === 2`);
      const imported = await fresh.execute(`return ${hooks}.settings.localTopics.map((t) => [t.name, t.channels.length])`);
      expect(imported).toEqual([['Deals & tech', 4], ['חדשות', 1]]);
      await expect.poll(() => listFiles(fresh.downloadDir).filter((f) => f.startsWith('Vantrell/')).length, { timeout: 8000 }).toBe(1);
      // Cancelling the chooser does nothing.
      await fresh.click('.tp-import');
      await sleep(300);
      expect(await fresh.execute(visible('#mu-report-overlay .al-wrapper'))).toBe(false);
    } finally {
      await fresh.close();
    }
  });

  it('restores a backup made by the save button: the stored settings come back byte for byte', async () => {
    await openPage(app, 'options/options.html#global');
    await choose(app, '#tab-global select', '1');
    await app.type('#tab-global textarea', 'spam, ספאם\uE007scam');
    rmSync(join(app.downloadDir, 'Vantrell'), { recursive: true, force: true });
    await app.click('#tab-global .st-btn-backup');
    await expect.poll(() => backups().length, { timeout: 8000 }).toBe(1);
    const backupText = readFileSync(join(app.downloadDir, backups()[0]), 'utf8');
    const saved = await storedSettings(app);
    expect(await app.execute(`return ${hooks}.settings.filterWords`)).toEqual(['spam', 'ספאם', 'scam']);
    const counted = (n: number) => (n === 1 ? '1 channel' : n === 2 ? '2 channels' : `${n} channels`);
    const brought = (await app.execute<Array<[string, number]>>(`return ${hooks}.settings.localTopics.map((t) => [t.name, t.channels.length])`))
      .map(([name, count]) => `• ${name} (${counted(count)})`).join('\n');
    const question = `
      const open = [...document.querySelectorAll('[id^="global-confirm-overlay"]')].find((el) => el.style.display === 'flex');
      return open && { title: open.querySelector('.al-title').textContent, text: open.querySelector('.al-text').textContent };`;
    await openPage(app, 'options/options.html#topics');
    // Restoring over the same topics names them as the ones replaced; "Cancel" leaves everything.
    await answerFileChooser(app, backups()[0], backupText);
    await app.click('#tab-topics .st-btn-backup:nth-child(2)');
    expect(await app.waitFor(question)).toEqual({
      title: 'Restore this backup?',
      text: `Your settings and these topics will be replaced:\n${brought}\n\nThe backup brings these topics:\n${brought}`,
    });
    await app.click('[id^="global-confirm-overlay"] .al-btn-secondary');
    expect(await storedSettings(app)).toEqual(saved);

    // Changed afterwards: every topic deleted and another word list saved.
    await app.click('.tp-delete-all');
    await app.waitFor(visible('[id^="global-confirm-overlay"] .al-btn-danger'));
    await app.click('[id^="global-confirm-overlay"] .al-btn-danger');
    await app.waitFor(visible('.tp-empty'));
    await app.run(`const s = ${hooks}.settings; s.filterWords = ['other']; await s.save(); return true;`);
    expect(await storedSettings(app)).not.toEqual(saved);

    // A damaged file changes nothing and says so.
    await answerFileChooser(app, 'broken.dat', backupText.slice(0, 50));
    await app.click('#tab-topics .st-btn-backup:nth-child(2)');
    expect(await dismissMessage(app)).toEqual({ title: 'System error', text: 'Error importing file.' });

    // Before anything is replaced the user is told what will be, and may say no.
    await answerFileChooser(app, backups()[0], backupText);
    await app.click('#tab-topics .st-btn-backup:nth-child(2)');
    expect(await app.waitFor(question)).toEqual({
      title: 'Restore this backup?',
      text: 'Your settings will be replaced (you have no topics now).\n\nThe backup brings these topics:\n' + brought,
    });
    await app.click('[id^="global-confirm-overlay"] .al-btn-secondary');
    await app.waitFor(`return ![...document.querySelectorAll('[id^="global-confirm-overlay"]')].some((el) => el.style.display === 'flex')`);
    expect(await app.execute(`return ${hooks}.settings.filterWords`)).toEqual(['other']);

    await answerFileChooser(app, backups()[0], backupText);
    await app.click('#tab-topics .st-btn-backup:nth-child(2)');
    await app.waitFor(question);
    await app.screenshot(join(screenshots, 'restore-question-xx.png'));
    await app.click('[id^="global-confirm-overlay"] .al-btn-danger');
    expect(await dismissMessage(app)).toEqual({ title: 'Backup restored', text: `Restored the settings and these topics:\n${brought}` });
    // The topics tab draws itself again instead of reloading the page.
    await app.waitFor(`return document.querySelectorAll('.tp-card').length === 2`);
    expect(await storedSettings(app)).toEqual(saved);
  });

  it('the help tab shows the built-in help, whose online guide link and the About tab leave the window their own ways', async () => {
    await toMain();
    await app.execute(`window.__channels = []; window.addEventListener('open-channel-host', (e) => window.__channels.push(e.detail.url));`);
    await toOptions();
    await openPage(app, 'options/options.html#help');
    const opened = app.openedUrls().length;
    await app.switchToFrame('.help-frame');
    await app.waitFor(`return document.querySelectorAll('.hp-section').length > 0`);
    expect(await app.execute(`return location.pathname`)).toBe('/help/help.html');
    await app.switchToFrame(null);
    // The configured guide is linked above the help, leaving through the router like any web address.
    expect(await app.execute(`return document.querySelector('#tab-help .guide-link')?.getAttribute('href')`)).toBe(`${app.server.url}/files/guide.html`);

    await app.click('[data-tab="about"]');
    await app.click('.ab-link-btn');
    await toMain();
    const channels = await app.waitFor<string[]>('return window.__channels.length >= 1 && window.__channels');
    expect(channels).toEqual([link('vantrell')]);
    expect(app.openedUrls().slice(opened)).toEqual([]);
  });

  it('a language chosen and saved applies at once: both windows start again in it, without a dialog', async () => {
    await toMain();
    await app.execute('window.__before = true');
    await toOptions();
    await openPage(app, 'options/options.html#display');
    await choose(app, '#tab-display select:has(option[value="he"])', 'he');
    await app.execute('window.__leaving = true');
    await app.click('#tab-display .st-btn-backup');
    await app.waitFor(`return !window.__leaving && ${hooks}?.ready`);
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#display');
    expect(await app.execute('return [document.body.className, document.title]')).toEqual(['lang-he', 'Vantrell - לוח בקרה']);
    // Saving again changes no display setting: the button confirms, no dialog.
    await app.click('#tab-display .st-btn-backup');
    await app.waitFor(`return document.querySelector('#tab-display .st-btn-backup').disabled`);
    expect(await app.execute(visible('[id^="global-al-overlay"] .al-wrapper'))).toBe(false);

    // The main window started its page again by itself.
    await toMain();
    await app.waitFor(`return !window.__before && ${hooks}?.ready && document.body.className.includes('lang-he')`);
    await app.run(`const s = ${hooks}.settings; s.locale = 'xx'; await s.save(); return true;`);
    await app.waitFor(`return ${hooks}?.ready && document.body.className.includes('lang-xx')`, 15000);
    await toOptions();
    await app.waitFor(`return ${hooks}?.ready && document.body.className.includes('lang-xx')`, 15000);
  });

  it('shows the settings window in each theme', async () => {
    await toOptions();
    await app.setWindowSize(1280, 900);
    for (const theme of ['light', 'dark', 'sunrise', 'nature', 'sky']) {
      await app.run(`const s = ${hooks}.settings; s.theme = arguments[0]; await s.save(); return true;`, theme);
      await openPage(app, 'options/options.html#global');
      expect(await app.execute('return document.documentElement.dataset.theme ?? "light"')).toBe(theme);
      await app.screenshot(join(screenshots, `options-theme-${theme}.png`));
    }
  });

  it.each([
    ['he', 800, 600],
    ['he', 1280, 900],
    ['xx', 800, 600],
    ['xx', 1280, 900],
  ] as const)('screenshots of every tab and the editor in %s at %d×%d', async (language, width, height) => {
    await toOptions();
    await app.run(`const s = ${hooks}.settings; s.locale = arguments[0]; s.theme = 'light'; await s.save(); return true;`, language);
    await app.setWindowSize(width, height);
    const shot = async (name: string) => {
      await sleep(250);
      await app.screenshot(join(screenshots, `options-${name}-${language}-${width}x${height}.png`));
    };
    for (const tab of ['display', 'global', 'topics', 'help', 'about']) {
      await openPage(app, `options/options.html#${tab}`);
      expect(await app.execute('return document.body.className')).toContain(`lang-${language}`);
      await shot(tab);
    }
    await openPage(app, 'options/options.html#topics');
    await app.click('.tp-card:nth-child(1) .tp-btn-edit');
    await app.waitFor(visible('.te-form'));
    await app.click('.te-overrides .te-section-head');
    await app.execute(`document.querySelector('.te-overrides .st-check').click(); window.scrollTo(0, 0);`);
    await shot('editor');
    // Saved: the list back in place, and where the backup went.
    await app.click('.te-save');
    await app.waitFor(`return [...document.querySelectorAll('.st-backup-note')].some((note) => note.getClientRects().length > 0)`);
    await shot('saved');
  });
});
