// The dialog that names a collection of the selected topics and writes it as a collection file.
import { msg } from '../../common/base/locale';
import { Topic } from '../../common/model/topic';
import type { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { Overlay } from '../../common/ui/overlay';

const EXPORT_OVERLAY_ID = 'export-collection-overlay';

let exportOverlay: Overlay | null = null;

/** A mega topic travels as its source and settings only: a copy without channels. */
export function exportable(topic: Topic): Topic {
  if (!topic.isMegaTopic) return topic;
  const copy = new Topic(topic.name, topic.isRemote);
  copy.copy(topic);
  copy.loadLocalSync([]);
  return copy;
}

/**
 * Asks for the collection's name, language and description and exports `topics`; gives true once
 * the file was written, false when the user cancelled.
 */
export function openExportDialog(settings: Settings, topics: readonly Topic[]): Promise<boolean> {
  exportOverlay ??= new Overlay(EXPORT_OVERLAY_ID, false, true);
  const overlay = exportOverlay;
  overlay.clear();
  const returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;

  const form = Html.create1(null, 'form', 'al-wrapper ex-form');
  const title = Html.createT(form, 'h3', 'al-title', msg('c068b34b_c077_4cda_b742_9a9031e4ffec', 'Export collection'));
  title.id = 'ex-title';
  overlay.root.querySelector('.ov-dialog')?.setAttribute('aria-labelledby', title.id);

  const field = (label: string, control: HTMLElement, id: string): void => {
    const row = Html.create1(form, 'div', 'ex-field');
    const labelEl = Html.createT(row, 'label', 'te-label', label);
    control.id = id;
    labelEl.htmlFor = id;
    row.append(control);
  };
  const name = Html.create1(null, 'input', 'st-input ex-name');
  name.type = 'text';
  name.placeholder = msg('4c784cb7_4e5a_45c3_bf6e_e60b75cf630a', 'e.g. Best News Channels');
  field(msg('069945d8_3eb0_4db3_828e_ecf8121ba806', 'Collection name:'), name, 'ex-name');
  const locale = Html.create1(null, 'select', 'st-select ex-locale');
  Html.createT(locale, 'option', '', msg('64b3b365_a2ac_4288_8399_2bd3b660f27d', 'All languages')).value = 'all';
  Html.createT(locale, 'option', '', 'en (English)').value = 'en';
  Html.createT(locale, 'option', '', 'he (Hebrew)').value = 'he';
  locale.value = 'all';
  field(msg('37585a22_4276_4967_a320_ea8c9c534fc2', 'Locale:'), locale, 'ex-locale');
  const about = Html.create1(null, 'textarea', 'st-textarea ex-about');
  about.placeholder = msg('1b7cdb7e_798d_4601_be67_6dad3350c7d7', 'A brief description of this collection...');
  about.rows = 3;
  field(msg('d97bd8e1_1e42_4239_b16c_228a4c20c0e7', 'About:'), about, 'ex-about');

  const bar = Html.create1(form, 'div', 'al-action-bar');
  const exportBtn = Html.createT(bar, 'button', 'al-btn al-btn-primary ex-export', msg('51136036_a62a_4cc3_9fb6_415802a0fb3e', 'Export'));
  exportBtn.type = 'submit';
  const cancelBtn = Html.createT(bar, 'button', 'al-btn al-btn-secondary ex-cancel', msg('a751d9ca_3e99_4788_91e1_933035673fe5', 'Cancel'));
  cancelBtn.type = 'button';

  return new Promise<boolean>((resolve) => {
    let finished = false;
    const finish = (exported: boolean): void => {
      if (finished) return;
      finished = true;
      overlay.onClose = null;
      overlay.close();
      returnFocus?.focus();
      resolve(exported);
    };
    overlay.onClose = () => finish(false);
    cancelBtn.addEventListener('click', () => finish(false));
    form.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      // While the export runs, Escape waits for it; the layer's own Escape rule is not asked.
      event.preventDefault();
      if (!exportBtn.disabled) finish(false);
    });
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const collection = name.value.trim();
      if (collection === '') {
        Alert.show(msg('6a6e95cf_e212_4564_9aa6_6d637420cd20', 'Please enter a collection name.'), 'Error', () => name.focus());
        return;
      }
      exportBtn.disabled = true;
      exportBtn.textContent = '⏳...';
      void settings.exportTopicGroup(collection, locale.value, about.value.trim(), topics.map(exportable)).then((done) => {
        if (done) {
          finish(true);
          return;
        }
        Alert.show(msg('7bcd011e_c343_4c89_8f31_7989800d1077', 'Failed to export topics'), 'Error');
        exportBtn.disabled = false;
        exportBtn.textContent = msg('a52e4aaa_b360_4df1_a51c_aa1f23ee5bcd', 'Export');
      });
    });
    overlay.append(form);
    overlay.open();
    name.focus();
  });
}
