// The run-time configuration file as the application reads it: only a small regular file, and
// only values it can rely on; anything else stops it at once with one line naming the file.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';

const binary = resolve(projectRoot, 'build/vantrell');
const scratch = mkdtempSync(join(tmpdir(), 'vantrell-config-'));
const fifo = join(scratch, 'fifo.json');
execFileSync('mkfifo', [fifo]);
const large = join(scratch, 'large.json');
writeFileSync(large, '{}' + ' '.repeat(1024 * 1024));

function configFile(name: string, values: Record<string, unknown>): string {
  const path = join(scratch, `${name}.json`);
  writeFileSync(path, JSON.stringify(values));
  return path;
}

/** Runs the application without a display: a configuration that passes stops at the window system. */
function start(config: string) {
  const { DISPLAY: _display, WAYLAND_DISPLAY: _wayland, ...rest } = process.env;
  const run = spawnSync(binary, ['--data-dir', join(scratch, 'profile')], {
    env: { ...rest, VANTRELL_CONFIG: config }, encoding: 'utf8', timeout: 20000,
  });
  return { status: run.status, stderr: run.stderr };
}

describe('the configuration file', () => {
  afterAll(() => rmSync(scratch, { recursive: true, force: true }));

  it.each<[string, () => string, string]>([
    ['an endless device', () => '/dev/zero', 'is not a regular file'],
    ['a FIFO nobody writes to', () => fifo, 'is not a regular file'],
    ['a folder', () => scratch, 'is not a regular file'],
    ['a file over 1 MiB', () => large, 'is larger than 1 MiB'],
    ['a script address as the guide page', () => configFile('guide', { guideUrl: 'javascript:parent.__vantrellHost' }), '"guideUrl" must be https'],
    ['a plain http guide page elsewhere', () => configFile('guide-http', { guideUrl: 'http://vantrell.example/guide' }), '"guideUrl" must be https'],
    ['a file data server', () => configFile('data', { dataServer: 'file:///etc' }), '"dataServer" must be https'],
    ['an empty data server', () => configFile('data-empty', { dataServer: '' }), '"dataServer" must be https'],
    ['a script share origin', () => configFile('share', { twitterOrigin: 'javascript:alert(1)' }), '"twitterOrigin" must be an origin'],
    ['an empty static host', () => configFile('static', { staticHost: '' }), '"staticHost" must be a host name'],
    ['an empty passphrase', () => configFile('pass', { passphrases: ['a', 'b', '', 'd'] }), '"passphrases" entry 3 is empty'],
  ])('refuses %s with one line and exit status 1', (_name, path, problem) => {
    const file = path();
    const run = start(file);
    expect(run.status).toBe(1);
    expect(run.stderr.split('\n')).toHaveLength(2); // one line and its end
    expect(run.stderr.startsWith(`vantrell: config: ${file}`)).toBe(true);
    expect(run.stderr).toContain(problem);
  });

  it('accepts loopback addresses over http and the built-in data server', () => {
    const file = configFile('good', {
      previewOrigin: 'http://127.0.0.1:9', dataServer: 'app://localhost', guideUrl: 'http://localhost:9/guide',
      facebookOrigin: 'https://www.facebook.com', staticHost: 'telegram.org', passphrases: ['a', 'b', 'c', 'd'],
    });
    expect(start(file).stderr.trim()).toBe('vantrell: cannot start the window system (is a display available?)');
  });
});
