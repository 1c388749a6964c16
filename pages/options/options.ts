// Settings window start block: the page bridge first, then the settings, then the catalogue of
// the stored language, then the window.
import '../common/bridge/install';
import './options.css';
import { exposeForAutomation } from '../common/automation';
import { AppName } from '../common/locale';
import { loadSettingsAndCatalogue } from '../common/page-start';
import { Settings } from '../common/settings';

async function start(): Promise<void> {
  const settings = await loadSettingsAndCatalogue();
  const root = document.querySelector<HTMLElement>('.app');
  if (root) {
    const title = document.createElement('h1');
    title.textContent = `${AppName} Settings`;
    root.append(title);
  }
  exposeForAutomation({ settings, Settings, ready: true });
}

void start();
