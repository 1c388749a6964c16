// How the benchmarks print: every figure on a line of its own under its name, with the fewest,
// the median and the most of its samples, so that a reader sees the spread and not one lucky run;
// anchors (what the figure is compared with, measured in the same run) print the same way.
export interface Spread {
  min: number;
  median: number;
  max: number;
}

export function spread(samples: readonly number[]): Spread {
  if (samples.length === 0) throw new Error('a figure without samples');
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { min: sorted[0], median, max: sorted[sorted.length - 1] };
}

function number(value: number, digits: number): string {
  return value.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
}

/** "figure  <name>  min … median … max … <unit>  (n samples; note)". */
export function printFigure(kind: 'figure' | 'anchor' | 'split', name: string, samples: readonly number[], unit = 'ms', digits = 2, note = ''): Spread {
  const s = spread(samples);
  const values = `min ${number(s.min, digits)}  median ${number(s.median, digits)}  max ${number(s.max, digits)} ${unit}`;
  console.log(`${kind.padEnd(6)}  ${name.padEnd(58)} ${values}  (${samples.length} samples${note ? `; ${note}` : ''})`);
  return s;
}

/** "ratio   <name>  <figure median / anchor median>". */
export function printRatio(name: string, figure: Spread | number, anchor: Spread | number): void {
  const a = typeof figure === 'number' ? figure : figure.median;
  const b = typeof anchor === 'number' ? anchor : anchor.median;
  console.log(`${'ratio'.padEnd(6)}  ${name.padEnd(58)} ${number(a / b, 2)}×  (medians)`);
}

/** Drops the first `count` samples of every list: the warm-up runs. */
export function afterWarmUp(samples: readonly number[], count = 1): number[] {
  return samples.slice(count);
}
