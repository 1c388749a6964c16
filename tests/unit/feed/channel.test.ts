// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { Channel } from '../../../pages/common/model/channel';
import { overrideConfig, resetConfig } from '../../../pages/common/base/config';

const LOCAL = 'http://127.0.0.1:8123';

afterEach(() => resetConfig());

describe('Channel.normalizeLink', () => {
  it.each([
    ['  @abc  ', 'https://t.me/s/abc'],
    ['@', null],
    ['t.me/news', 'https://t.me/s/news'],
    ['https://t.me/news', 'https://t.me/s/news'],
    ['https://t.me/s/news?before=120', 'https://t.me/s/news'],
    ['https://t.me/s/news/', 'https://t.me/s/news'],
    ['https://t.me/news&ref=1', 'https://t.me/s/news'],
    ['https://t.me/s/NewsIL', 'https://t.me/s/NewsIL'], // letter case kept
    ['@news.il-x', 'https://t.me/s/news.il-x'], // the at-sign form is taken whole
    ['https://t.me/joinchat/AbCd', 'https://t.me/s/joinchat'], // service paths are the callers' business
    ['HTTPS://T.ME/news', null], // host matched with its exact letter case
    ['https://t.me/', null],
    ['https://t.me/s/', null],
    ['https://chat.me/news', null], // "t.me" inside a longer host name
    ['https://example.com/s/news', null],
    ['news', null],
    ['', null],
    [null, null], // a damaged list: no link, no failure
    [undefined, null],
    [42, null],
    [['@news'], null],
  ])('%j gives %j', (text, expected) => {
    expect(Channel.normalizeLink(text)).toBe(expected);
  });

  it.each([
    ['https://t.me/s/news', `${LOCAL}/s/news`],
    [`${LOCAL}/s/news?before=5`, `${LOCAL}/s/news`],
    ['@news', `${LOCAL}/s/news`],
  ])('with the preview host at %s, %j gives %j', (text, expected) => {
    overrideConfig({ previewOrigin: LOCAL });
    expect(Channel.normalizeLink(text)).toBe(expected);
  });
});

describe('Channel.id', () => {
  it.each([
    ['', 'all'],
    ['https://t.me/s/news_il?before=100', 'news_il'],
    ['https://t.me/c/12345/6', 'c'],
    ['HTTPS://T.ME/S/NewsIL', 'newsil'], // not normalisable, yet the id is found
    ['https://t.me/s/news.il-x', 'news'], // the id stops at the first other character
    ['https://example.com/s/news', 'all'],
    ['https://chat.me/news', 'all'],
    ['not a link', 'all'],
  ])('of %j is %j', (url, expected) => {
    expect(Channel.fromUrlName(url, '').id).toBe(expected);
  });

  it('is the same for links that differ only in letter case', () => {
    expect(Channel.fromUrlName('https://t.me/s/NewsIL', '').id).toBe(Channel.fromUrlName('https://t.me/s/newsil', '').id);
  });

  it('recognises both the configured preview host and the public one', () => {
    overrideConfig({ previewOrigin: LOCAL });
    expect(Channel.fromUrlName(`${LOCAL}/s/Local_1`, '').id).toBe('local_1');
    expect(Channel.fromUrlName('https://t.me/s/Public_2', '').id).toBe('public_2');
  });
});

describe('Channel record', () => {
  it('shows "Unnamed channel" for an empty name', () => {
    expect(Channel.fromUrlName('https://t.me/s/a', '').displayName).toBe('Unnamed channel');
    expect(Channel.fromUrlName('https://t.me/s/a', 'Alpha').displayName).toBe('Alpha');
  });

  it('takes a list entry as it is, subscriber count from "number-of-users"', () => {
    const channel = Channel.fromChannelInList({
      category: 'News',
      name: 'Alpha',
      url: 't.me/alpha',
      description: 'About',
      'number-of-users': '12,345',
    });
    expect(channel).toMatchObject({ category: 'News', name: 'Alpha', url: 't.me/alpha', description: 'About', userCount: '12,345', locale: '' });
    expect(Channel.fromChannelInList({})).toMatchObject({ name: '', url: '', userCount: 0 });
    expect(Channel.fromChannelInList(null)).toMatchObject({ name: '', url: '', userCount: 0, id: 'all' });
  });

  it.each([
    ['http://localhost:3000/s/somechannel', true],
    ['http://localhost:3000/index.html', false],
    ['http://localhost:3000/x/s/abc', false],
  ])('docIsChannel on %s is %s', (address, expected) => {
    const happyDOM = (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM;
    happyDOM.setURL(address);
    try {
      expect(Channel.docIsChannel()).toBe(expected);
    } finally {
      happyDOM.setURL('http://localhost:3000/');
    }
  });
});
