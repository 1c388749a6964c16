// The backup folder the host keeps in the user's download folder: where it is, and opening it.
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

/** Opens the backup folder in the file manager. */
export async function openBackupFolder(): Promise<void> {
  await invoke('backups:open-folder');
}
