// Settings window start block: the page bridge first, then the settings, then the catalogue of
// the stored language, then the window.
import '../common/bridge/install';
import './options.css';
import { exposeForAutomation } from '../common/automation';
import { AppName, Locale } from '../common/locale';
import { Settings } from '../common/settings';

async function start(): Promise<void> {
  const settings = new Settings();
  try {
    await settings.load();
  } catch (error) {
    console.error('Settings load failed:', error);
  }
  await Locale.init(settings.locale);
  const root = document.querySelector<HTMLElement>('.app');
  if (root) {
    const title = document.createElement('h1');
    title.textContent = `${AppName} Settings`;
    root.append(title);
  }
  exposeForAutomation({ settings, Settings, ready: true });
}

void start();
