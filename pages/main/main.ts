// Main window start block.
import './main.css';
import { appConfig } from '../common/config';
import { Logger } from '../common/logger';

async function fetchThroughHost(url: string): Promise<string> {
  const { invoke } = await import('../common/host/core');
  return invoke<string>('fetch_url', { url, timeoutMs: 10000 });
}

function start(): void {
  const root = document.querySelector<HTMLElement>('.app');
  if (!root) return;
  const title = document.createElement('h1');
  title.className = 'app-title';
  title.textContent = appConfig().productName;

  const form = document.createElement('form');
  form.className = 'fetch-probe';
  const input = document.createElement('input');
  input.type = 'url';
  input.name = 'url';
  input.placeholder = 'https://';
  const button = document.createElement('button');
  button.type = 'submit';
  button.textContent = 'Fetch';
  const output = document.createElement('pre');
  output.className = 'fetch-output';
  form.append(input, button);

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    output.textContent = '…';
    Logger.asyncTime('fetch probe', input.value, () => fetchThroughHost(input.value))
      .then((body) => { output.textContent = body; })
      .catch((error: unknown) => { output.textContent = String(error); });
  });
  root.append(title, form, output);
}

start();
