// Runs every benchmark in turn; each prints its own figures. Nothing here passes or fails on time.
// Figures measured in Node on a test DOM say so in their heading: they are the code's own cost
// there, never the application's speed, which only the web view benchmarks show.
import { spawnSync } from 'node:child_process';

const root = new URL('..', import.meta.url).pathname;
const webview = (...files) => ['vitest', 'run', '--config', 'vitest.bench-webview.config.ts', '--reporter=verbose', ...files];
const steps = [
  ['parse in Node on happy-dom (the parser\'s own code, not the application\'s speed)', 'npx', ['vite-node', '--config', 'vitest.config.ts', 'tools/bench/parse-bench.ts']],
  ['parse in the real web view (the application\'s speed, beside the bare DOMParser and BeautifulSoup with lxml)', 'npx', webview('tests/bench/webview/parse.webview.ts')],
  ['main window start and idle CPU (beside a start without topics)', 'npx', webview('tests/bench/webview/window-start.webview.ts')],
  ['page fetch in the real application (beside the web view\'s own fetch())', 'npx', webview('tests/bench/webview/fetch.webview.ts')],
  ['topic load in the real application (beside the network bound and the local cost)', 'npx', webview('tests/bench/webview/topic-load.webview.ts')],
  ['memory of the whole application through 100 topic loads (beside a bare WebKitGTK window)', 'npx', webview('tests/bench/webview/memory.webview.ts')],
  ['the archive in the real application: start and topic switch painted from it, size and write cost (beside the network and the key-value storage)', 'npx', webview('tests/bench/webview/archive.webview.ts')],
  ['the rest of the real application: header area, reading list, settings window, storage', 'npx',
    webview(...['header-area', 'list', 'options', 'storage'].map((name) => `tests/bench/webview/${name}.webview.ts`))],
  ['search over the archive: 200,000 posts, the host\'s index query beside the linear scan, then the page\'s filter over its first 100 candidates', 'sh', ['-c',
    'cmake --build build --target archive_search_bench >/dev/null && build/archive_search_bench build/search-candidates.json && npx vite-node --config vitest.config.ts tools/bench/archive-search-filter.ts build/search-candidates.json']],
  ['the Channels tab\'s figures: 1,000 channels of 500 archived posts in one call, beside one channel at a time', 'sh', ['-c',
    'cmake --build build --target channel_health_bench >/dev/null && build/channel_health_bench']],
  ['search over the archive in the real application: 200,000 posts, a two-term query typed with the scope "Whole archive" to its first 100 results painted (beside the host\'s index query and the linear scan, same file, same run)', 'npx',
    webview('tests/bench/webview/archive-search.webview.ts')],
  ['unread counts over the archive: 50 topic tabs over 1,000 channels of 500 posts, nothing read and partly read, also of what arrived since a time; the kept counts beside each post\'s state on its own row and each channel counted from its posts', 'sh', ['-c',
    'cmake --build build --target unread_counts_bench >/dev/null && build/unread_counts_bench']],
  ['query filter in Node (no DOM)', 'npx', ['vitest', 'bench', '--config', 'vitest.config.ts', '--run', 'tests/bench/query-filter.bench.ts']],
  ['ciphers in Node (no DOM)', 'npx', ['vitest', 'bench', '--config', 'vitest.config.ts', '--run', 'tests/bench/cipher.bench.ts']],
];
let failed = 0;
for (const [name, command, args] of steps) {
  console.log(`\n=== ${name} ===`);
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.status !== 0) failed += 1;
}
process.exit(failed > 0 ? 1 : 0);
