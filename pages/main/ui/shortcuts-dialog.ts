// The list of every keyboard shortcut of the main window, opened with "?": the reading list's
// keys, the viewer's (the side arrows as the reading direction makes them), the channel list's
// letters and the display letters. Escape or the close button closes it.
import './shortcuts-dialog.css';
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import { Overlay } from '../../common/ui/overlay';
import { isRightToLeft } from './direction';

export const SHORTCUTS_OVERLAY_ID = 'sk-overlay';
const TITLE_ID = 'sk-title';

/** One line of the list: the keys (each shown as a key cap; groups separated by a slash) and what they do. */
type Line = [keys: string[][], text: string];

function sections(rtl: boolean): Array<[string, Line[]]> {
  const forward = rtl ? '←' : '→';
  const backward = rtl ? '→' : '←';
  return [
    [msg('1ca5b2c4_66b8_4fc2_b757_9efa910ceeb5', 'Reading list'), [
      [[['↓', '↑'], ['j', 'k']], msg('05204e03_6746_4259_b9f6_16ebbce61d14', 'Next / previous post')],
      [[[backward, forward, '↑', '↓']], msg('1eec2355_b040_495c_9778_d71aa719689d', 'Move between cards')],
      [[['Home', 'End']], msg('6bc9bfc4_afb1_43b4_8ac8_943be12a7c97', 'First / last post')],
      [[['Enter']], msg('bcb10c00_c97a_464b_b019_7e88bb972b0e', 'Open the post (in the expandable table: open or close it)')],
      [[['Space']], msg('64db5b04_ac7d_449b_b433_6a7545554fc3', "Open or close the post's details")],
      [[['/'], ['Ctrl+F']], msg('30bfb85a_648a_4bf7_9a57_e8d5e1be8646', 'Search')],
      [[['r'], ['F5']], msg('6e566acb_4f16_42b1_8063_926122787eab', 'Refresh')],
      [[['m']], msg('8d2e4f61_0a3b_4c59_b7e8_1f6a2c9d3e40', 'Mark the focused post as read')],
      [[[backward, forward, '↑', '↓']], msg('b3d321a7_99f3_4f35_9f92_2e6672c255d3', 'Move between topic tabs and menu items')],
      [[['?']], msg('f88eb612_323d_485a_9fbc_b629eb8e5712', 'This list of shortcuts')],
    ]],
    [msg('76717ffe_d45f_42d5_97f0_92ccb2c2eaeb', 'Post viewer'), [
      [[[forward], ['↓'], ['j']], msg('16a32741_11ed_4f62_8b14_2aa3a9723582', 'Older post')],
      [[[backward], ['↑'], ['k']], msg('07c66cb5_d06a_4e01_9a5d_7628856eefe1', 'Newer post')],
      [[['Escape']], msg('638fabd2_5860_4345_b393_1cd0f09f0c03', 'Close the dialog')],
    ]],
    [msg('891929fa_a91b_45f1_bd48_26e6a3a772b0', 'Channel list'), [
      [[['E']], msg('9eff4064_7d7f_42d0_97e5_2a41e5bda6a9', 'Show or hide the channel list')],
      [[['A', 'S'], ['Shift+↑', 'Shift+↓']], msg('056fbb19_63a6_414d_b73f_58a761c810b0', 'Show the previous / next channel')],
      [[['D']], msg('4ee63121_fec8_473e_a128_86fce39f0e0e', 'Add the shown channel to the selection, or remove it')],
      [[['Z']], msg('0ab511f6_4a26_4e20_9745_ff856bc4d41c', 'Create a topic from the selected channels')],
      [[['F']], msg('4976a32f_4e2c_4cea_8d30_4c139d571c30', 'Clear the selection')],
      [[['X']], msg('1910ae30_aaac_4662_bfbe_3464a1a41781', 'Create a topic from the shown channel')],
    ]],
    [msg('4c10f30d_3c61_40d2_bc37_20af8f4b3072', 'Display'), [
      [[['O', 'P']], msg('4ca4cc28_f8e3_4fce_8d72_352794546606', 'Smaller / larger text')],
      [[['I']], msg('ab63b648_d170_44c1_9977_06cc3234dfb2', 'Next colour theme')],
    ]],
  ];
}

let overlay: Overlay | null = null;

export class ShortcutsDialog {
  /** Opens the list; the focus goes to its close button and comes back to where it was on closing. */
  static show(): void {
    overlay ??= ShortcutsDialog._makeOverlay();
    const layer = overlay;
    layer.clear();
    const returnFocus = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;

    const wrapper = Html.create1(null, 'div', 'al-wrapper sk-wrapper');
    Html.create2(wrapper, 'h3', 'al-title', TITLE_ID).textContent = msg('c3d1c959_95d1_4452_89e8_8db046fb323f', 'Keyboard shortcuts');
    const body = Html.create1(wrapper, 'div', 'sk-sections');
    for (const [heading, lines] of sections(isRightToLeft())) {
      const section = Html.create1(body, 'section', 'sk-section');
      Html.createT(section, 'h4', 'sk-heading', heading);
      const table = Html.create1(section, 'table', 'sk-table');
      for (const [groups, text] of lines) {
        const row = Html.create1(table, 'tr', 'sk-line');
        const cell = Html.create1(row, 'th', 'sk-keys');
        cell.scope = 'row';
        // Keys read left to right in both languages, as they are printed.
        const keys = Html.create1(cell, 'span', 'sk-run');
        keys.dir = 'ltr';
        groups.forEach((group, g) => {
          if (g > 0) Html.createT(keys, 'span', 'sk-or', ' / ');
          group.forEach((key, k) => {
            if (k > 0) keys.append(' ');
            Html.createT(keys, 'kbd', 'sk-key', key);
          });
        });
        Html.createT(row, 'td', 'sk-text', text);
      }
    }
    layer.onClose = () => {
      layer.onClose = null;
      if (returnFocus?.isConnected) setTimeout(() => returnFocus.focus({ preventScroll: true }), 0);
    };
    layer.append(wrapper);
    layer.open();
    layer.el_closeBtn?.focus();
  }

  static get isOpen(): boolean {
    return overlay !== null && overlay.root.style.display !== 'none';
  }

  private static _makeOverlay(): Overlay {
    const layer = new Overlay(SHORTCUTS_OVERLAY_ID, true, true);
    const dialog = layer.root.querySelector('.ov-dialog');
    dialog?.classList.add('sk-dialog');
    dialog?.setAttribute('aria-labelledby', TITLE_ID);
    const label = msg('6c1d5e0a_8f3b_4d27_9e41_2a7c5b9f0d13', 'Close');
    layer.el_closeBtn?.setAttribute('aria-label', label);
    if (layer.el_closeBtn) layer.el_closeBtn.title = label;
    return layer;
  }
}
