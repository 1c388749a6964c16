// The question when the user leaves a tab, or the window, with edits that are not saved.
import { msg } from '../../common/base/locale';
import { Alert } from '../../common/ui/alert';

export type UnsavedAnswer = 'save' | 'discard' | 'cancel';

/** Save, Discard or Cancel; Escape is Cancel, and Save has the focus. */
export function askAboutUnsavedEdits(): Promise<UnsavedAnswer> {
  return Alert.choose<UnsavedAnswer>(
    msg('5cfaf52b_8ce5_4567_a9ab_ad1913f89dc5', 'Some changes in this tab are not saved yet. Save them before leaving?'),
    msg('cad759d9_e6c8_48d8_bb27_26099a270e0d', 'Unsaved changes'),
    [
      { label: msg('65245004_e8de_4365_9c25_930ef472dd39', 'Save'), value: 'save', kind: 'primary' },
      { label: msg('80d8ed20_11db_46f4_94d3_17430c5171be', 'Discard'), value: 'discard', kind: 'danger' },
      { label: msg('e8e17208_6666_424a_8742_1e90d79b2a01', 'Cancel'), value: 'cancel' },
    ],
    'cancel',
  );
}
