// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
import { beforeAll, describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { fixturesDir } from '../../support/server.mjs';
import { readPage } from '../../../pages/main/services/channel-page';
import { fromRecord, pageBefore, postNumber, toRecord, type ArchivedPostRecord } from '../../../pages/main/model/archived-post';
import { updatedAgoText } from '../../../pages/main/model/updated-ago';
import type { Post } from '../../../pages/main/model/post';
import { sanitizeHtml } from '../../../pages/main/model/content-sanitizer';
import { useCatalogue } from '../support/catalogue';

beforeAll(() => fixHappyDomForPurify());

const fixture = (name: string): string => readFileSync(join(fixturesDir, 'channels', name), 'utf8');

/** What the views show of a post: every field a list, card or viewer reads. */
function shown(post: Post): Record<string, unknown> {
  return {
    text: post.text,
    html: post.content.html,
    link: post.content.link,
    views: post.content.views,
    image: post.image,
    url: post.url,
    timestamp: post.timestamp,
    price: post.price,
    prices: [post.priceILS, post.priceUSD, post.pricesILS, post.pricesUSD],
    video: [post.hasVideo, post.outsideVideo, post.videoThumb, post.videoDuration],
    channel: [post.chName, post.chIcon, post.chId],
    title: post.displayTitle,
  };
}

describe('archived posts', () => {
  it.each(['dealsil.html', 'mixedfeed.html', 'techreview.html'])('%s: a post kept and read back shows exactly as read', (name) => {
    const page = readPage(fixture(name), `https://t.me/s/${name.replace('.html', '')}`);
    expect(page.messages.length).toBeGreaterThan(0);
    for (const post of page.messages) {
      const id = post.chId;
      const record = toRecord(post, id);
      expect(record, post.url).not.toBeNull();
      // Through the host as JSON, as the bridge carries it.
      const back = fromRecord(JSON.parse(JSON.stringify({ ...record, channel: id, firstSeen: 1 })), { id, title: post.chName, picture: post.chIcon });
      expect(back).not.toBeNull();
      // Sanitising again changes nothing but the spelling of markup (controls="" for controls).
      expect(shown(back!)).toEqual({ ...shown(post), html: sanitizeHtml(post.content.html) });
    }
  });

  it('markup read back is sanitised again and values are checked as fetched ones are', () => {
    const good: ArchivedPostRecord = {
      number: 5,
      url: 'https://t.me/chan/5',
      published: Date.UTC(2024, 4, 1),
      text: 'hello',
      html: '<b>hello</b>',
      link: 'https://shop.example/',
      views: '1K',
      image: 'https://cdn.example/a.jpg',
      videoThumb: '',
      videoDuration: '',
      hasVideo: false,
      outsideVideo: false,
      prices: { ils: 5, usd: null, ilsList: [5], usdList: [] },
    };
    const owner = { id: 'chan', title: 'Chan', picture: 'https://cdn.example/chan.jpg' };
    const cases: Array<[string, Record<string, unknown>, (post: Post | null) => void]> = [
      ['a script in the markup is removed', { html: '<b onclick="x()">hi</b><script>alert(1)</script><img src=x onerror=alert(1)>' }, (post) => {
        expect(post!.content.html).not.toMatch(/script|onclick|onerror/);
        expect(post!.content.html).toContain('<b>hi</b>');
      }],
      ['a script address as the picture is dropped', { image: 'javascript:alert(1)' }, (post) => expect(post!.image).toBeNull()],
      ['a data address as the preview link is dropped', { link: 'data:text/html,x' }, (post) => expect(post!.content.link).toBe('')],
      ['a post of another channel is refused', { url: 'https://t.me/other/5' }, (post) => expect(post).toBeNull()],
      ['an address without a post number is refused', { url: 'https://t.me/chan' }, (post) => expect(post).toBeNull()],
      ['a script address as the post address is refused', { url: 'javascript://t.me/chan/5' }, (post) => expect(post).toBeNull()],
      ['a text that is no text is refused', { text: 5 }, (post) => expect(post).toBeNull()],
      ['a date that is no number is refused', { published: '2024' }, (post) => expect(post).toBeNull()],
      ['prices that are no numbers are left out', { prices: { ils: '5', usd: -1, ilsList: ['x', 7], usdList: 'y' } }, (post) => {
        expect([post!.priceILS, post!.priceUSD, post!.pricesILS, post!.pricesUSD]).toEqual([null, null, [7], []]);
      }],
      ['nothing to show is refused', { text: '', image: '' }, (post) => expect(post).toBeNull()],
    ];
    for (const [name, change, check] of cases) {
      const post = fromRecord({ ...good, ...change }, owner);
      try {
        check(post);
      } catch (error) {
        throw new Error(`${name}: ${String(error)}`);
      }
    }
    expect(fromRecord(good, { ...owner, picture: 'javascript:x' })!.chIcon).toBe('');
    expect(fromRecord(null, owner)).toBeNull();
  });

  it('reads post numbers and older-page addresses', () => {
    expect([postNumber('https://t.me/chan/42'), postNumber('https://t.me/chan/42?single'), postNumber('https://t.me/chan'), postNumber('https://t.me/s/chan')]).toEqual([42, 42, null, null]);
    expect([pageBefore('https://t.me/s/chan?before=480'), pageBefore('https://t.me/s/chan?q=x&before=7'), pageBefore('https://t.me/s/chan?after=480'), pageBefore('https://t.me/s/chan')]).toEqual([480, 7, null, null]);
  });

  it('says how long ago a channel was last read', () => {
    useCatalogue('xx');
    const now = Date.UTC(2024, 4, 1, 12);
    const minute = 60_000;
    expect([0, 30_000, minute, 5 * minute, 60 * minute, 3 * 60 * minute, 24 * 60 * minute, 3 * 24 * 60 * minute].map((ago) => updatedAgoText(ago === 0 ? 0 : now - ago, now))).toEqual([
      null,
      'updated just now',
      'updated a minute ago',
      'updated 5 minutes ago',
      'updated an hour ago',
      'updated 3 hours ago',
      'updated a day ago',
      'updated 3 days ago',
    ]);
    useCatalogue('he');
    expect(updatedAgoText(now - 3 * 60 * minute, now)).toBe('עודכן לפני 3 שעות');
  });
});
