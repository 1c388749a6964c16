// The local HTTP server every test talks to: fixture files, channel preview pages, data files,
// and misbehaviour on request (status codes, delays, redirects, raw bytes, broken connections).
//
// As a module:  const server = await startServer(); server.url; await server.close();
// From a shell: node tests/support/server.mjs [--port N] [--files-dir DIR]   (prints "listening <url>")
//
// Any request may add ?delay=MS to hold the answer back that long. A file (under /files/ or /v1/)
// may add ?chunk=BYTES to be sent in pieces of that size, &pause=MS between the pieces, and
// &nolength=1 to be sent without a Content-Length (chunked).
import { createServer } from 'node:http';
import { brotliCompressSync, deflateSync, gzipSync } from 'node:zlib';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { sampleAvatar, samplePage } from './sample-channels.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const projectRoot = resolve(here, '../..');
export const fixturesDir = join(projectRoot, 'tests/fixtures');
const sampleDir = join(projectRoot, 'tools/data/sample');

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.dat': 'application/octet-stream',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
};

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** Resolves `relative` inside `root`; null when it would leave it. */
function inside(root, relative) {
  const full = normalize(join(root, relative));
  return full.startsWith(root + '/') ? full : null;
}

async function sendFile(res, path, type, url) {
  if (!path || !existsSync(path)) return notFound(res);
  const body = await readFile(path);
  const headers = { 'Content-Type': type ?? contentTypes[extname(path)] ?? 'application/octet-stream' };
  const chunk = Number(url?.searchParams.get('chunk') ?? 0);
  if (url?.searchParams.get('nolength') !== '1') headers['Content-Length'] = String(body.length);
  res.writeHead(200, headers);
  if (!(chunk > 0)) { res.end(body); return; }
  const pause = Number(url.searchParams.get('pause') ?? 0);
  for (let at = 0; at < body.length && !res.destroyed; at += chunk) {
    res.write(body.subarray(at, at + chunk));
    if (pause > 0) await sleep(pause);
  }
  res.end();
}

function notFound(res) {
  res.writeHead(404, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end('<!doctype html><html><body><h1>404 Not Found</h1></body></html>');
}

/**
 * Routes: [pattern, handler(req, res, match, url, options)]. Later issues add their own rows
 * through `extraRoutes` or by extending this table.
 */
const routes = [
  // Fixture files: /files/<path>
  [/^\/files\/(.+)$/, (req, res, m, url, o) => sendFile(res, inside(o.filesDir, decodeURIComponent(m[1])), url.searchParams.get('type') ?? undefined, url)],

  // Any status with an optional body and type: /status/404?body=...&type=...
  [/^\/status\/(\d{3})$/, (req, res, m, url) => {
    res.writeHead(Number(m[1]), { 'Content-Type': url.searchParams.get('type') ?? 'text/html; charset=utf-8' });
    res.end(url.searchParams.get('body') ?? '');
  }],

  // Raw bytes given in hex, with the Content-Type given verbatim: /bytes?hex=efbbbf41&type=...
  [/^\/bytes$/, (req, res, m, url) => {
    const headers = {};
    if (url.searchParams.has('type')) headers['Content-Type'] = url.searchParams.get('type');
    res.writeHead(200, headers);
    res.end(Buffer.from(url.searchParams.get('hex') ?? '', 'hex'));
  }],

  // An empty 200 answer.
  [/^\/empty$/, (req, res) => { res.writeHead(200, { 'Content-Type': 'text/plain' }); res.end(); }],

  // A chain of N redirects ending in "arrived": /redirect/N
  [/^\/redirect\/(\d+)$/, (req, res, m) => {
    const left = Number(m[1]);
    if (left === 0) { res.writeHead(200, { 'Content-Type': 'text/plain' }); res.end('arrived'); return; }
    res.writeHead(302, { Location: `/redirect/${left - 1}` });
    res.end();
  }],

  // A redirect to any address: /redirect-to?url=ADDRESS
  [/^\/redirect-to$/, (req, res, m, url) => { res.writeHead(302, { Location: url.searchParams.get('url') ?? '/' }); res.end(); }],

  // A redirect to itself, for ever: /loop
  [/^\/loop$/, (req, res) => { res.writeHead(302, { Location: '/loop' }); res.end(); }],

  // A text sent with a content encoding: /encoded/gzip|br|deflate?text=...&repeat=N
  [/^\/encoded\/(gzip|br|deflate)$/, (req, res, m, url) => {
    const text = (url.searchParams.get('text') ?? '').repeat(Number(url.searchParams.get('repeat') ?? 1));
    const encode = { gzip: gzipSync, br: brotliCompressSync, deflate: deflateSync }[m[1]];
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Encoding': m[1] });
    res.end(encode(Buffer.from(text)));
  }],

  // A body of N bytes ("a"), streamed in pieces; ?length=no leaves the length undeclared: /sized/N
  [/^\/sized\/(\d+)$/, async (req, res, m, url) => {
    let left = Number(m[1]);
    const headers = { 'Content-Type': 'text/plain' };
    if (url.searchParams.get('length') !== 'no') headers['Content-Length'] = String(left);
    res.writeHead(200, headers);
    const piece = Buffer.alloc(1 << 20, 'a');
    while (left > 0 && !res.destroyed) {
      const part = piece.subarray(0, Math.min(left, piece.length));
      left -= part.length;
      if (!res.write(part)) {
        await new Promise((done) => {
          const go = () => { res.off('drain', go); res.off('close', go); done(); };
          res.on('drain', go);
          res.on('close', go);
        });
      }
    }
    res.end();
  }],

  // Headers at once, then the body only after MS: /slow-body/MS
  [/^\/slow-body\/(\d+)$/, async (req, res, m) => {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': '10' });
    res.write('part');
    await sleep(Number(m[1]));
    if (!res.destroyed) res.end('-rest');
  }],

  // A connection that breaks in the middle of the body.
  [/^\/broken$/, (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': '100' });
    res.write('only part of it');
    setTimeout(() => res.socket?.destroy(), 20);
  }],

  // Echo of what the client sent: method, path and headers as JSON.
  [/^\/echo$/, (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ method: req.method, url: req.url, headers: req.headers }));
  }],

  // Channel preview pages: /s/<name> and older pages /s/<name>?before=<id>. Channels of the
  // sample data set without a fixture get a page made for them.
  [/^\/s\/([A-Za-z0-9_]+)$/, (req, res, m, url, o) => {
    const before = url.searchParams.get('before');
    const name = before ? `${m[1]}.before-${before}.html` : `${m[1]}.html`;
    const file = inside(o.channelsDir, name);
    const made = !before && !(file && existsSync(file)) ? samplePage(m[1], `http://${req.headers.host}`, sampleDir) : null;
    if (made === null) return sendFile(res, file, 'text/html; charset=utf-8');
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(made);
  }],

  // Avatars of the sample data set's channels: /avatars/<name>.svg
  [/^\/avatars\/([A-Za-z0-9_]+)\.svg$/, (req, res, m) => {
    const svg = sampleAvatar(m[1], sampleDir);
    if (svg === null) return notFound(res);
    res.writeHead(200, { 'Content-Type': 'image/svg+xml' });
    res.end(svg);
  }],

  // Data server files: /v1/<path>
  [/^\/v1\/(.+)$/, (req, res, m, url, o) => sendFile(res, inside(o.dataDir, decodeURIComponent(m[1])), 'application/octet-stream', url)],
];

/**
 * Starts the server on 127.0.0.1.
 * @param {{port?: number, filesDir?: string, channelsDir?: string, dataDir?: string,
 *          extraRoutes?: Array<[RegExp, Function]>}} [options]
 */
export async function startServer(options = {}) {
  const o = {
    filesDir: options.filesDir ?? join(fixturesDir, 'files'),
    channelsDir: options.channelsDir ?? join(fixturesDir, 'channels'),
    dataDir: options.dataDir ?? join(projectRoot, 'build/data/v1'),
  };
  const table = [...(options.extraRoutes ?? []), ...routes];
  const requests = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    requests.push({ method: req.method, path: url.pathname, search: url.search, headers: req.headers, at: Date.now() });
    try {
      const delay = Number(url.searchParams.get('delay') ?? 0);
      if (delay > 0) await sleep(delay);
      for (const [pattern, handler] of table) {
        const match = url.pathname.match(pattern);
        if (match) { await handler(req, res, match, url, o); return; }
      }
      notFound(res);
    } catch (error) {
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end(String(error));
    }
  });
  server.keepAliveTimeout = 1000;
  await new Promise((done) => server.listen(options.port ?? 0, '127.0.0.1', done));
  const port = server.address().port;
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    /** Requests seen so far, oldest first. */
    requests,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(() => done()); }),
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const option = (name) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : undefined;
  };
  const server = await startServer({ port: Number(option('--port') ?? 0), filesDir: option('--files-dir') });
  console.log(`listening ${server.url}`);
  process.on('SIGTERM', () => server.close().then(() => process.exit(0)));
  process.on('SIGINT', () => server.close().then(() => process.exit(0)));
}
