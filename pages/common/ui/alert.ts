// The message, report and confirmation dialogs. Each kind draws its layers from its own pool, so a
// dialog opened while another of the same kind is open gets the next layer on top of it.
import { Html } from './html';
import { msg } from '../base/locale';
import { Overlay, OverlayPool } from './overlay';

export class Alert {
  static readonly _messagePool = new OverlayPool('global-al-overlay', (id) => new Overlay(id, true, true));
  static readonly _reportPool = new OverlayPool('global-report-overlay', (id) => new Overlay(id, true, false));
  // No close button and no backdrop click: a question is answered with one of its buttons.
  static readonly _confirmPool = new OverlayPool('global-confirm-overlay', (id) => new Overlay(id, false, true));

  /** Message dialog with one OK button; `onDone` runs once, however the dialog is closed. */
  static show(text: string, title?: string, onDone?: () => void): void {
    Alert._notice(Alert._messagePool, {
      text,
      title: title || msg('a8e17208_2222_424a_8742_1e90d79b29fd', 'Message'),
      okText: msg('b8e17208_3333_424a_8742_1e90d79b29fe', 'OK'),
      wrapperClasses: 'al-wrapper',
      large: false,
      onDone,
    });
  }

  /** Larger dialog for long texts, shown as plain text in a scrolling block. */
  static report(text: string, title?: string, onDone?: () => void): void {
    Alert._notice(Alert._reportPool, {
      text,
      title: title || msg('683cac58_cbf9_40b7_b3d7_a4704086c505', 'Report'),
      okText: msg('da29b742_fe95_4cbf_875d_4c06fb099127', 'OK'),
      wrapperClasses: 'al-wrapper al-wrapper-large',
      large: true,
      onDone,
    });
  }

  /** Yes/no question; yields true only for the confirm button. */
  static confirm(text: string, title?: string, okText?: string, danger = false): Promise<boolean> {
    const pool = Alert._confirmPool;
    const overlay = pool.get();
    overlay.clear();

    const wrapper = Html.create1(null, 'div', 'al-wrapper');
    Html.createT(wrapper, 'h3', danger ? 'al-title al-title-danger' : 'al-title',
      title || msg('c8e17208_4444_424a_8742_1e90d79b29ff', 'Confirm action'));
    Html.createT(wrapper, 'p', 'al-text al-text-pre', text);
    const bar = Html.create1(wrapper, 'div', 'al-action-bar');
    const confirmBtn = Html.createT(bar, 'button', danger ? 'al-btn al-btn-danger' : 'al-btn al-btn-primary',
      okText || msg('c35f0694_946d_4a69_bb14_64d68ec8cfc1', 'OK'));
    const cancelBtn = Html.createT(bar, 'button', 'al-btn al-btn-secondary',
      msg('e8e17208_6666_424a_8742_1e90d79b2a01', 'Cancel'));
    confirmBtn.type = 'button';
    cancelBtn.type = 'button';

    return new Promise<boolean>((resolve) => {
      let answered = false;
      const answer = (value: boolean): void => {
        if (answered) return;
        answered = true;
        pool.release();
        resolve(value);
      };
      overlay.onClose = () => {
        answer(false);
        overlay.onClose = null;
      };
      confirmBtn.addEventListener('click', () => {
        answer(true);
        overlay.close();
      });
      cancelBtn.addEventListener('click', () => {
        answer(false);
        overlay.close();
      });

      overlay.append(wrapper);
      overlay.open();
      (danger ? cancelBtn : confirmBtn).focus();
    });
  }

  /**
   * A question with several answers, one button each (in the order given; the first has the
   * focus). Escape, from anywhere in the page, answers `escapeValue`.
   */
  static choose<T>(text: string, title: string, choices: readonly Choice<T>[], escapeValue: T): Promise<T> {
    const pool = Alert._confirmPool;
    const overlay = pool.get();
    overlay.clear();

    const wrapper = Html.create1(null, 'div', 'al-wrapper');
    const heading = Html.createT(wrapper, 'h3', 'al-title', title);
    heading.id = `${overlay.root.id}-title`;
    overlay.root.querySelector('[role="dialog"]')?.setAttribute('aria-labelledby', heading.id);
    Html.createT(wrapper, 'p', 'al-text al-text-pre', text);
    const bar = Html.create1(wrapper, 'div', 'al-action-bar');

    return new Promise<T>((resolve) => {
      let answered = false;
      const answer = (value: T): void => {
        if (answered) return;
        answered = true;
        document.removeEventListener('keydown', onKey, true);
        pool.release();
        resolve(value);
      };
      const onKey = (event: KeyboardEvent): void => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        answer(escapeValue);
        overlay.close();
      };
      const buttons = choices.map((choice) => {
        const button = Html.createT(bar, 'button', `al-btn al-btn-${choice.kind ?? 'secondary'}`, choice.label);
        button.type = 'button';
        button.addEventListener('click', () => {
          answer(choice.value);
          overlay.close();
        });
        return button;
      });
      overlay.onClose = () => {
        answer(escapeValue);
        overlay.onClose = null;
      };
      document.addEventListener('keydown', onKey, true);
      overlay.append(wrapper);
      overlay.open();
      buttons[0]?.focus();
    });
  }

  private static _notice(pool: OverlayPool, parts: NoticeParts): void {
    const overlay = pool.get();
    overlay.clear();

    const wrapper = Html.create1(null, 'div', parts.wrapperClasses);
    Html.createT(wrapper, 'h3', 'al-title', parts.title);
    if (parts.large) Html.createT(wrapper, 'div', 'al-report-text', parts.text);
    else Html.createT(wrapper, 'p', 'al-text al-text-pre', parts.text);
    const bar = Html.create1(wrapper, 'div', 'al-action-bar');
    const okBtn = Html.createT(bar, 'button', 'al-btn al-btn-primary', parts.okText);
    okBtn.type = 'button';

    let finished = false;
    const finish = (): void => {
      if (finished) return;
      finished = true;
      pool.release();
      // onDone runs after the layer has been hidden and emptied, so a dialog it opens from the
      // same pool (which reuses this very layer) stays visible.
      const onDone = parts.onDone;
      if (onDone) queueMicrotask(onDone);
    };
    overlay.onClose = () => {
      finish();
      overlay.onClose = null;
    };
    okBtn.addEventListener('click', () => {
      finish();
      overlay.close();
    });

    overlay.append(wrapper);
    overlay.open();
    okBtn.focus();
  }
}

/** One answer of `Alert.choose`: its button text, what it yields and how the button looks. */
export interface Choice<T> {
  label: string;
  value: T;
  kind?: 'primary' | 'secondary' | 'danger';
}

interface NoticeParts {
  text: string;
  title: string;
  okText: string;
  wrapperClasses: string;
  large: boolean;
  onDone?: () => void;
}
