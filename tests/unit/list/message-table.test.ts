// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
// The reading list in a DOM: shown counts and the load-more control, empty states, the loops
// that ask for more, late results of a replaced list, the expand state, the keyboard commands
// and the sidebar's selection, filter and picks.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Channel } from '../../../pages/common/model/channel';
import { SideMode, TableMode } from '../../../pages/common/model/topic';
import type { Post } from '../../../pages/main/model/post';
import { editorEntry } from '../../../pages/main/ui/channel-sidebar';
import { MessageTable, type ListSettings } from '../../../pages/main/ui/message-table';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { useCatalogue } from '../support/catalogue';
import { makePost, manyPosts } from './posts';

beforeAll(() => {
  fixHappyDomForPurify();
  useCatalogue('xx');
});

interface Harness {
  table: MessageTable;
  header: string[];
  fetchMore: ReturnType<typeof vi.fn<() => Promise<Post[]>>>;
  hasMore: { value: boolean };
  alerts: string[];
  editor: Array<Array<{ name: string; url: string }>>;
  selections: unknown[];
}

let settings: ListSettings & { ef_filterWords: string[]; ef_highlightWords: string[] };
let current: Harness | null = null;

beforeEach(() => {
  settings = { ef_filterWords: [], ef_highlightWords: [], fallbackImageGrid: 'color', fallbackImageMsg: 'color', dateFormat: 'YYYY-MM-DD', maxPerGroup: 20 };
  document.body.innerHTML = '';
});

afterEach(() => {
  current?.table.dispose();
  current = null;
  vi.useRealTimers();
});

function mount(mode = TableMode.TableWindow, side = SideMode.Show, more: Partial<{ searchMore: boolean }> = {}): Harness {
  const header: string[] = [];
  const hasMore = { value: false };
  const alerts: string[] = [];
  const editor: Harness['editor'] = [];
  const selections: unknown[] = [];
  const fetchMore = vi.fn<() => Promise<Post[]>>(async () => []);
  const table = new MessageTable(
    settings, mode, side,
    (text) => header.push(text),
    fetchMore,
    () => hasMore.value,
    () => undefined,
    (selection) => selections.push(selection),
    async () => undefined,
    () => more.searchMore ?? false,
    () => undefined,
    { banners: { load: async () => null }, sidebar: { alert: (text) => alerts.push(text), openTopicEditor: (entries) => editor.push(entries) } },
  );
  table.render(document.body);
  current = { table, header, fetchMore, hasMore, alerts, editor, selections };
  return current;
}

const channels = (...names: string[]) => names.map((name) => Channel.fromUrlName(`https://t.me/s/${name}`, name.toUpperCase()));
const rows = () => document.querySelectorAll('.tv-row').length;
const control = () => document.querySelector('.tv-more-btn-load')?.textContent ?? null;
const panel = () => document.querySelector('.mt-no-items h3')?.textContent ?? null;

describe('shown count and the load-more control', () => {
  it('250 posts show 100 with the counts; two local steps reach 250', async () => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.table.setItems(manyPosts(250));
    expect(rows()).toBe(100);
    expect(control()).toBe('Load more items (100 of 250)');
    expect(h.header.at(-1)).toBe('100/250 messages');
    expect(h.table.headerText).toBe('100/250 messages');

    await h.table._loadMoreItems();
    expect(rows()).toBe(200);
    expect([...document.querySelectorAll('.tv-row')].slice(99, 101).map((r) => [r.className.includes('tv-row-even'), r.querySelector('.tv-num')!.textContent])).toEqual([
      [false, '100'],
      [true, '101'],
    ]);
    await h.table._loadMoreItems();
    expect(rows()).toBe(250);
    expect(control()).toBe('No more messages to display');
    expect(h.header.at(-1)).toBe('250 messages');
    expect(h.table.oldestDate?.getTime()).toBe(h.table.filtered[249].timestamp);
    expect(h.table.newestDate?.getTime()).toBe(h.table.filtered[0].timestamp);
  });

  it('a refresh with new posts shows them on top with new marks; known posts change nothing', () => {
    const h = mount(TableMode.TableInline);
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    const first = manyPosts(30);
    h.table.setItems(first);
    expect(h.table.addItems([makePost({ text: first[3].text, id: first[3].url.split('/').pop() as unknown as number, minute: 1 })])).toEqual([]);
    const fresh = makePost({ text: 'Brand new deal', id: 5000, minute: 999 });
    expect(h.table.addItems([fresh])).toEqual([fresh]);
    expect(rows()).toBe(31);
    expect(document.querySelector('.tv-row')!.classList.contains('mt-is-new')).toBe(true);
    h.table.clearNewStatus();
    expect(document.querySelector('.tv-row.mt-is-new')).toBeNull();
  });

  it('older posts from the server are appended below the shown ones', async () => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.hasMore.value = true;
    h.table.setItems(manyPosts(40, 'dealsil', 5000));
    const firstRow = document.querySelector('.tv-row');
    expect(control()).toBe('Load more from server...');
    h.fetchMore.mockImplementationOnce(async () => {
      h.hasMore.value = false;
      return manyPosts(30, 'dealsil', 1000, -100);
    });
    await h.table._loadMoreItems();
    expect(rows()).toBe(70);
    expect(document.querySelector('.tv-row')).toBe(firstRow); // appended, not rebuilt
    expect(control()).toBe('No more messages to display');
  });
});

describe('a first screen painted alone', () => {
  it.each([
    { name: 'more than a page in all', total: 250, shown: 100, text: 'Load more items (100 of 250)' },
    { name: 'less than a page in all', total: 60, shown: 60, text: 'No more messages to display' },
  ])('grows to a full page when the older rest joins below it: $name', ({ total, shown, text }) => {
    const h = mount(TableMode.TableInline);
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    const all = manyPosts(total);
    h.table.setItems(all.slice(0, 30));
    expect(rows()).toBe(30);
    const firstRow = document.querySelector('.tv-row');
    // The rest is read again from the start: the posts already shown are known.
    h.table.addBelow(all, h.table.listEpoch);
    expect(rows()).toBe(shown);
    expect(document.querySelector('.tv-row')).toBe(firstRow); // appended, not rebuilt
    expect(document.querySelector('.tv-row.mt-is-new')).toBeNull();
    expect(control()).toBe(text);
  });

  it('the rest of a list replaced meanwhile adds nothing', () => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    const all = manyPosts(120);
    h.table.setItems(all.slice(0, 30));
    const epoch = h.table.listEpoch;
    h.table.clear(true);
    h.table.setItems(manyPosts(5, 'dealsil', 9000));
    h.table.addBelow(all, epoch);
    expect(rows()).toBe(5);
  });
});

describe('asking the owner for more', () => {
  it('stops after three passes that bring nothing visible', async () => {
    const h = mount();
    settings.ef_filterWords = ['hidden'];
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.table.setItems([makePost({ text: 'visible', id: 1, minute: 1 })]);
    h.hasMore.value = true;
    let n = 0;
    h.fetchMore.mockImplementation(async () => [makePost({ text: `hidden ${n++}`, id: 100 + n, minute: -n })]);
    await h.table._loadMoreItems();
    expect(h.fetchMore).toHaveBeenCalledTimes(3);
    expect(rows()).toBe(1);
  });

  it('a failing request ends the loop and relabels the control', async () => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.table.setItems(manyPosts(5));
    h.hasMore.value = true;
    h.fetchMore.mockRejectedValue(new Error('offline'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await h.table._loadMoreItems();
    expect(h.fetchMore).toHaveBeenCalledTimes(1);
    expect(control()).toBe('Load more from server...');
  });

  it('drops a result that arrives after the list was cleared for another topic', async () => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_a');
    h.table.setItems(manyPosts(5));
    h.hasMore.value = true;
    let release: (posts: Post[]) => void = () => undefined;
    h.fetchMore.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    const loading = h.table._loadMoreItems();
    await Promise.resolve();
    h.table.clear();
    h.table.doTopicRefresh(channels('other'), false, 'l_b');
    h.table.setItems([makePost({ text: 'other topic', id: 1, channel: 'other', minute: 1 })]);
    release(manyPosts(20, 'dealsil', 3000));
    await loading;
    expect(h.table.filtered.map((post) => post.text)).toEqual(['other topic']);
    expect(h.table.addItems(manyPosts(3, 'dealsil', 9000), false, h.table.listEpoch - 1)).toEqual([]);
  });
});

describe('empty states', () => {
  it.each<[string, () => void, string, string | null]>([
    ['no channel displayed', () => current!.table.doSelectionUpdate({ dealsil: false }, channels('dealsil', 'other'), false),
      'No channels selected. Please select a channel from the sidebar or top menu to view messages.', null],
    ['a search without matches', () => current!.table.setSearchQuery('zzzz'), 'No messages found matching your search.', null],
    ['filter words that hide all', () => { settings.ef_filterWords = ['deal']; current!.table.refreshFiltering(); },
      'No messages found matching current filter settings.', null],
  ])('%s', (_case, act, text, button) => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil', 'other'), false, 'l_t');
    h.table.setItems(manyPosts(3));
    act();
    expect(panel()).toBe(text);
    expect(document.querySelector('.mt-no-items button')?.textContent ?? null).toBe(button);
  });

  it('a search in a one-channel topic offers the server search while it may find more', () => {
    const h = mount(TableMode.Grid, SideMode.Show, { searchMore: true });
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.table.setItems(manyPosts(3));
    h.table.setSearchQuery('zzzz');
    expect(panel()).toBe('No local messages found for this search.');
    expect(document.querySelector('.mt-no-items .tv-more-btn-search')?.textContent).toBe('Search more on server');
  });

  it('no panel while the spinner turns; it appears when the spinner goes', async () => {
    const h = mount();
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    await h.table.spinDoIt('', async () => {
      h.table.setItems([]);
      expect(panel()).toBeNull();
      expect(document.querySelector('.sp-spinner.sp-400')).not.toBeNull();
    });
    expect(document.querySelector('.sp-spinner')).toBeNull();
    expect(panel()).toBe('Nothing to show yet.');
  });

  type Outcome = Parameters<MessageTable['setChannelOutcome']>[1];
  it.each<[string, string[], Outcome[], string]>([
    ['a topic without channels', [], [], 'This topic has no channels yet. Add channels to it in the settings.'],
    ['no channel answered', ['a', 'b'], [{ kind: 'failed', reason: 'Could not connect' }, { kind: 'failed', reason: 'timeout' }],
      'No channel answered: the preview host cannot be reached. Check the internet connection and try again.'],
    ['failures beside channels without preview', ['a', 'b'], [{ kind: 'no-preview' }, { kind: 'failed', reason: 'timeout' }],
      'No channel answered: the preview host cannot be reached. Check the internet connection and try again.'],
    ['one channel without preview', ['a'], [{ kind: 'no-preview' }], 'This channel has no public preview: it can only be read in Telegram.'],
    ['channels without preview or unknown', ['a', 'b'], [{ kind: 'no-preview' }, { kind: 'no-channel' }],
      'None of these channels has a public preview: they can only be read in Telegram.'],
    ['an unknown username', ['a'], [{ kind: 'no-channel' }], "No such channel: check the channel's link."],
    ['posts all past the date limit', ['a', 'b'], [{ kind: 'ok', olderThanLimit: true }, { kind: 'failed', reason: 'x' }],
      'Nothing within the date limit: the newest posts are older than the limit set in the settings.'],
    ['pages without posts', ['a'], [{ kind: 'ok' }], 'No posts yet: the channels answered, but have nothing to show.'],
  ])('nothing read: %s says why and offers to try again', async (_case, ids, outcomes, text) => {
    const h = mount();
    const retry = vi.fn();
    h.table.onRetry = retry;
    h.table.doTopicRefresh(channels(...ids), false, 'l_t');
    await h.table.spinDoIt('', async () => {
      ids.forEach((id, at) => h.table.setChannelOutcome(id, outcomes[at]));
      h.table.setItems([]);
    });
    expect(panel()).toBe(text);
    const button = document.querySelector<HTMLButtonElement>('.mt-no-items .mt-refresh-btn');
    if (ids.length === 0) {
      expect(button).toBeNull();
      return;
    }
    expect(button?.textContent).toBe('Try again');
    button?.click();
    expect(retry).toHaveBeenCalledTimes(1);
  });
});

describe('expand state', () => {
  it('a row closed by hand stays closed across renders until expand-all resets every row', () => {
    const h = mount(TableMode.TableInline);
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.table.setItems(manyPosts(3));
    const open = () => [...document.querySelectorAll('.ti-details-row')].map((row) => !row.classList.contains('ti-hidden'));
    h.table.setExpandState(true, true);
    expect(open()).toEqual([true, true, true]);
    (document.querySelectorAll('.tv-row')[1] as HTMLElement).click();
    expect(open()).toEqual([true, false, true]);
    h.table.refreshFiltering();
    expect(open()).toEqual([true, false, true]);
    h.table.setExpandState(false, true);
    h.table.setExpandState(true, true);
    expect(open()).toEqual([true, true, true]);
  });

  it('closing a row stops its media', () => {
    const h = mount(TableMode.TableInline);
    h.table.doTopicRefresh(channels('dealsil'), false, 'l_t');
    h.table.setItems([makePost({ text: 'clip', id: 1, minute: 1, html: 'clip <video class="mc-video" src="https://cdn.example/v.mp4"></video>' })]);
    const row = document.querySelector('.tv-row') as HTMLElement;
    row.click();
    const video = document.querySelector('.ti-details-row video') as HTMLVideoElement;
    const pause = vi.spyOn(video, 'pause');
    row.click();
    expect(pause).toHaveBeenCalled();
  });
});

describe('keyboard commands and the sidebar', () => {
  const press = (code: string, init: KeyboardEventInit = {}) =>
    document.dispatchEvent(new KeyboardEvent('keydown', { code, key: code.replace(/^Key/, '').toLowerCase(), bubbles: true, ...init }));
  const active = () => [...document.querySelectorAll('.mt-sidebar-row.mt-active:not(.mt-sidebar-all)')].map((row) => (row as HTMLElement).dataset.id);

  it('moves the displayed channel with the physical keys, wrapping, and ignores keys while typing', () => {
    const h = mount();
    h.table.doTopicRefresh(channels('a', 'b', 'c'), false, 'l_t');
    h.table.setItems([...manyPosts(2, 'a', 100), ...manyPosts(2, 'b', 200), ...manyPosts(2, 'c', 300)]);
    press('KeyS'); // all displayed: the first is the current one
    expect(active()).toEqual(['b']);
    press('ArrowDown', { shiftKey: true });
    expect(active()).toEqual(['c']);
    press('KeyS');
    expect(active()).toEqual(['a']);
    press('ArrowUp', { shiftKey: true });
    expect(active()).toEqual(['c']);
    expect(h.table.filtered.every((post) => post.chId === 'c')).toBe(true);

    const input = document.body.appendChild(document.createElement('input'));
    input.focus();
    press('KeyS');
    press('KeyE');
    expect(active()).toEqual(['c']);
    input.blur();
    press('KeyE');
    expect(h.table.sidebar.sideMode).toBe(SideMode.Hide);
    expect(document.querySelector('.mt-sidebar')!.classList.contains('mt-hidden')).toBe(true);
  });

  it('the all-row deselects and selects all; the only displayed row does nothing; its count removes it', () => {
    const h = mount();
    h.table.doTopicRefresh(channels('a', 'b'), false, 'l_t');
    h.table.setItems([...manyPosts(2, 'a', 100), ...manyPosts(3, 'b', 200)]);
    const all = () => document.querySelector('.mt-sidebar-all') as HTMLElement;
    expect(all().querySelector('.mt-sidebar-name')!.textContent).toBe('Deselect all');
    expect(all().querySelector('.mt-sidebar-count')!.textContent).toBe('5');
    all().click();
    expect(panel()).toBe('No channels selected. Please select a channel from the sidebar or top menu to view messages.');
    all().click();
    expect(active()).toEqual(['a', 'b']);
    (document.querySelector('.mt-sidebar-row[data-id="b"]') as HTMLElement).click();
    expect(active()).toEqual(['b']);
    (document.querySelector('.mt-sidebar-row[data-id="b"]') as HTMLElement).click();
    expect(active()).toEqual(['b']);
    (document.querySelector('.mt-sidebar-row[data-id="b"] .mt-sidebar-count') as HTMLElement).click();
    expect(active()).toEqual([]);
    expect(h.selections.length).toBeGreaterThan(0);
  });

  it('single mode: no all-row, counts are plain, a row click asks for that channel alone', () => {
    const h = mount();
    h.table.doTopicRefresh(channels('a', 'b'), true, 'r_mega');
    expect(document.querySelector('.mt-sidebar-all')).toBeNull();
    expect(document.querySelector('.mt-sidebar-count-btn')).toBeNull();
    (document.querySelector('.mt-sidebar-row[data-id="b"]') as HTMLElement).click();
    expect(active()).toEqual(['b']);
    expect((h.selections.at(-1) as { firstCh: { id: string } }).firstCh.id).toBe('b');
  });

  it('picks up to 20 channels for a new topic, warns at the 21st, and hands them to the editor', () => {
    const h = mount();
    const names = Array.from({ length: 21 }, (_, i) => `ch${i}`);
    h.table.doTopicRefresh(channels(...names), false, 'l_big');
    for (const name of names) (document.querySelector(`.mt-sidebar-row[data-id="${name}"] .mt-sidebar-act`) as HTMLElement).click();
    expect(h.alerts).toEqual(['You cannot select more than 20 channels for a single topic.']);
    expect(document.querySelector('.mt-sidebar-create')!.textContent).toBe('Create topic (20)');
    press('KeyZ');
    expect(h.editor.at(-1)!.length).toBe(20);
    expect(h.editor.at(-1)![0]).toEqual({ name: 'CH0', url: 'https://t.me/s/ch0' });
    press('KeyF');
    expect(document.querySelector('.mt-sidebar-create')!.textContent).toBe('Create topic (0)');
    press('KeyS');
    press('KeyD');
    expect(document.querySelector('.mt-sidebar-act.is-selected')?.closest<HTMLElement>('.mt-sidebar-row')?.dataset.id).toBe('ch1');
    press('KeyX');
    expect(h.editor.at(-1)).toEqual([{ name: 'CH1', url: 'https://t.me/s/ch1' }]);
  });

  it('hands channels whose names start like topic ids to the editor under their own names', () => {
    const h = mount();
    h.table.doTopicRefresh(channels('r_deals', 'l_news', 'deals'), false, 'r_deals');
    for (const name of ['r_deals', 'l_news']) (document.querySelector(`.mt-sidebar-row[data-id="${name}"] .mt-sidebar-act`) as HTMLElement).click();
    press('KeyZ');
    expect(h.editor.at(-1)).toEqual([
      { name: 'R_DEALS', url: 'https://t.me/s/r_deals' },
      { name: 'L_NEWS', url: 'https://t.me/s/l_news' },
    ]);
  });

  it.each([
    ['no link or name', { id: 'r_deals', displayName: '', name: '', url: '' }, { name: 'r_deals', url: 'r_deals' }],
    ['a name only', { id: 'l_news', displayName: '', name: 'News', url: '' }, { name: 'News', url: 'l_news' }],
    ['a link and a shown name', { id: 'r_deals', displayName: 'Deals', name: 'Deals', url: 'https://t.me/s/r_deals' }, { name: 'Deals', url: 'https://t.me/s/r_deals' }],
  ])('an editor entry of a channel with %s keeps its exact id', (_case, channel, entry) => {
    expect(editorEntry(channel)).toEqual(entry);
  });

  it('shows the filter line above 20 channels only; a stored filter does not hide rows without it', () => {
    const h = mount();
    const names = Array.from({ length: 21 }, (_, i) => `ch${i}`);
    h.table.doTopicRefresh(channels(...names), false, 'l_big');
    const input = document.querySelector('.mt-sidebar-search-input') as HTMLInputElement;
    input.value = 'CH1';
    input.dispatchEvent(new Event('input'));
    const visible = () => document.querySelectorAll('.mt-sidebar-row:not(.mt-sidebar-all):not(.mt-hidden)').length;
    expect(visible()).toBe(11); // ch1 and ch10 to ch19
    const select = document.querySelector('.mt-sidebar-filter-select') as HTMLSelectElement;
    select.value = 'selected';
    select.dispatchEvent(new Event('change'));
    expect(visible()).toBe(0);
    h.table.sidebar.navMove(1);
    expect(active()).toEqual(names);

    h.table.doTopicRefresh(channels('a', 'b'), false, 'l_small');
    expect(document.querySelector('.mt-sidebar-search-input')).toBeNull();
    expect(visible()).toBe(2);
  });

  it('marks a channel whose page could not be read, with the reason as tooltip', () => {
    const h = mount();
    h.table.doTopicRefresh(channels('a', 'b', 'c'), false, 'l_t');
    h.table.setChannelOutcome('a', { kind: 'no-preview' });
    h.table.setChannelOutcome('b', { kind: 'failed', reason: 'error sending request for url (x)' });
    h.table.setItems(manyPosts(2, 'c', 100));
    const tip = (id: string) => document.querySelector<HTMLElement>(`.mt-sidebar-row[data-id="${id}"] .mt-sidebar-status`)?.title ?? '';
    expect([tip('a'), tip('b'), tip('c')]).toEqual([
      'No public preview: this channel can only be read in Telegram.',
      'Could not load: error sending request for url (x)',
      '',
    ]);
    h.table.setChannelOutcome('a', { kind: 'ok' });
    expect(tip('a')).toBe('');
  });
});
