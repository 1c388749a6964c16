import { afterEach, describe, expect, it } from 'vitest';
import { Channel } from '../../../pages/common/model/channel';
import { overrideConfig, resetConfig } from '../../../pages/common/base/config';
import { Post } from '../../../pages/main/model/post';

afterEach(() => resetConfig());

function post(text: string, options: { image?: string; hasVideo?: boolean; url?: string; chName?: string; html?: string } = {}): Post {
  const result = new Post(text, options.image ?? null);
  if (options.hasVideo) result.hasVideo = true;
  if (options.url) result.url = options.url;
  if (options.chName) result.addChlInfo(options.chName, '');
  if (options.html) result.addContent({ html: options.html, link: '', views: '' });
  return result;
}

describe('Post.removeEmoji', () => {
  it.each([
    ['🔥 Hot deal 🔥', 'Hot deal'],
    ['❤️ Love', 'Love'], // U+2764 and the variation selector
    ['⭐⭕ stars', 'stars'],
    ['🇮🇱 Israel', '🇮🇱 Israel'], // regional indicators stay
    ['👨‍👩‍👧 family', '\u200D\u200D family'], // the joiners stay
    ['1️⃣ first', '1\u20E3 first'], // the keycap mark stays
    ['⌚ watch', 'watch'],
    ['plain', 'plain'],
  ])('%j becomes %j', (text, expected) => {
    expect(new Post('').removeEmoji(text)).toBe(expected);
  });
});

describe('Post.displayTitle', () => {
  it.each([
    ['joins short lines until past 20 characters', 'Sale\nNew phones\nCheap\nMore', {}, 'Sale New phones Cheap'],
    ['a first line of exactly 20 characters takes the next', 'Twenty chars exactly\nnext\nlast', {}, 'Twenty chars exactly next'],
    ['a long first line stands alone', 'This first line is long enough\nsecond', {}, 'This first line is long enough'],
    ['blank lines are skipped, kept lines used as they are', '\n \nShort\n\n  line two  ', {}, 'Short   line two'],
    ['longer than 100 characters is cut', 'a'.repeat(150), {}, 'a'.repeat(100) + '...'],
    ['cut before the marker, not trimmed again', 'Deal »»» details', {}, 'Deal '],
    ['emoji go first, the blank before one stays', '🔥 Hot 🔥\nsale', {}, 'Hot  sale'],
    ['markup characters stay text', '<b>bold</b> & <i>', {}, '<b>bold</b> & <i>'],
    ['only emoji with a picture', '🔥🔥', { image: 'https://cdn/p.jpg' }, '[image]'],
    ['nothing before the marker, with a picture', '»»» details', { image: 'https://cdn/p.jpg' }, '[image]'],
    ['empty with a video', '', { hasVideo: true }, '[video]'],
    ['empty with a picture and a video', '', { image: 'https://cdn/p.jpg', hasVideo: true }, '[image]'],
    ['empty with neither', '', {}, '[-]'],
    // Invisible characters left by emoji removal never begin or end a title.
    ['the joiners of a joined emoji', '👨‍👩‍👧 Family pack', {}, 'Family pack'],
    ['a joined emoji alone on the first line', '👨‍👩‍👧\nFamily pack', {}, 'Family pack'],
    ['a variation selector and joiner at the end', 'Hot deal ❤️\u200D🔥', {}, 'Hot deal'],
    ['tag characters of a flag', '🏴\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F} News', {}, 'News'],
    ['direction marks and a zero-width space', '\u200F\u200B מבצע \u200E', {}, 'מבצע'],
    ['invisible characters inside stay', 'Sale\u200D now', {}, 'Sale\u200D now'],
    ['only invisible characters, with a picture', '👨‍👩‍👧\n\u200D', { image: 'https://cdn/p.jpg' }, '[image]'],
  ])('%s', (_name, text, options, expected) => {
    expect(post(text, options).displayTitle).toBe(expected);
  });

  it.each([
    ['מבצע חם\nEnglish', true],
    ['English title long enough here\nשלום', false], // Hebrew only below the title
    ['Hello', false],
    ['Weekend sale at שופרסל online', true], // a Hebrew word anywhere in the title
    ['قیمت دلار امروز', true], // Persian
    ['أسعار الذهب اليوم', true], // Arabic
    ['آج کی تازہ خبریں', true], // Urdu
    ['Script \u0750 supplement', true],
    ['Script \u08A0 extended', true],
    ['Forms \uFB56 and \uFEFB', true],
    ['English title long enough here\nقیمت دلار', false], // Persian only below the title
    ['Привет, мир', false],
  ])('isRtl of %j is %s', (text, expected) => {
    expect(post(text).isRtl).toBe(expected);
  });
});

describe('Post.domain', () => {
  it.each([
    ['see https://www.shop.co.il/item/1', {}, 'shop'],
    ['https://s.click.aliexpress.com/e/_abc', {}, 'aliexpress'],
    ['https://amzn.to/3xYz', {}, 'amazon'],
    ['https://ali.com/x', {}, 'aliexpress'],
    ['https://www.my-shop.co.uk/x', {}, 'myshop'],
    ['HTTPS://WWW.EBAY.COM/itm/1', {}, 'ebay'],
    ['https://www.youtube.com/watch?v=1 then https://www.ebay.com/itm/1', {}, 'ebay'],
    ['https://t.me/channel/5 https://wa.me/972500000000', {}, ''],
    ['no links at all', { url: 'https://t.me/news/5' }, ''], // the post's own URL gives "t"
    ['https://localhost/x', {}, 'localhost'],
    ['http://192.168.1.20:8080/deal', {}, ''],
    ['http://3232235796/deal', {}, ''], // the same address written as one number
    ['http://[2001:db8::1]/deal then https://www.ksp.co.il/', {}, 'ksp'],
    ['broken http://[ and https://www.ksp.co.il/', {}, 'ksp'],
    ['https://www.ebay.com/x', { html: '<a href="https://www.ksp.co.il/web">ksp</a>' }, 'ksp'], // content HTML wins
  ])('of %j is %j', (text, options, expected) => {
    expect(post(text, options).domain).toBe(expected);
  });
});

describe('Post.chId', () => {
  it.each([
    [{ url: 'https://t.me/dealsil/601' }, 'dealsil'],
    [{ url: 'https://t.me/s/Deals_IL/5' }, 'deals_il'],
    [{ url: 'https://example.com/x', chName: 'Tech Review 2!' }, 'techreview2'],
    [{ chName: 'דילים ישראל!' }, 'דיליםישראל'],
    [{}, 'generalchannel'],
  ])('of %j is %j', (options, expected) => {
    expect(post('x', options).chId).toBe(expected);
  });

  it('matches the channel record id of the same channel', () => {
    expect(post('x', { url: 'https://t.me/NewsIL/77' }).chId).toBe(Channel.fromUrlName('https://t.me/s/NewsIL', '').id);
  });

  it('follows a changed URL', () => {
    const p = post('x', { url: 'https://t.me/one/1' });
    expect(p.chId).toBe('one');
    p.url = 'https://t.me/two/1';
    expect(p.chId).toBe('two');
  });
});

describe('Post.getChannelUrl', () => {
  it.each([
    ['https://t.me/news/12', 'fb', 'https://t.me/s/news'],
    ['https://t.me/s/news/12', 'fb', 'https://t.me/s/news'],
    ['https://example.com/news/12', 'fb', 'fb'],
    ['https://example.com/news/12', '', 'https://example.com/news/12'],
    ['', '', '#'],
  ])('of %j with fallback %j is %j', (url, fallback, expected) => {
    expect(post('x', { url }).getChannelUrl(fallback)).toBe(expected);
  });

  it('points at the configured preview host for a public link', () => {
    overrideConfig({ previewOrigin: 'http://127.0.0.1:8123' });
    expect(post('x', { url: 'https://t.me/news/12' }).getChannelUrl('')).toBe('http://127.0.0.1:8123/s/news');
    expect(post('x', { url: 'https://t.me/news/12' }).chId).toBe('news');
  });
});

describe('Post prices and dates', () => {
  // The same on every machine, whatever the locale (the end-to-end tests run the application
  // under a C and a Hebrew locale).
  it.each([
    [1200, 35, '1,200₪ | 35$'],
    [null, 2222000, '2,222,000$'],
    [1234567.891, null, '1,234,567.891₪'],
    [99.99, null, '99.99₪'],
    [null, 5.5, '5.5$'],
    [1.23456, null, '1.235₪'],
    [null, null, ''],
  ])('prices %s and %s show as %j', (ils, usd, expected) => {
    const p = post('x');
    p.addPrices(ils, usd, ils === null ? [] : [ils], usd === null ? [] : [usd]);
    expect(p.price).toBe(expected);
    expect([p.priceILS, p.priceUSD]).toEqual([ils, usd]);
  });

  it.each([
    ['2024-05-01T10:20:30+00:00', 1714558830000],
    ['2024-05-01T13:20:30+03:00', 1714558830000],
    ['', 0],
    ['yesterday', 0],
  ])('addDate(%j) gives timestamp %d', (value, expected) => {
    const p = post('x');
    p.addDate(value);
    expect(p.timestamp).toBe(expected);
    expect(p.date === null).toBe(expected === 0);
  });

  it('ages are measured against the given now', () => {
    const p = post('x');
    p.addDate('2024-05-01T10:00:00+00:00');
    const now = Date.parse('2024-05-01T13:30:00+00:00');
    expect(p.age(now)).toBe(3.5 * 3_600_000);
    expect(p.ageHour(now)).toBe(3.5);
  });
});

describe('Post.ageStats', () => {
  function dated(hoursAgo: number | null): Post {
    const p = post('x');
    p.addDate(hoursAgo === null ? '' : new Date(Date.now() - hoursAgo * 3_600_000).toISOString());
    return p;
  }

  it('sorts posts into undated, within the limit and too old, keeping input order', () => {
    const [recent, old, undated, fresh] = [dated(2), dated(30), dated(null), dated(1)];
    const stats = Post.ageStats([recent, old, undated, fresh], 24);
    expect(stats).toMatchObject({ age0: 1, ageOk: 2, ageOld: 1 });
    expect(stats.ok).toEqual([recent, fresh]);
    expect(stats.minAgeHour).toBeCloseTo(1, 2);
  });

  it('without a limit keeps every dated post and still drops the undated', () => {
    const posts = [dated(5000), dated(null), dated(3)];
    const stats = Post.ageStats(posts, 0);
    expect(stats.ok).toEqual([posts[0], posts[2]]);
    expect(stats.age0).toBe(1);
  });
});
