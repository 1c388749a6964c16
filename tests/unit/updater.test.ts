// @vitest-environment happy-dom
// The update check of the main window: the version rule, and the whole flow against a fake host
// (the update file, the progress events, a failed install) with the real dialogs.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Cipher } from '../../pages/common/model/cipher';
import { isNewerVersion } from '../../pages/common/model/version';
import { Updater } from '../../pages/main/ui/updater';
import { installFakeHost, removeFakeHost, type FakeHost } from './bridge/fake-host';
import { useCatalogue } from './support/catalogue';
import { captureLog } from './support/log';

describe('version comparison', () => {
  it.each([
    ['1.2.10', '1.2.1', true],
    ['1.3', '1.2.1', true],
    ['2-beta', '1.2.1', true],
    ['1.2.2', '1.2.1', true],
    ['1.2.1.1', '1.2.1', true],
    ['1.2.1.0', '1.2.1', false],
    ['1.2', '1.2.1', false],
    ['1.2.1', '1.2.1', false],
    ['1.10', '1.9.9', true],
    ['0.9', '1.2.1', false],
    ['beta', '1.2.1', false],
    ['', '1.2.1', false],
    ['1..3', '1.0.2', true],
  ])('%s against %s: newer %s', (remote, current, newer) => {
    expect(isNewerVersion(remote, current)).toBe(newer);
    expect(new Updater(null)._compareVersions(remote, current)).toBe(newer);
  });
});

describe('update check', () => {
  let host: FakeHost;
  let log: unknown[][];
  let settleInstall: { resolve: (value: unknown) => void; reject: (error: unknown) => void };

  const envelope = (payload: unknown) => Cipher.encJ1(payload).data!;
  const dialog = () => document.getElementById('updater-progress-overlay');
  const dialogShown = () => dialog()?.style.display === 'flex';
  const text = (selector: string) => dialog()?.querySelector(selector)?.textContent;
  const bar = () => dialog()?.querySelector<HTMLElement>('.al-progress-bar')?.style.width;
  const messageDialog = () => [...document.querySelectorAll<HTMLElement>('[id^="global-al-overlay"]')]
    .find((layer) => layer.style.display === 'flex');

  function serveUpdate(answer: () => unknown): void {
    host = installFakeHost({
      fetch_url: answer,
      download_and_install: () => new Promise((resolve, reject) => { settleInstall = { resolve, reject }; }),
    });
  }

  beforeEach(() => {
    document.body.innerHTML = '';
    useCatalogue('xx');
    log = captureLog();
  });
  afterEach(() => removeFakeHost());

  it('downloads a newer version with progress and reports a failed install', async () => {
    serveUpdate(() => envelope({ version: '1.3.0', download: 'https://data.example/v1/vantrell_1.3.0_amd64.deb' }));
    const check = new Updater(null).checkForUpdates();
    await vi.waitFor(() => expect(host.callsOf('download_and_install')).toHaveLength(1));

    expect(host.callsOf('fetch_url')).toEqual([{ url: expect.stringMatching(/\/v1\/update\.dat$/), timeoutMs: 5000 }]);
    expect(host.callsOf('download_and_install')).toEqual([{ url: 'https://data.example/v1/vantrell_1.3.0_amd64.deb' }]);
    expect(dialogShown()).toBe(true);
    expect(dialog()!.querySelector('.ov-close')).toBeNull();
    expect(text('.al-wrapper .al-title')).toBe('Updating Vantrell...');
    expect(text('.al-text')).toBe('Starting download...');
    expect(bar()).toBe('0%');

    for (const percentage of [0, 37, 100]) {
      host.emit('download-progress', { downloaded: percentage * 10, total: 1000, percentage });
      expect(text('.al-text')).toBe(`Downloading update: ${percentage}%`);
      expect(bar()).toBe(`${percentage}%`);
    }
    dialog()!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(dialogShown()).toBe(true);

    const error = 'signature: the installer has no signature (HTTP 404 for url (https://data.example/x.sig))';
    settleInstall.reject(error);
    await check;
    expect(dialogShown()).toBe(false);
    expect(host.listenerCount('download-progress')).toBe(0);
    const failure = messageDialog();
    expect(failure?.querySelector('.al-title')?.textContent).toBe('Update failed');
    expect(failure?.querySelector('.al-text')?.textContent).toBe(error);
    expect(log).toContainEqual(['error', 'Updater: Failed to download and install update:', error]);
    expect(log).toContainEqual(['log', 'Updater: New version found: 1.3.0. Starting download...']);
  });

  it('shows the dialog texts of the Hebrew catalogue', async () => {
    useCatalogue('he');
    serveUpdate(() => envelope({ version: '9', download: 'https://data.example/setup.run' }));
    void new Updater(null).checkForUpdates();
    await vi.waitFor(() => expect(host.callsOf('download_and_install')).toHaveLength(1));
    expect(text('.al-title')).toBe('מעדכן את Vantrell...');
    host.emit('download-progress', { downloaded: 1, total: null, percentage: 0 });
    expect(text('.al-text')).toBe('מוריד את העדכון: 0%');
  });

  it.each([
    ['the same version', () => envelope({ version: '1.2.1', download: 'https://x.example/a.deb' }),
      ['log', 'Updater: App is up-to-date. Current: 1.2.1, Remote: 1.2.1']],
    ['an older version', () => envelope({ version: '1.2', download: 'https://x.example/a.deb' }),
      ['log', 'Updater: App is up-to-date. Current: 1.2.1, Remote: 1.2']],
    ['no download address', () => envelope({ version: '2.0', download: '' }),
      ['warn', 'Updater: Invalid update info payload:', { version: '2.0', download: '' }]],
    ['an empty answer', () => '', ['log', 'Updater: No update data returned.']],
    ['a fetch that fails', () => Promise.reject('error sending request for url (x)'),
      ['error', 'Updater: Error during check for updates:', 'error sending request for url (x)']],
    ['a file that does not decrypt', () => 'TABG' + 'A'.repeat(64),
      ['error', 'Updater: Error during check for updates:', new Error('Could not decrypt update data: error code 2')]],
  ])('%s: nothing is shown and nothing downloads', async (_name, answer, line) => {
    serveUpdate(answer);
    await new Updater(null).checkForUpdates();
    expect(log).toContainEqual(line);
    expect(host.callsOf('download_and_install')).toEqual([]);
    expect(dialog()).toBeNull();
    expect(messageDialog()).toBeUndefined();
  });

  it('gives up on a host that never answers, a little after the time limit', async () => {
    serveUpdate(() => new Promise(() => {}));
    const started = Date.now();
    await new Updater(null).checkForUpdates();
    expect(Date.now() - started).toBeLessThan(5000 + 2000);
    expect(log).toContainEqual(['error', 'Updater: Error during check for updates:', new Error('no answer within 5000 ms')]);
    expect(dialog()).toBeNull();
  });
});
