// The import dialogs a window gives the settings store: the conflict question and the report of
// what an import did (summary, per-topic table, the limits enforced). Topic names are text.
import { msg } from '../base/locale';
import type { ImportReport, ReportPresenter } from '../model/import-report';
import type { ImportDialogs } from '../model/topic-merger';
import { ConflictDialog } from './conflict-dialog';
import { Html } from './html';
import { Overlay } from './overlay';

const REPORT_OVERLAY_ID = 'mu-report-overlay';

let reportOverlay: Overlay | null = null;

/** Fills `container` with the summary, the per-topic table and the note on enforced limits. */
export function renderImportReport(report: ImportReport, container: HTMLElement): void {
  Html.clear(container);
  const root = Html.create1(container, 'div', 'mu-report');

  const added = report.topicStats.filter((stat) => stat.isNew).length;
  const summary = Html.create1(Html.create1(root, 'table', 'mu-table mu-summary'), 'tbody');
  const summaryRow = (label: string, value: number): void => {
    const row = Html.create0(summary, 'tr');
    Html.createT(row, 'th', '', label);
    Html.createT(row, 'td', 'mu-num', String(value));
  };
  summaryRow(msg('6274b327_cfa2_41b6_aa70_833003c5058c', 'Topics added'), added);
  summaryRow(msg('377e0dd3_364b_4e82_a321_abd90c9085c7', 'Topics updated'), report.topicStats.length - added);
  summaryRow(msg('92904e94_577b_47ef_9b2f_d201652330c2', 'Total channels added'), report.cAddedChannels);

  if (report.topicStats.length > 0) renderTopics(report, root);
  if (report.slicedGroups.length > 0 || report.omittedGroups.length > 0) renderLimits(report, root);
}

function renderTopics(report: ImportReport, root: HTMLElement): void {
  const table = Html.create1(root, 'table', 'mu-table mu-topics');
  const head = Html.create0(Html.create0(table, 'thead'), 'tr');
  Html.createT(head, 'th', '', msg('53ed6468_9734_4d45_828f_fc8d0dd873f6', 'Topic'));
  Html.createT(head, 'th', '', msg('b6573d10_f9c0_4ddc_b2d0_653917c616ba', 'Action'));
  Html.createT(head, 'th', '', msg('750c8b90_d965_4055_9ac0_55df1c70a3f2', 'Added'));
  Html.createT(head, 'th', '', msg('3244681f_97f3_4fff_b899_14ca2acde4c7', 'Omitted'));
  const body = Html.create0(table, 'tbody');
  for (const stat of report.topicStats) {
    const row = Html.create0(body, 'tr');
    Html.createT(Html.create0(row, 'td'), 'strong', '', stat.name);
    Html.createT(row, 'td', '', stat.isNew
      ? msg('7f291ad8_413f_47ee_888e_cb3e448f7625', 'New')
      : msg('8993414f_e240_4675_977b_c1fa8c22c9a9', 'Updated'));
    const addedText = stat.isMega ? 'Auto' : stat.added > 0 ? '+' + stat.added : '-';
    Html.createT(row, 'td', stat.added > 0 || stat.isMega ? 'mu-num mu-gain' : 'mu-num', addedText);
    Html.createT(row, 'td', stat.omitted > 0 ? 'mu-num mu-loss' : 'mu-num', stat.omitted > 0 ? String(stat.omitted) : '-');
  }
}

function renderLimits(report: ImportReport, root: HTMLElement): void {
  const box = Html.create1(root, 'div', 'mu-warning');
  Html.createT(box, 'strong', '', '⚠️ ' + msg('dfec274b_2e73_460d_901e_140307f228b5', 'Note: Some limits were enforced during import:'));
  if (report.slicedGroups.length > 0) {
    Html.createT(box, 'p', 'mu-limit', msg('131de4e3_e8e4_42d5_8582_24e35bacfa33',
      'Sliced (exceeded group limit of {max}):\n{groups}', { max: report.maxPerGroup, groups: report.slicedGroups.join(', ') }));
  }
  if (report.omittedGroups.length > 0) {
    Html.createT(box, 'p', 'mu-limit', msg('5af16664_2205_4bea_8da7_7fac2db795b2',
      'Omitted (exceeded total custom limit of {max}):\n{groups}', { max: report.maxLocal, groups: report.omittedGroups.join(', ') }));
  }
}

/** Shows a report in a dialog; `onDone` runs after OK has closed it. */
export const ReportDialog: ReportPresenter = {
  show(report: ImportReport, onDone?: () => void): void {
    reportOverlay ??= new Overlay(REPORT_OVERLAY_ID, false, true);
    const overlay = reportOverlay;
    overlay.clear();

    const wrapper = Html.create1(null, 'div', 'al-wrapper mu-dialog');
    Html.createT(wrapper, 'h3', 'al-title', '✅ ' + msg('846be723_6f81_468d_8381_34e8e566fbc9', 'Success'));
    renderImportReport(report, Html.create1(wrapper, 'div', 'mu-report-body'));
    const bar = Html.create1(wrapper, 'div', 'al-action-bar');
    const okBtn = Html.createT(bar, 'button', 'al-btn al-btn-primary', msg('bd3a513a_955f_48ab_a6b8_26fc9469d481', 'OK'));
    okBtn.type = 'button';
    okBtn.addEventListener('click', () => {
      overlay.close();
      onDone?.();
    });
    overlay.onEscape = () => okBtn.click();

    overlay.append(wrapper);
    overlay.open();
    okBtn.focus();
  },
};

/** The dialogs both windows give their settings store. */
export const importDialogs: ImportDialogs = { conflicts: ConflictDialog, reports: ReportDialog };
