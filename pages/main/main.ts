// Main window start block: the page bridge first, then the settings, then the catalogue of the
// stored language, then the window.
import '../common/bridge/install';
import './main.css';
import { exposeForAutomation } from '../common/automation';
import { Channel } from '../common/channel';
import { Cipher } from '../common/cipher';
import { importCollectionText } from '../common/collection-files';
import { AppName, Locale } from '../common/locale';
import { Logger } from '../common/logger';
import { loadSettingsAndCatalogue } from '../common/page-start';
import { Settings } from '../common/settings';
import { Topic } from '../common/topic';
import { DateLimitedFlow } from './feed/batch-flow';
import { ChannelPage, extractMessages, fetchMessages } from './feed/channel-page';

async function fetchThroughHost(url: string): Promise<string> {
  const { invoke } = await import('../common/host/core');
  return invoke<string>('fetch_url', { url, timeoutMs: 10000 });
}

// Until the reading window lands, the main page shows the product name and a fetch probe.
function renderShell(root: HTMLElement): void {
  const title = document.createElement('h1');
  title.className = 'app-title';
  title.textContent = AppName;

  const form = document.createElement('form');
  form.className = 'fetch-probe';
  const input = document.createElement('input');
  input.type = 'url';
  input.name = 'url';
  input.dir = 'ltr';
  input.placeholder = 'https://';
  const button = document.createElement('button');
  button.type = 'submit';
  button.textContent = '⬇';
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

async function start(): Promise<void> {
  const settings = await loadSettingsAndCatalogue();
  const root = document.querySelector<HTMLElement>('.app');
  if (root) renderShell(root);
  exposeForAutomation({ settings, Settings, Topic, Channel, Cipher, Locale, fetchMessages, ChannelPage, extractMessages, DateLimitedFlow, importCollectionText, ready: true });
}

void start();
