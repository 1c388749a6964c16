// The search box's answer from the archive: each search reads the archived candidates of the
// topic's channels (or, by the scope choice beside the search box, of every archived channel),
// keeps those the query language matches, merges them into the list and says in the header how
// many the archive held. The results that fill the window are painted first, the rest of the
// list's first page joins below them. The network search steps go on from there as before.
import { msg } from '../../common/base/locale';
import { markStep, Step } from '../../common/base/timeline';
import { plural } from '../../common/base/plural';
import { candidateQuery } from '../model/archive-query';
import { PER_PAGE } from '../model/message-list';
import type { Post } from '../model/post';
import { QueryFilter } from '../model/query-filter';
import { ArchiveFinder } from '../services/archive-finder';
import { FIRST_SCREEN } from './archive-keeper';
import './archive-search.css';

/** What the archive search needs of the list. */
export interface SearchList {
  addItems(posts: readonly Post[], isPagination?: boolean, epoch?: number): Post[];
  /** Merges posts older than those listed and fills the first page, keeping the reader's place. */
  addBelow(posts: readonly Post[], epoch?: number): void;
  /** Changes when the list is emptied for a new load: answers for the old list are dropped. */
  readonly listEpoch: number;
  setOutsideChannelsShown(shown: boolean): void;
}

/**
 * Candidates read for the list's first page of results; the rest (and with them the count)
 * follow. Reading and checking two thousand candidates before showing any cost most of a search.
 */
export const FIRST_CANDIDATES = PER_PAGE;

export class ArchiveSearch {
  private readonly _finder: ArchiveFinder;
  private readonly _filter = new QueryFilter();
  private readonly _changed: () => void;
  private _everywhere = false;
  private _query = '';
  private _channelIds: readonly string[] = [];
  private _list: SearchList | null = null;
  private _note = '';
  private _run = 0;
  private el_scope: HTMLButtonElement | null = null;
  /** Settles when the last search asked for is answered (for automation). */
  settled: Promise<void> = Promise.resolve();

  /** `changed` is told when the header's note changed. */
  constructor(changed: () => void, finder = new ArchiveFinder()) {
    this._changed = changed;
    this._finder = finder;
  }

  /** Puts the scope choice after `searchBox`. */
  renderScope(searchBox: Element | null): void {
    if (!searchBox) return;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'tb-btn as-scope';
    button.title = msg('ab3eeea3_be21_40d8_9c56_52474b523a1b', "Where the search looks in the archive: this topic's channels, or every archived channel");
    button.addEventListener('click', () => {
      this._everywhere = !this._everywhere;
      this._paintScope();
      this._start();
    });
    searchBox.after(button);
    this.el_scope = button;
    this._paintScope();
  }

  get everywhere(): boolean {
    return this._everywhere;
  }

  /** The header's count with the archive's note after it. */
  decorate(countText: string): string {
    return this._note === '' ? countText : countText === '' ? this._note : `${countText} · ${this._note}`;
  }

  /** A new search text, for the channels read now. */
  search(query: string, channelIds: readonly string[], list: SearchList): void {
    this._query = query;
    this._channelIds = channelIds;
    this._list = list;
    this._start();
  }

  /** The channels read changed (a new topic): the search is asked again over them. */
  channelsChanged(channelIds: readonly string[]): void {
    this._channelIds = channelIds;
    if (this._query !== '') this._start();
  }

  private _start(): void {
    const run = ++this._run;
    this.settled = this._answer(run);
  }

  private async _answer(run: number): Promise<void> {
    const list = this._list;
    const query = this._query;
    const candidates = candidateQuery(query);
    const outside = this._everywhere && candidates.kind !== 'none';
    if (!list || candidates.kind === 'none') {
      list?.setOutsideChannelsShown(false);
      return this._setNote('');
    }
    const epoch = list.listEpoch;
    const channels = this._everywhere ? null : this._channelIds;
    // The host is asked before the list does anything else, so that it works meanwhile.
    markStep(Step.searchAsked);
    // The candidates that fill the window are read first; the rest of the first page joins below them.
    const asked = this._finder.candidates(candidates, channels, FIRST_SCREEN, () => markStep(Step.searchArrived));
    // The first page is asked for at once too: the host reads it while the first screen is painted.
    const pageAsked = this._finder.candidates(candidates, channels, FIRST_CANDIDATES);
    list.setOutsideChannelsShown(outside);
    const first = await asked;
    if (run !== this._run) return;
    markStep(Step.searchAnswered);
    let matched = this._filter.add(first.posts, query);
    if (matched.length > 0) list.addItems(matched, true, epoch);
    markStep(Step.searchListed);
    await afterPaint();
    markStep(Step.searchFirstPainted);
    if (run !== this._run) return;

    let more = first.more;
    if (more) {
      // The rest of the first page, once the first screen is on screen. Those already listed come
      // again and are kept as they are; the others are older, so they join below.
      const page = await pageAsked;
      if (run !== this._run) return;
      const shown = matched.length;
      matched = this._filter.add(page.posts, query);
      // Below nothing listed yet, the first page is a first list and may hold newer posts.
      if (shown > 0) list.addBelow(matched, epoch);
      else if (matched.length > 0) list.addItems(matched, true, epoch);
      more = page.more;
      await afterPaint();
      if (run !== this._run) return;
    }
    markStep(Step.searchPainted);
    if (!more) return this._count(matched.length, false);
    this._count(matched.length, true);

    // The rest, once the first results are on screen, for the count; those shown stay where they are.
    const found = await this._finder.candidates(candidates, channels);
    if (run !== this._run) return;
    const all = this._filter.add(found.posts, query);
    if (all.length > 0) list.addItems(all, false, epoch);
    this._count(all.length, found.more);
  }

  /** The header's note: how many posts the archive matched, "+" when it holds more candidates. */
  private _count(matched: number, more: boolean): void {
    const count = matched.toLocaleString();
    this._setNote(
      more
        ? msg('17805007_379e_47c9_949f_db8518abe27d', '{count}+ found in the archive', { count })
        : plural(matched, {
          one: () => msg('ac82e73b_bd7c_4d12_8a6b_b2e4dae152ad', '1 found in the archive'),
          other: () => msg('bf4db7bf_8ad0_4aa6_b83c_f08357a83dcc', '{count} found in the archive', { count }),
        }),
    );
  }

  private _setNote(note: string): void {
    if (note === this._note) return;
    this._note = note;
    this._changed();
  }

  private _paintScope(): void {
    const button = this.el_scope;
    if (!button) return;
    button.textContent = this._everywhere
      ? msg('13d266bf_a26d_4cce_86da_3f875588c180', 'Whole archive')
      : msg('180d663c_01b7_4f9b_9536_09f2fc241296', 'This topic');
    button.setAttribute('aria-pressed', String(this._everywhere));
  }
}

/** Resolves once the frame after now is painted (a frame's callbacks run before it paints). */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
}
