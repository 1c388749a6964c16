// Runs every test suite in turn and ends with one line "N passed, N failed" over all of them.
// Exits non-zero when any test failed or a suite could not run.
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdirSync, rmSync, existsSync } from 'node:fs';
import { join } from 'node:path';

const root = new URL('..', import.meta.url).pathname;
const tmp = join(root, 'build/test-results');
mkdirSync(tmp, { recursive: true });

function run(command, args, env = {}) {
  return new Promise((done) => {
    const child = spawn(command, args, { cwd: root, stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, ...env } });
    child.on('exit', (code, signal) => done(code ?? (signal ? 1 : 0)));
    child.on('error', () => done(127));
  });
}

// The names of what failed, repeated at the end so a log cut to its last lines still says what broke.
const failedNames = [];

function vitestCounts(file) {
  if (!existsSync(file)) return null;
  const report = JSON.parse(readFileSync(file, 'utf8'));
  for (const result of report.testResults ?? []) {
    const file = result.name.replace(root, '');
    const failedTests = (result.assertionResults ?? []).filter((test) => test.status === 'failed');
    for (const test of failedTests) failedNames.push(`${file} > ${test.fullName}`);
    if (result.status === 'failed' && failedTests.length === 0) failedNames.push(`${file} (${result.message || 'did not run'})`.slice(0, 300));
  }
  return { passed: report.numPassedTests, failed: report.numFailedTests + (report.numRuntimeErrorTestSuites ?? 0) };
}

function ctestCounts(file) {
  if (!existsSync(file)) return null;
  const xml = readFileSync(file, 'utf8');
  const tests = Number(/tests="(\d+)"/.exec(xml)?.[1] ?? 0);
  const failures = Number(/failures="(\d+)"/.exec(xml)?.[1] ?? 0);
  for (const match of xml.matchAll(/<testcase name="([^"]*)"[^>]*status="fail"/g)) failedNames.push(`ctest > ${match[1]}`);
  return { passed: tests - failures, failed: failures };
}

// Every program a test or tool starts must be installed by the Makefile; a missing one fails here,
// by name, instead of deep inside a test. The list is read from the sources, so it stays complete.
const STARTED = /(?:execFileSync|execFile|spawnSync|spawn|execSync)\(\s*['"]([A-Za-z0-9_.-]+)['"]/g;
const ALWAYS = ['clang-format', 'ctest', 'cmake', 'npx'];

function sourceFiles(dir) {
  return readdirSync(join(root, dir), { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && /\.(m?[jt]s)$/.test(entry.name))
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

function requiredPrograms() {
  const names = new Set(ALWAYS);
  for (const file of [...sourceFiles('tests'), ...sourceFiles('tools')]) {
    for (const match of readFileSync(file, 'utf8').matchAll(STARTED)) names.add(match[1]);
  }
  return [...names].sort();
}

function missingPrograms() {
  return requiredPrograms().filter((name) => spawnSync('sh', ['-c', 'command -v "$1"', 'sh', name], { stdio: 'ignore' }).status !== 0);
}

const suites = [
  {
    name: 'programs the tests start',
    run: async () => {
      const missing = missingPrograms();
      if (missing.length > 0) console.error(`Missing programs (add their packages to the Makefile): ${missing.join(', ')}`);
      return { code: missing.length === 0 ? 0 : 1, counts: null };
    },
  },
  {
    name: 'format of the C++ sources (clang-format)',
    run: async () => {
      const listed = spawnSync('git', ['ls-files', '*.cpp', '*.h'], { cwd: root, encoding: 'utf8' });
      const files = listed.status === 0 ? listed.stdout.split('\n').filter(Boolean) : [];
      if (files.length === 0) return { code: 0, counts: null };
      return { code: await run('clang-format', ['--dry-run', '--Werror', ...files]), counts: null };
    },
  },
  {
    name: 'layer rules of the pages (dependency-cruiser)',
    run: async () => ({ code: await run('npx', ['depcruise', '--config', '.dependency-cruiser.cjs', 'pages']), counts: null }),
  },
  {
    name: 'typecheck',
    run: async () => ({ code: await run('npx', ['tsc', '--noEmit', '-p', '.']), counts: null }),
  },
  {
    name: 'host unit tests (ctest)',
    run: async () => {
      const junit = join(tmp, 'ctest.xml');
      rmSync(junit, { force: true });
      const code = await run('ctest', ['--test-dir', 'build', '--output-on-failure', '-j', '4', '--output-junit', junit]);
      return { code, counts: ctestCounts(junit) };
    },
  },
  {
    name: 'page unit tests (vitest)',
    run: async () => {
      const out = join(tmp, 'unit.json');
      rmSync(out, { force: true });
      const code = await run('npx', ['vitest', 'run', '--config', 'vitest.config.ts', '--reporter=default', '--reporter=json', `--outputFile.json=${out}`]);
      return { code, counts: vitestCounts(out) };
    },
  },
  {
    name: 'end-to-end tests (real application under Xvfb)',
    run: async () => {
      const out = join(tmp, 'e2e.json');
      rmSync(out, { force: true });
      const code = await run('npx', ['vitest', 'run', '--config', 'vitest.e2e.config.ts', '--reporter=default', '--reporter=json', `--outputFile.json=${out}`]);
      return { code, counts: vitestCounts(out) };
    },
  },
  {
    name: 'Debian package (make deb, desktop-file-validate, appstreamcli, lintian)',
    run: async () => {
      const out = join(tmp, 'package.json');
      rmSync(out, { force: true });
      const code = await run('npx', ['vitest', 'run', '--config', 'vitest.package.config.ts', '--reporter=default', '--reporter=json', `--outputFile.json=${out}`]);
      return { code, counts: vitestCounts(out) };
    },
  },
];

let passed = 0;
let failed = 0;
for (const suite of suites) {
  console.log(`\n=== ${suite.name} ===`);
  const { code, counts } = await suite.run();
  if (counts) {
    passed += counts.passed;
    failed += counts.failed;
    if (code !== 0 && counts.failed === 0) {
      failed += 1; // the suite broke outside its tests
      failedNames.push(`${suite.name} (exit ${code})`);
    }
  } else if (code === 0) {
    passed += 1;
  } else {
    failed += 1;
    failedNames.push(`${suite.name} (exit ${code})`);
  }
  console.log(`=== ${suite.name}: ${code === 0 ? 'ok' : `exit ${code}`} ===`);
}
if (failedNames.length > 0) console.log(`\nFailed:\n${failedNames.map((name) => `  ${name}`).join('\n')}`);
console.log(`\n${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
