// The question an import asks when topics that collide with existing ones would be cut: per
// topic, import it as a separate new topic or merge it and drop what exceeds the limits. There is
// no way to cancel; the answer comes with Continue.
import { Html } from './html';
import { msg } from '../base/locale';
import type { ConflictChoice } from '../model/topic-merger';
import { Overlay } from './overlay';

const CONFLICT_OVERLAY_ID = 'conflict-overlay';

let conflictOverlay: Overlay | null = null;

export class ConflictDialog {
  /** Asks about each named topic; gives the choices in the same order. */
  static ask(names: readonly string[]): Promise<ConflictChoice[]> {
    conflictOverlay ??= new Overlay(CONFLICT_OVERLAY_ID, false, true);
    const overlay = conflictOverlay;
    overlay.clear();

    const wrapper = Html.create1(null, 'div', 'al-wrapper mu-dialog');
    Html.createT(wrapper, 'h3', 'al-title', '⚠️ ' + msg('2f89d311_40c3_42db_ab78_1427c3a078d4', 'Import conflicts'));
    Html.createT(wrapper, 'p', 'al-text', msg('b8c2f1f8_1052_42cb_9973_1018df1f8b14',
      'Some imported topics have the same name as existing ones and will exceed your channel limits. Please choose how to handle them:'));
    const list = Html.create1(wrapper, 'div', 'mu-conflicts');
    const selects = names.map((name) => {
      const card = Html.create1(list, 'div', 'mu-conflict-card');
      Html.createT(card, 'strong', '', name);
      const select = Html.create1(card, 'select', 'mu-conflict-choice');
      Html.createT(select, 'option', '', msg('82bd3511_afaa_47f9_bdab_1a9cd28828b8', 'Import as new topic')).value = 'new';
      Html.createT(select, 'option', '', msg('99dc1a65_fbcc_45ef_b2e1_144cd9a1b412', 'Merge and slice (discard excess channels)')).value = 'slice';
      select.value = 'new';
      return select;
    });
    const bar = Html.create1(wrapper, 'div', 'al-action-bar');
    const continueBtn = Html.createT(bar, 'button', 'al-btn al-btn-primary', msg('4a3bb561_cdef_43ab_9812_8dbf561cda45', 'Continue'));
    continueBtn.type = 'button';

    // Escape answers as Continue does, with the choices as they stand (each "new" unless changed),
    // so no topic is cut by a key press.
    overlay.onEscape = () => continueBtn.click();

    return new Promise((resolve) => {
      continueBtn.addEventListener('click', () => {
        const choices = selects.map((select): ConflictChoice => (select.value === 'slice' ? 'slice' : 'new'));
        overlay.close();
        resolve(choices);
      });
      overlay.append(wrapper);
      overlay.open();
      continueBtn.focus();
    });
  }
}
