// @vitest-environment happy-dom
// Escape closes every kind of dialog, the top one only, answering as its gentlest button would;
// a layer that cannot be dismissed, and a key already taken by a control inside, are left alone.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ImportReport } from '../../../pages/common/model/import-report';

type Modules = {
  Alert: typeof import('../../../pages/common/ui/alert').Alert;
  Overlay: typeof import('../../../pages/common/ui/overlay').Overlay;
  ConflictDialog: typeof import('../../../pages/common/ui/conflict-dialog').ConflictDialog;
  ReportDialog: typeof import('../../../pages/common/ui/import-dialogs').ReportDialog;
};
let m: Modules;

beforeEach(async () => {
  document.body.innerHTML = '';
  vi.resetModules();
  m = {
    Alert: (await import('../../../pages/common/ui/alert')).Alert,
    Overlay: (await import('../../../pages/common/ui/overlay')).Overlay,
    ConflictDialog: (await import('../../../pages/common/ui/conflict-dialog')).ConflictDialog,
    ReportDialog: (await import('../../../pages/common/ui/import-dialogs')).ReportDialog,
  };
});

const shown = () => [...document.querySelectorAll<HTMLElement>('.ov-backdrop')].filter((layer) => layer.style.display === 'flex').map((layer) => layer.id);
const flush = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

function escape(target: EventTarget = document.activeElement ?? document.body): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

describe('Escape on a dialog', () => {
  it.each([
    ['a message', async () => new Promise<unknown>((done) => m.Alert.show('Saved', undefined, () => done('done'))), 'done'],
    ['a report', async () => new Promise<unknown>((done) => m.Alert.report('Long text', undefined, () => done('done'))), 'done'],
    ['a confirmation', async () => m.Alert.confirm('Delete the topic?'), false],
    ['a dangerous confirmation', async () => m.Alert.confirm('Delete everything?', 'Careful', 'Delete', true), false],
    ['an import conflict (each topic imported as new)', async () => m.ConflictDialog.ask(['News', 'Deals']), ['new', 'new']],
    ['an import report', async () => new Promise<unknown>((done) => m.ReportDialog.show(new ImportReport(5, 20), () => done('done'))), 'done'],
  ])('closes %s and answers as its gentlest button', async (_kind, open, answer) => {
    const answered = open();
    expect(shown()).toHaveLength(1);
    const event = escape();
    expect(event.defaultPrevented).toBe(true);
    await expect(answered).resolves.toEqual(answer);
    expect(shown()).toEqual([]);
  });

  it('closes only the top dialog, then the one below', async () => {
    const outer = m.Alert.confirm('Leave?');
    const inner = new Promise<void>((done) => m.Alert.show('Inner', undefined, done));
    expect(shown()).toEqual(['global-confirm-overlay-0', 'global-al-overlay-0']);
    escape();
    await inner;
    expect(shown()).toEqual(['global-confirm-overlay-0']);
    escape();
    await expect(outer).resolves.toBe(false);
    expect(shown()).toEqual([]);
  });

  it('leaves a layer that cannot be dismissed, and a key a control inside has taken', async () => {
    const fixed = new m.Overlay('ov-fixed', false, true);
    fixed.onEscape = null;
    fixed.open();
    escape();
    expect(shown()).toEqual(['ov-fixed']);
    fixed.close();

    let settled = false;
    void m.Alert.confirm('Sure?').then(() => { settled = true; });
    const inside = document.querySelector('#global-confirm-overlay-0 .al-btn') as HTMLElement;
    inside.addEventListener('keydown', (event) => event.preventDefault());
    escape(inside);
    await flush();
    expect([shown(), settled]).toEqual([['global-confirm-overlay-0'], false]);
  });

  it('does nothing without a dialog, and tells whether one is open', () => {
    expect(m.Overlay.anyOpen).toBe(false);
    expect(escape(document.body).defaultPrevented).toBe(false);
    m.Alert.show('Hello');
    expect(m.Overlay.anyOpen).toBe(true);
  });
});
