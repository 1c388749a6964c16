// The dialog shown while an update downloads: a heading, a status line and a progress bar. It has
// no close button and ignores clicks on its backdrop; it stays until the application ends or the
// download fails.
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';
import { Overlay } from '../../common/ui/overlay';

export class UpdateProgressDialog {
  private readonly _overlay: Overlay;
  el_text: HTMLElement | null = null;
  el_bar: HTMLElement | null = null;
  el_track: HTMLElement | null = null;

  constructor() {
    this._overlay = new Overlay('updater-progress-overlay', false, true);
    this._overlay.onEscape = null; // the download runs on whatever the keyboard does
  }

  get root(): HTMLElement {
    return this._overlay.root;
  }

  open(): void {
    this._overlay.clear();
    const wrapper = Html.create1(null, 'div', 'al-wrapper');
    const title = Html.createT(wrapper, 'h3', 'al-title', msg('6131e827_faf3_4d94_8753_b8c833a7f79f', 'Updating Vantrell...'));
    title.id = 'updater-progress-title';
    this.el_text = Html.createT(wrapper, 'p', 'al-text', msg('44350777_db0d_4f83_b565_191a8e6b3824', 'Starting download...'));
    this.el_text.setAttribute('aria-live', 'polite');
    this.el_track = Html.create1(wrapper, 'div', 'al-progress-container');
    this.el_track.setAttribute('role', 'progressbar');
    this.el_track.setAttribute('aria-labelledby', title.id);
    this.el_track.setAttribute('aria-valuemin', '0');
    this.el_track.setAttribute('aria-valuemax', '100');
    this.el_track.setAttribute('aria-valuenow', '0');
    this.el_bar = Html.create1(this.el_track, 'div', 'al-progress-bar');
    this.el_bar.style.width = '0%';
    this._overlay.root.querySelector('.ov-dialog')?.setAttribute('aria-labelledby', title.id);
    this._overlay.append(wrapper);
    this._overlay.open();
  }

  /** Shows a download's progress in whole per cent. */
  setPercentage(percent: number): void {
    if (this.el_text) {
      this.el_text.textContent = msg('63267bda_13f1_4efc_9714_5c05bb265287', 'Downloading update: {percent}%', { percent });
    }
    if (this.el_bar) this.el_bar.style.width = `${percent}%`;
    this.el_track?.setAttribute('aria-valuenow', String(percent));
  }

  close(): void {
    this._overlay.close();
    this.el_text = this.el_bar = this.el_track = null;
  }
}
