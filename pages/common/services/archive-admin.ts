// What the settings window does with the host's post archive: tell its size and clear it.
import { invoke } from './host/core';

export interface ArchiveSize {
  channels: number;
  posts: number;
  bytes: number;
}

/** The archive's size; all zero when it cannot be read. */
export async function archiveSize(): Promise<ArchiveSize> {
  try {
    const stats = await invoke<Partial<ArchiveSize>>('archive:stats');
    const count = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0);
    return { channels: count(stats?.channels), posts: count(stats?.posts), bytes: count(stats?.bytes) };
  } catch {
    return { channels: 0, posts: 0, bytes: 0 };
  }
}

/** Removes every archived post; rejects with the host's reason. */
export async function clearArchive(): Promise<void> {
  await invoke('archive:clear');
}
