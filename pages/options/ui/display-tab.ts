// The Display tab: theme, font size, language, fallback pictures and date format. A saved theme
// and font size apply at once in both windows; a saved language makes both windows start their
// pages again in it.
import { msg } from '../../common/base/locale';
import type { FallbackImage } from '../../common/services/settings';
import { Html } from '../../common/ui/html';
import { DISPLAY_FIELDS } from '../model/saved-values';
import { SettingsTab } from './settings-tab';

export class DisplayTab extends SettingsTab {
  tabInitialLocale = '';
  tabInitialTheme = '';
  tabInitialFontSize = 0;
  el_theme: HTMLSelectElement | null = null;
  el_fontSize: HTMLInputElement | null = null;
  override readonly editedFields = DISPLAY_FIELDS;

  override render(): void {
    this._remember();
    super.render();
  }

  protected renderBody(main: HTMLElement): void {
    const s = this.settings;
    const section = Html.create1(main, 'div', 'st-section');
    const card = Html.create1(section, 'div', 'st-card');
    Html.createT(card, 'h2', 'st-card-title', msg('1c2da2f9_ba0b_433a_b11c_78c774773fea', '🖥️ Display settings'));

    this.el_theme = this.makeSelect(card, msg('49e5b91d_064f_42f7_b9a2_3be01d3ebefa', 'Theme:'), this.themeOpts, s.theme || 'auto', (v) => {
      s.theme = v;
    });
    this.el_fontSize = this.makeNumberInput(card, msg('d6a09ad2_ad66_47fc_b198_baf625e029a4', 'Font size:'), s.fontSize || 16, 10, 30, 1, (v) => {
      s.fontSize = v;
    });
    this.makeSelect(card, msg('a74da569_654d_4fd2_8d07_0993ae255c5e', 'Language / שפה:'), this.languageOpts, s.locale || 'he', (v) => {
      s.locale = v;
    });
    this.makeSelect(card, msg('606ee3d4_92b2_4d07_b6c8_b29756013c59', 'Grid image fallback:'), this.fallbackImageOpts, s.fallbackImageGrid, (v) => {
      s.fallbackImageGrid = v as FallbackImage;
    });
    this.makeSelect(card, msg('ec8c52e2_5204_4027_a3b5_4763f8e68979', 'Message image fallback:'), this.fallbackImageOpts, s.fallbackImageMsg, (v) => {
      s.fallbackImageMsg = v as FallbackImage;
    });
    this.makeSelect(card, msg('9290c025_f790_4546_88f9_da3ad57640a1', 'Date format:'), this.dateFormatOpts, s.dateFormat || 'DD-MM', (v) => {
      s.dateFormat = v;
    });
  }

  /** After a save: a changed language restarts the page (see followLanguage), else the usual confirmation. */
  override onAfterSave(button: HTMLButtonElement): void {
    const languageChanged = (this.settings.locale || 'he') !== this.tabInitialLocale;
    this._remember();
    if (!languageChanged) super.onAfterSave(button);
  }

  /**
   * A theme or font size the shortcuts stored (here or in the main window) is already saved and
   * shown: the fields show it, and it asks for no refresh.
   */
  showStoredThemeAndSize(): void {
    const s = this.settings;
    if (this.el_theme && [...this.el_theme.options].some((option) => option.value === s.theme)) this.el_theme.value = s.theme;
    if (this.el_fontSize) this.el_fontSize.value = String(s.fontSize);
    this.tabInitialTheme = s.theme || 'light';
    this.tabInitialFontSize = s.fontSize || 16;
  }

  private _remember(): void {
    this.tabInitialLocale = this.settings.locale || 'he';
    this.tabInitialTheme = this.settings.theme || 'light';
    this.tabInitialFontSize = this.settings.fontSize || 16;
  }
}
