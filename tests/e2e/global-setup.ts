// Starts one Xvfb display for the whole end-to-end run.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import type { TestProject } from 'vitest/node';

let xvfb: ChildProcess | undefined;

function freeDisplay(): number {
  for (let n = 90; n < 140; n++) if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  throw new Error('no free X display number');
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const display = freeDisplay();
  xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  for (let i = 0; i < 50 && !existsSync(`/tmp/.X11-unix/X${display}`); i++) await new Promise((r) => setTimeout(r, 100));
  if (!existsSync(`/tmp/.X11-unix/X${display}`)) throw new Error('Xvfb did not start');
  project.provide('display', `:${display}`);
  return async () => {
    xvfb?.kill('SIGTERM');
  };
}

declare module 'vitest' {
  export interface ProvidedContext {
    display: string;
  }
}
