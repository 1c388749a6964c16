// A new user's first steps in the real application: the first alert asks whether desktop
// notifications may show (in the interface language) and then shows it; an alert the desktop did
// not take is not counted as shown; the Main tab shows and changes the decision. The settings
// window asks before unsaved edits are left behind (a tab, or the window closed by the window
// manager), says where each backup went and keeps the newest 20 of them. A saved language applies
// at once in both windows.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const ALERT_WORD = 'Zephyrdeal';
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe('first start', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;
  let mainWindow = '';

  const permissionsFile = () => join(app.dataDir, 'profile/data/notification-permissions.json');
  const dialogText = () => app.execute<string | null>(`
    const box = [...document.querySelectorAll('[id^="global-confirm-overlay"]')].find((el) => el.style.display !== 'none');
    return box ? box.textContent : null;`);
  const answer = (label: string) => app.execute(`
    const box = [...document.querySelectorAll('[id^="global-confirm-overlay"]')].find((el) => el.style.display !== 'none');
    [...box.querySelectorAll('button')].find((b) => b.textContent === arguments[0]).click();`, label);
  /** Closes the settings window from its page and goes back to the main window. */
  async function closeOptions(): Promise<void> {
    await app.execute('setTimeout(() => window.close(), 0)');
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 10000 }).toBe(1);
    await app.switchToWindow(mainWindow);
  }
  /** When the newest backup was written (0: none). */
  const newestBackup = () => Math.max(0, ...backups().filter((name) => name.startsWith('Vantrell-d-'))
    .map((name) => statSync(join(app.downloadDir, 'Vantrell', name)).mtimeMs));
  const backups = () => {
    const folder = join(app.downloadDir, 'Vantrell');
    return existsSync(folder) ? readdirSync(folder).sort() : [];
  };

  /** A channel whose newest post, minutes old, holds the alert word. */
  function writeAlertChannel(name: string, text: string): void {
    writeReadingChannels(join(dir, 'channels'), server.url, [{
      name,
      title: name,
      pages: [[{ text, ageHours: 0.05 }, { text: 'An older post', ageHours: 2 }]],
    }]);
  }

  /**
   * Stores one topic of `channels` and the language, then the alert word. A changed language starts
   * the page again; the alert word comes only after that, so the page that goes away raises nothing.
   */
  async function storeSettings(locale: string, channels: string[]): Promise<void> {
    await app.run(`
      const [locale, urls] = arguments;
      const { settings, Topic } = ${hooks};
      settings.localTopics = [await Topic.fromJson({ name: 'Alerts', channels: urls.map((url, i) => ({ name: 'Channel ' + i, url })) })];
      settings.locale = locale;
      settings.notifyWords = [];
      settings.refreshInterval = 0;
      await settings.save();
      return true;`, locale, channels.map((name) => `${server.url}/s/${name}`));
    await sleep(800);
    await app.waitFor(`return ${hooks}?.ready && document.body.classList.contains('lang-' + arguments[0])`, 15000, locale);
    // The page's own load ends before the alert word exists, so it raises nothing.
    await app.run(`await ${hooks}.controller.settled(); return true`);
    await app.run(`const { settings } = ${hooks}; settings.notifyWords = [arguments[0]]; await settings.save(); return true;`, ALERT_WORD);
  }

  async function openMain(): Promise<void> {
    await app.switchToWindow(mainWindow);
    await app.navigate(`index.html?load=${Date.now()}#1`);
    await app.pageReady();
  }

  async function openOptions(fragment: string): Promise<string> {
    await app.switchToWindow(mainWindow);
    await app.execute(`${hooks}.openUrlInHost(location.origin + '/options/options.html#' + arguments[0])`, fragment);
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 10000 }).toBe(2);
    const handle = (await app.windowHandles()).find((h) => h !== mainWindow)!;
    await app.switchToWindow(handle);
    await app.pageReady();
    return handle;
  }

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-first-'));
    execFileSync('mkdir', ['-p', join(dir, 'channels'), join(dir, 'v1')]);
    server = await startServer({ channelsDir: join(dir, 'channels'), dataDir: join(dir, 'v1') });
    app = await launchApp({ server });
    mainWindow = await app.currentWindow();
  }, 120_000);

  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it.each([
    ['xx', 'Allow', 'Desktop notifications'],
    ['he', 'אפשר', 'התראות בשולחן העבודה'],
  ])('asks in language %s before the first alert of a fresh data folder, then notifies', async (locale, allow, title) => {
    rmSync(permissionsFile(), { force: true });
    await app.restart();
    mainWindow = await app.currentWindow();
    const channel = `first${locale}`;
    writeAlertChannel(channel, `${ALERT_WORD} ${locale} offer`);
    await storeSettings(locale, [channel]);
    const before = app.notifications().length;
    await openMain();

    await expect.poll(dialogText, { timeout: 20000 }).toContain(title);
    await app.screenshot(join(screenshots, `notification-question-${locale}.png`));
    expect(app.notifications().length).toBe(before);
    await answer(allow);
    await expect.poll(() => app.notifications().length - before, { timeout: 10000 }).toBe(1);
    expect(app.notifications().at(-1)!.body).toContain(`${ALERT_WORD} ${locale} offer`);
    expect(JSON.parse(readFileSync(permissionsFile(), 'utf8'))).toEqual({ allowed: ['app://localhost'], denied: [] });
  });

  it('does not count an alert the desktop did not take, and shows it once the desktop is back', async () => {
    writeAlertChannel('awayserver', `${ALERT_WORD} while away`);
    await storeSettings('xx', ['awayserver']);
    writeFileSync(join(app.dataDir, 'notifications.log.fail'), '');
    const before = app.notifications().length;
    await openMain();
    await app.run(`await ${hooks}.controller.settled(); return true`);
    await sleep(1500);
    expect(app.notifications().length).toBe(before);
    expect(await dialogText()).toBeNull();

    // A refresh brings no new post; the next load of the topic alerts it.
    rmSync(join(app.dataDir, 'notifications.log.fail'));
    await openMain();
    await expect.poll(() => app.notifications().slice(before).map((n) => n.body), { timeout: 10000 })
      .toEqual([expect.stringContaining(`${ALERT_WORD} while away`)]);
  });

  it('shows the decision in the Main tab and changes it there', async () => {
    await openOptions('global');
    const select = 'select.st-notifications';
    await app.waitFor(`return document.querySelector('${select}')?.value === 'granted'`);
    await app.execute(`const s = document.querySelector('${select}'); s.value = 'denied'; s.dispatchEvent(new Event('change'));`);
    await expect.poll(() => JSON.parse(readFileSync(permissionsFile(), 'utf8')), { timeout: 5000 })
      .toEqual({ allowed: [], denied: ['app://localhost'] });
    await app.execute(`const s = document.querySelector('${select}'); s.value = 'default'; s.dispatchEvent(new Event('change'));`);
    await expect.poll(() => JSON.parse(readFileSync(permissionsFile(), 'utf8')), { timeout: 5000 })
      .toEqual({ allowed: [], denied: [] });
    await closeOptions();
  });

  describe('unsaved edits in the settings window', () => {
    const EDITS: Array<[string, string, string, string]> = [
      // tab, control, value typed or chosen, the setting it changes
      ['global', '.st-textarea', 'hidden-word', 'filterWords'],
      ['display', 'select.st-select:nth-of-type(1)', 'dark', 'theme'],
    ];

    async function edit(css: string, value: string): Promise<void> {
      await app.execute(`
        const el = [...document.querySelectorAll('.tab-content.active ' + arguments[0])][0];
        el.value = arguments[1];
        el.dispatchEvent(new Event(el.tagName === 'TEXTAREA' ? 'input' : 'change'));`, css, value);
    }
    const stored = (field: string) => app.run(`
      const s = new ${hooks}.Settings(); await s.load(false); return s[arguments[0]];`, field);

    it.each(EDITS)('leaving tab %s asks; Cancel (Escape) stays, Discard drops, Save stores', async (tab, css, value, field) => {
      await storeSettings('xx', []);
      await openOptions(tab);
      const original = await stored(field);
      const other = tab === 'global' ? 'display' : 'global';
      const leave = () => app.execute(`document.querySelector('.nav-tab[data-tab="${other}"]').click()`);
      const shown = () => app.execute<string>(`return document.querySelector('.nav-tab.active').dataset.tab`);

      await edit(css, value);
      await leave();
      await expect.poll(dialogText, { timeout: 5000 }).toContain('Unsaved changes');
      await app.screenshot(join(screenshots, `unsaved-question-${tab}.png`));
      await app.press('Escape');
      await expect.poll(dialogText, { timeout: 5000 }).toBeNull();
      expect(await shown()).toBe(tab);

      await leave();
      await expect.poll(dialogText, { timeout: 5000 }).toContain('Unsaved changes');
      await answer('Discard');
      await expect.poll(shown, { timeout: 10000 }).toBe(other);
      expect(await stored(field)).toEqual(original);

      await app.execute(`document.querySelector('.nav-tab[data-tab="${tab}"]').click()`);
      await edit(css, value);
      await leave();
      await expect.poll(dialogText, { timeout: 5000 }).toContain('Unsaved changes');
      const asked = Date.now() - 1000;
      await answer('Save');
      await expect.poll(shown, { timeout: 10000 }).toBe(other);
      const saved = await stored(field);
      expect(Array.isArray(saved) ? saved : [saved]).toEqual([value]);
      await expect.poll(newestBackup, { timeout: 8000 }).toBeGreaterThan(asked);
      await closeOptions();
    });

    it('asks before the window manager closes the window, and says where the backup went', async () => {
      await storeSettings('xx', []);
      await openOptions('global');
      await edit('.st-textarea', 'kept-word');
      const env = { ...process.env, DISPLAY: inject('display') };
      const closeFromWindowManager = () => execFileSync('python3', [join(projectRoot, 'tests/e2e/stubs/close-window.py'), 'Vantrell Settings'], { env, timeout: 10000 });
      closeFromWindowManager();
      await expect.poll(dialogText, { timeout: 5000 }).toContain('Unsaved changes');
      await answer('Cancel');
      expect((await app.windowHandles()).length).toBe(2);

      await app.execute(`document.querySelector('.tab-content.active .st-btn-backup').click()`);
      await expect.poll(() => app.text('.tab-content.active .st-backup-place'), { timeout: 8000 })
        .toBe(`Backup saved in ${join(app.downloadDir, 'Vantrell')}`);
      await app.screenshot(join(screenshots, 'backup-place-xx.png'));
      await app.execute(`document.querySelector('.tab-content.active .st-backup-note button').click()`);
      await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain(join(app.downloadDir, 'Vantrell'));

      await edit('.st-textarea', 'another-word');
      closeFromWindowManager();
      await expect.poll(dialogText, { timeout: 5000 }).toContain('Unsaved changes');
      await answer('Save');
      await expect.poll(async () => (await app.windowHandles()).length, { timeout: 10000 }).toBe(1);
      await app.switchToWindow(mainWindow);
      expect(await stored('filterWords')).toEqual(['another-word']);
    });

    it('keeps the newest 20 backups in the backup folder and leaves other files there alone', async () => {
      const folder = join(app.downloadDir, 'Vantrell');
      execFileSync('mkdir', ['-p', folder]);
      for (let day = 1; day <= 25; day++) {
        const name = `Vantrell-d-2020-01-${String(day).padStart(2, '0')}_10_00.dat`;
        writeFileSync(join(folder, name), 'old');
        execFileSync('touch', ['-d', `2020-01-${String(day).padStart(2, '0')} 10:00`, join(folder, name)]);
      }
      writeFileSync(join(folder, 'notes.txt'), 'mine');
      await openMain();
      expect(await app.run(`return ${hooks}.settings.backupData()`)).toBe(true);
      await expect.poll(() => backups().filter((name) => name.startsWith('Vantrell-d-')).length, { timeout: 8000 }).toBe(20);
      const left = backups();
      expect(left).toContain('notes.txt');
      // Every backup of today stays; the oldest backups made way for them.
      const today = left.filter((name) => name.startsWith('Vantrell-d-') && !name.startsWith('Vantrell-d-2020'));
      const old = Array.from({ length: 25 }, (_, i) => `Vantrell-d-2020-01-${String(i + 1).padStart(2, '0')}_10_00.dat`);
      expect(today.length).toBeGreaterThan(0);
      expect(left.filter((name) => name.startsWith('Vantrell-d-2020'))).toEqual(old.slice(25 - (20 - today.length)));
    });
  });

  it('applies a saved language in both windows at once, keeping the topic', async () => {
    writeAlertChannel('langchan', 'A quiet post');
    await storeSettings('xx', ['langchan']);
    await openMain();
    await app.waitFor(`return document.body.classList.contains('lang-xx')`);
    await app.run(`await ${hooks}.controller.settled(); return true`);
    const address = await app.execute<string>('return location.hash');
    await openOptions('display');
    await app.execute(`
      const select = [...document.querySelectorAll('.tab-content.active select')].find((s) => [...s.options].some((o) => o.value === 'he'));
      select.value = 'he';
      select.dispatchEvent(new Event('change'));
      document.querySelector('.tab-content.active .st-btn-backup').click();`);
    await app.waitFor(`return document.body.classList.contains('lang-he') && location.hash === '#display'`, 15000);
    await app.pageReady();
    await app.screenshot(join(screenshots, 'settings-after-language-he.png'));
    await closeOptions();
    await app.waitFor(`return document.body.classList.contains('lang-he')`, 15000);
    expect(await app.execute<string>('return location.hash')).toBe(address);
    await app.screenshot(join(screenshots, 'main-after-language-he.png'));
  });

  it.each([
    ['he', 800, 600],
    ['he', 1280, 900],
    ['xx', 800, 600],
    ['xx', 1280, 900],
  ])('shows the new dialogs and notes in language %s at %i×%i', async (locale, width, height) => {
    await storeSettings(locale, []);
    await openMain();
    await app.setWindowSize(width, height);
    await app.execute(`window.__vantrellHost.invoke('notifications:decide', { allowed: null })`);
    await app.execute(`void ${hooks}.sendMessage({ action: 'showNotify', title: 't', message: 'm' })`);
    await expect.poll(dialogText, { timeout: 5000 }).not.toBeNull();
    await app.screenshot(join(screenshots, `notification-question-${locale}-${width}.png`));
    await app.press('Escape');

    await openOptions('global');
    await app.setWindowSize(width, height);
    await app.execute(`document.querySelector('.tab-content.active .st-btn-backup').click()`);
    await app.waitFor(`return document.querySelector('.tab-content.active .st-backup-place')`, 8000);
    await app.screenshot(join(screenshots, `settings-main-tab-${locale}-${width}.png`));
    await app.execute(`
      const el = document.querySelector('.tab-content.active .st-textarea');
      el.value = 'edited'; el.dispatchEvent(new Event('input'));
      document.querySelector('.nav-tab[data-tab="display"]').click();`);
    await expect.poll(dialogText, { timeout: 5000 }).not.toBeNull();
    await app.screenshot(join(screenshots, `unsaved-question-${locale}-${width}.png`));
    await answer(locale === 'he' ? 'ביטול השינויים' : 'Discard');
    await closeOptions();
  });
});
