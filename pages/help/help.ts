// Help page start block: the page bridge, the settings and the catalogue of the stored language,
// the theme, then the page itself. Everything it shows is built in; only the optional online
// guide link leaves the application, through the router.
import '../common/ui/bridge-install';
import './help.css';
import { appConfig } from '../common/base/config';
import { exposeForAutomation } from '../common/base/automation';
import { AppName, msg } from '../common/base/locale';
import { openUrlInHost } from '../common/services/bridge/router';
import { loadSettingsAndCatalogue } from '../common/services/page-start';
import { Html } from '../common/ui/html';
import { Theme } from '../common/ui/theme';
import { HELP_SECTIONS, type HelpSection } from './help-sections';

function renderSection(parent: HTMLElement, section: HelpSection): void {
  const element = Html.create2(parent, 'section', 'hp-section', `help-${section.id}`);
  Html.createT(element, 'h2', 'hp-section-title', section.title());
  for (const paragraph of section.paragraphs) Html.createT(element, 'p', 'hp-text', paragraph());
  if (section.table) {
    const table = Html.create1(element, 'table', 'hp-table');
    const headRow = Html.create1(Html.create1(table, 'thead'), 'tr');
    for (const label of section.table.head) Html.createT(headRow, 'th', '', label()).scope = 'col';
    const body = Html.create1(table, 'tbody');
    for (const [code, meaning] of section.table.rows) {
      const row = Html.create1(body, 'tr');
      // Queries and keys read left to right in both languages.
      const cell = Html.create1(row, 'td', 'hp-code-cell');
      Html.createT(cell, 'code', 'hp-code', code).dir = 'ltr';
      Html.createT(row, 'td', '', meaning());
    }
  }
  for (const paragraph of section.after ?? []) Html.createT(element, 'p', 'hp-text', paragraph());
}

/** Builds the page into `root`: title, the online guide when one is configured, contents, sections. */
export function renderHelp(root: HTMLElement): void {
  Html.clear(root);
  const head = Html.create1(root, 'header', 'hp-head');
  Html.createT(head, 'h1', 'hp-title', msg('a0ea518c_9865_49ae_91e6_c7e78f50f511', 'How to use {AppName}', { AppName }));
  const guide = appConfig().guideUrl.trim();
  // Inside the settings window's help tab, the tab itself links the guide.
  if (guide !== '' && window.parent === window) {
    const link = Html.createT(head, 'a', 'hp-guide-link', msg('0a34138b_48a6_47dd_a900_bf5dd110a1bb', 'Online guide'));
    link.href = guide;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.addEventListener('click', (event) => {
      event.preventDefault();
      void openUrlInHost(guide);
    });
  }
  const contents = Html.create1(root, 'nav', 'hp-contents');
  contents.setAttribute('aria-label', msg('57522260_244d_4def_8f1a_98b6ae69066a', 'Contents'));
  const list = Html.create1(contents, 'ul', 'hp-contents-list');
  for (const section of HELP_SECTIONS) {
    const link = Html.createT(Html.create1(list, 'li'), 'a', 'hp-contents-link', section.title());
    link.href = `#help-${section.id}`;
  }
  for (const section of HELP_SECTIONS) renderSection(root, section);
}

async function start(): Promise<void> {
  const settings = await loadSettingsAndCatalogue();
  Theme.start(settings);
  document.title = `${msg('61074af7_db00_4b64_93db_fdc365a441e4', 'Help')} - ${AppName}`;
  renderHelp(Html.find<HTMLElement>('.hp-page') ?? document.body);
  exposeForAutomation({ settings, ready: true });
}

Html.ready(() => void start());
