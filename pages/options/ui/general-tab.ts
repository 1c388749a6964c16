// The Main tab: the global topic settings and the three word lists.
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import { renderQuerySyntaxHelp } from './query-syntax-help';
import { SettingsTab } from './settings-tab';

const asInteger = (value: string): number => Number.parseInt(value, 10);

export class GeneralTab extends SettingsTab {
  protected renderBody(main: HTMLElement): void {
    const s = this.settings;
    const section = Html.create1(main, 'div', 'st-section');
    const card = Html.create1(section, 'div', 'st-card');
    Html.createT(card, 'h2', 'st-card-title', msg('ef8d04fe_bcb7_4a73_99be_6d9b1704305d', '🌍 Global Topic Settings'));

    this.makeSelect(card, msg('12ec3fd2_3be5_406f_991d_c4e59703da32', 'Default View:'), this.tableModeOpts, s.tableMode, (v) => {
      s.tableMode = asInteger(v);
    });
    this.makeSelect(card, msg('a9d7eb12_3c8e_4b9a_8d7c_9f8e7d6c5b4a', 'Default Sidebar:'), this.sideModeOpts, s.sideMode, (v) => {
      s.sideMode = asInteger(v);
    });
    this.makeSelect(card, msg('1894a583_954b_4fcb_ae3b_7fbdbeecb5d3', 'Load Post History:'), this.fetchDateOpts, s.fetchDateLimit, (v) => {
      s.fetchDateLimit = asInteger(v);
    });
    this.makeSelect(card, msg('c9a4b3d1_4321_4987_a5b6_d7e8f9a0b1c2', 'Auto Refresh:'), this.refreshIntervalOpts, s.refreshInterval, (v) => {
      s.refreshInterval = asInteger(v);
    });

    const filtering = Html.create1(card, 'div', 'st-card st-card-inner');
    Html.createT(filtering, 'h3', 'st-card-title', msg('a1eb24af_3b83_43d9_9447_ec7a70f75369', '🎯 Smart Filtering & Highlighting'));
    this.makeTextArea(
      filtering,
      msg('5e118f71_9a69_45cb_902e_99cabaafbfca', 'Remove Posts (Blacklist)'),
      msg('bfdb1004_e013_4678_aa05_52dd2881cde3', 'Any post containing these words will be completely hidden from the table. Separate with commas or newlines.'),
      s.filterWords,
      (words) => {
        s.filterWords = words;
      },
      true,
    );
    this.makeTextArea(
      filtering,
      msg('391f3ce7_05de_4ee0_af3d_961540d0a39c', 'Highlight Words (Blue Text)'),
      msg('7caee393_ddb8_42a7_8408_731d2c512499', 'These words will be highlighted in bright blue inside posts. Separate with commas or newlines.'),
      s.highlightWords,
      (words) => {
        s.highlightWords = words;
      },
    );
    this.makeTextArea(
      filtering,
      msg('09ab20f6_8f69_4199_af1c_dc966aa70642', 'Special Alerts'),
      msg('30b0e5d1_c870_415d_b6ea_240c7fda2070', 'When a new post contains a word from here, you will get a visual and audio alert. Separate with commas or newlines.'),
      s.notifyWords,
      (words) => {
        s.notifyWords = words;
      },
      true,
    );
    renderQuerySyntaxHelp(filtering);
  }
}
