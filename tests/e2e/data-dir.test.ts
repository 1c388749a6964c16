// The application refuses a data folder it cannot keep data in, before anything starts.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';

const binary = resolve(projectRoot, 'build/vantrell');
const scratch = mkdtempSync(join(tmpdir(), 'vantrell-data-dir-'));
writeFileSync(join(scratch, 'a-file'), 'x');
mkdirSync(join(scratch, 'damaged/data'), { recursive: true });
const damaged = 'not a database, but somebody\'s data'.repeat(200);
writeFileSync(join(scratch, 'damaged/data/storage.db'), damaged);

/** Runs the application without a display: whatever gets past the folder checks stops at the window system. */
function start(args: string[], env: Record<string, string> = {}) {
  const { DISPLAY: _display, WAYLAND_DISPLAY: _wayland, ...rest } = process.env;
  const run = spawnSync(binary, args, { env: { ...rest, ...env }, encoding: 'utf8', timeout: 20000 });
  return { status: run.status, stderr: run.stderr.trim() };
}

describe('the data folder', () => {
  afterAll(() => rmSync(scratch, { recursive: true, force: true }));

  it.each<[string, string[], Record<string, string>, string | RegExp]>([
    ['no value', ['--data-dir'], {}, 'vantrell: --data-dir needs a value: the folder to keep the data in'],
    ['another option where the value belongs', ['--data-dir', '--automation'], {}, 'vantrell: --data-dir needs a value: the folder to keep the data in'],
    ['an empty value', ['--data-dir', ''], {}, 'vantrell: --data-dir needs a folder, and the value given is empty'],
    ['an empty value after "="', ['--data-dir='], {}, 'vantrell: --data-dir needs a folder, and the value given is empty'],
    ['a file', ['--data-dir', '/etc/hostname'], {}, 'vantrell: cannot use /etc/hostname as the data folder: it is not a folder'],
    ['a path below a file', ['--data-dir', join(scratch, 'a-file/profile')], {},
      `vantrell: cannot use ${join(scratch, 'a-file/profile')} as the data folder: ${join(scratch, 'a-file')} is not a folder`],
    ['a device', ['--data-dir=/dev/null'], {}, 'vantrell: cannot use /dev/null as the data folder: it is not a folder'],
    ['a new path under /proc', ['--data-dir', '/proc/vantrell'], {}, /^vantrell: cannot use \/proc\/vantrell as the data folder: cannot create it: /],
    ['a folder under /proc', ['--data-dir', '/proc/self'], {}, /^vantrell: cannot use \/proc\/self as the data folder: cannot create a file in it: /],
    ['a default folder that cannot be made', [], { XDG_DATA_HOME: '/etc/hostname' },
      'vantrell: cannot use /etc/hostname/vantrell as the data folder: /etc/hostname is not a folder'],
  ])('refuses %s with a message and exit status 1', (_name, args, env, message) => {
    const run = start(args, env);
    expect(run.status).toBe(1);
    if (typeof message === 'string') expect(run.stderr).toBe(message);
    else expect(run.stderr).toMatch(message);
  });

  it('copies a damaged storage file aside, as it was, and starts with a fresh one', () => {
    const run = start(['--data-dir', join(scratch, 'damaged')]);
    expect(run.stderr).toBe('vantrell: cannot start the window system (is a display available?)');
    const copies = readdirSync(join(scratch, 'damaged/data')).filter((name) => name.startsWith('storage.db.damaged-'));
    expect(copies).toHaveLength(1);
    expect(readFileSync(join(scratch, 'damaged/data', copies[0]!), 'utf8')).toBe(damaged);
    expect(readFileSync(join(scratch, 'damaged/data/storage.db')).subarray(0, 15).toString()).toBe('SQLite format 3');
  });

  it('prepares a usable folder before the window system starts', () => {
    const folder = join(scratch, 'new/profile');
    const run = start(['--data-dir', folder]);
    expect(run.stderr).toBe('vantrell: cannot start the window system (is a display available?)');
    expect(existsSync(join(folder, 'data/storage.db'))).toBe(true);
    expect(existsSync(join(folder, 'cache'))).toBe(true);
  });
});
