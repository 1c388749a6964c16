// The update check of the main window's start: reads the update information from the data server,
// and when it names a newer version, shows the progress dialog while the host downloads, verifies
// and starts the installer (which ends the application). Every failure of the check itself is
// logged only; a failed download or start shows "Update Failed" with the host's error text.
import { appConfig } from '../../common/base/config';
import { msg } from '../../common/base/locale';
import { Logger } from '../../common/base/logger';
import { isNewerVersion } from '../../common/model/version';
import { DataPath, readDataFile } from '../../common/services/data-files';
import { HostEvents } from '../../common/services/host/events';
import type { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { UpdateProgressDialog } from './update-progress-dialog';

/** The payload of the host's download-progress event. */
export interface DownloadProgress {
  downloaded: number;
  total: number | null;
  percentage: number;
}

/** How long the update information may take to arrive. */
export const UPDATE_CHECK_TIMEOUT_MS = 5000;
// The host enforces the limit; the page gives up a little later should the host not answer.
const PAGE_GRACE_MS = 500;

function hostCore() {
  return import('../../common/services/host/core');
}

/** The update file through the host command (not the page message), within the time limit. */
async function fetchThroughHost(url: string, timeoutMs: number): Promise<string> {
  const { invoke } = await hostCore();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${timeoutMs} ms`)), timeoutMs + PAGE_GRACE_MS);
  });
  try {
    return await Promise.race([invoke<string>('fetch_url', { url, timeoutMs }), late]);
  } finally {
    clearTimeout(timer);
  }
}

export class Updater {
  readonly _settings: Settings | null;
  private _dialog: UpdateProgressDialog | null = null;

  constructor(settings: Settings | null) {
    this._settings = settings;
  }

  /** The application's own version. */
  static get currentVersion(): string {
    return appConfig().version;
  }

  /** True when `remote` is newer than `current`. */
  _compareVersions(remote: string, current: string): boolean {
    return isNewerVersion(remote, current);
  }

  /** Runs the check; never fails. Resolves when there is nothing to do or the update failed. */
  async checkForUpdates(): Promise<void> {
    try {
      Logger.debug('Updater: Checking for updates...');
      // The reader logs every failure of the file with the updater's texts.
      const read = await readDataFile('update', DataPath.update, { fetchText: fetchThroughHost });
      if (read.payload === null) return;
      const { version, download } = read.payload;
      const current = Updater.currentVersion;
      if (!this._compareVersions(version, current)) {
        Logger.debug(`Updater: App is up-to-date. Current: ${current}, Remote: ${version}`);
        return;
      }
      Logger.debug('Updater: New version found: ' + version + '. Starting download...');
      await this._install(download);
    } catch (error) {
      this._closeDialog();
      Logger.error('Updater: Error during check for updates:', error);
    }
  }

  private async _install(download: string): Promise<void> {
    const dialog = (this._dialog ??= new UpdateProgressDialog());
    dialog.open();
    const { invoke, listen } = await hostCore();
    const unlisten = await listen<DownloadProgress>(HostEvents.downloadProgress, (event) => {
      const percent = Number(event.payload?.percentage);
      if (Number.isFinite(percent)) dialog.setPercentage(percent);
    });
    try {
      // On success the host ends the application and this call never settles.
      await invoke('download_and_install', { url: download });
    } catch (error) {
      this._closeDialog();
      unlisten();
      Logger.error('Updater: Failed to download and install update:', error);
      this._showFailure(error instanceof Error ? error.message : String(error));
    }
  }

  private _closeDialog(): void {
    if (this._dialog?.root.style.display === 'flex') this._dialog.close();
  }

  private _showFailure(text: string): void {
    try {
      Alert.show(text, msg('bf289ae9_8502_4232_96f8_2399dead921d', 'Update failed'));
    } catch {
      window.alert('Update failed: ' + text);
    }
  }
}

/** The main window's start waits for this: one update check, its failures logged. */
export async function runUpdateCheck(settings: Settings | null): Promise<void> {
  try {
    await new Updater(settings).checkForUpdates();
  } catch (error) {
    Logger.error('Failed update check:', error);
  }
}
