// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from 'vitest';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { sanitizeHtml } from '../../../pages/main/model/content-sanitizer';

beforeAll(() => fixHappyDomForPurify());

describe('sanitizeHtml', () => {
  it.each([
    ['formatting', '<b>b</b><i>i</i><u>u</u><s>s</s><code>c</code><pre>p</pre><blockquote>q</blockquote><br>'],
    ['rewritten links', '<a href="https://x.com/?a=1&amp;b=2" target="_blank" rel="noopener noreferrer" class="text-link">x</a>'],
    ['pictures of the media hosts', '<img src="https://cdn4.telesco.pe/file/p.jpg"><img src="https://cdn1.cdn-telegram.org/a.jpg"><img src="https://telegram.org/img/e.png">'],
    ['pictures of the preview origin', '<img src="https://t.me/i/userpic/320/x.jpg">'],
    ['harmless styles', '<span style="color: red; font-weight: bold; background-color: rgb(1, 2, 3)">x</span>'],
  ])('keeps %s', (_case, html) => {
    expect(sanitizeHtml(html)).toBe(html);
  });

  it.each([
    ['custom emoji wrappers', '<tg-emoji emoji-id="5">🔥</tg-emoji> hot', '🔥 hot'],
    ['spoilers', '<tg-spoiler>secret</tg-spoiler>', 'secret'],
    ['handlers after a removed element', '<script>x()</script><b onclick="y()">b</b><embed src="z"><i onmouseover="w()">i</i>', '<b>b</b><i>i</i>'],
    ['forms with their content', 'a<form><input value="x"><button>go</button></form>b', 'ab'],
    ['data pictures', '<img src="data:image/png;base64,AAAA">', '<img>'],
    ['data addresses hidden by blanks', '<a href=" d&#x09;ata:text/html,x">x</a>', '<a>x</a>'],
    ['script addresses hidden by entities', '<a href="&#x6A;avascript:alert(1)">x</a>', '<a>x</a>'],
    ['element ids and names', '<div id="mv-overlay"><a name="top" id="x">t</a></div>', '<div><a>t</a></div>'],
    ['frames by source document', '<iframe srcdoc="&lt;script&gt;alert(1)&lt;/script&gt;"></iframe>ok', 'ok'],
    // Nothing left may make the window ask another host for anything.
    ['emoji backgrounds', `<i class="emoji" style="background-image:url('//telegram.org/img/emoji/40/F09F94A5.png')"><b>🔥</b></i>`, '<i class="emoji"><b>🔥</b></i>'],
    ['pictures of other hosts', '<img src="https://canary.example/a.png" alt="a"><img src="http://cdn4.telesco.pe/p.jpg"><img src="https://telesco.pe.canary.example/p.jpg">', '<img alt="a"><img><img>'],
    ['relative pictures', '<img src="/local.png"><img src="//canary.example/a.png">', '<img><img>'],
    ['picture sets', '<img srcset="https://canary.example/a.png 2x"><picture><source srcset="https://canary.example/b.png"><img src="https://canary.example/c.png"></picture>', '<img><img>'],
    ['addresses in styles', '<b style="background-image:url(https://canary.example/a)">b</b><i style="border-image: url(x) 30; content: url(y); cursor: url(z), auto; list-style-image: url(w); mask: url(v)">i</i>', '<b>b</b><i>i</i>'],
    ['styles that hide an address', '<b style="color: u\\72l(https://canary.example/a); background-color: red">b</b><i style="color: red; background: image-set(\'x\' 1x)">i</i>', '<b style="background-color: red">b</b><i style="color: red">i</i>'],
    ['layout styles', '<div style="position: fixed; inset: 0; z-index: 99; width: 800px">x</div>', '<div>x</div>'],
    ['table backgrounds', '<table background="https://canary.example/t"><tbody><tr><td background="https://canary.example/d">x</td></tr></tbody></table>', '<table><tbody><tr><td>x</td></tr></tbody></table>'],
    ['media elements', 'a<audio src="https://canary.example/a.mp3" autoplay></audio><video src="https://cdn4.telesco.pe/v.mp4" poster="https://canary.example/p"><track src="https://canary.example/t.vtt"></video>b', 'ab'],
    ['loading inputs and links', '<input type="image" src="https://canary.example/i"><link rel="stylesheet" href="https://canary.example/s.css"><object data="https://canary.example/o"></object><embed src="https://canary.example/e">x', 'x'],
    ['link pings', '<a href="https://shop.example/" ping="https://canary.example/p">x</a>', '<a href="https://shop.example/">x</a>'],
  ])('reduces %s', (_case, html, expected) => {
    expect(sanitizeHtml(html)).toBe(expected);
  });

  it('gives empty for empty', () => {
    expect(sanitizeHtml('')).toBe('');
  });
});
