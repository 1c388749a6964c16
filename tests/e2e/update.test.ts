// Signed updates in the real application: the local server names a newer version and serves a
// test installer signed at run time. A good installer starts and the application ends with 0;
// every refused one leaves the application running, shows "Update failed" and starts nothing.
import { spawn, execFileSync } from 'node:child_process';
import { appendFileSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const tool = resolve(projectRoot, 'build/vantrell-data');
const binary = resolve(projectRoot, 'build/vantrell');
const stubDir = resolve(projectRoot, 'tests/e2e/stubs');
const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

let work: string;
let dataDir: string;
let server: TestServer;
let updateDelayMs = 0;
let releaseKey: string;

function runTool(...args: string[]): void {
  const env = { ...process.env };
  delete env.VANTRELL_CONFIG; // the build's passphrase, as the application under test uses
  execFileSync(tool, args, { env, stdio: 'pipe' });
}

/** Publishes `name` on the data server with `content`, signed by `key` (a key name) or not at all. */
function publish(name: string, content: string | Buffer, key: string | null): string {
  writeFileSync(join(dataDir, name), content);
  rmSync(join(dataDir, name + '.sig'), { force: true });
  if (key) runTool('sign', '--key', join(work, `keys/${key}.pem`), join(dataDir, name));
  return `${server.url}/v1/${name}`;
}

/** Makes the update file name `version` with the installer at `download`. */
function offerUpdate(download: string, version = '1.3.0'): void {
  const source = join(work, 'update.json');
  writeFileSync(source, JSON.stringify({ version, download }));
  runTool('pack', '--kind', 'update', '-o', join(dataDir, 'update.dat'), source);
}

const installer = readFileSync(join(projectRoot, 'tests/fixtures/update/installer.sh'), 'utf8');

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), 'vantrell-update-'));
  dataDir = join(work, 'v1');
  mkdirSync(dataDir);
  mkdirSync(join(work, 'keys'));
  mkdirSync(screenshots, { recursive: true });
  const sample = join(projectRoot, 'build/data/v1');
  for (const file of readdirSync(sample)) copyFileSync(join(sample, file), join(dataDir, file));
  server = await startServer({
    dataDir,
    extraRoutes: [[/^\/v1\/update\.dat$/, async (req: unknown, res: { writeHead: Function; end: Function; destroyed: boolean }) => {
      if (updateDelayMs > 0) await sleep(updateDelayMs);
      if (res.destroyed) return;
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      res.end(readFileSync(join(dataDir, 'update.dat')));
    }]],
  });
  runTool('keygen', '--out', join(work, 'keys/release'));
  runTool('keygen', '--out', join(work, 'keys/other'));
  releaseKey = readFileSync(join(work, 'keys/release.pub'), 'utf8');
});

afterAll(async () => {
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

describe('a verified installer', () => {
  // Started directly, not through WebDriver, to see the application's own exit code.
  async function runApplication(name: string): Promise<{ code: number | null; output: string; tmp: string; installLog: string; openLog: string }> {
    const tmp = join(work, `tmp-${name}`);
    mkdirSync(tmp);
    const config = join(work, `config-${name}.json`);
    writeFileSync(config, JSON.stringify({ previewOrigin: server.url, dataServer: server.url, updatePublicKeys: [releaseKey] }));
    const installLog = join(work, `installed-${name}.log`);
    const openLog = join(work, `opened-${name}.log`);
    const child = spawn(binary, ['--data-dir', join(work, `profile-${name}`)], {
      env: {
        ...process.env, DISPLAY: inject('display'), NO_AT_BRIDGE: '1', PATH: `${stubDir}:${process.env.PATH}`,
        TMPDIR: tmp, VANTRELL_CONFIG: config, VANTRELL_TEST_INSTALL_LOG: installLog, VANTRELL_TEST_OPEN_LOG: openLog,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (chunk) => { output += String(chunk); });
    child.stderr.on('data', (chunk) => { output += String(chunk); });
    const code = await new Promise<number | null>((done) => {
      const timer = setTimeout(() => { child.kill('SIGKILL'); done(null); }, 45000);
      child.on('exit', (exitCode) => { clearTimeout(timer); done(exitCode); });
    });
    return { code, output, tmp, installLog, openLog };
  }

  const read = (file: string) => (existsSync(file) ? readFileSync(file, 'utf8') : '');

  it('a program is made executable by its owner, started, and the application ends with 0', async () => {
    offerUpdate(publish('setup-1.3.0.sh', installer, 'release'));
    const run = await runApplication('program');
    expect(run.code, run.output).toBe(0);
    const saved = join(run.tmp, 'vantrell_update.run');
    expect(readFileSync(saved, 'utf8')).toBe(installer);
    expect(statSync(saved).mode & 0o777).toBe(0o700);
    await expect.poll(() => read(run.installLog), { timeout: 5000 }).toBe('ran \n');
  });

  it('a package is handed to the system opener with its path, and the application ends with 0', async () => {
    offerUpdate(publish('vantrell_1.3.0_amd64.deb', '!<arch>\ndebian-binary   test package\n', 'release'));
    const run = await runApplication('package');
    expect(run.code, run.output).toBe(0);
    await expect.poll(() => read(run.openLog), { timeout: 5000 }).toBe(join(run.tmp, 'vantrell_update.deb') + '\n');
    expect(read(run.installLog)).toBe('');
  });
});

describe('a refused update and the dialogs', () => {
  let app: AppSession;
  const installLog = () => join(work, 'refused-installed.log');

  beforeAll(async () => {
    offerUpdate(`${server.url}/v1/nothing.run`, '1.2.1'); // up to date while the session starts
    mkdirSync(join(work, 'tmp-refused'));
    app = await launchApp({
      server,
      config: { updatePublicKeys: [releaseKey] },
      env: { VANTRELL_TEST_INSTALL_LOG: installLog(), TMPDIR: join(work, 'tmp-refused') },
    });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
  });
  afterAll(async () => { await app?.close(); });

  /** Reloads the main page, which runs the update check again. */
  async function reload(): Promise<void> {
    await app.navigate('index.html');
  }

  async function failureDialog(): Promise<{ title: string; text: string }> {
    return app.waitFor(`
      const layer = [...document.querySelectorAll('[id^="global-al-overlay"]')].find((el) => el.style.display === 'flex');
      return layer && { title: layer.querySelector('.al-title').textContent, text: layer.querySelector('.al-text').textContent };`, 30000);
  }

  it.each([
    ['no signature', () => publish('unsigned.run', installer, null), 'signature: the installer has no signature (HTTP 404 for url ('],
    ['a signature by another key', () => publish('other-key.run', installer, 'other'), 'signature: the installer\'s signature does not match any update signing key'],
    ['a file changed after signing', () => {
      const url = publish('tampered.run', installer, 'release');
      appendFileSync(join(dataDir, 'tampered.run'), 'echo tampered\n');
      return url;
    }, 'signature: the installer\'s signature does not match any update signing key'],
    ['a 404 page saved as the installer', () => `${server.url}/v1/no-such-installer.run`, 'signature: the installer has no signature (HTTP 404 for url ('],
  ])('%s: "Update failed" with the reason; the application keeps running and starts nothing', async (_name, makeUrl, reason) => {
    offerUpdate(makeUrl());
    await reload();
    const dialog = await failureDialog();
    expect(dialog.title).toBe('Update failed');
    expect(dialog.text.startsWith(reason), dialog.text).toBe(true);
    expect(dialog.text).not.toContain('\n');
    // The window goes on building behind the dialog and answers.
    await app.waitFor(`return ${hooks}?.ready`);
    expect(await app.execute('return document.getElementById("updater-progress-overlay").style.display')).toBe('none');
    expect(existsSync(installLog())).toBe(false);
  });

  it('starts without a dialog when the update file does not come within 5 seconds', async () => {
    offerUpdate(publish('would-run.run', installer, 'release'));
    updateDelayMs = 20000;
    try {
      const started = Date.now();
      await reload();
      await app.waitFor(`return ${hooks}?.ready`, 15000);
      expect(Date.now() - started).toBeLessThan(9000);
      expect(await app.execute('return document.getElementById("updater-progress-overlay")')).toBeNull();
    } finally {
      updateDelayMs = 0;
    }
  });

  it.each(['xx', 'he'])('shows the download progress in language %s', async (language) => {
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    // A slow, unsigned download: its progress shows for a few seconds, then it is refused.
    const padding = Array.from({ length: 1500 }, (_, i) => `# padding line ${i}\n`).join('');
    publish('slow.run', installer + padding, null);
    offerUpdate(`${server.url}/v1/slow.run?chunk=2000&pause=250`);
    await reload();
    const status = await app.waitFor<string>(`
      const text = document.querySelector('#updater-progress-overlay .al-text')?.textContent ?? '';
      return /[1-9]\\d*%/.test(text) && Number(/(\\d+)%/.exec(text)[1]) >= 20 && text;`, 20000);
    const expected = language === 'he' ? /^מוריד את העדכון: \d+%$/ : /^Downloading update: \d+%$/;
    expect(status).toMatch(expected);
    const title = await app.execute<string>('return document.querySelector("#updater-progress-overlay .al-title").textContent');
    expect(title).toBe(language === 'he' ? 'מעדכן את Vantrell...' : 'Updating Vantrell...');
    const width = await app.execute<string>('return document.querySelector("#updater-progress-overlay .al-progress-bar").style.width');
    expect(width).toMatch(/^\d+%$/);
    await app.screenshot(join(screenshots, `update-progress-${language}.png`));
    const failure = await failureDialog();
    expect(failure.title).toBe(language === 'he' ? 'העדכון נכשל' : 'Update failed');
    await app.screenshot(join(screenshots, `update-failed-${language}.png`));
  });
});
