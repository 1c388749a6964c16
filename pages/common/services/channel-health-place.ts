// The Channels tab's place: the column its list is sorted by (kept for the next time), and the
// channel another window asks it to show. The main window leaves that channel in storage, where
// the settings window takes it when it starts or, already open, when it hears of the change.
import { Logger } from '../base/logger';
import { currentStorage } from './store-access';

const SORT_KEY = 'channelHealthSort';
const SHOWN_KEY = 'channelHealthShown';

export interface HealthSort {
  column: string;
  descending: boolean;
}

/** The sort the user chose last, or null when none was kept. */
export async function readHealthSort(): Promise<HealthSort | null> {
  try {
    const value = (await currentStorage().get([SORT_KEY]))[SORT_KEY] as Partial<HealthSort> | undefined;
    if (typeof value?.column !== 'string' || typeof value.descending !== 'boolean') return null;
    return { column: value.column, descending: value.descending };
  } catch (error) {
    Logger.warn('The channel list sort could not be read:', error);
    return null;
  }
}

export async function keepHealthSort(sort: HealthSort): Promise<void> {
  try {
    await currentStorage().set({ [SORT_KEY]: { column: sort.column, descending: sort.descending } });
  } catch (error) {
    Logger.warn('The channel list sort could not be kept:', error);
  }
}

/** Asks the Channels tab to show channel `id`; resolves once the request is stored. */
export async function askToShowChannel(id: string): Promise<void> {
  // The time makes a second request for the same channel a change the open window hears of.
  await currentStorage().set({ [SHOWN_KEY]: { id, at: Date.now() } });
}

/** Takes the channel asked for, if any: the request is removed, so it is answered once. */
export async function takeShownChannel(): Promise<string | null> {
  const store = currentStorage();
  try {
    const value = (await store.get([SHOWN_KEY]))[SHOWN_KEY] as { id?: unknown } | undefined;
    if (value === undefined) return null;
    await store.remove([SHOWN_KEY]);
    return typeof value?.id === 'string' && /^[a-z0-9_]{1,64}$/.test(value.id) ? value.id : null;
  } catch (error) {
    Logger.warn('The channel to show could not be read:', error);
    return null;
  }
}

/** Calls `listener` with each channel asked for from now on. */
export function onShowChannel(listener: (id: string) => void): void {
  currentStorage().onChanged.addListener((changes, area) => {
    if (area !== 'local' || changes?.[SHOWN_KEY]?.newValue === undefined) return;
    void takeShownChannel().then((id) => {
      if (id) listener(id);
    });
  });
}
