// Downloads and desktop notifications as the host provides them to pages.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, inject } from 'vitest';
import { hooks, launchApp, listFiles, type AppSession } from './harness';

// The page bridge's download of a generated file, as backups and collection exports use it.
const download = (filename: string, content: string, saveAs = false) => `
  return window.__vantrellAutomation.download({
    url: 'data:application/octet-stream;base64,' + btoa(${JSON.stringify(content)}),
    filename: ${JSON.stringify(filename)}, saveAs: ${saveAs} }).then(() => true);`;

describe('host services', () => {
  let app: AppSession;
  beforeAll(async () => { app = await launchApp(); });
  afterAll(async () => { await app?.close(); });

  it('saves a link download under the expected name, folders included', async () => {
    await app.execute(download('Vantrell/first.dat', 'one'));
    await expect.poll(() => listFiles(app.downloadDir), { timeout: 8000 }).toContain('Vantrell/first.dat');
    expect(readFileSync(join(app.downloadDir, 'Vantrell/first.dat'), 'utf8')).toBe('one');
  });

  it('keeps downloads inside the download folder', async () => {
    await app.execute(download('../../escape/../x.dat', 'two'));
    await expect.poll(() => listFiles(app.downloadDir), { timeout: 8000 }).toContain('escape/x.dat');
    expect(existsSync(join(app.downloadDir, '../../escape'))).toBe(false);
  });

  it('keeps percent signs and Hebrew letters; a save-dialog wish lands in the test folder', async () => {
    await app.execute(download('Vantrell/אוסף 100%.dat', 'three', true));
    await expect.poll(() => listFiles(app.downloadDir), { timeout: 8000 }).toContain('Vantrell/אוסף 100%.dat');
  });

  it("refuses the web view's own notification request without a window; alerts follow the pages' decision across restarts", async () => {
    const permissions = join(app.dataDir, 'profile/data/notification-permissions.json');
    const env = { ...process.env, DISPLAY: inject('display') };
    const visibleWindows = (): string[] => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '.'], { env, encoding: 'utf8' }).split('\n').filter(Boolean).sort();
      } catch {
        return []; // xdotool ends with 1 when nothing matches
      }
    };
    const before = visibleWindows();
    // A script asking inside a user's click: the only way the web view raises the request.
    await app.execute(`
      const b = document.createElement('button'); b.id = 'ask'; b.textContent = 'ask';
      b.onclick = () => Notification.requestPermission().then((p) => { window.__permission = p; });
      document.body.append(b);`);
    await app.click('#ask');
    expect(await app.waitFor<string>('return window.__permission')).toBe('denied');
    expect(visibleWindows()).toEqual(before);
    expect(existsSync(permissions)).toBe(false);
    // Nothing the web platform raises reaches the desktop; the host's own path does once allowed.
    await app.execute(`new Notification('Web platform', { body: 'never shown' })`);
    const host = 'window.__vantrellHost';
    expect(await app.execute(`return ${host}.invoke('notifications:decide', { allowed: true })`)).toBe('granted');
    // A click on an alert opens its post through the router (here: the system browser).
    writeFileSync(join(app.dataDir, 'notifications.log.click'), '');
    await app.execute(`window.__vantrellAutomation.sendMessage({ action: 'showNotify', title: 'Deals', message: 'TV ₪999', url: 'https://example.org/deals/7' })`);
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('https://example.org/deals/7');
    expect(app.notifications()).toEqual([{ title: 'Deals', body: 'TV ₪999', action: 'פתיחה' }]);

    // The alert's button is labelled in the interface language (Hebrew above, English here), and a click on it still opens the post.
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
    expect(await app.execute(`return ${host}.invoke('notifications:decision')`)).toBe('granted');
    expect(JSON.parse(readFileSync(permissions, 'utf8'))).toEqual({ allowed: ['app://localhost'], denied: [] });
    writeFileSync(join(app.dataDir, 'notifications.log.click'), '');
    await app.execute(`window.__vantrellAutomation.sendMessage({ action: 'showNotify', title: 'Offers', message: 'Radio ₪99', url: 'https://example.org/deals/8' })`);
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('https://example.org/deals/8');
    expect(app.notifications().at(-1)).toEqual({ title: 'Offers', body: 'Radio ₪99', action: 'Open' });

  });
});
