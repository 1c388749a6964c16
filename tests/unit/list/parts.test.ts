// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
// The small parts around a post: price badges, fallback pictures, the copy confirmations of the
// link and share bars, and where the banner placer puts banners.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { BannersPayload } from '../../../pages/common/model/data-payloads';
import { BannerPlacer } from '../../../pages/main/ui/banner-placer';
import { FallbackImages } from '../../../pages/main/ui/fallback-images';
import { LinkBar } from '../../../pages/main/ui/link-bar';
import { PriceBadges } from '../../../pages/main/ui/price-badges';
import { ShareBar } from '../../../pages/main/ui/share-bar';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { useCatalogue } from '../support/catalogue';
import { makePost } from './posts';

beforeAll(() => {
  fixHappyDomForPurify();
  useCatalogue('xx');
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('price badges', () => {
  const badges = (spec: Parameters<typeof makePost>[0], stacked = false) => {
    const box = document.createElement('div');
    new PriceBadges().addPrice(box, makePost(spec), 'w', stacked);
    return box;
  };

  it.each<[string, Parameters<typeof makePost>[0], string[], string | null, string[]]>([
    ['several shekel prices: rounded main price, marker and every price listed', { ils: [1200.5, 1000, 999] }, ['1,201₪+2'], 'All prices found', ['1,200.5₪', '1,000₪', '999₪']],
    ['one dollar price: as written, no marker', { usd: [99.9] }, ['99.9$'], null, []],
    ['both currencies: shekels first', { ils: [149], usd: [40] }, ['149₪', '40$'], null, []],
  ])('%s', (_case, spec, mains, title, lines) => {
    const box = badges(spec);
    expect([...box.querySelectorAll('.prc-badge')].map((b) => b.querySelector('.prc-main')!.textContent! + (b.querySelector('.prc-more')?.textContent ?? ''))).toEqual(mains);
    expect(box.querySelector('.prc-tooltip-title')?.textContent ?? null).toBe(title);
    expect([...box.querySelectorAll('.prc-tooltip-line')].map((l) => l.textContent)).toEqual(lines);
    if (lines.length > 0) expect(box.querySelector('.prc-tooitip-main')!.textContent).toBe(lines[0]);
  });

  it('adds nothing without prices; stacks one badge per line in the table', () => {
    expect(badges({ text: 'no price' }).innerHTML).toBe('');
    const stacked = badges({ ils: [10], usd: [3] }, true);
    expect([...stacked.querySelectorAll('.prc-line')].map((l) => l.querySelector('.prc-badge')!.className)).toEqual([
      'prc-badge prc-badge-ils',
      'prc-badge prc-badge-usd',
    ]);
  });
  it('highlights a badge, and its listed price, that satisfies a price condition', () => {
    const box = document.createElement('div');
    const under = (currency: string, value: number) => currency === 'ILS' && value < 1100;
    new PriceBadges(under).addPrice(box, makePost({ ils: [1200, 1000], usd: [5] }), 'w');
    expect([...box.querySelectorAll('.prc-badge')].map((b) => b.classList.contains('prc-match'))).toEqual([true, false]);
    expect([...box.querySelectorAll('.prc-tooltip-line.prc-match')].map((l) => l.textContent)).toEqual(['1,000₪']);
  });
});

describe('fallback pictures', () => {
  const place = (style: string, spec: Parameters<typeof makePost>[0]) => {
    const box = document.createElement('div');
    const image = new FallbackImages(style).addImage(box, makePost(spec), 'pic', true)!;
    return { box, image };
  };

  it.each<[string, string, Parameters<typeof makePost>[0], RegExp, string]>([
    ['landscape by the title', 'landscape', { text: 'abc' }, /\/icons\/thumb\/102\.jpg$/, 'thumb-landscape'],
    ['an unknown style is landscape', 'whatever', { text: 'abc' }, /\/icons\/thumb\/102\.jpg$/, 'thumb-landscape'],
    ['the channel picture', 'channel', { text: 'x', chIcon: 'https://cdn4.telesco.pe/avatar.jpg' }, /^https:\/\/cdn4\.telesco\.pe\/avatar\.jpg$/, 'thumb-channel'],
    ['the coloured box when the channel has no picture', 'channel', { text: 'x', chName: 'abc' }, /^data:image\/svg\+xml;charset=utf-8,.*hsl\(234%2C%2060%25%2C%2050%25\)/, 'thumb-channel'],
    ['the coloured box', 'color', { text: 'x', chName: 'abc' }, /^data:image\/svg\+xml/, 'thumb-color'],
    ['a script address is never a picture', 'color', { text: 'x', image: 'javascript:alert(1)' }, /^data:image\/svg\+xml/, 'thumb-color'],
  ])('%s', (_case, style, spec, source, cls) => {
    const { image } = place(style, spec);
    expect(image.getAttribute('src')).toMatch(source);
    expect(image.classList.contains(cls)).toBe(true);
    expect(image.alt).toBe('');
  });

  it('with "none", a post without a picture has no picture box, nor one whose picture fails; a video that plays outside keeps its badge', () => {
    const card = document.createElement('div');
    const placer = new FallbackImages('none');
    const add = (spec: Parameters<typeof makePost>[0]) => placer.addImage(card.appendChild(document.createElement('div')), makePost(spec), 'pic', true);
    expect(add({ text: 'text only' })).toBeNull();
    expect(card.children.length).toBe(0);

    const failing = add({ text: 'x', image: 'https://cdn4.telesco.pe/gone.jpg' })!;
    expect(failing.getAttribute('src')).toBe('https://cdn4.telesco.pe/gone.jpg');
    expect(card.children.length).toBe(1);
    failing.dispatchEvent(new Event('error'));
    expect(card.children.length).toBe(0);

    const video = makePost({ text: 'x', image: null });
    video.addOutsideVideo(null, '0:07');
    const image = placer.addImage(card.appendChild(document.createElement('div')), video, 'pic', false)!;
    expect(image.getAttribute('src')).toMatch(/^data:image\/svg\+xml/);
    expect(card.querySelector('.vb-badge')).not.toBeNull();
  });

  it('switches once to the fallback when the picture fails, and links to the post', () => {
    const { box, image } = place('color', { text: 'x', id: 5, image: 'https://cdn4.telesco.pe/gone.jpg' });
    expect(image.getAttribute('src')).toBe('https://cdn4.telesco.pe/gone.jpg');
    image.dispatchEvent(new Event('error'));
    expect(image.getAttribute('src')).toMatch(/^data:image\/svg\+xml/);
    const fallback = image.getAttribute('src');
    image.dispatchEvent(new Event('error'));
    expect(image.getAttribute('src')).toBe(fallback);
    expect(box.querySelector('a')!.getAttribute('href')).toBe('https://t.me/dealsil/5');
  });

  // A video too big for the preview page: its thumbnail under a play badge, checked like any picture.
  it.each<[string, string | null, string | null, RegExp, string]>([
    ['the thumbnail before the post\'s picture', 'https://cdn4.telesco.pe/photo.jpg', 'https://cdn4.telesco.pe/thumb.jpg', /^https:\/\/cdn4\.telesco\.pe\/thumb\.jpg$/, '48:12'],
    ['the post\'s picture without a thumbnail', 'https://cdn4.telesco.pe/photo.jpg', null, /^https:\/\/cdn4\.telesco\.pe\/photo\.jpg$/, ''],
    ['a script address is never a thumbnail', 'https://cdn4.telesco.pe/photo.jpg', 'javascript:alert(1)', /^data:image\/svg\+xml/, ''],
    ['a thumbnail of a host other than the media hosts is never loaded', 'https://cdn4.telesco.pe/photo.jpg', 'https://canary.example/thumb.jpg', /^data:image\/svg\+xml/, ''],
    ['the fallback without either', null, null, /^data:image\/svg\+xml/, '0:07'],
  ])('a video that plays only outside shows %s under a play badge', (_case, picture, thumb, source, duration) => {
    const post = makePost({ text: 'x', id: 506, channel: 'techreview', image: picture });
    post.addOutsideVideo(thumb, duration);
    const box = document.createElement('div');
    const image = new FallbackImages('color').addImage(box, post, 'pic', false)!;
    expect(image.getAttribute('src')).toMatch(source);
    const badge = box.querySelector<HTMLButtonElement>('button.vb-badge')!;
    const label = duration ? `Play the video in Telegram (${duration})` : 'Play the video in Telegram';
    expect([badge.getAttribute('aria-label'), badge.title, badge.type]).toEqual([label, label, 'button']);
    expect(box.querySelector('.vb-duration')?.textContent ?? '').toBe(duration);
    expect(box.querySelector('[onerror], [onclick]')).toBeNull();
  });

  it('puts no badge on a post whose video plays in the window', () => {
    const post = makePost({ text: 'x', image: 'https://cdn4.telesco.pe/photo.jpg' });
    post.hasVideo = true;
    const box = document.createElement('div');
    new FallbackImages('color').addImage(box, post, 'pic', true);
    expect([box.querySelector('.vb-badge'), box.classList.contains('vb-box')]).toEqual([null, false]);
  });

  it('builds each channel box once for the page', () => {
    const first = new FallbackImages('color')._makeColor(makePost({ chName: 'cached channel' }));
    const second = new FallbackImages('channel')._makeColor(makePost({ chName: 'cached channel' }));
    expect(second).toBe(first);
    expect(FallbackImages._svgCache.get('cached channel')).toBe(first);
  });
});

describe('copy confirmations', () => {
  it('a second copy within two seconds keeps the confirmation for two seconds after it', async () => {
    vi.useFakeTimers();
    const writes: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (text: string) => void writes.push(text) } });
    const bar = new LinkBar('https://t.me/dealsil/5');
    const root = bar.render(document.body);
    const copy = root.querySelector<HTMLButtonElement>('.lb-copy')!;
    const label = () => copy.querySelector('.lb-text')!.textContent;
    copy.click();
    await vi.advanceTimersByTimeAsync(1500);
    expect(label()).toBe('Copied!');
    copy.click();
    await vi.advanceTimersByTimeAsync(1500);
    expect(label()).toBe('Copied!');
    await vi.advanceTimersByTimeAsync(600);
    expect([label(), copy.classList.contains('lb-copied')]).toEqual(['Copy link', false]);
    expect(writes).toEqual(['https://t.me/dealsil/5', 'https://t.me/dealsil/5']);
  });

  it('a failed copy changes nothing; a post without a link has a hidden link bar', async () => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async () => { throw new Error('denied'); } } });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const share = new ShareBar(makePost({ text: 'hello' })).render(document.body);
    share.querySelector<HTMLButtonElement>('.sb-copy')!.click();
    await Promise.resolve();
    await Promise.resolve();
    expect(share.querySelector('.sb-copy')!.classList.contains('sb-copied')).toBe(false);
    expect([...share.querySelectorAll('img')].map((i) => i.alt)).toEqual(['Copy link', 'Telegram', 'WhatsApp', 'Facebook', 'Twitter']);
    expect(new LinkBar('').render(document.body).className).toBe('lb-bar lb-hidden');
  });
});

describe('banner placer', () => {
  const payload = (banners: unknown[], blockSize?: number): BannersPayload => ({ type: 'banners', banners, ...(blockSize ? { blockSize } : {}) });
  const placer = async (data: BannersPayload | null, randoms: number[] = [0.5], block = 20) => {
    let i = 0;
    const p = new BannerPlacer(block, { load: async () => data, random: () => randoms[i++ % randoms.length], fetchText: async () => undefined });
    await p.loaded;
    return p;
  };
  const shown = (p: BannerPlacer, positions: number, size: 'T' | 'G' | 'V') =>
    Array.from({ length: positions }, (_, n) => n).filter((n) => p.render(n, size, () => document.createElement('div')) !== null);

  it('with blocks of 20 and 45 posts, one banner in each block whose chosen position is shown', async () => {
    // Each block's position takes one number, each banner's pick another.
    const p = await placer(payload([{ size: 'T', html: 'ad' }]), [0.1, 0, 0.5, 0, 0.3, 0]);
    expect(shown(p, 45, 'T')).toEqual([2, 30]); // block 2 chose 46
    expect(shown(p, 50, 'T')).toEqual([2, 30, 46]); // kept for the life of the window
  });

  it('takes the block size of the payload', async () => {
    const p = await placer(payload([{ size: 'T', html: 'ad' }], 5), [0]);
    expect(shown(p, 20, 'T')).toEqual([0, 5, 10, 15]);
  });

  it.each<[string, BannersPayload | null]>([
    ['only card banners', payload([{ size: 'G', html: 'ad' }])],
    ['no payload', null],
    ['a payload of another kind', { type: 'other' } as unknown as BannersPayload],
  ])('shows no table banner with %s', async (_case, data) => {
    expect(shown(await placer(data, [0]), 40, 'T')).toEqual([]);
  });

  it('fills a container by the first content the banner has, sanitised', async () => {
    const p = await placer(payload([{ size: 'T', html: '<b onclick="x()">hi</b><script>bad()</script>', image: '' }]), [0]);
    const box = p.render(0, 'T', () => document.body.appendChild(document.createElement('div')))!;
    expect(box.querySelector('.bn-html')!.innerHTML).toBe('<b>hi</b>');
    expect([box.style.padding, box.style.overflow]).toEqual(['0px', 'hidden']);
    const picture = await placer(payload([{ size: 'G', image: 'javascript:alert(1)', link: 'https://x.example' }]), [0]);
    expect(picture.render(0, 'G', () => document.createElement('div'))!.innerHTML).toBe('');
  });
});
