// Settings window start block: the page bridge first, then the settings, then the catalogue of
// the stored language, then the window.
import '../common/ui/bridge-install';
import './options.css';
import { exposeForAutomation } from '../common/base/automation';
import { Cipher, usePlatformCipher } from '../common/model/cipher';
import { storedJson } from '../common/model/stored-value';
import { backupText } from '../common/services/backup';
import { handChannelLinksToMainWindow } from '../common/services/bridge/channel-handover';
import { writeBackup } from '../common/services/host/backups';
import { loadSettingsAndCatalogue } from '../common/services/page-start';
import { Settings } from '../common/services/settings';
import { Html } from '../common/ui/html';
import { importDialogs } from '../common/ui/import-dialogs';
import { followLanguage, restorePlace } from '../common/ui/page-reload';
import { SettingsApp } from './ui/settings-app';

async function start(): Promise<void> {
  handChannelLinksToMainWindow();
  const settings = await loadSettingsAndCatalogue(importDialogs);
  const root = Html.find<HTMLElement>('.app') ?? document.body;
  const app = new SettingsApp(settings, root);
  followLanguage(settings, settings.locale);
  await app.tabs.ready;
  restorePlace();
  exposeForAutomation({ settings, Settings, app, usePlatformCipher, Cipher, storedJson, backupText, writeBackup, ready: true });
}

Html.ready(() => void start());
