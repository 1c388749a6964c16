// The Main tab: the global topic settings and the three word lists.
import { msg } from '../../common/base/locale';
import { Logger } from '../../common/base/logger';
import { decideNotifications, type NotificationDecision, notificationDecision } from '../../common/services/host/notifications';
import { Html } from '../../common/ui/html';
import { GENERAL_FIELDS } from '../model/saved-values';
import { ArchiveCard } from './archive-card';
import { renderQuerySyntaxHelp } from './query-syntax-help';
import { SettingsTab } from './settings-tab';

const asInteger = (value: string): number => Number.parseInt(value, 10);

export class GeneralTab extends SettingsTab {
  override readonly editedFields = GENERAL_FIELDS;

  protected renderBody(main: HTMLElement): void {
    const s = this.settings;
    const section = Html.create1(main, 'div', 'st-section');
    const card = Html.create1(section, 'div', 'st-card');
    Html.createT(card, 'h2', 'st-card-title', msg('ef8d04fe_bcb7_4a73_99be_6d9b1704305d', '🌍 Global topic settings'));

    this.makeSelect(card, msg('12ec3fd2_3be5_406f_991d_c4e59703da32', 'Default view:'), this.tableModeOpts, s.tableMode, (v) => {
      s.tableMode = asInteger(v);
    });
    this.makeSelect(card, msg('a9d7eb12_3c8e_4b9a_8d7c_9f8e7d6c5b4a', 'Default sidebar:'), this.sideModeOpts, s.sideMode, (v) => {
      s.sideMode = asInteger(v);
    });
    this.makeSelect(card, msg('1894a583_954b_4fcb_ae3b_7fbdbeecb5d3', 'Load post history:'), this.fetchDateOpts, s.fetchDateLimit, (v) => {
      s.fetchDateLimit = asInteger(v);
    });
    this.makeSelect(card, msg('c9a4b3d1_4321_4987_a5b6_d7e8f9a0b1c2', 'Auto refresh:'), this.refreshIntervalOpts, s.refreshInterval, (v) => {
      s.refreshInterval = asInteger(v);
    });

    this._notificationsRow(card);
    new ArchiveCard(this).render(card);

    const filtering = Html.create1(card, 'div', 'st-card st-card-inner');
    Html.createT(filtering, 'h3', 'st-card-title', msg('a1eb24af_3b83_43d9_9447_ec7a70f75369', '🎯 Smart filtering & highlighting'));
    this.makeTextArea(
      filtering,
      msg('5e118f71_9a69_45cb_902e_99cabaafbfca', 'Remove posts (blacklist)'),
      msg('bfdb1004_e013_4678_aa05_52dd2881cde3', 'Any post containing these words will be completely hidden from the table. Separate with commas or newlines.'),
      s.filterWords,
      (words) => {
        s.filterWords = words;
      },
      true,
    );
    this.makeTextArea(
      filtering,
      msg('391f3ce7_05de_4ee0_af3d_961540d0a39c', 'Highlight words (blue text)'),
      msg('7caee393_ddb8_42a7_8408_731d2c512499', 'These words will be highlighted in bright blue inside posts. Separate with commas or newlines.'),
      s.highlightWords,
      (words) => {
        s.highlightWords = words;
      },
    );
    this.makeTextArea(
      filtering,
      msg('09ab20f6_8f69_4199_af1c_dc966aa70642', 'Special alerts'),
      msg('30b0e5d1_c870_415d_b6ea_240c7fda2070', 'When a new post contains a word from here, you will get a visual and audio alert. Separate with commas or newlines.'),
      s.notifyWords,
      (words) => {
        s.notifyWords = words;
      },
      true,
    );
    renderQuerySyntaxHelp(filtering);
  }

  /** The user's decision about desktop notifications, kept by the host and changed at once. */
  private _notificationsRow(parent: HTMLElement): void {
    const choices: { value: NotificationDecision; label: string }[] = [
      { value: 'default', label: msg('2de93a72_6c58_458d_91d9_52e38754ff68', 'Ask when an alert is due') },
      { value: 'granted', label: msg('67ab0a2e_1856_4fa3_89e1_bfa6d28486c0', 'Allowed') },
      { value: 'denied', label: msg('01b870a3_4e28_469f_a346_65381f11dde0', 'Not allowed') },
    ];
    const select = this.makeSelect(parent, msg('0f88196c_8fa1_4f84_9398_3078684936d7', 'Desktop notifications:'), choices, 'default', (value) => {
      const allowed = value === 'default' ? null : value === 'granted';
      decideNotifications(allowed).then(
        (decision) => (select.value = decision),
        (error: unknown) => Logger.error('Failed to keep the notification decision:', error),
      );
    });
    select.classList.add('st-notifications');
    const help = Html.createT(parent, 'div', 'st-helper-text st-row-note', msg('5da5939e_c428_4cca_a88a_2574adab2e6d', 'Applies at once, without saving.'));
    select.setAttribute('aria-describedby', (help.id = `${select.id}-help`));
    void notificationDecision().then((decision) => (select.value = decision));
  }
}
