// The page's half of a search over the archive: the query language's matching over the first
// 100 candidates the archive gave (written by build/archive_search_bench), with a new filter each
// run as a first search has. Node, no DOM: the matching code's own cost. Prints figures; no test.
//
//   npx vite-node --config vitest.config.ts tools/bench/archive-search-filter.ts <candidates.json>
import { readFileSync } from 'node:fs';
import { QueryFilter } from '../../pages/main/model/query-filter';
import { printFigure } from '../../tests/bench/figures';

const QUERY = 'מחיר דירה';
const RUNS = 21;
const records = JSON.parse(readFileSync(process.argv[2] ?? '', 'utf8')) as { text: string }[];
const posts = records.map((record) => ({ text: record.text }));
const samples: number[] = [];
let kept = 0;
for (let run = 0; run < RUNS; run++) {
  const start = performance.now();
  kept = new QueryFilter().add(posts, QUERY).length;
  samples.push(performance.now() - start);
}
printFigure('figure', `page filter over ${posts.length} candidates (${kept} match)`, samples);
