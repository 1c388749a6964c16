// @vitest-environment happy-dom
// The toolbar's behaviour on real elements: the search pause, the expand-all and show/hide-channels
// buttons, the channel selector and the topic tabs' current topic across rebuilds. (Layout passes
// need a real engine: the end-to-end tests cover them.)
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { Channel } from '../../../pages/common/model/channel';
import { SideMode, TableMode, Topic } from '../../../pages/common/model/topic';
import { ChannelSelector } from '../../../pages/main/ui/toolbar/channel-selector';
import { Toolbar } from '../../../pages/main/ui/toolbar/toolbar';
import type { ToolbarCallbacks } from '../../../pages/main/ui/toolbar/toolbar-types';
import { ViewModeSelector } from '../../../pages/main/ui/toolbar/view-mode-selector';
import { useCatalogue } from '../support/catalogue';

type Calls = Array<[keyof ToolbarCallbacks, unknown]>;

function recorder(calls: Calls): ToolbarCallbacks {
  return {
    onTableMode: (mode) => calls.push(['onTableMode', mode]),
    onSideMode: (mode) => calls.push(['onSideMode', mode]),
    onExpand: (state) => calls.push(['onExpand', state]),
    onSearch: (query) => calls.push(['onSearch', query]),
    onChannelsSelected: (map) => calls.push(['onChannelsSelected', map]),
    onTopic: (topic) => calls.push(['onTopic', topic.id]),
    onUnreadOnly: (on) => calls.push(['onUnreadOnly', on]),
  };
}

const channels = (...names: string[]) => names.map((name) => Channel.fromUrlName(`https://t.me/s/${name}`, name));

async function topic(name: string, channelNames: string[] = [], remote = false): Promise<Topic> {
  return Topic.fromJson({ name, channels: channelNames.map((n) => ({ name: n, url: `https://t.me/s/${n}` })) }, remote);
}

const catalogueOf = (topics: Topic[]) => ({ getAll: () => topics });
const $ = <E extends Element = HTMLElement>(selector: string) => document.querySelector<E>(selector) as E;
const shown = (element: HTMLElement) => element.style.display !== 'none';

let calls: Calls;

beforeEach(() => {
  document.body.innerHTML = '';
  useCatalogue('xx');
  calls = [];
});

afterEach(() => {
  vi.useRealTimers();
  Locale._resetForTests();
});

function makeToolbar(topics: Topic[] = [], tableMode = TableMode.TableInline, sideMode = SideMode.Hide): Toolbar {
  const placeholder = document.createElement('div');
  const parent = document.createElement('div');
  document.body.append(placeholder, parent);
  const toolbar = new Toolbar(placeholder, catalogueOf(topics), tableMode, sideMode, recorder(calls));
  toolbar.render(parent);
  return toolbar;
}

function type(text: string): void {
  const input = $<HTMLInputElement>('.tb-search-input');
  input.value = text;
  input.dispatchEvent(new Event('input'));
}

describe('search box', () => {
  it('sends one empty query after three letters typed and deleted within the pause', () => {
    vi.useFakeTimers();
    makeToolbar();
    calls.length = 0;
    for (const text of ['a', 'ab', 'abc', 'ab', 'a', '']) {
      type(text);
      vi.advanceTimersByTime(299);
    }
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual([['onSearch', '']]);
  });

  it('sends the text trimmed, 300 ms after the last change; destroy cancels a pending search', () => {
    vi.useFakeTimers();
    const toolbar = makeToolbar();
    calls.length = 0;
    type('  deals  ');
    vi.advanceTimersByTime(300);
    expect(calls).toEqual([['onSearch', 'deals']]);
    type('more');
    toolbar.destroy();
    vi.advanceTimersByTime(1000);
    expect(calls).toEqual([['onSearch', 'deals']]);
  });
});

describe('expand-all and view mode', () => {
  it('shows expand-all only in the expandable table and keeps its state across modes', () => {
    const toolbar = makeToolbar([], TableMode.TableInline);
    const expand = $('.tb-expand');
    expect(shown(expand)).toBe(true);
    expect(expand.textContent).toBe('📖 Open messages');
    expand.click();
    expect(expand.textContent).toBe('📕 Close messages');
    expect(expand.getAttribute('aria-expanded')).toBe('true');

    toolbar.setTableMode(TableMode.Grid);
    expect(shown(expand)).toBe(false);
    toolbar.setTableMode(TableMode.TableInline);
    expect(shown(expand)).toBe(true);
    expect(expand.textContent).toBe('📕 Close messages');
    expect(calls.filter(([name]) => name !== 'onSideMode')).toEqual([
      ['onExpand', true], ['onTableMode', TableMode.Grid], ['onTableMode', TableMode.TableInline],
    ]);

    calls.length = 0;
    toolbar.setExpandState(false);
    expect(expand.textContent).toBe('📖 Open messages');
    toolbar.setTableMode(TableMode.TableInline);
    expect(calls).toEqual([]);
  });

  it('switches the mode from its menu: hides expand-all first, then reports; the same mode reports nothing', () => {
    makeToolbar([], TableMode.TableInline);
    calls.length = 0;
    $('.vm-toggle').click();
    expect($('.vm-menu').classList.contains('show')).toBe(true);
    expect($('.vm-toggle').classList.contains('active')).toBe(true);
    const seenExpand: boolean[] = [];
    const grid = [...document.querySelectorAll<HTMLElement>('.tm-item')][2];
    grid.addEventListener('click', () => seenExpand.push(shown($('.tb-expand'))));
    grid.click();
    expect(calls).toEqual([['onTableMode', TableMode.Grid]]);
    expect(shown($('.tb-expand'))).toBe(false);
    expect($('.vm-menu').classList.contains('show')).toBe(false);
    expect(grid.classList.contains('active')).toBe(true);
    expect($('.vm-text').textContent).toBe('☷ Cards + modal window');
  });

  it('closes the view-mode menu on a click elsewhere', () => {
    const selector = new ViewModeSelector(TableMode.Grid, () => undefined);
    selector.render(document.body);
    $('.vm-toggle').click();
    document.body.click();
    expect($('.vm-menu').classList.contains('show')).toBe(false);
  });
});

describe('show/hide-channels', () => {
  it('applies the start mode with notification, then toggles, and ends a round trip on the same mode', () => {
    const toolbar = makeToolbar([], TableMode.Grid, SideMode.Hide);
    const side = $('.tb-side');
    expect(calls).toEqual([['onSideMode', SideMode.Hide]]);
    expect(side.textContent).toBe('👁️ Show channels');
    expect(side.getAttribute('aria-expanded')).toBe('false');
    side.click();
    expect(side.textContent).toBe('👁️ Hide channels');
    expect(side.getAttribute('aria-expanded')).toBe('true');
    // The sidebar reports the mode back through the window: nothing happens a second time.
    toolbar.setSideMode(SideMode.Show);
    expect(calls).toEqual([['onSideMode', SideMode.Hide], ['onSideMode', SideMode.Show]]);
    expect(toolbar.sideMode).toBe(SideMode.Show);
  });

  it('hides the button while there is no sidebar at all', () => {
    const toolbar = makeToolbar([], TableMode.Grid, SideMode.None);
    expect(shown($('.tb-side'))).toBe(false);
    toolbar.setSideMode(SideMode.Hide);
    expect(shown($('.tb-side'))).toBe(true);
  });
});

describe('channel selector', () => {
  const five = channels('a', 'b', 'c', 'd', 'e');
  const allOf = (value: boolean) => Object.fromEntries(five.map((c) => [c.id, value]));

  function selector(): { selector: ChannelSelector; seen: Array<Record<string, boolean>> } {
    const seen: Array<Record<string, boolean>> = [];
    const made = new ChannelSelector((map) => seen.push({ ...map }));
    made.render(document.body);
    made.updateChannels(five, allOf(true));
    return { selector: made, seen };
  }

  const row = (id: string) => $(`.cs-row[data-id="${id}"]`);
  const open = () => $('.cs-header').click();
  const isOpen = () => $('.cs-drop').style.display !== 'none';

  it('hides itself without channels and labels the selection', () => {
    const made = new ChannelSelector(() => undefined);
    made.render(document.body);
    expect(shown($('.cs-root'))).toBe(false);
    made.updateChannels(five, { a: true, c: true, e: true });
    expect(shown($('.cs-root'))).toBe(true);
    expect($('.cs-label').textContent).toBe('Selected 3/5');
    expect(document.querySelectorAll('.cs-row')).toHaveLength(6);
    expect($<HTMLInputElement>('.cs-all .cs-box').checked).toBe(false);
    made.setSelectedByMap(allOf(true));
    expect($('.cs-label').textContent).toBe('All channels (5)');
    expect($<HTMLInputElement>('.cs-all .cs-box').checked).toBe(true);
    made.updateChannels([], {});
    expect(shown($('.cs-root'))).toBe(false);
  });

  it('a name click asks for that channel alone and closes; a box asks for a copy with it changed and stays open', () => {
    const { seen } = selector();
    open();
    (row('c').querySelector('.cs-name') as HTMLElement).click();
    expect(seen.at(-1)).toEqual({ ...allOf(false), c: true });
    expect(isOpen()).toBe(false);

    open();
    const box = row('b').querySelector('.cs-box') as HTMLInputElement;
    box.click();
    expect(seen.at(-1)).toEqual({ ...allOf(true), b: false });
    expect(isOpen()).toBe(true);
    // The selector shows the map it is given back, not its own request.
    expect($('.cs-label').textContent).toBe('All channels (5)');

    (row('all').querySelector('.cs-box') as HTMLInputElement).click();
    expect(seen.at(-1)).toEqual(allOf(false));
    (row('all').querySelector('.cs-name') as HTMLElement).click();
    expect(seen.at(-1)).toEqual(allOf(true));
    expect(isOpen()).toBe(false);
  });

  it('orders rows by count without rebuilding them, "all" first with the sum', () => {
    const { selector: made } = selector();
    const before = [...document.querySelectorAll('.cs-row')];
    made.updateCounts({ a: 1, b: 4, d: 4, e: 9 });
    const after = [...document.querySelectorAll<HTMLElement>('.cs-row')];
    expect(after.map((el) => el.dataset.id)).toEqual(['all', 'e', 'b', 'd', 'a', 'c']);
    expect(after.map((el) => el.querySelector('.cs-count')?.textContent)).toEqual(['(18)', '(9)', '(4)', '(4)', '(1)', '(0)']);
    expect(new Set(after)).toEqual(new Set(before));
  });

  it('closes on a click outside, not on one inside', () => {
    selector();
    open();
    $('.cs-label').click();
    open();
    expect(isOpen()).toBe(true);
    document.body.click();
    expect(isOpen()).toBe(false);
  });

  it('is reset to a chosen topic\'s channels before the topic is reported, and hidden in single mode and channel context', async () => {
    const news = await topic('News', ['a', 'b']);
    const toolbar = makeToolbar([news]);
    toolbar.updateChannels(channels('x'), { x: true });
    const labels: string[] = [];
    const cells = document.createElement('div');
    document.body.append(cells);
    const watched = new Toolbar(document.createElement('div'), catalogueOf([news]), TableMode.Grid, SideMode.Hide, {
      ...recorder(calls),
      onTopic: () => labels.push(cells.querySelector('.cs-label')?.textContent ?? ''),
    });
    watched.render(cells);
    watched.selectTopic(news);
    expect(labels).toEqual(['Select channel (0/2)']);

    toolbar.selectTopic(news);
    expect(shown($('.cs-root'))).toBe(true);
    toolbar.setSingleMode(true);
    expect(shown($('.cs-root'))).toBe(false);
    toolbar.setSingleMode(false);
    toolbar.setChannelContext(true);
    expect(shown($('.cs-root'))).toBe(false);
    toolbar.setChannelContext(false);
    expect(shown($('.cs-root'))).toBe(true);
  });
});

describe('topic tabs', () => {
  it('builds one tab and one list item per topic, remote ones marked, the current one active', async () => {
    const remote = await topic('Deals', [], true);
    const local = await topic('News');
    const toolbar = makeToolbar([remote, local]);
    const tabs = [...document.querySelectorAll<HTMLElement>('.tt-tab')];
    expect(tabs.map((tab) => [tab.textContent, tab.title, tab.classList.contains('is-remote')])).toEqual([
      ['Deals', 'Deals', true], ['News', 'News', false],
    ]);
    expect(document.querySelectorAll('.tt-drop-item.is-remote')).toHaveLength(1);
    toolbar.selectTopic(local);
    expect(tabs.map((tab) => tab.classList.contains('active'))).toEqual([false, true]);
    expect(tabs[1].getAttribute('aria-selected')).toBe('true');
    toolbar.deselectAllTopics();
    expect(document.querySelectorAll('.tt-tab.active, .tt-drop-item.active')).toHaveLength(0);
  });

  it('a rebuild re-selects the current topic by id; a renamed or deleted one gives way to the first', async () => {
    const first = await topic('First');
    const news = await topic('News');
    const toolbar = makeToolbar([first, news]);
    $<HTMLElement>('.tt-tab:nth-child(2)').click();
    calls.length = 0;

    const reloaded = await topic('News');
    toolbar.updateTopics(catalogueOf([first, reloaded]));
    expect(calls).toEqual([['onTopic', 'l_News']]);
    expect($('.tt-tab.active').textContent).toBe('News');

    calls.length = 0;
    toolbar.updateTopics(catalogueOf([first, await topic('News renamed')]));
    expect(calls).toEqual([['onTopic', 'l_First']]);
    expect($('.tt-tab.active').textContent).toBe('First');
  });

  it('without a current topic a rebuild selects nothing', async () => {
    const toolbar = makeToolbar([await topic('A')]);
    calls.length = 0;
    toolbar.updateTopics(catalogueOf([await topic('B')]));
    expect(calls).toEqual([]);
  });

  it('names topics as text, never as markup', async () => {
    makeToolbar([await topic('<img src=x onerror=alert(1)>')]);
    expect(document.querySelector('.tt-tab img')).toBeNull();
    expect($('.tt-tab').textContent).toBe('<img src=x onerror=alert(1)>');
  });
});

describe('header', () => {
  const now = new Date(2022, 1, 13, 14, 5, 30);

  it.each([
    // Across days both ends name their day, also the one that is today.
    ['a range ending today', new Date(2022, 1, 13, 14, 5), new Date(2022, 1, 12, 10, 0), '2022-02-12 10:00 – 2022-02-13 14:05',
      'Newest: 0 minutes ago\nOldest: 1 day, 4 hours and 5 minutes ago'],
    ['a range within today', new Date(2022, 1, 13, 13, 0), new Date(2022, 1, 13, 9, 30), '09:30 – 13:00',
      'Newest: 1 hour and 5 minutes ago\nOldest: 4 hours and 35 minutes ago'],
    ['a range within an earlier day', new Date(2022, 1, 11, 18, 0), new Date(2022, 1, 11, 9, 0), '2022-02-11 09:00 – 18:00',
      'Newest: 1 day, 20 hours and 5 minutes ago\nOldest: 2 days, 5 hours and 5 minutes ago'],
    ['a range across the year', new Date(2022, 0, 1, 0, 10), new Date(2021, 11, 31, 23, 50), '2021-12-31 23:50 – 2022-01-01 00:10',
      'Newest: 43 days, 13 hours and 55 minutes ago\nOldest: 43 days, 14 hours and 15 minutes ago'],
    ['no dates', null, null, '-', null],
    ['only the newest date', new Date(2022, 1, 13, 13, 0), null, '-', null],
  ])('shows %s', async (_name, newest, oldest, range, tooltip) => {
    vi.useFakeTimers({ now });
    const { Header } = await import('../../../pages/main/ui/toolbar/header');
    const header = new Header();
    header.render(document.body);
    header.update('<b>News</b>', '12 messages', newest, oldest, null);
    expect($('.hd-title').textContent).toBe('<b>News</b>');
    expect(document.querySelector('.hd-title b')).toBeNull();
    expect($('.hd-count').textContent).toBe('12 messages');
    expect($('.hd-range').textContent).toBe(range);
    expect($('.hd-range').getAttribute('title')).toBe(tooltip);
  });

  it('shows an avatar only for an address of the media hosts and hides it when it fails to load', async () => {
    const { Header } = await import('../../../pages/main/ui/toolbar/header');
    const header = new Header();
    header.render(document.body);
    const avatar = $<HTMLImageElement>('.hd-avatar');
    expect(shown(avatar)).toBe(false);
    header.update('T', '', null, null, 'https://canary.example/a.jpg');
    expect(shown(avatar)).toBe(false); // only the media hosts' pictures are loaded
    header.update('T', '', null, null, 'https://cdn4.telesco.pe/a.jpg');
    expect(shown(avatar)).toBe(true);
    expect(avatar.getAttribute('src')).toBe('https://cdn4.telesco.pe/a.jpg');
    avatar.dispatchEvent(new Event('error'));
    expect(shown(avatar)).toBe(false);
    header.update('T', '', null, null, '  ');
    expect(shown(avatar)).toBe(false);
    expect(avatar.hasAttribute('src')).toBe(false);
  });
});
