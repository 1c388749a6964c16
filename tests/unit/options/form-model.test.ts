// The settings window's rules without a page: word lists, what a select offers for a stored value,
// reordering with a selection, and the topic editor's checks, limits, names and built topic.
import { beforeEach, describe, expect, it } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { Topic } from '../../../pages/common/model/topic';
import { choicesFor, overrideChoicesFor, readOverride } from '../../../pages/options/model/choices';
import { moveItem, moveWithSelection, removeWithSelection, withoutSelected } from '../../../pages/options/model/reorder';
import {
  appendHandedOver,
  channelLinkProblem,
  checkTopicForm,
  countOverrides,
  editorStateFor,
  type EditorState,
  findDuplicates,
  type FormLimits,
  placeTopic,
  topicFromForm,
  uniqueTopicName,
} from '../../../pages/options/model/topic-form';
import { joinWords, splitWords } from '../../../pages/options/model/word-list';
import { useCatalogue } from '../support/catalogue';

beforeEach(() => {
  Locale._resetForTests();
});

describe('word lists', () => {
  it.each([
    ['commas, a doubled comma and a line break, with blanks', ' a , b,, \n c ', ['a', 'b', 'c']],
    ['Windows line breaks and blank lines', 'מבצע\r\n\r\n  sale  \r\n', ['מבצע', 'sale']],
    ['phrases keep their inner blanks', 'free shipping, 50% off', ['free shipping', '50% off']],
    ['only separators', ' ,\n, ', []],
    ['nothing', '', []],
  ])('%s', (_case, text, expected) => {
    expect(splitWords(text)).toEqual(expected);
  });

  it('shows a list one entry per line, and anything else as nothing', () => {
    expect(joinWords(['a', 'b c'])).toBe('a\nb c');
    expect(splitWords(joinWords(['a', 'b c']))).toEqual(['a', 'b c']);
    expect(joinWords(null)).toBe('');
    expect(joinWords('a,b')).toBe('');
  });
});

describe('select choices for a stored value', () => {
  const sides = [{ value: '1', label: 'Show sidebar' }, { value: '2', label: 'Hide sidebar' }];

  it.each([
    // case, value, selected, other choice
    ['a listed number', 2, '2', null],
    ['a listed text', '1', '1', null],
    ['the mode this list leaves out', 3, '3', '3'],
    ['a text from an old backup', 'purple', 'purple', 'purple'],
    ['nothing stored', null, '', ''],
  ])('plain select, %s', (_case, value, selected, other) => {
    const choices = choicesFor(sides, value, '(other)');
    expect(choices.selected).toBe(selected);
    expect(choices.other).toBe(other);
    expect(choices.options.map((option) => option.value)).toEqual(other === null ? ['1', '2'] : ['1', '2', other]);
    expect(choices.options.filter((option) => option.value === choices.selected)).toHaveLength(1);
  });

  it.each([
    ['null inherits', null, '-1', null],
    ['absent inherits', undefined, '-1', null],
    ['a listed value', 1, '1', null],
    ['zero is a value, not inherit', 0, '0', '0'],
    ['an unlisted value', 3, '3', '3'],
  ])('override select, %s', (_case, value, selected, other) => {
    const choices = overrideChoicesFor(sides, value, '— Inherit from global —', '(other)');
    expect(choices.options[0]).toEqual({ value: '-1', label: '— Inherit from global —' });
    expect([choices.selected, choices.other]).toEqual([selected, other]);
  });

  it.each([
    ['-1', null],
    ['3', 3],
    ['0', 0],
    ['x', null],
  ])('override %s is stored as %s', (text, expected) => {
    expect(readOverride(text)).toBe(expected);
  });
});

describe('reordering with a selection', () => {
  const list = ['A', 'B', 'C', 'D'];
  const ticked = (items: string[], selected: Set<number>) => items.filter((_, i) => selected.has(i));

  it.each([
    // case, selected names, from, to, order after, still selected
    ['an unselected entry from first to last', ['B', 'C'], 0, 3, ['B', 'C', 'D', 'A'], ['B', 'C']],
    ['a selected entry from last to first', ['D'], 3, 0, ['D', 'A', 'B', 'C'], ['D']],
    ['a move into the selection', ['A', 'D'], 2, 1, ['A', 'C', 'B', 'D'], ['A', 'D']],
    ['a move onto itself', ['B'], 1, 1, ['A', 'B', 'C', 'D'], ['B']],
    ['a drop outside the list', ['C'], 1, 9, ['A', 'B', 'C', 'D'], ['C']],
  ])('%s keeps the same entries ticked', (_case, names, from, to, order, still) => {
    const selected = new Set(names.map((name) => list.indexOf(name)));
    const moved = moveWithSelection(list, selected, from, to);
    expect(moved.items).toEqual(order);
    expect(ticked(moved.items, moved.selected)).toEqual(still);
  });

  it('deleting the first entry keeps the third one ticked, now second', () => {
    const removed = removeWithSelection(list, new Set([2]), 0);
    expect(removed.items).toEqual(['B', 'C', 'D']);
    expect([...removed.selected]).toEqual([1]);
    expect(removeWithSelection(list, new Set([0, 2]), 0).selected).toEqual(new Set([1]));
  });

  it('removes the selected entries and moves rows', () => {
    expect(withoutSelected(list, new Set([0, 3]))).toEqual(['B', 'C']);
    expect(moveItem(list, 3, 1)).toEqual(['A', 'D', 'B', 'C']);
  });
});

describe('topic editor checks', () => {
  beforeEach(() => useCatalogue('xx'));

  const rows = (...pairs: Array<[string, string]>) => pairs.map(([name, url]) => ({ name, url, isEditing: true }));
  const state = (name: string, channels = rows(['A', '@a']), extra: Partial<EditorState> = {}): EditorState => ({
    ...editorStateFor(null),
    topicName: name,
    channels,
    ...extra,
  });
  const limits = (extra: Partial<FormLimits> = {}): FormLimits => ({
    maxPerGroup: 20, maxLocal: 1000, busyLocalCount: 0, editedCount: 0, otherNames: [], ...extra,
  });
  const many = (count: number) => rows(...Array.from({ length: count }, (_, i): [string, string] => [`c${i}`, `@c${i}`]));

  it.each([
    // case, state, limits, expected title, expected text (part)
    ['a blank name', state('  '), limits(), 'Missing fields', 'Please enter a topic name.'],
    ['21 rows', state('Big', many(21)), limits(), 'Limit reached', 'more than 20 channels'],
    ['a row with only a link', state('T', rows(['A', '@a'], ['', '@b'])), limits(), 'Incomplete data', 'Some rows are incomplete.'],
    ['a row with only a name', state('T', rows(['A', ''])), limits(), 'Incomplete data', 'Some rows are incomplete.'],
    ['links differing in letter case', state('T', rows(['A', 'https://t.me/s/News'], ['B', 'https://t.me/s/news'])), limits(), 'Duplicate entry', 'duplicate URLs in this topic'],
    ['one channel written two ways', state('T', rows(['A', '@news'], ['B', 't.me/news'])), limits(), 'Duplicate entry', 'duplicate URLs in this topic'],
    ['names differing in letter case and blanks', state('T', rows(['News', '@a'], [' news ', '@b'])), limits(), 'Duplicate entry', 'duplicate Display Names'],
    ['both kinds', state('T', rows(['N', '@a'], ['n', '@a'])), limits(), 'Duplicate entry', 'duplicate URLs or Names'],
    ['a link naming no channel', state('T', rows(['A', '@a'], ['B', 'plain text'])), limits(), 'Invalid link', 'not links to a public channel'],
    ['an invitation link', state('T', rows(['A', 'https://t.me/+AbCdEf12'])), limits(), 'Invalid link', 'not links to a public channel'],
    ['a link to another site', state('T', rows(['A', 'https://example.com/news'])), limits(), 'Invalid link', 'not links to a public channel'],
    ['11 new rows with 990 elsewhere', state('T', many(11)), limits({ busyLocalCount: 990 }), 'Limit reached',
      'You cannot add more than 10 channels to this topic. You are limited to 1000 custom channels in total, and you already have 990 in other topics.'],
  ])('refuses %s', (_case, form, given, title, text) => {
    const check = checkTopicForm(form, given);
    expect(check.ok).toBe(false);
    if (check.ok) return;
    expect(check.title).toBe(title);
    expect(check.text).toContain(text);
  });

  it.each([
    // case, state, limits, final name, kept rows
    ['blank rows dropped', state('T', rows(['A', '@a'], ['  ', ' '], ['B', '@b'])), limits(), 'T', 2],
    ['20 rows', state('T', many(20)), limits(), 'T', 20],
    ['editing a topic of 15 counts the other topics only', state('T', many(15)), limits({ busyLocalCount: 990, editedCount: 15 }), 'T', 15],
    ['a mega topic keeps no rows', state('M', many(30), { isMegaTopic: true }), limits({ busyLocalCount: 1000 }), 'M', 0],
    ['a taken name in another letter case', state(' news '), limits({ otherNames: ['News'] }), 'news [1]', 1],
  ])('accepts %s', (_case, form, given, name, kept) => {
    const check = checkTopicForm(form, given);
    expect(check.ok).toBe(true);
    if (!check.ok) return;
    expect(check.name).toBe(name);
    expect(check.rows).toHaveLength(kept);
  });

  it.each([
    ['@news', null],
    ['https://t.me/s/Some_Channel', null],
    ['t.me/news/123', null],
    ['  ', null],
    ['plain text', 'Not a channel link: write it as https://t.me/name or @name.'],
    ['@two words', 'Not a channel link: write it as https://t.me/name or @name.'],
    ['https://example.com/news', 'Not a channel link: write it as https://t.me/name or @name.'],
    ['https://t.me/+AbCdEf12', 'An invitation or service link, not a public channel: only public channels can be read.'],
    ['https://t.me/joinchat/AAAAAE', 'An invitation or service link, not a public channel: only public channels can be read.'],
    ['t.me/c/1234/5', 'An invitation or service link, not a public channel: only public channels can be read.'],
  ])('the channel link %j: %s', (link, reason) => {
    useCatalogue('xx');
    expect(channelLinkProblem(link)).toBe(reason);
  });

  it('numbers a taken name until it is free, ignoring letter case', () => {
    expect(uniqueTopicName('News', ['news', 'NEWS [1]', 'Sport'])).toBe('News [2]');
    expect(uniqueTopicName('Fresh', ['News'])).toBe('Fresh');
  });

  it('marks duplicates and ignores empty values', () => {
    const found = findDuplicates([{ name: '', url: '' }, { name: '', url: '' }, { name: 'A', url: '@x' }, { name: 'a', url: 'https://t.me/s/X' }]);
    expect([...found.names]).toEqual(['a']);
    expect([...found.links]).toEqual(['https://t.me/s/x']);
  });
});

describe('topic editor state and the saved topic', () => {
  beforeEach(() => useCatalogue('xx'));

  it('hands over only channels the topic does not have yet, in edit mode', async () => {
    const topic = await Topic.fromJson({ name: 'News', channels: [{ name: 'A', url: '@a' }] });
    const state = editorStateFor(topic, [
      { name: 'A again', url: 'https://t.me/a' },
      { name: 'B', url: '@b' },
      { name: 'B twice', url: 't.me/s/B' },
    ]);
    expect(state.channels).toEqual([
      { name: 'A', url: 'https://t.me/s/a', isEditing: false },
      { name: 'B', url: '@b', isEditing: true },
    ]);
    expect(appendHandedOver([], [{ name: 'C', url: '@c' }])).toEqual([{ name: 'C', url: '@c', isEditing: true }]);
  });

  it('takes the overrides from the topic and counts the active ones', async () => {
    const topic = await Topic.fromJson({
      name: 'T', tableMode: 1, fetchDateLimit: 0, refreshInterval: 5, filterWords: [], notifyWords: ['sale'], singleMode: 1, channels: [],
    });
    const { tempConfig } = editorStateFor(topic);
    expect(tempConfig).toMatchObject({
      tableMode: 1, sideMode: null, fetchDateLimit: 0, refreshInterval: 5,
      overrideFilter: true, filterWords: [], overrideHighlight: false, overrideNotify: true, notifyWords: ['sale'], isSingleMode: true,
    });
    // table mode, history 0, refresh, blacklist, alerts, single mode
    expect(countOverrides(tempConfig)).toBe(6);
    expect(countOverrides(editorStateFor(null).tempConfig)).toBe(0);
  });

  it('builds the topic: canonical links, unusable rows dropped, words only where switched on', () => {
    const state = editorStateFor(null);
    state.tempConfig.tableMode = 2;
    state.tempConfig.overrideHighlight = true;
    state.tempConfig.highlightWords = ['x'];
    state.tempConfig.filterWords = ['kept only while on'];
    const topic = topicFromForm(state, 'Fresh', [{ name: 'A', url: '@a' }, { name: 'Bad', url: 'plain' }, { name: 'B', url: 't.me/b' }], null);
    expect(topic.asJson()).toMatchObject({
      name: 'Fresh', tableMode: 2, filterWords: null, highlightWords: ['x'], notifyWords: null, singleMode: 0, megaTopic: 0,
      channels: [{ name: 'A', url: 'https://t.me/s/a' }, { name: 'B', url: 'https://t.me/s/b' }],
    });
    expect(topic.isRemote).toBe(false);
  });

  it('keeps a mega topic a mega topic: its source, no channels, single mode on', async () => {
    const mega = await Topic.fromJson({ name: 'M', megaTopic: 1, source: 'https://data.example/v1/s.dat', channels: [{ name: 'A', url: '@a' }] });
    await mega.ensureLoaded();
    const state = editorStateFor(mega);
    expect(state.isMegaTopic).toBe(true);
    expect(state.tempConfig.isSingleMode).toBe(true);
    const saved = topicFromForm(state, 'M renamed', [], mega);
    expect(saved.asJson()).toMatchObject({ name: 'M renamed', megaTopic: 1, source: 'https://data.example/v1/s.dat', singleMode: 1, channels: [] });
  });

  it('puts a new topic before the first mega topic, an edited one in its place', async () => {
    const [a, mega, b] = await Promise.all([
      Topic.fromJson({ name: 'A' }), Topic.fromJson({ name: 'M', megaTopic: 1, source: 's' }), Topic.fromJson({ name: 'B' }),
    ]);
    const fresh = new Topic('New');
    expect(placeTopic([a, mega, b], fresh, -1).map((t) => t.name)).toEqual(['A', 'New', 'M', 'B']);
    expect(placeTopic([a, b], fresh, -1).map((t) => t.name)).toEqual(['A', 'B', 'New']);
    expect(placeTopic([a, mega, b], fresh, 2).map((t) => t.name)).toEqual(['A', 'M', 'New']);
  });
});
