// The page bridge in the real application: two windows sharing storage, the URL router,
// notifications, and the dialogs in both languages.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';
import { hooks as bridge, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');

describe('page bridge', () => {
  let app: AppSession;
  let mainWindow: string;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    app = await launchApp();
    mainWindow = await app.currentWindow();
  });
  afterAll(async () => { await app?.close(); });

  async function optionsWindow(): Promise<string> {
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 8000 }).toBe(2);
    return (await app.windowHandles()).find((handle) => handle !== mainWindow)!;
  }

  it('opens the settings window once and only focuses it afterwards', async () => {
    await app.execute(`${bridge}.openUrlInHost(location.origin + '/options/options.html#topics')`);
    const options = await optionsWindow();
    await app.switchToWindow(options);
    await app.pageReady();
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#topics');
    expect(await app.execute('return document.title')).toBe('Vantrell - לוח בקרה');

    await app.switchToWindow(mainWindow);
    await app.execute(`${bridge}.openUrlInHost(location.origin + '/options/options.html#general')`);
    await app.execute(`${bridge}.sendMessage({ action: 'openOptions' })`);
    await new Promise((r) => setTimeout(r, 500));
    expect((await app.windowHandles()).length).toBe(2);
    await app.switchToWindow(options);
    expect(await app.currentUrl()).toBe('app://localhost/options/options.html#topics');
    await app.switchToWindow(mainWindow);
  });

  it('delivers a storage write in the settings window to the main window, lists intact', async () => {
    await app.execute(`
      window.__changes = [];
      ${bridge}.storage.onChanged.addListener((changes, area) => window.__changes.push({ changes, area }));`);
    const entries = [{ name: 'Deals', url: `${app.server.url}/s/deals` }, { name: 'מבצעים', url: `${app.server.url}/s/mivtzaim` }];
    await app.switchToWindow(await optionsWindow());
    await app.execute(`return ${bridge}.storage.set({ pendingTopicSelection: arguments[0] })`, entries);
    await app.switchToWindow(mainWindow);
    const seen = await app.waitFor<Array<{ changes: Record<string, { newValue: unknown }>; area: string }>>(
      'return window.__changes.length ? window.__changes : null');
    expect(seen).toEqual([{ changes: { pendingTopicSelection: { newValue: entries } }, area: 'local' }]);
    expect(await app.execute(`return ${bridge}.storage.get(['pendingTopicSelection'])`)).toEqual({ pendingTopicSelection: entries });
  });

  it('routes post links outside and channel links into the main window', async () => {
    await app.execute(`
      window.__channels = [];
      window.addEventListener('open-channel-host', (e) => window.__channels.push(e.detail.url));`);
    const before = app.openedUrls().length;
    await app.execute(`
      ${bridge}.openUrlInHost('https://t.me/gadgets_il/1234');
      ${bridge}.openUrlInHost('https://t.me/JoinChat/abcdef');
      ${bridge}.openUrlInHost('https://t.me/gadgets_il');
      ${bridge}.openUrlInHost('https://example.org/shop?x=1');
      return window.open('https://t.me/s/deals_daily') === null;`);
    await expect.poll(() => app.openedUrls().slice(before), { timeout: 5000 }).toEqual([
      'https://t.me/gadgets_il/1234', 'https://t.me/JoinChat/abcdef', 'https://example.org/shop?x=1']);
    const channels = await app.execute<string[]>('return window.__channels');
    expect(channels).toHaveLength(2);
    expect(channels[0]).toMatch(/\/s\/gadgets_il$/);
    expect(channels[1]).toMatch(/\/s\/deals_daily$/);
    expect((await app.windowHandles()).length).toBe(2);
  });

  it('shows a showNotify message as a desktop notification once permission is granted', async () => {
    // A grant the user gave in an earlier run.
    mkdirSync(join(app.dataDir, 'profile/data'), { recursive: true });
    writeFileSync(join(app.dataDir, 'profile/data/notification-permissions.json'),
      JSON.stringify({ allowed: ['app://localhost'], denied: [] }));
    await app.restart();
    const answer = await app.execute(`return ${bridge}.sendMessage({ action: 'showNotify', title: 'New deal', message: 'Headphones ₪149' })`);
    expect(answer).toEqual({ success: true });
    await expect.poll(() => app.notifications(), { timeout: 5000 }).toContainEqual({ title: 'New deal', body: 'Headphones ₪149', action: 'פתיחה' });

    // Markup and escapes in a post reach the notification server as the plain text they are.
    await app.execute(`return ${bridge}.sendMessage({ action: 'showNotify', title: arguments[0], message: arguments[1] })`,
      'A & <b>B</b>\nC', '<b>50%</b> <a href="https://evil.example">off</a> & C:\\x');
    await expect.poll(() => app.notifications(), { timeout: 5000 }).toContainEqual({
      title: 'A & <b>B</b> C',
      body: '&lt;b&gt;50%&lt;/b&gt; &lt;a href=&quot;https://evil.example&quot;&gt;off&lt;/a&gt; &amp; C:\\\\x',
      action: 'פתיחה',
    });
  });

  it.each(['xx', 'he'])('shows the dialogs in language %s', async (language) => {
    await app.execute(`const s = ${bridge}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
    const page = await app.execute<{ cls: string; dir: string; ok: string }>(`
      return { cls: document.body.className, dir: getComputedStyle(document.body).direction,
               ok: ${bridge}.Locale.main.find('da29b742_fe95_4cbf_875d_4c06fb099127', 'OK') };`);
    expect(page.cls).toContain(`lang-${language}`);
    expect(page.dir).toBe(language === 'he' ? 'rtl' : 'ltr');
    if (language === 'he') expect(page.ok).toMatch(/[\u0590-\u05FF]/);
    else expect(page.ok).toBe('OK');

    const shots: Array<[string, string]> = [
      ['message', `${bridge}.Alert.show(arguments[0] ? 'הגיבוי נשמר בתיקיית ההורדות.' : 'The backup was saved to your downloads folder.')`],
      ['report', `${bridge}.Alert.report(Array.from({ length: 30 }, (_, i) => (arguments[0] ? 'ערוץ ' : 'Channel ') + (i + 1) + ': ✔').join('\\n'))`],
      ['confirm', `void ${bridge}.Alert.confirm(arguments[0] ? 'למחוק את כל הנושאים?' : 'Delete all topics?', arguments[0] ? 'מחיקה' : 'Delete', arguments[0] ? 'מחק הכל' : 'Delete all', true)`],
    ];
    for (const [name, script] of shots) {
      await app.execute(script, language === 'he');
      await new Promise((r) => setTimeout(r, 300));
      await app.screenshot(join(screenshots, `dialog-${name}-${language}.png`));
      await app.execute(`document.querySelectorAll('.overlay, [id*="overlay"]').forEach((el) => el.remove())`);
    }
  });
});
