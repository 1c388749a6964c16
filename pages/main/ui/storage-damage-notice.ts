// Tells the user, once, that the stored data was found damaged when the application started: the
// host kept what could be read, copied the damaged file aside and named the copy in the storage.
import { Logger } from '../../common/base/logger';
import { msg } from '../../common/base/locale';
import { currentStorage } from '../../common/services/store-access';
import { Alert } from '../../common/ui/alert';

/** The entry in which the host names the copy of a damaged storage file. */
export const DAMAGED_COPY_KEY = 'storage-damaged-copy';

/** Shows the notice when there is one; the entry goes once the user has closed it. */
export async function tellOfDamagedStorage(): Promise<void> {
  try {
    const storage = currentStorage();
    const copy = (await storage.get([DAMAGED_COPY_KEY]))[DAMAGED_COPY_KEY];
    if (typeof copy !== 'string' || copy === '') return;
    await new Promise<void>((closed) =>
      Alert.show(
        msg('820864e1_7e51_40a0_b93d_127227d50121',
          'The stored topics and settings were damaged and could not all be read. Everything that could be read was kept. The damaged file was copied, as it was, to:\n{path}',
          { path: copy }),
        msg('0894ff1c_606d_4d3b_930d_e0875ad433f4', 'Stored data damaged'),
        closed,
      ));
    await storage.remove([DAMAGED_COPY_KEY]);
  } catch (error) {
    Logger.error('Failed to tell of damaged storage:', error);
  }
}
