// The collections browser: the data server's ready-made topic collections as cards, searchable and
// filtered by language, each imported into the local topics through the import merge (with its
// conflict dialog and report). The cards are one Tab stop, walked with the arrow keys.
import { channelCount } from '../../../common/base/counted';
import { msg } from '../../../common/base/locale';
import { plural } from '../../../common/base/plural';
import { Logger } from '../../../common/base/logger';
import type { TopicGroup } from '../../../common/model/topic-group';
import type { Settings } from '../../../common/services/settings';
import { Alert } from '../../../common/ui/alert';
import { Html } from '../../../common/ui/html';
import { collectionCounts, filterCollections } from '../../model/browser-rules';
import { loadCollections } from '../../services/browser-data';
import { barButton } from '../toolbar/bar-button';
import { BrowserOverlay } from './browser-overlay';
import { CardKeys } from './card-keys';
import { BROWSER_SEARCH_PAUSE_MS } from './channel-browser';
import './browsers.css';

/** Delay after opening before the grid scrolls back to where the user left it. */
const SCROLL_RESTORE_MS = 50;

/** What the browser needs of the settings: the merge and the topic store. */
export type CollectionSettings = Pick<Settings, 'mergeTopics' | 'saveLocalTopics'>;

export class CollectionsBrowser {
  private readonly _settings: CollectionSettings;
  private readonly _onImportSuccess: () => void;

  _data: TopicGroup[] = [];
  _filtered: TopicGroup[] = [];
  _searchQuery = '';
  _selectedLocale: 'all' | 'en' | 'he' = 'all';
  _isInitialized = false;
  private _searchDebounce: ReturnType<typeof setTimeout> | null = null;
  _savedScrollTop = 0;
  /** The grid is being scrolled back to the saved position. */
  private _isRestoring = false;
  private _overlay: BrowserOverlay | null = null;
  private _keys: CardKeys | null = null;
  /** An import is running; a second click waits for it to end. */
  private _isImporting = false;

  private el_button: HTMLButtonElement | null = null;
  private el_content: HTMLElement | null = null;
  private el_search: HTMLInputElement | null = null;
  private el_grid: HTMLElement | null = null;

  constructor(settings: CollectionSettings, onImportSuccess: () => void) {
    this._settings = settings;
    this._onImportSuccess = onImportSuccess;
  }

  render(parent: HTMLElement): void {
    const button = barButton(parent, 'tk-open-btn', msg('3e334008_0af6_48a4_97ef_92e0a2567e5a', '🌐 Browse collections'));
    button.addEventListener('click', () => void this.open());
    this.el_button = button;
  }

  async open(): Promise<void> {
    if (!this._isInitialized) this._renderUI();
    (this._overlay as BrowserOverlay).open(this.el_content as HTMLElement, this.el_button, this.el_search);
    if (this._data.length === 0) {
      await this._loadData();
    } else {
      this._isRestoring = true;
      setTimeout(() => {
        if (this.el_grid) this.el_grid.scrollTop = this._savedScrollTop;
        this._isRestoring = false;
      }, SCROLL_RESTORE_MS);
    }
  }

  // ---- content

  _renderUI(): void {
    this._isInitialized = true;
    this._overlay = new BrowserOverlay('tk-overlay', true, msg('3e334008_0af6_48a4_97ef_92e0a2567e5a', '🌐 Browse collections'));
    this._overlay.onClose = () => {
      if (this._searchDebounce !== null) clearTimeout(this._searchDebounce);
      this._searchDebounce = null;
    };

    const content = Html.create1(null, 'div', 'br-content tk-content');
    this.el_content = content;
    const controls = Html.create1(content, 'div', 'br-controls');

    const search = Html.create1(controls, 'label', 'br-search');
    Html.createT(search, 'span', 'br-search-icon', '🔍').setAttribute('aria-hidden', 'true');
    const input = Html.create1(search, 'input', 'br-search-input');
    input.type = 'search';
    input.placeholder = msg('8232e2ef_3f83_4f7c_a339_e3a01fb232d6', 'Search collections...');
    input.setAttribute('aria-label', input.placeholder);
    input.addEventListener('input', () => this._debounceFilter(input.value));
    this.el_search = input;

    const language = Html.create1(controls, 'select', 'br-language');
    language.setAttribute('aria-label', msg('ab1a84cb_f033_411e_849d_415c234571e5', 'Language'));
    // The two language names are written in their own language, not translated.
    const options: Array<[string, string]> = [
      ['all', msg('433b2e75_1b8b_4c29_b9d8_9ff45ea128c2', 'All languages')],
      ['en', 'English'],
      ['he', 'עברית'],
    ];
    for (const [value, text] of options) {
      const option = Html.createT(language, 'option', '', text);
      option.value = value;
    }
    language.value = this._selectedLocale;
    language.addEventListener('change', () => {
      this._selectedLocale = language.value as 'all' | 'en' | 'he';
      this._applyFilters();
    });

    const grid = Html.create1(content, 'div', 'tk-grid');
    grid.addEventListener('scroll', () => {
      // Hiding the layer and putting the content back reset the position; only the user's scrolling counts.
      if (this._isRestoring || !this._overlay?.isOpen) return;
      this._savedScrollTop = grid.scrollTop;
    });
    this.el_grid = grid;
    this._keys = new CardKeys(grid, '.tk-card', '.tk-import');
  }

  _debounceFilter(text: string): void {
    this._searchQuery = text.toLowerCase();
    if (this._searchDebounce !== null) clearTimeout(this._searchDebounce);
    this._searchDebounce = setTimeout(() => {
      this._searchDebounce = null;
      this._applyFilters();
    }, BROWSER_SEARCH_PAUSE_MS);
  }

  // ---- loading

  async _loadData(): Promise<void> {
    this._showStatus(msg('e6ce6696_e95b_4250_b87e_38d471164a28', 'Loading collections...'), false);
    try {
      this._data = await loadCollections();
      this._applyFilters();
    } catch {
      // The reader has logged "Error loading Topic Groups:" with the cause.
      this._data = [];
      this._showStatus('⚠️ ' + msg('855d2648_1031_46ad_b9aa_403bf942f6ad', 'Error loading data. Please check your connection.'), true);
    }
  }

  private _showStatus(text: string, isError: boolean): void {
    const grid = this.el_grid;
    if (!grid) return;
    Html.clear(grid);
    const status = Html.createT(grid, 'div', isError ? 'br-status br-error' : 'br-status', text);
    if (isError) status.setAttribute('role', 'alert');
  }

  _applyFilters(): void {
    this._filtered = filterCollections(this._data, this._searchQuery, this._selectedLocale);
    this._savedScrollTop = 0;
    this._renderGrid();
  }

  // ---- cards

  _renderGrid(): void {
    const grid = this.el_grid;
    if (!grid) return;
    Html.clear(grid);
    grid.scrollTop = 0;
    if (this._filtered.length === 0) {
      Html.createT(grid, 'div', 'br-status', msg('774399a2_f279_409f_87b3_52d4d8d43ff8', 'No collections found.'));
      return;
    }
    const cards = document.createDocumentFragment();
    for (const collection of this._filtered) cards.appendChild(this._card(collection));
    grid.appendChild(cards);
    this._keys?.sync();
  }

  private _card(collection: TopicGroup): HTMLElement {
    const card = Html.create1(null, 'article', 'tk-card');
    card.setAttribute('aria-label', collection.name);
    const header = Html.create1(card, 'div', 'tk-card-header');
    const title = Html.createT(header, 'h3', 'tk-title', '📁 ');
    Html.createT(title, 'bdi', '', collection.name);
    Html.createT(header, 'span', 'tk-locale', String(collection.locale ?? '').toUpperCase());
    Html.createT(card, 'p', 'tk-about', collection.about).setAttribute('dir', 'auto');

    const counts = collectionCounts(collection.topics);
    const stats = Html.create1(card, 'div', 'tk-stats');
    this._addStatBadge(stats, '📁', plural(counts.topics, {
      one: () => msg('f705aa96_567c_4df4_8ab4_9b44e2158565', '1 topic'),
      two: () => msg('f07dc0cb_4f73_4c55_a290_6587d7ab251a', '2 topics'),
      other: () => msg('8df62ad9_97ec_4530_ad1c_a6e8400d8742', '{count} topics', { count: counts.topics }),
    }), counts.topics > 0);
    this._addStatBadge(stats, '⚡', plural(counts.megaTopics, {
      one: () => msg('59797a92_f09a_478e_aa27_d42ef66712ec', '1 mega topic'),
      two: () => msg('2ea320dc_aeba_426f_8c72_2a3889223e18', '2 mega topics'),
      other: () => msg('fbe15d40_3cdb_4d73_a4b7_18f4a79585c2', '{count} mega topics', { count: counts.megaTopics }),
    }), counts.megaTopics > 0);
    this._addStatBadge(stats, '📺', channelCount(counts.channels), counts.channels > 0);

    const importBtn = Html.create1(card, 'button', 'tk-import');
    importBtn.type = 'button';
    Html.createT(importBtn, 'span', 'tk-import-icon', '📥').setAttribute('aria-hidden', 'true');
    Html.createT(importBtn, 'span', '', msg('28e1c757_13c5_4679_a2c1_dc26f9f1a71b', 'Import collection'));
    importBtn.addEventListener('click', (event) => {
      event.stopPropagation();
      void this._confirmAndImport(collection);
    });
    // Enter or Space on the focused card imports it, as its button does.
    card.addEventListener('keydown', (event) => {
      if (event.target !== card || (event.key !== 'Enter' && event.key !== ' ')) return;
      event.preventDefault();
      void this._confirmAndImport(collection);
    });
    return card;
  }

  _addStatBadge(row: HTMLElement, icon: string, text: string, shown: boolean): void {
    if (!shown) return;
    const badge = Html.create1(row, 'span', 'tk-badge');
    Html.createT(badge, 'span', 'tk-badge-icon', icon).setAttribute('aria-hidden', 'true');
    Html.createT(badge, 'span', '', text);
  }

  // ---- importing

  async _confirmAndImport(collection: TopicGroup): Promise<void> {
    await this._importTopicGroup(collection);
  }

  /**
   * Merges the collection's topics into the local ones (the conflict dialog may ask), saves them
   * and shows the report; its OK closes the browser and reports the import.
   */
  async _importTopicGroup(collection: TopicGroup): Promise<void> {
    if (collection.topics.length === 0 || this._isImporting) return;
    this._isImporting = true;
    try {
      const report = await this._settings.mergeTopics(collection.topics, true);
      await this._settings.saveLocalTopics(report.updated);
      report.showReport(() => {
        this._overlay?.close();
        this._onImportSuccess();
      });
    } catch (error) {
      Logger.error('Collection import failed:', error);
      Alert.show(msg('fa41aad5_e57b_4e0d_8f45_bb50ce2fc664', 'The collection could not be imported.'));
    } finally {
      this._isImporting = false;
    }
  }
}
