// The popular-channel browser: both popular lists as cards, filtered by language and name, shown
// 70 at a time as the grid scrolls. Picked cards become a new topic through the topic editor,
// within the per-topic limit and the room left among the local topics. The cards are one Tab
// stop, walked with the arrow keys.
import { msg } from '../../../common/base/locale';
import type { Channel, ChannelEntry } from '../../../common/model/channel';
import type { Settings } from '../../../common/services/settings';
import { Alert } from '../../../common/ui/alert';
import { Html } from '../../../common/ui/html';
import { TopicEditorOverlay } from '../../../common/ui/topic-editor-overlay';
import { CARD_PAGE_SIZE, filterPopular, pickLimit } from '../../model/browser-rules';
import { loadPopularChannels } from '../../services/browser-data';
import { barButton } from '../toolbar/bar-button';
import type { TopicCatalogue } from '../toolbar/toolbar-types';
import { BrowserOverlay } from './browser-overlay';
import { CardKeys } from './card-keys';
import { ChannelCard } from './channel-card';
import './browsers.css';

/** Pause in typing after which the search applies. */
export const BROWSER_SEARCH_PAUSE_MS = 250;
/** Delay after opening before the grid scrolls back to where the user left it. */
const SCROLL_RESTORE_MS = 50;

/** What the browser needs of the settings: the limits and the interface language. */
export type BrowserSettings = Pick<Settings, 'maxLocal' | 'busyLocalCount' | 'maxPerGroup' | 'locale'>;

/** Hands picked channels to the topic editor; the window's editor overlay unless given. */
export type TopicEditorOpener = (entries: ChannelEntry[]) => void;

export class ChannelBrowser {
  private readonly _settings: BrowserSettings;
  private readonly _openEditor: TopicEditorOpener;
  readonly _topics: TopicCatalogue;

  _channels: Channel[] = [];
  _filtered: Channel[] = [];
  _displayCount = 0;
  _selected: Channel[] = [];
  _locale: '' | 'he' | 'en' = 'he';
  _isLoading = false;
  private _searchTimeout: ReturnType<typeof setTimeout> | null = null;
  _savedScrollTop = 0;
  /** The grid is being scrolled back to the saved position. */
  private _isRestoring = false;
  _isInit = false;
  private _cards: ChannelCard[] = [];
  private _observer: IntersectionObserver | null = null;
  private _overlay: BrowserOverlay | null = null;
  private _keys: CardKeys | null = null;

  private el_button: HTMLButtonElement | null = null;
  private el_content: HTMLElement | null = null;
  private el_search: HTMLInputElement | null = null;
  private el_addBtn: HTMLButtonElement | null = null;
  private el_grid: HTMLElement | null = null;
  private el_sentinel: HTMLElement | null = null;

  constructor(topics: TopicCatalogue, settings: BrowserSettings, openEditor: TopicEditorOpener = (entries) => TopicEditorOverlay.open(entries)) {
    this._topics = topics;
    this._settings = settings;
    this._openEditor = openEditor;
  }

  render(parent: HTMLElement): void {
    const button = barButton(parent, 'cb-open-btn', msg('18e474c1_a0f2_4588_8fc8_b9d2a3f01b31', '⭐ Browse channels'));
    button.addEventListener('click', () => void this._open());
    this.el_button = button;
  }

  /** Opens the browser: the content built once, the picks cleared, the lists loaded when missing. */
  async _open(): Promise<void> {
    if (!this._isInit) this._renderUI();
    const overlay = this._overlay as BrowserOverlay;
    const content = this.el_content as HTMLElement;

    this._selected = [];
    this._updateAddButton();
    for (const card of this._cards) card.setPicked(false);

    overlay.open(content, this.el_button, this.el_search);

    if (this._channels.length === 0) {
      const grid = this.el_grid as HTMLElement;
      Html.clear(grid);
      Html.createT(grid, 'div', 'br-status', msg('6fa61ad4_3144_4b8a_b696_db3b4465f211', 'Loading channels...'));
      this._channels = await this._loadRemoteList();
      this._filterChannels(this.el_search?.value ?? '');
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
    this._isInit = true;
    this._overlay = new BrowserOverlay('cb-overlay', false, msg('18e474c1_a0f2_4588_8fc8_b9d2a3f01b31', '⭐ Browse channels'));
    this._overlay.onClose = () => {
      if (this._searchTimeout !== null) clearTimeout(this._searchTimeout);
      this._searchTimeout = null;
    };

    const content = Html.create1(null, 'div', 'br-content cb-content');
    this.el_content = content;
    const controls = Html.create1(content, 'div', 'br-controls');

    const search = Html.create1(controls, 'label', 'br-search');
    Html.createT(search, 'span', 'br-search-icon', '🔍').setAttribute('aria-hidden', 'true');
    const input = Html.create1(search, 'input', 'br-search-input');
    input.type = 'search';
    input.placeholder = msg('2f9d501a_5a21_4198_a4b7_98c1a603d274', 'Search popular channels...');
    input.setAttribute('aria-label', input.placeholder);
    input.addEventListener('input', () => {
      if (this._searchTimeout !== null) clearTimeout(this._searchTimeout);
      this._searchTimeout = setTimeout(() => {
        this._searchTimeout = null;
        this._filterChannels(input.value);
      }, BROWSER_SEARCH_PAUSE_MS);
    });
    this.el_search = input;

    const language = Html.create1(controls, 'select', 'br-language');
    language.setAttribute('aria-label', msg('ab1a84cb_f033_411e_849d_415c234571e5', 'Language'));
    const options: Array<[string, string]> = [
      ['he', msg('f3f8ac79_5381_4227_a1c8_41c216b11475', 'עברית (Hebrew)')],
      ['en', msg('97c9fb57_be13_4549_829f_0add7566587b', 'English')],
      ['', msg('535d543a_e6f4_45c7_ac90_59d97023f7b9', '🌍 All languages')],
    ];
    for (const [value, text] of options) {
      const option = Html.createT(language, 'option', '', text);
      option.value = value;
    }
    language.value = this._locale;
    language.addEventListener('change', () => {
      this._locale = language.value as '' | 'he' | 'en';
      this._filterChannels(input.value);
    });

    const add = Html.create1(controls, 'button', 'br-add');
    add.type = 'button';
    add.addEventListener('click', () => this._addSelectedToCategory());
    this.el_addBtn = add;
    this._updateAddButton();

    const grid = Html.create1(content, 'div', 'cb-grid');
    grid.addEventListener('scroll', () => {
      // Hiding the layer and putting the content back reset the position; only the user's scrolling counts.
      if (this._isRestoring || !this._overlay?.isOpen) return;
      this._savedScrollTop = grid.scrollTop;
    });
    this.el_grid = grid;
    this._keys = new CardKeys(grid, '.cc-card', '.cc-open');
    this._addInfScroll();
  }

  /** The sentinel at the end of the grid adds the next page when it comes within 200 px of view. */
  _addInfScroll(): void {
    const grid = this.el_grid as HTMLElement;
    const sentinel = Html.create1(grid, 'div', 'cb-sentinel');
    sentinel.setAttribute('aria-hidden', 'true');
    this.el_sentinel = sentinel;
    if (typeof IntersectionObserver === 'undefined') return;
    this._observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) this._loadMoreItems();
      },
      { root: grid, rootMargin: '200px', threshold: 0 },
    );
    this._observer.observe(sentinel);
  }

  // ---- filtering and pages

  _filterChannels(text: string): void {
    this._filtered = filterPopular(this._channels, this._locale, text);
    const grid = this.el_grid;
    const sentinel = this.el_sentinel;
    if (!grid || !sentinel) return;
    Html.clear(grid);
    this._cards = [];
    grid.appendChild(sentinel);
    this._savedScrollTop = 0;
    grid.scrollTop = 0;
    this._displayCount = 0;
    this._loadMoreItems();
  }

  _loadMoreItems(): void {
    if (this._isLoading || this._displayCount >= this._filtered.length) return;
    this._isLoading = true;
    try {
      const start = this._displayCount;
      this._displayCount = Math.min(start + CARD_PAGE_SIZE, this._filtered.length);
      this.renderChannels(start);
    } finally {
      this._isLoading = false;
    }
  }

  /** Cards for `_filtered` from `start` up to `_displayCount`, inserted in one step before the sentinel. */
  renderChannels(start: number): void {
    const grid = this.el_grid;
    const sentinel = this.el_sentinel;
    if (!grid || !sentinel) return;
    const page = document.createDocumentFragment();
    for (const channel of this._filtered.slice(start, this._displayCount)) {
      const picked = this._selected.some((selected) => selected.url === channel.url);
      const card = new ChannelCard(channel, picked, (wanted) => this._toggle(channel, wanted));
      card.render(page, this._settings.locale);
      this._cards.push(card);
    }
    grid.insertBefore(page, sentinel);
    this._keys?.sync();
  }

  /**
   * A pick is refused once as many channels are picked as one new topic may take. The limit is
   * read at each pick, so cards kept from an earlier opening follow topics changed since.
   */
  private _toggle(channel: Channel, wanted: boolean): boolean {
    if (wanted) {
      const limit = pickLimit(this._settings.maxLocal, this._settings.busyLocalCount, this._settings.maxPerGroup);
      if (this._selected.length >= limit) {
        Alert.show(
          msg('dcf87c36_a37a_4682_875f_839c8bfece43', 'A single topic cannot contain more than {max} channels.', { max: limit }),
          msg('f3e4688a_b0b9_46ea_8c19_5377c3351e1c', 'Limit reached'),
        );
        return false;
      }
      this._selected.push(channel);
    } else {
      this._selected = this._selected.filter((selected) => selected.url !== channel.url);
    }
    this._updateAddButton();
    return true;
  }

  // ---- adding

  _updateAddButton(): void {
    const add = this.el_addBtn;
    if (!add) return;
    const count = this._selected.length;
    add.textContent = msg('e035d21a_6042_4bc1_8659_9123c584a291', '📂 Add to category ({count})', { count });
    add.classList.toggle('disabled', count === 0);
    add.setAttribute('aria-disabled', String(count === 0));
  }

  _addSelectedToCategory(): void {
    if (this._selected.length === 0) return;
    const entries: ChannelEntry[] = this._selected.map((channel) => ({ name: channel.name, url: channel.url }));
    this._overlay?.close();
    this._openEditor(entries);
  }

  /** Both lists, once they loaded; a failed load leaves the list empty, so the next opening tries again. */
  async _loadRemoteList(): Promise<Channel[]> {
    if (this._channels.length > 0) return this._channels;
    return loadPopularChannels();
  }
}
