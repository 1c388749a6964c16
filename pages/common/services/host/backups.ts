// The backup folder the host keeps in the user's download folder: where it is, writing a backup
// into it, and opening it.
import { invoke } from './core';

/** The folder backups land in; null when the host cannot say. */
export async function backupFolder(): Promise<string | null> {
  try {
    const folder = await invoke<string>('backups:folder');
    return typeof folder === 'string' && folder !== '' ? folder : null;
  } catch (error) {
    console.error('backups: cannot read the folder:', error);
    return null;
  }
}

/**
 * Writes a backup named `name` (its file name alone) into the backup folder. The host writes and
 * syncs it off the window's thread and keeps only the newest backups. True once written.
 */
export async function writeBackup(name: string, text: string): Promise<boolean> {
  try {
    await invoke<string>('backups:write', { name, text });
    return true;
  } catch (error) {
    console.error('backups: cannot write the backup:', error);
    return false;
  }
}

/** Opens the backup folder in the file manager. */
export async function openBackupFolder(): Promise<void> {
  await invoke('backups:open-folder');
}
