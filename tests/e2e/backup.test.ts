// Collection files and backups in the real application: export, import with its report, and a
// restore that reloads both windows.
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';
import { hooks, launchApp, listFiles, type AppSession } from './harness';

describe('collections and backups', () => {
  let app: AppSession;
  let mainWindow: string;

  beforeAll(async () => {
    app = await launchApp();
    mainWindow = await app.currentWindow();
  });
  afterAll(async () => { await app?.close(); });

  // The file's text as the chooser hands it to the import (WebDriver answers every file chooser
  // of an automated view itself, so the chooser is left out here).
  const importFile = async (file: string) => {
    await app.execute(`
      window.__import = null;
      ${hooks}.importCollectionText(${hooks}.settings, arguments[0]).then(
        (report) => { window.__import = { ok: true, error: null }; report.showReport(); },
        (error) => { window.__import = { ok: false, error: error.message }; });`, readFileSync(file, 'utf8'));
    return app.waitFor<{ ok: boolean; error: string | null }>('return window.__import');
  };

  it('exports a collection file and imports it again with a report', async () => {
    const exported = await app.run(`
      const Topic = ${hooks}.Topic;
      const gadgets = await Topic.fromJson({ name: 'Gadgets', channels: [
        { name: 'Tech review', url: 'https://t.me/techreview' }, { name: 'Deals', url: 'https://t.me/s/dealsil' }] });
      return ${hooks}.settings.exportTopicGroup('Best gadgets', 'en', 'Two channels', [gadgets]);`);
    expect(exported).toBe(true);
    await expect.poll(() => listFiles(app.downloadDir), { timeout: 8000 }).toContain('best_gadgets_collection.dat');
    expect(readFileSync(join(app.downloadDir, 'best_gadgets_collection.dat'), 'utf8')).toMatch(/^TABGU2FsdGVkX1/);

    const outcome = await importFile(join(app.downloadDir, 'best_gadgets_collection.dat'));
    expect(outcome).toEqual({ ok: true, error: null });
    const report = await app.waitFor<string>(`
      const el = document.getElementById('mu-report-overlay');
      return el && getComputedStyle(el).display !== 'none' && el.textContent;`);
    expect(report).toContain('Gadgets');
    await app.screenshot(join(projectRoot, 'build/screenshots/import-report.png'));
    const topics = await app.execute<Array<{ name: string; channels: number }>>(
      `return ${hooks}.settings.localTopics.map((t) => ({ name: t.name, channels: t.channels.length }))`);
    expect(topics).toEqual([{ name: 'Gadgets', channels: 2 }]);
    // Every import is followed by a backup download.
    await expect.poll(() => listFiles(app.downloadDir).filter((f) => /^Vantrell\/Vantrell-d-.*\.dat$/.test(f)).length, { timeout: 8000 }).toBe(1);

    // The same collection again adds nothing.
    await app.execute(`document.getElementById('mu-report-overlay')?.remove()`);
    expect(await importFile(join(app.downloadDir, 'best_gadgets_collection.dat'))).toEqual({ ok: true, error: null });
    expect(await app.execute(`return ${hooks}.settings.localTopics.map((t) => t.channels.length)`)).toEqual([2]);
  });

  it('imports nothing from a file that is not a collection', async () => {
    const outcome = await importFile(join(projectRoot, 'tests/fixtures/channels/quietchan.html'));
    expect(outcome.ok).toBe(false);
    expect(outcome.error).toBeTruthy();
    expect(await app.execute(`return ${hooks}.settings.localTopics.length`)).toBe(1);
  });

  it('restores a backup in the settings window and reloads both windows', async () => {
    // Backups taken within the same minute share a name; start from an empty folder.
    rmSync(join(app.downloadDir, 'Vantrell'), { recursive: true, force: true });
    const made = await app.run(`return ${hooks}.settings.backupData()`);
    expect(made).toBe(true);
    const backups = () => listFiles(app.downloadDir).filter((f) => f.startsWith('Vantrell/')).sort();
    await expect.poll(() => backups().length, { timeout: 8000 }).toBe(1);
    const backupText = readFileSync(join(app.downloadDir, backups().at(-1)!), 'utf8');
    const storedBefore = await app.execute<Record<string, string>>('return { ...localStorage }');

    // Change things after the backup was taken.
    await app.run(`const s = ${hooks}.settings; s.fetchDateLimit = 9; s.localTopics = []; await s.save(); return true;`);
    await app.execute(`window.__reloads = 0; ${hooks}.settings.onChange(() => { window.__reloads += 1; });`);

    await app.execute(`${hooks}.openUrlInHost(location.origin + '/options/options.html')`);
    await expect.poll(async () => (await app.windowHandles()).length, { timeout: 8000 }).toBe(2);
    const options = (await app.windowHandles()).find((h) => h !== mainWindow)!;
    await app.switchToWindow(options);
    await app.pageReady();
    await app.execute(`window.__reloads = 0; ${hooks}.settings.onChange(() => { window.__reloads += 1; });`);

    // A damaged file changes nothing stored.
    const damaged = await app.run(`return ${hooks}.settings.restoreData(arguments[0])`, backupText.slice(0, 40) + 'x' + backupText.slice(41));
    expect(damaged).toEqual({ error: 'Failed' });
    expect(await app.execute(`return localStorage.getItem('ss_0003')`)).not.toBe(storedBefore.ss_0003);

    const restored = await app.run(`const r = await ${hooks}.settings.restoreData(arguments[0]); return r ? 'report' : 'none';`, backupText);
    expect(restored).toBe('report');
    const optionsView = await app.execute<{ limit: number; topics: string[] }>(
      `const s = ${hooks}.settings; return { limit: s.fetchDateLimit, topics: s.localTopics.map((t) => t.name) };`);
    expect(optionsView.topics).toEqual(['Gadgets']);

    await app.switchToWindow(mainWindow);
    await app.waitFor('return window.__reloads > 0');
    const mainView = await app.execute<{ limit: number; topics: string[] }>(
      `const s = ${hooks}.settings; return { limit: s.fetchDateLimit, topics: s.localTopics.map((t) => t.name) };`);
    expect(mainView).toEqual(optionsView);
    expect(mainView.limit).not.toBe(9);
    const storedAfter = await app.execute<Record<string, string>>('return { ...localStorage }');
    for (const key of Object.keys(storedBefore).filter((k) => k.startsWith('ss_'))) expect(storedAfter[key]).toBe(storedBefore[key]);
  });
});
