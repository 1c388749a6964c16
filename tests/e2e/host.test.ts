// The host as a page sees it: built-in files, fetch_url, the opener, storage across restarts.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { projectRoot } from '../support/server.mjs';
import { launchApp, type AppSession } from './harness';

describe('application host', () => {
  let app: AppSession;
  beforeAll(async () => { app = await launchApp(); });
  afterAll(async () => { await app?.close(); });

  it('serves the main page from the built-in files', async () => {
    expect(await app.execute<string>('return document.title')).toBe('Vantrell');
    await app.waitFor(`return document.querySelector('.tt-root .tt-sticky-header .hd-title')?.textContent !== ''`);
    const origin = await app.execute<string>('return location.origin + "|" + window.isSecureContext');
    expect(origin).toBe('app://localhost|true');
  });

  it('answers unknown files with the main page and catalogues as JSON', async () => {
    const result = await app.execute<{ missing: string; status: number; type: string | null }>(`
      return Promise.all([fetch('/_locales/fr/messages.json'), fetch('/_locales/xx/messages.json')])
        .then(async ([missing, found]) => ({ missing: await missing.text(), status: missing.status,
                                             type: found.headers.get('content-type') }));`);
    expect(result.status).toBe(200);
    expect(result.missing).toContain('<title>Vantrell</title>');
    expect(result.type).toContain('application/json');
  });

  it('fetches a local URL through fetch_url', async () => {
    const body = await app.execute<string>(
      `return window.__vantrellHost.invoke('fetch_url', { url: arguments[0] })`,
      `${app.server.url}/bytes?hex=f9ece5ed&type=text/html%3B%20charset%3Dwindows-1255`);
    expect(body).toBe('שלום');
  });

  it('reads only from the configured origins, redirects included', async () => {
    const port = new URL(app.server.url).port;
    const tryFetch = (url: string) => app.execute<string>(
      `return window.__vantrellHost.invoke('fetch_url', { url: arguments[0] }).then((b) => 'body:' + b, (e) => String(e))`, url);
    // The same server under another name is another origin: nothing may reach it.
    const foreign = `http://localhost:${port}/status/200?body=canary-direct`;
    expect(await tryFetch(foreign)).toBe(`origin not allowed for url (${foreign})`);
    const bounce = `${app.server.url}/redirect-to?url=${encodeURIComponent(`http://localhost:${port}/status/200?body=canary-redirect`)}`;
    expect(await tryFetch(bounce)).toBe(`redirect to another origin refused for url (${bounce})`);
    expect(await tryFetch(`${app.server.url}/redirect-to?url=%2Fstatus%2F200%3Fbody%3Dhome`)).toBe('body:home');
    expect(app.server.requests.filter((r) => r.path === '/status/200' && r.search.includes('canary'))).toEqual([]);
  });

  it.each([
    ['a page of markup and script', 'xsschan.html'],
    ['a Hebrew page of 25 KB', 'dealsil.html'],
  ])('gives the text of %s exactly as served', async (_kind, file) => {
    const served = readFileSync(join(projectRoot, 'tests/fixtures/channels', file), 'utf8');
    const body = await app.execute<string>(`return window.__vantrellHost.invoke('fetch_url', { url: arguments[0] })`,
      `${app.server.url}/s/${file.replace('.html', '')}`);
    expect(body.length).toBe(served.length);
    expect(body === served).toBe(true);
  });

  it('rejects forbidden operations and bad arguments with one error text', async () => {
    const errors = await app.execute<string[]>(`
      const h = window.__vantrellHost;
      const calls = [h.invoke('fs:read-file', { path: '/etc/passwd' }), h.invoke('fetch_url', { link: 'x' }),
                     h.invoke('fetch_url', { url: 'nothing' }), h.invoke('no_such_command', {}),
                     h.invoke('opener:open-url', { url: 'file:///etc/passwd' })];
      return Promise.all(calls.map((p) => p.then(() => 'resolved', (e) => typeof e + ':' + e)));`);
    expect(errors[0]).toMatch(/^string:.*not allowed/);
    expect(errors[1]).toMatch(/^string:invalid args `url` for command `fetch_url`/);
    expect(errors[2]).toMatch(/^string:builder error/);
    expect(errors[3]).toMatch(/^string:.*not allowed/);
    expect(errors[4]).toMatch(/^string:opener: not allowed/);
    expect(app.openedUrls()).not.toContain('file:///etc/passwd');
  });

  it('sends _blank links to the system opener while the page stays; Alt-clicks are not intercepted', async () => {
    // A listener added after the bridge's sees whether the bridge took the click.
    await app.execute(`
      window.__clicks = [];
      window.addEventListener('click', (e) => window.__clicks.push(e.defaultPrevented));
      const a = document.createElement('a');
      a.id = 'ext'; a.href = 'https://example.org/somewhere'; a.target = '_blank'; a.textContent = 'external';
      const b = document.createElement('a');
      b.id = 'ctrl'; b.href = 'http://example.org/ctrl'; b.textContent = 'ctrl';
      document.body.append(a, b);`);
    await app.click('#ext');
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('https://example.org/somewhere');
    expect((await app.currentUrl()).split('#')[0]).toBe('app://localhost/index.html');

    await app.click('#ctrl', ['Control']);
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('http://example.org/ctrl');

    // With Alt the click is not intercepted; the new-window request still opens it outside.
    await app.execute(`document.getElementById('ext').href = 'https://example.org/alt'`);
    await app.click('#ext', ['Alt']);
    await expect.poll(() => app.openedUrls(), { timeout: 5000 }).toContain('https://example.org/alt');
    expect(await app.execute<boolean[]>('return window.__clicks')).toEqual([true, true, false]);
    expect((await app.currentUrl()).split('#')[0]).toBe('app://localhost/index.html');
  });

  // Every way from a page to the system's handlers, for the schemes the system must never see.
  const REFUSED = ['sms:+100', 'ftp://files.example/x', 'ftps://files.example/x', 'callto:+100', 'xmpp:a@b.example',
    'matrix:u/a:b.example', 'cid:part@x', 'file:///etc/passwd', 'FILE:///etc/hostname', 'data:text/html,x'];
  it.each([
    ['a link asking for a new window', 'link-blank'],
    ['a plain link', 'link'],
    ['a Ctrl-click', 'link-ctrl'],
    ['the opener command', 'opener'],
  ])('hands no refused scheme to the system through %s', async (_path, path) => {
    const before = app.openedUrls().length;
    // A link's address is parsed by the page first (blanks around it dropped); the opener command
    // takes the text as given.
    const refused = path === 'opener' ? [...REFUSED, ' https://example.org/lead', 'javascript:alert(1)'] : REFUSED;
    for (const [index, url] of refused.entries()) {
      if (path === 'opener') {
        const error = await app.execute<string>(
          `return window.__vantrellHost.invoke('opener:open-url', { url: arguments[0] }).then(() => 'opened', (e) => String(e))`, url);
        expect(error).toMatch(/^opener: not allowed/);
        continue;
      }
      await app.execute(`
        const a = document.createElement('a');
        a.id = 'refused-' + arguments[1]; a.href = arguments[0]; a.textContent = 'refused ' + arguments[1];
        if (arguments[2] === 'link-blank') a.target = '_blank';
        a.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;background:#fff';
        document.body.append(a);`, url, index, path);
      await app.click(`#refused-${index}`, path === 'link-ctrl' ? ['Control'] : []);
      await app.execute(`document.getElementById('refused-' + arguments[0]).remove()`, index);
    }
    // A web address afterwards still goes out: the refused ones had their turn first.
    await app.execute(`
      const a = document.createElement('a');
      a.id = 'allowed'; a.href = 'https://example.org/after'; a.target = '_blank'; a.textContent = 'allowed';
      a.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;background:#fff';
      document.body.append(a);`);
    await app.click('#allowed');
    await expect.poll(() => app.openedUrls().slice(before), { timeout: 5000 }).toContain('https://example.org/after');
    await app.execute(`document.getElementById('allowed').remove()`);
    expect(app.openedUrls().slice(before)).toEqual(['https://example.org/after']);
    expect((await app.currentUrl()).split('#')[0]).toBe('app://localhost/index.html');
    expect((await app.windowHandles()).length).toBe(1);
  });

  it('keeps the window on the application when a page or a link leads elsewhere', async () => {
    const before = app.openedUrls().length;
    await app.execute(`location.href = arguments[0] + '/status/200?body=away'`, app.server.url);
    await new Promise((r) => setTimeout(r, 1000));
    expect((await app.currentUrl()).split('#')[0]).toBe('app://localhost/index.html');
    // A followed link opens outside, once, and the window stays.
    await app.execute(`
      const a = document.createElement('a');
      a.id = 'same-window'; a.href = 'https://example.org/same-window'; a.textContent = 'same window';
      a.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;background:#fff';
      document.body.append(a);`);
    await app.click('#same-window');
    await expect.poll(() => app.openedUrls().slice(before), { timeout: 5000 }).toEqual(['https://example.org/same-window']);
    expect((await app.currentUrl()).split('#')[0]).toBe('app://localhost/index.html');
    await app.execute(`document.getElementById('same-window').remove()`);
  });

  it('reports a system handler that fails to open an address', async () => {
    const error = await app.execute<string>(
      `return window.__vantrellHost.invoke('opener:open-url', { url: 'https://fail.invalid/x' }).then(() => 'opened', (e) => String(e))`);
    expect(error).toMatch(/^opener: the default handler failed for https:\/\/fail\.invalid\/x/);
    expect(app.openedUrls()).toContain('https://fail.invalid/x');
    expect((await app.windowHandles()).length).toBe(1);
  });

  it('delivers host events to every listener until it unsubscribes', async () => {
    const seen = await app.run(`
      const host = window.__vantrellHost;
      const got = [];
      const stop = host.listen('storage-changed', (e) => got.push(e.payload.changes));
      const pause = () => new Promise((r) => setTimeout(r, 300));
      await host.invoke('storage:set', { entries: [['e2e-event', '1']], source: 'e2e' });
      await pause();
      stop();
      await host.invoke('storage:set', { entries: [['e2e-event', '2']], source: 'e2e' });
      await pause();
      return got;`);
    expect(seen).toEqual([[['e2e-event', '1']]]);
  });

  it('lets no page send the host\'s events or open windows of its own', async () => {
    const answers = await app.run(`
      const host = window.__vantrellHost;
      const got = [];
      const stops = ['storage-changed', 'open-channel-in-main', 'download-progress'].map((name) => host.listen(name, (e) => got.push(e.event)));
      const tryIt = (op, args) => host.invoke(op, args).then(() => 'done', (e) => String(e));
      const answers = {
        emit: await tryIt('event:emit', { event: 'storage-changed', payload: { source: 'x', changes: [['ss_0001', 'forged']] } }),
        emitTo: await tryIt('event:emit-to', { target: 'main', event: 'open-channel-in-main', payload: { url: 'https://t.me/s/forged' } }),
        progress: await tryIt('event:emit', { event: 'download-progress', payload: { downloaded: 1, total: 1, percentage: 100 } }),
        reveal: await tryIt('opener:reveal-item-in-dir', { path: '/etc/passwd' }),
        foreignChannel: await tryIt('open_channel_in_main', { url: 'https://evil.example/s/x' }),
        unknownWindow: await tryIt('window:create', { label: 'popup', url: '/index.html' }),
        foreignPage: await tryIt('window:create', { label: 'options-window', url: 'https://evil.example/' }),
        otherPage: await tryIt('window:create', { label: 'options-window', url: '/index.html' }),
        secondMain: await tryIt('window:create', { label: 'main', url: '/index.html' }),
      };
      await new Promise((r) => setTimeout(r, 300));
      stops.forEach((stop) => stop());
      return { answers, got };`);
    const { answers: a, got } = answers as { answers: Record<string, string>; got: string[] };
    expect(a.emit).toMatch(/not allowed/);
    expect(a.emitTo).toMatch(/not allowed/);
    expect(a.progress).toMatch(/not allowed/);
    expect(a.reveal).toMatch(/not allowed/);
    expect(a.foreignChannel).toMatch(/^open_channel_in_main: not a channel/);
    expect(a.unknownWindow).toMatch(/^window: no window of the application is labelled `popup`/);
    expect(a.foreignPage).toMatch(/^window: `options-window` shows only/);
    expect(a.otherPage).toMatch(/^window: `options-window` shows only/);
    expect(a.secondMain).toMatch(/already exists/);
    expect(got).toEqual([]);
    expect((await app.windowHandles()).length).toBe(1);
  });

  it('serves its pages under a security policy and its files to itself alone', async () => {
    const result = await app.run(`
      const page = await fetch('/index.html');
      const script = await fetch('/_locales/xx/messages.json');
      return { policy: page.headers.get('content-security-policy'), open: page.headers.get('access-control-allow-origin'),
               scriptPolicy: script.headers.get('content-security-policy'), scriptOpen: script.headers.get('access-control-allow-origin') };`);
    const r = result as Record<string, string | null>;
    expect(r.policy).toMatch(/script-src 'self' app:\/\/localhost;/);
    expect(r.policy).toContain(`img-src 'self' app://localhost data: blob: ${app.server.url}`);
    expect(r.policy).toContain("object-src 'none'");
    expect(r.open).toBeNull();
    expect(r.scriptPolicy).toBeNull();
    expect(r.scriptOpen).toBeNull();
  });

  it('loads no picture, style picture, sound or frame from an origin outside its policy', async () => {
    // The same server under another name is another origin.
    const canary = `http://localhost:${new URL(app.server.url).port}/status/200`;
    await app.execute(`
      const box = document.createElement('div');
      box.id = 'canaries';
      box.innerHTML = arguments[0];
      document.body.append(box);`, [
      `<img src="${canary}?canary=img">`,
      `<img srcset="${canary}?canary=srcset 2x">`,
      `<picture><source srcset="${canary}?canary=picture"><img alt=""></picture>`,
      `<div style="width:10px;height:10px;background-image:url('${canary}?canary=background')"></div>`,
      `<div style="width:10px;height:10px;border:5px solid;border-image:url('${canary}?canary=border') 30"></div>`,
      `<ul style="list-style-image:url('${canary}?canary=list')"><li>x</li></ul>`,
      `<audio src="${canary}?canary=audio" preload="auto"></audio>`,
      `<video poster="${canary}?canary=poster"></video>`,
      `<object data="${canary}?canary=object"></object>`,
      `<iframe src="http://localhost:${new URL(app.server.url).port}/status/200?canary=frame"></iframe>`,
    ].join(''));
    // A picture from the preview origin still arrives: the policy lets the posts' pictures through.
    await app.execute(`const img = new Image(); img.src = arguments[0] + '/status/200?allowed=img'; document.body.append(img);`, app.server.url);
    await expect.poll(() => app.server.requests.some((r) => r.search.includes('allowed=img')), { timeout: 5000 }).toBe(true);
    await new Promise((r) => setTimeout(r, 500));
    // Only this case's canaries ("canary=…"), not the redirect canary an earlier case asked for.
    expect(app.server.requests.filter((r) => r.search.includes('canary=')).map((r) => r.search)).toEqual([]);
    await app.execute(`document.getElementById('canaries').remove()`);
  });

  it('keeps local storage across a restart', async () => {
    await app.execute(`localStorage.setItem('survivor', 'still here')`);
    await app.restart();
    expect(await app.execute<string>(`return localStorage.getItem('survivor')`)).toBe('still here');
  });
});
