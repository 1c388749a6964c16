// Downloads and desktop notifications as the host provides them to pages.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, inject } from 'vitest';
import { launchApp, listFiles, type AppSession } from './harness';

const clickDownload = (name: string | null, content: string) => `
  const a = document.createElement('a');
  a.href = 'data:application/octet-stream;base64,' + btoa(${JSON.stringify(content)});
  a.download = ${JSON.stringify(name ?? 'fallback.dat')};
  document.body.append(a); a.click(); a.remove();`;

describe('host services', () => {
  let app: AppSession;
  beforeAll(async () => { app = await launchApp(); });
  afterAll(async () => { await app?.close(); });

  it('saves a link download under the expected name, folders included', async () => {
    await app.execute(`return window.__vantrellHost.invoke('download:expect', { filename: 'Vantrell/first.dat' })
      .then(() => { ${clickDownload('first.dat', 'one')} })`);
    await expect.poll(() => listFiles(app.downloadDir), { timeout: 8000 }).toContain('Vantrell/first.dat');
    expect(readFileSync(join(app.downloadDir, 'Vantrell/first.dat'), 'utf8')).toBe('one');
  });

  it('keeps downloads inside the download folder', async () => {
    await app.execute(`return window.__vantrellHost.invoke('download:expect', { filename: '../../escape/../x.dat' })
      .then(() => { ${clickDownload('x.dat', 'two')} })`);
    await expect.poll(() => listFiles(app.downloadDir), { timeout: 8000 }).toContain('escape/x.dat');
    expect(existsSync(join(app.downloadDir, '../../escape'))).toBe(false);
  });

  it('asks before the first notification and remembers the answer across restarts', async () => {
    expect(await app.execute<string>('return Notification.permission')).toBe('default');
    await app.execute(`
      const b = document.createElement('button'); b.id = 'ask'; b.textContent = 'ask';
      b.onclick = () => Notification.requestPermission().then((p) => { window.__permission = p; });
      document.body.append(b);`);
    await app.click('#ask');
    // Answer the host's question as a user would: the default button is "Allow".
    const env = { ...process.env, DISPLAY: inject('display') };
    execFileSync('xdotool', ['search', '--sync', '--name', 'Notification permission', 'windowfocus', '--sync', 'key', 'Return'], { env, timeout: 10000 });
    expect(await app.waitFor<string>('return window.__permission')).toBe('granted');
    await app.execute(`new Notification('Price alert', { body: 'Coffee machine ₪199' })`);
    await expect.poll(() => app.notifications(), { timeout: 5000 }).toContainEqual({ title: 'Price alert', body: 'Coffee machine ₪199' });

    await app.restart();
    expect(await app.execute<string>('return Notification.permission')).toBe('granted');
  });
});
