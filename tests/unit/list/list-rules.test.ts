// The reading list's rules without a page: message keys, merging, the shown count and the
// header's count text.
import { beforeAll, describe, expect, it } from 'vitest';
import { messageKey, MessageKeyCache } from '../../../pages/main/model/message-key';
import {
  controlCountText,
  headerCountText,
  mergePosts,
  needsFullRender,
  shownCountAfterMerge,
  uniqueNewestFirst,
} from '../../../pages/main/model/message-list';
import type { Post } from '../../../pages/main/model/post';
import { useCatalogue } from '../support/catalogue';
import { makePost } from './posts';

beforeAll(() => useCatalogue('xx'));

describe('message key', () => {
  it.each<[string, Parameters<typeof makePost>[0], string]>([
    ['the first three non-blank lines, normalised', { text: '  Hot  DEAL\n\n\tEarbuds\u200B 520BT \nfree shipping\nfourth line' }, 'hot deal earbuds 520bt free shipping||'],
    ['joiners and byte-order marks vanish', { text: 'a\u200Cb\u200Dc\uFEFFd' }, 'abcd||'],
    ['prices join the display string and both main prices', { text: 'Drill', ils: [349, 499], usd: [99.9] }, 'drill||349₪ | 99.9$34999.9'],
    ['a price alone is enough', { text: ' \n ', ils: [1200] }, '||1,200₪1200'],
    ['no words and no price: the URL', { text: '', id: 7, image: 'https://cdn.example/p.jpg' }, 'https://t.me/dealsil/7'],
    ['then the picture', { text: '', image: 'https://cdn.example/p.jpg' }, 'https://cdn.example/p.jpg'],
    ['then the timestamp', { text: '', minute: 1 }, String(Date.UTC(2024, 5, 10) + 60_000)],
    ['nothing at all', {}, '0'],
  ])('%s', (_case, spec, key) => {
    expect(messageKey(makePost(spec))).toBe(key);
  });

  it('is computed once per post', () => {
    const cache = new MessageKeyCache();
    const post = makePost({ text: 'one' });
    expect(cache.keyOf(post)).toBe('one||');
    (post as unknown as { _text: string })._text = 'changed';
    expect(cache.keyOf(post)).toBe('one||');
  });
});

const key = (post: Post) => messageKey(post);
const ids = (posts: readonly Post[]) => posts.map((post) => post.url.split('/').pop());

describe('replacing the list', () => {
  it('sorts newest first, keeps the newest copy of a duplicate and marks nothing new', () => {
    const ad = 'Same ad\nsame lines\nsame end';
    const posts = [
      makePost({ text: ad, id: 1, channel: 'a', minute: 10 }),
      makePost({ text: 'other', id: 2, channel: 'a', minute: 30 }),
      makePost({ text: ad, id: 3, channel: 'b', minute: 20 }),
      makePost({ text: '', id: 4, minute: 5 }),
      makePost({ text: '', id: 5, minute: 5 }),
    ];
    posts[1].isNew = true;
    const list = uniqueNewestFirst(posts, key);
    expect(ids(list)).toEqual(['2', '3', '4', '5']);
    expect(list.some((post) => post.isNew)).toBe(false);
  });
});

describe('merging posts', () => {
  const listed = () => [
    makePost({ text: 'newest', id: 10, minute: 100 }),
    makePost({ text: 'middle', id: 9, minute: 90 }),
    makePost({ text: 'oldest', id: 8, minute: 80 }),
  ];

  it.each<[string, () => Post[], Array<Parameters<typeof makePost>[0]>, { added: string[]; isNew: boolean[]; genuinelyNew: number; order: string[] }]>([
    ['into an empty list nothing is new', () => [],
      [{ text: 'a', id: 1, minute: 5 }, { text: 'b', id: 2, minute: 6 }],
      { added: ['1', '2'], isNew: [false, false], genuinelyNew: 0, order: ['1', '2'] }],
    ['a post newer than the newest is new, an older one is not', listed,
      [{ text: 'fresh', id: 11, minute: 110 }, { text: 'old page', id: 7, minute: 70 }],
      { added: ['11', '7'], isNew: [true, false], genuinelyNew: 1, order: ['10', '9', '8', '11', '7'] }],
    ['a newer copy of a listed message replaces it in place and is new', listed,
      [{ text: 'middle', id: 20, channel: 'other', minute: 95 }],
      { added: ['20'], isNew: [true], genuinelyNew: 1, order: ['10', '20', '8'] }],
    ['an older or equal copy changes nothing', listed,
      [{ text: 'middle', id: 21, minute: 90 }, { text: 'newest', id: 22, minute: 1 }],
      { added: [], isNew: [], genuinelyNew: 0, order: ['10', '9', '8'] }],
    ['posts merged earlier in the same call count as known', listed,
      [{ text: 'twice', id: 30, minute: 120 }, { text: 'twice', id: 31, minute: 130 }, { text: 'twice', id: 32, minute: 125 }],
      { added: ['30', '31'], isNew: [true, true], genuinelyNew: 2, order: ['10', '9', '8', '31'] }],
  ])('%s', (_case, start, incoming, expected) => {
    const messages = start();
    const posts = incoming.map((spec) => makePost(spec));
    const result = mergePosts(messages, posts, key);
    expect(ids(result.added)).toEqual(expected.added);
    expect(result.added.map((post) => post.isNew)).toEqual(expected.isNew);
    expect(result.genuinelyNew).toBe(expected.genuinelyNew);
    expect(ids(messages)).toEqual(expected.order);
  });

  it('an incoming copy that loses keeps no new mark', () => {
    const messages = listed();
    const loser = makePost({ text: 'newest', id: 40, minute: 50 });
    loser.isNew = true;
    mergePosts(messages, [loser], key);
    expect(loser.isNew).toBe(false);
  });
});

describe('shown count after a merge', () => {
  it.each([
    ['pagination shows one step more', { shown: 100, previousLength: 100, filteredLength: 180, genuinelyNew: 0, isPagination: true }, 180],
    ['pagination is capped by the list', { shown: 100, previousLength: 250, filteredLength: 400, genuinelyNew: 0, isPagination: true }, 200],
    ['a first merge shows one step', { shown: 0, previousLength: 0, filteredLength: 250, genuinelyNew: 0, isPagination: false }, 100],
    ['a small first merge shows all', { shown: 0, previousLength: 0, filteredLength: 7, genuinelyNew: 0, isPagination: false }, 7],
    ['a refresh shows its new posts on top', { shown: 100, previousLength: 250, filteredLength: 253, genuinelyNew: 3, isPagination: false }, 103],
    ['a refresh of old posts shows no more than its step', { shown: 100, previousLength: 140, filteredLength: 145, genuinelyNew: 0, isPagination: false }, 100],
    ['a list shorter than a step fills up to it', { shown: 40, previousLength: 40, filteredLength: 45, genuinelyNew: 0, isPagination: false }, 45],
    ['a few archived posts joined by the first network page fill one step', { shown: 25, previousLength: 25, filteredLength: 127, genuinelyNew: 1, isPagination: false }, 100],
  ])('%s', (_case, input, expected) => {
    expect(shownCountAfterMerge(input)).toBe(expected);
  });

  it.each([
    ['nothing listed', undefined, [{ timestamp: 1 }], true],
    ['a post as new as the last listed', { timestamp: 50 }, [{ timestamp: 10 }, { timestamp: 50 }], true],
    ['only older posts', { timestamp: 50 }, [{ timestamp: 10 }, { timestamp: 49 }], false],
  ])('full render with %s: %s', (_case, last, added, expected) => {
    expect(needsFullRender(last, added)).toBe(expected);
  });
});

describe('count texts', () => {
  it.each([
    [100, 250, '100/250 messages', '100/250 messages'],
    [250, 250, '250 messages', '250 messages'],
    [0, 0, '0 messages', '0 messages'],
    [300, 250, '300/250 messages', '250 messages'],
  ])('%i of %i', (shown, total, header, control) => {
    expect(headerCountText(shown, total)).toBe(header);
    expect(controlCountText(shown, total)).toBe(control);
  });
});
