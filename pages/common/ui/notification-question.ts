// The question whether alerts may show desktop notifications, asked in the interface language the
// first time an alert is due while the user has not decided.
import { AppName, msg } from '../base/locale';
import { Alert } from './alert';

/** True for Allow, false for Don't allow, null when closed with Escape (asked again another time). */
export function askAboutNotifications(): Promise<boolean | null> {
  return Alert.choose<boolean | null>(
    msg('342855da_b1cb_4c7b_8c70_c249d306aee3', 'A new post matches your alert words. Allow {AppName} to show desktop notifications for such posts?', { AppName }),
    msg('2c1d75cf_1795_4210_9881_c7a11903c520', 'Desktop notifications'),
    [
      { label: msg('2ae48671_5507_4ff7_9f72_ffdc5b920301', 'Allow'), value: true, kind: 'primary' },
      { label: msg('a6ca4655_85c3_42c8_a44f_c9ae8d0da885', "Don't allow"), value: false },
    ],
    null,
  );
}
