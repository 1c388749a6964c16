// Drives the real application binary through WebKitWebDriver: a fresh data directory per launch,
// the local test server as preview host and data server, and recording stand-ins for the
// system's URL handler, the download folder and desktop notifications.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync, mkdirSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { inject } from 'vitest';
import { startServer, projectRoot, type TestServer } from '../support/server.mjs';

const binary = resolve(projectRoot, 'build/vantrell');
const stubDir = resolve(projectRoot, 'tests/e2e/stubs');
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** WebDriver's codes of the named keys. */
export const KEYS: Record<string, string> = {
  Alt: '\uE00A', Control: '\uE009', Shift: '\uE008', Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Home: '\uE011', End: '\uE010', Space: '\uE00D', F5: '\uE035',
};

/** The objects a page hands to WebDriver's scripts (see pages/common/base/automation.ts). */
export const hooks = 'window.__vantrellAutomation';

export interface LaunchOptions {
  /** Extra run-time configuration on top of the local server's addresses. */
  config?: Record<string, unknown>;
  /** Extra environment for the application. */
  env?: Record<string, string>;
  /** A server to reuse instead of starting one. */
  server?: TestServer;
  /** First page to open, below the local origin. */
  page?: string;
  /** A folder of an earlier launch to start from (its profile included); close() leaves it in place. */
  dataDir?: string;
  /** Runs the driver and the application in a process group of their own, for crash(). */
  killable?: boolean;
}

export interface WindowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface AppSession {
  server: TestServer;
  dataDir: string;
  downloadDir: string;
  execute<T = unknown>(body: string, ...args: unknown[]): Promise<T>;
  executeAsync<T = unknown>(body: string, ...args: unknown[]): Promise<T>;
  /** Runs `body` as an async function in the page; a failure comes back as {error: message}. */
  run<T = unknown>(body: string, ...args: unknown[]): Promise<T>;
  navigate(path: string): Promise<void>;
  currentUrl(): Promise<string>;
  find(css: string): Promise<string>;
  click(css: string, modifiers?: Array<'Alt' | 'Control' | 'Shift'>): Promise<void>;
  /** A mouse click at `dx`, `dy` CSS pixels from the centre of the element `css` finds. */
  clickAt(css: string, dx: number, dy: number): Promise<void>;
  /**
   * Moves the mouse pointer to `dx`, `dy` CSS pixels from the centre of the element `css` finds (from
   * the window's top left corner when `css` is null), and leaves it there.
   */
  hover(css: string | null, dx?: number, dy?: number): Promise<void>;
  /** Presses and releases one key (a character or a name of KEYS) with the modifiers held, as the user would. */
  press(key: string, modifiers?: Array<'Alt' | 'Control' | 'Shift'>): Promise<void>;
  /** Makes later commands act inside the frame element matching `css`; null goes back to the page. */
  switchToFrame(css: string | null): Promise<void>;
  /** Sets the size of the current window's outer frame. */
  setWindowSize(width: number, height: number): Promise<void>;
  /** Sets the window's size and waits until the page has it, has drawn two frames at it and `settleMs` more passed. */
  resizeTo(width: number, height: number, settleMs?: number): Promise<void>;
  text(css: string): Promise<string>;
  /** Types `text` into the element `css` finds, as the keyboard would; for a file input, `text` is a file path. */
  type(css: string, text: string): Promise<void>;
  /** Presses and releases each key of `keys` in turn, wherever the focus is. */
  pressKeys(keys: string): Promise<void>;
  waitFor<T>(body: string, timeoutMs?: number, ...args: unknown[]): Promise<T>;
  /** Waits until the current window's page has started and handed over its objects. */
  pageReady(): Promise<void>;
  screenshot(file: string): Promise<void>;
  windowHandles(): Promise<string[]>;
  switchToWindow(handle: string): Promise<void>;
  currentWindow(): Promise<string>;
  /** The current window's position and size, as WebDriver reports them. */
  windowRect(): Promise<WindowRect>;
  /** Moves and resizes the current window. */
  setWindowRect(rect: Partial<WindowRect>): Promise<void>;
  openedUrls(): string[];
  notifications(): Array<{ title: string; body: string; action: string | null }>;
  appOutput(): string;
  restart(): Promise<void>;
  /**
   * Ends the driver, the application and its web and network processes together with SIGKILL, as a
   * crash or a power cut would (needs `killable`). Only close() is useful afterwards.
   */
  crash(): Promise<void>;
  close(): Promise<void>;
}

async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => done(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

class WebDriverError extends Error {}

class Driver {
  private _process: ChildProcess;
  private _output = '';
  readonly base: string;

  constructor(readonly port: number, env: NodeJS.ProcessEnv, ownGroup = false) {
    this.base = `http://127.0.0.1:${port}`;
    this._process = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env, stdio: ['ignore', 'pipe', 'pipe'], detached: ownGroup,
    });
    this._process.stdout?.on('data', (chunk) => this._keep(String(chunk)));
    this._process.stderr?.on('data', (chunk) => this._keep(String(chunk)));
  }

  /** The latest output only: a driven page logs every message it sends. */
  private _keep(text: string): void {
    this._output += text;
    if (this._output.length > 256_000) this._output = this._output.slice(-128_000);
  }

  get output(): string {
    return this._output;
  }

  async ready(): Promise<void> {
    for (let i = 0; i < 100; i++) {
      try {
        const res = await fetch(`${this.base}/status`);
        if (res.ok) return;
      } catch { /* not yet listening */ }
      await sleep(100);
    }
    throw new Error(`WebKitWebDriver did not start:\n${this._output}`);
  }

  async request<T>(method: string, path: string, body?: unknown): Promise<T> {
    const res = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await res.json()) as { value: any };
    if (!res.ok) {
      throw new WebDriverError(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    }
    return json.value as T;
  }

  get pid(): number {
    return this._process.pid ?? 0;
  }

  async stop(): Promise<void> {
    if (this._process.exitCode === null && this._process.signalCode === null) this._process.kill('SIGTERM');
    await this.exited();
  }

  exited(): Promise<void> {
    return new Promise((r) => {
      if (this._process.exitCode !== null || this._process.signalCode !== null) r();
      else this._process.once('exit', () => r());
    });
  }
}

/** The process `pid` and all its descendants, found through /proc. */
export function processTree(pid: number): number[] {
  const parents = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const tree = [pid];
  for (let index = 0; index < tree.length; index++) {
    for (const [child, parent] of parents) if (parent === tree[index]) tree.push(child);
  }
  return tree;
}

/** Whether `pid` still runs (a zombie waiting to be reaped does not). */
function running(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

export async function launchApp(options: LaunchOptions = {}): Promise<AppSession> {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build first`);
  const server = options.server ?? (await startServer());
  const ownsServer = !options.server;
  const ownsDataDir = !options.dataDir;
  const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'vantrell-e2e-'));
  const downloadDir = join(dataDir, 'downloads');
  mkdirSync(downloadDir, { recursive: true });
  const openLog = join(dataDir, 'opened.log');
  const notifyLog = join(dataDir, 'notifications.log');
  const configFile = join(dataDir, 'config.json');
  writeFileSync(configFile, JSON.stringify({
    previewOrigin: server.url,
    dataServer: server.url,
    guideUrl: `${server.url}/files/guide.html`,
    ...options.config,
  }));

  const env: NodeJS.ProcessEnv = {
    ...process.env,
    DISPLAY: inject('display'),
    NO_AT_BRIDGE: '1',
    PATH: `${stubDir}:${process.env.PATH}`,
    VANTRELL_CONFIG: configFile,
    VANTRELL_DOWNLOAD_DIR: downloadDir,
    VANTRELL_TEST_OPEN_LOG: openLog,
    VANTRELL_TEST_NOTIFY_LOG: notifyLog,
    ...options.env,
  };
  const driver = new Driver(await freePort(), env, options.killable);
  await driver.ready();

  let sessionId = '';
  const startSession = async () => {
    const created = await driver.request<{ sessionId: string }>('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation', '--data-dir', join(dataDir, 'profile')] },
        },
      },
    });
    sessionId = created.sessionId;
    await session.navigate(options.page ?? 'index.html');
    await session.pageReady();
  };
  const endSession = async () => {
    if (!sessionId) return;
    try { await driver.request('DELETE', `/session/${sessionId}`); } catch { /* already gone */ }
    sessionId = '';
    await sleep(300); // the application quits when its last window closes
  };
  const s = (path: string) => `/session/${sessionId}${path}`;
  const readLines = (file: string) => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);

  const session: AppSession = {
    server,
    dataDir,
    downloadDir,
    execute: (body, ...args) => driver.request('POST', s('/execute/sync'), { script: body, args }),
    executeAsync: (body, ...args) => driver.request('POST', s('/execute/async'), { script: body, args }),
    run: (body, ...args) => driver.request('POST', s('/execute/async'), {
      // The arrow function sees the script's own arguments, so `arguments[0]` is the first arg.
      script: `const done = arguments[arguments.length - 1];
        (async () => { ${body} })().then(done, (e) => done({ error: String((e && e.message) || e) }));`,
      args,
    }),
    async navigate(path) {
      await driver.request('POST', s('/url'), { url: `app://localhost/${path.replace(/^\//, '')}` });
    },
    currentUrl: () => driver.request<string>('GET', s('/url')),
    async find(css) {
      const found = await driver.request<Record<string, string>>('POST', s('/element'), { using: 'css selector', value: css });
      return found[ELEMENT];
    },
    async click(css, modifiers = []) {
      const id = await session.find(css);
      if (modifiers.length === 0) {
        await driver.request('POST', s(`/element/${id}/click`), {});
        return;
      }
      const keys: Record<string, string> = { Alt: '\uE00A', Control: '\uE009', Shift: '\uE008' };
      const origin = { [ELEMENT]: id };
      await driver.request('POST', s('/actions'), {
        actions: [
          { type: 'key', id: 'keyboard', actions: [
            ...modifiers.map((m) => ({ type: 'keyDown', value: keys[m] })),
            { type: 'pause', duration: 0 }, { type: 'pause', duration: 0 }, { type: 'pause', duration: 0 },
            ...modifiers.map((m) => ({ type: 'keyUp', value: keys[m] })),
          ] },
          { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
            { type: 'pointerMove', origin, x: 0, y: 0 },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
            { type: 'pause', duration: 0 },
          ] },
        ],
      });
      await driver.request('DELETE', s('/actions'));
    },
    async clickAt(css, dx, dy) {
      const origin = { [ELEMENT]: await session.find(css) };
      await driver.request('POST', s('/actions'), {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', origin, x: Math.round(dx), y: Math.round(dy) },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ] }],
      });
      await driver.request('DELETE', s('/actions'));
    },
    async hover(css, dx = 0, dy = 0) {
      const origin = css === null ? 'viewport' : { [ELEMENT]: await session.find(css) };
      await driver.request('POST', s('/actions'), {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
          { type: 'pointerMove', origin, x: Math.round(dx), y: Math.round(dy) },
        ] }],
      });
    },
    async press(key, modifiers = []) {
      const value = KEYS[key] ?? key;
      await driver.request('POST', s('/actions'), {
        actions: [{ type: 'key', id: 'keyboard', actions: [
          ...modifiers.map((m) => ({ type: 'keyDown', value: KEYS[m] })),
          { type: 'keyDown', value },
          { type: 'keyUp', value },
          ...modifiers.map((m) => ({ type: 'keyUp', value: KEYS[m] })),
        ] }],
      });
      await driver.request('DELETE', s('/actions'));
    },
    async switchToFrame(css) {
      if (css === null) {
        await driver.request('POST', s('/frame'), { id: null });
        return;
      }
      const id = await session.find(css);
      await driver.request('POST', s('/frame'), { id: { [ELEMENT]: id } });
    },
    async setWindowSize(width, height) {
      await driver.request('POST', s('/window/rect'), { width, height });
    },
    async resizeTo(width, height, settleMs = 300) {
      await session.setWindowSize(width, height);
      await session.waitFor('return innerWidth === arguments[0] && innerHeight === arguments[1]', 5000, width, height);
      await session.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
      await sleep(settleMs);
    },
    async text(css) {
      const id = await session.find(css);
      return driver.request<string>('GET', s(`/element/${id}/text`));
    },
    async type(css, text) {
      const id = await session.find(css);
      await driver.request('POST', s(`/element/${id}/value`), { text });
    },
    async pressKeys(keys) {
      const actions = [...keys].flatMap((key) => [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }]);
      await driver.request('POST', s('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await driver.request('DELETE', s('/actions'));
    },
    async waitFor<T>(body: string, timeoutMs = 10000, ...args: unknown[]): Promise<T> {
      const deadline = Date.now() + timeoutMs;
      let last: unknown;
      while (Date.now() < deadline) {
        try {
          last = await session.execute(body, ...args);
          if (last) return last as T;
        } catch (error) {
          last = error;
        }
        await sleep(100);
      }
      throw new Error(`timed out waiting for: ${body} (last: ${String(last)})\nthe application's last output:\n${driver.output.slice(-3000)}`);
    },
    async pageReady() {
      await session.waitFor(`return ${hooks}?.ready`);
    },
    async screenshot(file) {
      // The driver's screenshot waits for the page's next paint, and a page drawn without the
      // compositor paints only when something on it changes: while the request is open, the page
      // is made to paint by an invisible change.
      let done = false;
      const shot = driver.request<string>('GET', s('/screenshot')).finally(() => (done = true));
      for (let nudge = 0; !done; nudge++) {
        await Promise.race([shot.catch(() => undefined), sleep(250)]);
        if (done) break;
        await session.execute(`document.documentElement.style.outline = arguments[0] % 2 ? '' : '1px solid transparent'`, nudge).catch(() => undefined);
      }
      const png = await shot;
      await session.execute(`document.documentElement.style.outline = ''`).catch(() => undefined);
      writeFileSync(file, Buffer.from(png, 'base64'));
    },
    windowRect: () => driver.request<WindowRect>('GET', s('/window/rect')),
    async setWindowRect(rect) {
      await driver.request('POST', s('/window/rect'), rect);
    },
    windowHandles: () => driver.request<string[]>('GET', s('/window/handles')),
    async switchToWindow(handle) {
      await driver.request('POST', s('/window'), { handle });
    },
    currentWindow: () => driver.request<string>('GET', s('/window')),
    openedUrls: () => readLines(openLog),
    notifications: () => readLines(notifyLog).map((line) => JSON.parse(line) as { title: string; body: string; action: string | null }),
    appOutput: () => driver.output,
    async restart() {
      await endSession();
      await startSession();
    },
    async crash() {
      if (!options.killable) throw new Error('crash() needs a launch with `killable`');
      const tree = processTree(driver.pid);
      process.kill(-driver.pid, 'SIGKILL');
      for (const pid of tree) if (running(pid)) try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
      sessionId = '';
      await driver.exited();
      for (let i = 0; i < 100 && tree.some(running); i++) await sleep(50);
      if (tree.some(running)) throw new Error(`processes still running after the crash: ${tree.filter(running).join(' ')}`);
    },
    async close() {
      await endSession();
      await driver.stop();
      if (ownsServer) await server.close();
      if (ownsDataDir) rmSync(dataDir, { recursive: true, force: true });
    },
  };

  try {
    await startSession();
  } catch (error) {
    await driver.stop();
    if (ownsServer) await server.close();
    throw new Error(`${String(error)}\n${driver.output}`);
  }
  return session;
}

/** Files in a folder, recursively, as paths relative to it. */
export function listFiles(dir: string, prefix = ''): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? listFiles(join(dir, entry.name), `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`]);
}
