// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { overrideConfig, resetConfig } from '../../../pages/common/base/config';
import { ChannelPage, PostParser } from '../../../pages/main/services/channel-page';
import { MAX_BODY_CHARACTERS, MAX_BODY_ELEMENTS } from '../../../pages/main/model/link-formatter';

beforeAll(() => fixHappyDomForPurify());
afterEach(() => resetConfig());

const PAGE = 'https://t.me/s/chan';
const CDN = 'https://cdn4.telesco.pe/file';
const emoji = (char: string) => `<i class="emoji" style="background-image:url('//telegram.org/img/emoji/40/F09F94A5.png')"><b>${char}</b></i>`;
const body = (html: string) => `<div class="tgme_widget_message_text js-message_text" dir="auto">${html}</div>`;
const photo = (name: string) => `<a class="tgme_widget_message_photo_wrap" href="https://t.me/chan/1" style="width:800px;background-image:url('${CDN}/${name}')"></a>`;
const reply = (quote: string, thumb = '') =>
  `<a class="tgme_widget_message_reply" href="https://t.me/chan/1">${thumb ? `<i class="tgme_widget_message_reply_thumb" style="background-image:url('${CDN}/${thumb}')"></i>` : ''}` +
  `<div class="tgme_widget_message_author accent_color"><span class="tgme_widget_message_author_name">Chan</span></div>` +
  `<div class="tgme_widget_message_text js-message_reply_text" dir="auto">${quote}</div></a>`;
const footer = (id = 7, datetime = '2024-05-01T10:20:30+00:00') =>
  `<div class="tgme_widget_message_footer"><span class="tgme_widget_message_views">1.2K</span>` +
  `<a class="tgme_widget_message_date" href="https://t.me/chan/${id}"><time datetime="${datetime}" class="time">10:20</time></a></div>`;

/** One post element as the preview page nests it. */
function element(inner: string): Element {
  const html =
    `<div class="tgme_widget_message_wrap"><div class="tgme_widget_message js-widget_message" data-post="chan/7">` +
    `<div class="tgme_widget_message_user"><a href="https://t.me/chan"><i class="tgme_widget_message_user_photo"><img src="${CDN}/avatar.jpg"></i></a></div>` +
    `<div class="tgme_widget_message_bubble"><div class="tgme_widget_message_author accent_color"><a class="tgme_widget_message_owner_name" href="https://t.me/chan"><img src="${CDN}/author.jpg">Chan</a></div>` +
    `${inner}</div></div></div>`;
  return new DOMParser().parseFromString(html, 'text/html').querySelector('.tgme_widget_message')!;
}

const parse = (inner: string, pageUrl = PAGE) => new PostParser().parse(element(inner), 'Chan', pageUrl, `${CDN}/avatar.jpg`);

/** The content's links as [href, text] after parsing. */
function links(html: string): [string | null, string][] {
  const holder = document.createElement('div');
  holder.innerHTML = html;
  return [...holder.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.textContent ?? '']);
}

describe('the post body of a reply', () => {
  it.each([
    ['own text after the quotation', reply('Quoted words') + body('My own words'), 'My own words', null],
    ['own photo and no own text', reply('Quoted words', 'q.jpg') + photo('own.jpg'), '', `${CDN}/own.jpg`],
    ['quotation with a picture, own text only', reply('Quoted words', 'q.jpg') + body('Own'), 'Own', null],
  ])('%s', (_case, inner, text, image) => {
    const post = parse(inner + footer())!;
    expect(post.text).toBe(text);
    expect(post.image).toBe(image);
    expect(post.contentHtml).not.toContain('Quoted');
  });

  it('a bare quotation gives no post', () => {
    expect(parse(reply('Quoted words', 'q.jpg') + footer())).toBeNull();
  });
});

describe('body text', () => {
  it.each([
    ['paragraphs end lines', '<p>one</p><p>two</p>', 'one\ntwo'],
    ['line breaks and empty lines', 'a<br>b<br/><br/>c', 'a\nb\nc'],
    ['lines are trimmed', '  spaced  <br>  lines  ', 'spaced\nlines'],
    ['page furniture lines are dropped', 'Hello<br>VIEW IN TELEGRAM<br>Forwarded from X<br>World', 'Hello\nWorld'],
    ['scripts and styles give nothing', 'x<script>bad()</script><style>p{}</style>y', 'xy'],
    ['markup characters stay text', '&lt;b&gt;hi&lt;/b&gt; &amp; co', '<b>hi</b> & co'],
    ['a URL glued to a word gets a space', 'see:https://a.com/x.', 'see: https://a.com/x.'],
    ['emoji characters are kept', `${emoji('🔥')} Hot`, '🔥 Hot'],
    ['entities decode', 'Price&#33; &#036;5&nbsp;only', 'Price! $5\u00A0only'],
  ])('%s', (_case, html, text) => {
    expect(parse(photo('p.jpg') + body(html) + footer())!.text).toBe(text);
  });

  it('uses the first body selector that finds something', () => {
    expect(parse('<div class="message_text">alt</div><div class="text">short</div>')!.text).toBe('alt');
    expect(parse('<div class="text">short</div>')!.text).toBe('short');
  });

  it('"Media is too big" in the text drops the post, picture or not', () => {
    expect(parse(photo('p.jpg') + body('Media is too big<br>VIEW IN TELEGRAM') + footer())).toBeNull();
  });

  it('a picture alone gives a post with empty text', () => {
    const post = parse(photo('p.jpg') + footer())!;
    expect(post.text).toBe('');
    expect(post.displayTitle).toBe('[image]');
  });

  it('no text and no picture give no post', () => {
    const document = '<a class="tgme_widget_message_document_wrap" href="https://t.me/chan/7"><div class="tgme_widget_message_document_title">list.pdf</div></a>';
    expect(parse(document + footer())).toBeNull();
  });
});

describe('polls', () => {
  const option = (text: string, percent: string) =>
    `<div class="tgme_widget_message_poll_option"><div class="tgme_widget_message_poll_option_percent">${percent}</div>` +
    `<div class="tgme_widget_message_poll_option_value"><div class="tgme_widget_message_poll_option_text">${text}</div><div class="tgme_widget_message_poll_option_bar"></div></div></div>`;
  const poll = (question: string, ...options: string[]) =>
    `<div class="tgme_widget_message_poll js-poll"><div class="tgme_widget_message_poll_question">${question}</div>` +
    `<div class="tgme_widget_message_poll_type">Anonymous poll</div><div class="tgme_widget_message_poll_options">${options.join('')}</div></div>`;

  it.each([
    ['question and options', poll('Best phone?', option('Android', '58%'), option('iPhone', '42%')), 'Best phone?\nAndroid – 58%\niPhone – 42%'],
    ['an option without a share yet', poll('Ready?', option('Yes', '')), 'Ready?\nYes'],
    ['markup in the question stays text', poll(`${emoji('🔥')} Hot &lt;b&gt;or&lt;/b&gt; not?`, option('Hot', '100%')), '🔥 Hot <b>or</b> not?\nHot – 100%'],
    ['a caption before the poll', body('Vote below') + poll('Which?', option('A', '1%')), 'Vote below\nWhich?\nA – 1%'],
  ])('%s', (_case, inner, text) => {
    const post = parse(inner + footer())!;
    expect(post.text).toBe(text);
  });

  it('shows a poll as a list, its texts as text', () => {
    const post = parse(poll('<b onclick="x()">Q</b> &lt;img src=x onerror=alert(1)&gt;', option('A &amp; B', '60%')) +
      '<div class="tgme_widget_message_footer"><span class="tgme_widget_message_voters">12 votes</span></div>')!;
    const holder = document.createElement('div');
    holder.innerHTML = post.contentHtml;
    expect(holder.querySelector('.mc-poll-question')!.textContent).toBe('Q <img src=x onerror=alert(1)>');
    expect(holder.querySelectorAll('img, [onclick]')).toHaveLength(0);
    expect(holder.querySelector('li')!.innerHTML).toBe('<span class="mc-poll-percent">60%</span> A &amp; B');
    expect(holder.querySelector('.mc-poll-voters')!.textContent).toBe('12 votes');
  });
});

describe('videos the preview page cannot play', () => {
  const thumb = (cls: string, name: string) => `<i class="${cls}" style="background-image:url('${CDN}/${name}')"></i>`;
  const label = (text: string) => `<div class="message_media_not_supported_wrap"><div class="message_media_not_supported"><div class="message_media_not_supported_label">${text}</div><span class="message_media_view_in_telegram">VIEW IN TELEGRAM</span></div></div>`;
  const player = (classes: string, inner: string) => `<a class="${classes}" href="https://t.me/chan/7">${inner}</a>`;
  const too = 'Media is too big';

  it.each([
    // [case, markup, plays outside, thumbnail, duration]
    ['marked not supported and labelled', player('tgme_widget_message_video_player not_supported', thumb('tgme_widget_message_video_thumb', 'a.jpg') + label(too) + '<time class="message_video_duration">48:12</time>'), true, 'a.jpg', '48:12'],
    ['marked not supported only', player('tgme_widget_message_video_player not_supported', thumb('tgme_widget_message_video_thumb', 'b.jpg')), true, 'b.jpg', ''],
    ['labelled only', player('tgme_widget_message_video_player', thumb('tgme_widget_message_video_thumb', 'c.jpg') + label(too)), true, 'c.jpg', ''],
    ['a round video', `<div class="tgme_widget_message_roundvideo_player not_supported">${thumb('tgme_widget_message_roundvideo_thumb', 'd.jpg')}<time class="tgme_widget_message_roundvideo_duration">0:32</time></div>`, true, 'd.jpg', '0:32'],
    ['without a thumbnail', player('tgme_widget_message_video_player not_supported', label(too)), true, null, ''],
    ['a playable video', player('tgme_widget_message_video_player', thumb('tgme_widget_message_video_thumb', 'e.jpg') + `<video src="${CDN}/e.mp4"></video>`), false, null, ''],
    ['a player only labelled as not supported in this browser', player('tgme_widget_message_video_player', thumb('tgme_widget_message_video_thumb', 'f.jpg') + label('This media is not supported in your browser')), false, null, ''],
    ['a too-big video inside a quoted reply', reply('quoted', 'q.jpg').replace(/<\/a>$/, `<div class="tgme_widget_message_roundvideo_player not_supported">${label(too)}</div></a>`) + body('own'), false, null, ''],
  ])('%s', (_case, inner, outside, picture, duration) => {
    const post = parse(inner + body('caption') + footer())!;
    expect({ outside: post.outsideVideo, thumb: post.videoThumb, duration: post.videoDuration })
      .toEqual({ outside, thumb: picture && `${CDN}/${picture}`, duration });
    if (outside) expect(post.hasVideo).toBe(true);
  });

  it('keeps a too-big video without a caption as a video post with its thumbnail', () => {
    const post = parse(player('tgme_widget_message_video_player not_supported', thumb('tgme_widget_message_video_thumb', 'g.jpg') + label(too)) + footer())!;
    expect([post.text, post.image, post.hasVideo, post.outsideVideo, post.url]).toEqual(['', `${CDN}/g.jpg`, true, true, 'https://t.me/chan/7']);
  });
});

describe('bodies far beyond any real post', () => {
  it.each([
    ['line breaks', 'x' + '<br>'.repeat(MAX_BODY_ELEMENTS + 5_000), (text: string) => text === 'x'],
    ['one long text', 'y'.repeat(MAX_BODY_CHARACTERS + 10_000), (text: string) => text === 'y'.repeat(MAX_BODY_CHARACTERS)],
    ['links', 'https://a.example/x '.repeat(MAX_BODY_CHARACTERS / 10), (text: string) => text.length <= MAX_BODY_CHARACTERS],
  ])('%s are read up to the limit', (_case, html, textIsCut) => {
    const post = parse(body(html) + footer())!;
    expect(textIsCut(post.text)).toBe(true);
    const holder = document.createElement('div');
    holder.innerHTML = post.contentHtml;
    expect(holder.querySelectorAll('*').length).toBeLessThanOrEqual(MAX_BODY_ELEMENTS);
    expect(holder.textContent!.length).toBeLessThanOrEqual(MAX_BODY_CHARACTERS);
  });

  it('a body at the limits is read whole', () => {
    const post = parse(body('<b>a</b>'.repeat(MAX_BODY_ELEMENTS)) + footer())!;
    expect(post.text).toBe('a'.repeat(MAX_BODY_ELEMENTS));
  });
});

describe('the content record', () => {
  it('shows the sanitised content to copies and JSON too', () => {
    const post = parse(body('<b onclick="x()">hi</b>') + footer())!;
    expect(JSON.parse(JSON.stringify(post.content))).toEqual({ html: '<b>hi</b>', link: '', views: '1.2K' });
    expect({ ...post.content }.html).toBe('<b>hi</b>');
    expect(post.contentHtml).toBe('<b>hi</b>');
  });
});

describe('picture search', () => {
  const bg = (cls: string, url: string) => `<i class="${cls}" style="background-image:url('${url}')"></i>`;
  it.each([
    ['photo wrap first, even after a preview picture', bg('link_preview_image', `${CDN}/lp.jpg`) + photo('p.jpg'), `${CDN}/p.jpg`],
    ['emoji pictures are skipped', body(emoji('🔥')) + bg('tgme_widget_message_video_thumb', `${CDN}/thumb.jpg`), `${CDN}/thumb.jpg`],
    ['protocol-relative gets https', `<a class="tgme_widget_message_photo_wrap" style="background-image:url(//cdn.example/p.jpg)"></a>`, 'https://cdn.example/p.jpg'],
    ['double quotes and spaces', `<a class="tgme_widget_message_photo_wrap" style='background-image: url("${CDN}/q.jpg")'></a>`, `${CDN}/q.jpg`],
    ['trailing emoji are cleaned', `<a class="tgme_widget_message_photo_wrap" style="background-image:url('${CDN}/e.jpg🔥☀')"></a>`, `${CDN}/e.jpg`],
    ['a wrap without a picture yields to the next', `<a class="tgme_widget_message_photo_wrap" style="width:10px"></a>` + bg('x', `${CDN}/next.jpg`), `${CDN}/next.jpg`],
    ['quoted reply pictures are skipped', reply('q', 'quoted.jpg') + body('own'), null],
    ['then a real image, made absolute', body('<img src="/pic.jpg">'), 'https://t.me/pic.jpg'],
    ['static-host and emoji images are no pictures', body(`<img src="https://telegram.org/img/x.png"><img class="emoji" src="${CDN}/e.png">text`), null],
    ['avatar and author images are no pictures', body('text'), null],
  ])('%s', (_case, inner, expected) => {
    expect(parse(inner + footer())?.image ?? null).toBe(expected);
  });
});

describe('content', () => {
  it.each([
    ['a sentence-ending URL stops before the full stop', 'Read:https://a.com/x.', [['https://a.com/x', 'https://a.com/x']]],
    ['a comma and bracket stay outside', '(http://a.com/p?q=1, more)', [['http://a.com/p?q=1', 'http://a.com/p?q=1']]],
    ['a script link becomes the page link with "#"', '<a href=" JavaScript:alert(1)">x</a>', [[`${PAGE}#`, 'x']]],
    ['a data link becomes the page link with "#"', '<a href="data:text/html,hi">x</a>', [[`${PAGE}#`, 'x']]],
    ['a bare query joins the page link', '<a href="?q=%23tag">#tag</a>', [[`${PAGE}?q=%23tag`, '#tag']]],
    ['a fragment joins the page link', '<a href="#top">top</a>', [[`${PAGE}#top`, 'top']]],
    ['a literal "&amp;" in a target becomes "&"', '<a href="https://s.com/?a=1&amp;amp;b=2">s</a>', [['https://s.com/?a=1&b=2', 's']]],
    ['a link keeps its text; URLs inside it are not linked again', '<a href="https://x.com">https://x.com</a>', [['https://x.com', 'https://x.com']]],
    ['a URL under formatting inside a link is not linked again', '<a href="https://x.com/r"><b>https://shop.com</b></a>', [['https://x.com/r', 'https://shop.com']]],
    ['a fragment written with blanks joins the page link', '<a href=" #top ">top</a>', [[`${PAGE}#top`, 'top']]],
  ])('%s', (_case, html, expected) => {
    expect(links(parse(body(html) + footer())!.contentHtml)).toEqual(expected);
  });

  it('every link opens outside, without its click handler', () => {
    const html = parse(body('<a href="https://x.com" onclick="return confirm(1)">x</a> https://y.com') + footer())!.contentHtml;
    const holder = document.createElement('div');
    holder.innerHTML = html;
    for (const a of holder.querySelectorAll('a')) {
      expect(a.getAttribute('target')).toBe('_blank');
      expect(a.getAttribute('rel')).toBe('noopener noreferrer');
      expect(a.classList.contains('text-link')).toBe(true);
      expect(a.hasAttribute('onclick')).toBe(false);
    }
  });

  it('a page URL ending in "/" joins without doubling it', () => {
    expect(links(parse(body('<a href="?q=x">x</a>') + footer(), `${PAGE}/`)!.contentHtml)).toEqual([[`${PAGE}?q=x`, 'x']]);
  });

  it('one player per distinct video source on the media hosts, with the post picture as poster', () => {
    const videos =
      `<a class="tgme_widget_message_video_player"><i class="tgme_widget_message_video_thumb" style="background-image:url('${CDN}/thumb.jpg')"></i>` +
      `<video src="//cdn1.telesco.pe/v.mp4"></video><video src="https://cdn1.telesco.pe/v.mp4"></video>` +
      `<video src="https://canary.example/v.mp4" poster="https://canary.example/p.jpg"></video>` +
      `<video poster="${CDN}/own.jpg"><source src="${CDN}/w.mp4?a=1&amp;b=2"></video>` +
      `<video src="javascript:alert(1)"></video><video><source src="data:video/mp4;base64,AAAA"></video></a>`;
    const post = parse(videos + body('clip<video src="https://cdn1.telesco.pe/inline.mp4"></video>') + footer())!;
    expect(post.hasVideo).toBe(true);
    const holder = document.createElement('div');
    holder.innerHTML = post.contentHtml;
    const players = [...holder.querySelectorAll('video')].map((v) => [v.className, v.getAttribute('src'), v.getAttribute('poster')]);
    expect(players).toEqual([
      ['mc-video', 'https://cdn1.telesco.pe/v.mp4', `${CDN}/thumb.jpg`],
      ['mc-video', `${CDN}/w.mp4?a=1&b=2`, `${CDN}/own.jpg`],
      ['mc-video', 'https://cdn1.telesco.pe/inline.mp4', `${CDN}/thumb.jpg`],
    ]);
    expect(post.contentHtml).toContain('controls playsinline preload="metadata"');
    expect(post.contentHtml.startsWith('clip<video class="mc-video"')).toBe(true); // the body's own video leaves the body
  });

  it('link preview target, views, date, URL and channel facts', () => {
    const post = parse(body('text') + `<a class="tgme_widget_message_link_preview" href="/preview">card</a>` + footer(9, '2024-05-01T13:20:30+03:00'))!;
    expect(post.content).toMatchObject({ link: 'https://t.me/preview', views: '1.2K' });
    expect(post.timestamp).toBe(1714558830000);
    expect(post.url).toBe('https://t.me/chan/9');
    expect([post.chName, post.chIcon]).toEqual(['Chan', `${CDN}/avatar.jpg`]);
  });

  it('without date link and time the post takes the page URL and no time', () => {
    const post = parse(body('text'))!;
    expect(post.url).toBe(PAGE);
    expect(post.timestamp).toBe(0);
  });

  it('a relative date link resolves against the page', () => {
    const post = parse(body('text') + '<a class="tgme_widget_message_date" href="/chan/12"><time datetime="x"></time></a>', 'http://127.0.0.1:9/s/chan')!;
    expect(post.url).toBe('http://127.0.0.1:9/chan/12');
  });
});

describe('addresses taken from the page are web addresses', () => {
  const date = (href: string) => `<a class="tgme_widget_message_date" href="${href}"><time datetime="2024-05-01T10:20:30+00:00"></time></a>`;
  const bg = (url: string) => `<a class="tgme_widget_message_photo_wrap" style="background-image:url('${url}')"></a>`;
  it.each([
    // [case, inner, field, expected]
    ['a script date link leaves the page URL', body('t') + date('javascript:alert(1)'), 'url', PAGE],
    ['a data date link leaves the page URL', body('t') + date('data:text/html,x'), 'url', PAGE],
    ['an app-scheme date link leaves the page URL', body('t') + date('tg://resolve?domain=chan'), 'url', PAGE],
    ['a script link preview gives no link', body('t') + `<a class="tgme_widget_message_link_preview" href="javascript:alert(1)">card</a>`, 'link', ''],
    ['a script background yields to the next picture', bg('javascript:alert(1)') + photo('p.jpg'), 'image', `${CDN}/p.jpg`],
    ['a relative background resolves against the page', bg('/file/p.jpg'), 'image', 'https://t.me/file/p.jpg'],
    ['a script image is no picture', body('t<img src="javascript:alert(1)">'), 'image', null],
    ['a data image is no picture', body('t<img src="data:image/png;base64,AAAA">'), 'image', null],
    ['a blank image source is no picture', body('t<img src=" ">'), 'image', null],
  ])('%s', (_case, inner, field, expected) => {
    const post = parse(inner)!;
    const values = { url: post.url, link: post.content.link, image: post.image };
    expect(values[field as keyof typeof values]).toBe(expected);
  });
});

describe('ChannelPage', () => {
  const page = (inner: string) => new ChannelPage(new DOMParser().parseFromString(`<html><body>${inner}</body></html>`, 'text/html'));
  const more = (href: string) => `<div class="js-messages_more_wrap"><a href="${href}" class="tme_messages_more"></a></div>`;

  it.each([
    ['no more-link', '', null],
    ['a path', more('/s/chan?before=50'), 'https://t.me/s/chan?before=50'],
    ['a path without leading slash', more('s/chan?before=50'), 'https://t.me/s/chan?before=50'],
    ['an absolute link', more('https://t.me/s/chan?before=50'), 'https://t.me/s/chan?before=50'],
    ['a link to newer posts', more('/s/chan?after=50'), null],
    ['"after=" anywhere in the query', more('/s/chan?before=50&after=10'), null],
    ['older link first, newer last', more('/s/chan?before=50') + '<p>posts</p>' + more('/s/chan?after=70'), 'https://t.me/s/chan?before=50'],
    ['only the first link counts', more('/s/chan?after=70') + more('/s/chan?before=50'), null],
    ['a more-link without target', '<a class="tme_messages_more"></a>', null],
    // The page names what is fetched next: never a host other than the preview origin.
    ['a link to another host', more('https://evil.example/s/chan?before=50'), null],
    ['a link to the local network', more('http://192.168.1.1/admin?before=50'), null],
    ['the preview host without https', more('http://t.me/s/chan?before=50'), null],
    ['the preview host on another port', more('https://t.me:8443/s/chan?before=50'), null],
    ['a host that only begins like the preview host', more('https://t.me.evil.example/s/chan?before=50'), null],
    ['a link with another scheme', more('httpx://t.me/s/chan?before=50'), null],
    ['a protocol-relative path stays on the preview host', more('//evil.example/s/chan'), 'https://t.me//evil.example/s/chan'],
  ])('next page with %s', (_case, inner, expected) => {
    expect(page(inner).chNextUrl).toBe(expected);
  });

  it('makes a more-link absolute on the configured preview host', () => {
    overrideConfig({ previewOrigin: 'http://127.0.0.1:8123' });
    expect(page(more('/s/chan?before=50')).chNextUrl).toBe('http://127.0.0.1:8123/s/chan?before=50');
  });

  it.each([
    ['<div class="tgme_channel_info_header_title"><span dir="auto">  Tech  </span></div>', 'Tech'],
    ['<div class="tgme_channel_info_header_title"> </div>', 'Unknown channel'],
    ['', 'Unknown channel'],
  ])('channel name of %j is %j', (inner, expected) => {
    expect(page(inner).chName).toBe(expected);
  });

  it.each([
    ['https://cdn/a.jpg', 'https://cdn/a.jpg'],
    ['//cdn/a.jpg', 'https://cdn/a.jpg'],
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    [' ', null],
  ])('avatar source %j gives %j', (src, expected) => {
    expect(page(`<i class="tgme_page_photo_image"><img src="${src}"></i>`).chImage).toBe(expected);
  });

  it('avatar from the first matching picture, none without one', () => {
    const header = '<i class="tgme_page_photo_image"><img src="https://cdn/top.jpg"></i><div class="tgme_channel_info_header_image"><img src="https://cdn/info.jpg"></div>';
    expect(page(header).chImage).toBe('https://cdn/top.jpg');
    expect(page('<p>none</p>').chImage).toBeNull();
  });
});
