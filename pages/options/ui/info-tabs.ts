// The About and User Guide tabs. Links leave through the page bridge's router, so a channel link
// opens in the main window and any other web address in the system's browser.
import './info-tabs.css';
import { appConfig } from '../../common/base/config';
import { AppName, msg } from '../../common/base/locale';
import { PreviewLink } from '../../common/model/preview-link';
import { openUrlInHost } from '../../common/services/bridge/router';
import { Html } from '../../common/ui/html';

/** The product's channel on the preview host. */
function productChannelLink(): string {
  return PreviewLink.canonical('vantrell');
}

/** A link that opens outside this page; the click goes to the router rather than to a new window. */
function outsideLink(parent: HTMLElement, classes: string, text: string, url: string): HTMLAnchorElement {
  const link = Html.createT(parent, 'a', classes, text);
  link.href = url;
  link.target = '_blank';
  link.rel = 'noopener noreferrer';
  link.addEventListener('click', (event) => {
    event.preventDefault();
    void openUrlInHost(url);
  });
  return link;
}

export class AboutTab {
  el_root: HTMLElement;

  constructor(root: HTMLElement) {
    this.el_root = root;
    this._render();
  }

  private _render(): void {
    const appName = { AppName };
    const about = Html.create1(this.el_root, 'div', 'ab-page');
    const head = Html.create1(about, 'header', 'ab-head');
    const icon = Html.create1(head, 'img', 'ab-icon');
    icon.src = '/icons/icon128.png';
    icon.alt = '';
    icon.title = msg('fe15d5f2_2115_4308_9c7a_b6fcc35b9843', '{AppName}', appName);
    Html.createT(head, 'h1', 'ab-title', msg('097ccec9_c430_4e8f_8d90_35162003abe9', '{AppName}', appName));
    Html.createT(head, 'p', 'ab-version', msg('c8a30dbf_0f81_4df6_9d46_9ae955d75a5a', 'Version {AppVer}', { AppVer: appConfig().version }));
    Html.createT(head, 'p', 'ab-subtitle', msg('a1a07f88_43ec_44aa_88f3_a07007700dc9', 'Read your favorite Telegram channels in a clean table format.'));
    const links = Html.create1(head, 'div', 'ab-links');
    const channel = productChannelLink();
    outsideLink(links, 'ab-link-btn', msg('9fc1ad4a_ce1f_4689_bc61_3b2180e0e0d2', 'ℹ️ Telegram channel'), channel);
    outsideLink(links, 'ab-link-btn', msg('81c3026f_0f5b_4622_8b24_412a61c9be1a', '📧 Contact us'), channel);

    const body = Html.create1(about, 'div', 'ab-body');
    const why = Html.create1(body, 'section', 'ab-section');
    const whyTitle = Html.create1(why, 'h2', 'ab-section-title');
    Html.createT(whyTitle, 'span', 'ab-section-icon', '🎯');
    Html.createT(whyTitle, 'span', '', msg('194e01bd_fe4a_4f8c_8b52_b3ace0b45017', 'Why {AppName} ?', appName));
    Html.createT(why, 'p', 'ab-text', msg('d65bd23c_87c9_47c8_97bb_3f99b2c12293',
      '{AppName} makes it effortless to follow multiple Telegram channels without the clutter. Whether you are tracking deals, reading news, or monitoring alerts, it organizes everything into a clean, filterable, and searchable table in one window.',
      appName));

    const contact = Html.create1(body, 'section', 'ab-section');
    const contactTitle = Html.create1(contact, 'h2', 'ab-section-title');
    Html.createT(contactTitle, 'span', 'ab-section-icon', '📧');
    Html.createT(contactTitle, 'span', '', msg('cdf63609_ad63_4dfe_a981_f00a1ffec9f7', 'Contact us'));
    const paragraph = Html.create1(contact, 'p', 'ab-text');
    paragraph.append(msg('0dd8ac0f_a150_4c81_84fd_0e1e76f03788', 'Questions? Ideas? Found a bug? '));
    Html.create0(paragraph, 'br');
    paragraph.append(msg('09d5e633_0c88_453c_aa22_78be71a26cd2', 'We are always looking to improve. '));
    outsideLink(paragraph, 'ab-inline-link', msg('3c49869b_1c75_4fd6_8b7a_11bc997afe5f', 'Send us a message'), channel);
  }
}

/** The address of the built-in help page. */
export const HELP_PAGE = '/help/help.html';

/** The help tab: the built-in help page, which needs no network. */
export class GuideTab {
  el_root: HTMLElement;
  el_frame: HTMLIFrameElement | null = null;

  constructor(root: HTMLElement) {
    this.el_root = root;
    this._render();
  }

  private _render(): void {
    Html.clear(this.el_root);
    // The online guide, when one is configured, is only linked: help needs no network.
    const guide = appConfig().guideUrl.trim();
    if (/^https?:\/\//.test(guide)) outsideLink(this.el_root, 'guide-link', msg('0a34138b_48a6_47dd_a900_bf5dd110a1bb', 'Online guide'), guide);
    const frame = Html.create1(this.el_root, 'iframe', 'help-frame');
    frame.src = HELP_PAGE;
    frame.title = msg('61074af7_db00_4b64_93db_fdc365a441e4', 'Help');
    this.el_frame = frame;
  }
}
