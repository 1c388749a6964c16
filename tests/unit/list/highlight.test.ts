// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
// Highlight markup: texts are always escaped, only sanitised content is markup, search terms and
// highlight words wrapped without overlaps, longest first.
import { beforeAll, describe, expect, it } from 'vitest';
import { escapeText, Highlighter, HighlightPattern, SanitisedContent, withLineBreaks } from '../../../pages/main/model/highlight';
import { parsePriceTerm } from '../../../pages/common/model/price-term';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';

beforeAll(() => fixHappyDomForPurify());

const H = 'tv-cell-title-highlight';
const S = `${H} tv-highlight-search`;

describe('highlighting plain text', () => {
  it.each<[string, string[], string[], string, string]>([
    ['a highlight word, case-insensitively', [], ['Deal'], 'Hot DEAL today', `Hot <span class="${H}">DEAL</span> today`],
    ['a search term gets the search class', ['deal'], [], 'a deal', `a <span class="${S}">deal</span>`],
    ['the longer pattern wins where they overlap', [], ['air', 'airpods'], 'AirPods air', `<span class="${H}">AirPods</span> <span class="${H}">air</span>`],
    ['a word of digits also takes a leading plus', [], ['972'], '+972 and 972', `<span class="${H}">+972</span> and <span class="${H}">972</span>`],
    ['special characters match literally', [], ['c++ (new)'], 'c++ (new) cc', `<span class="${H}">c++ (new)</span> cc`],
    ['a match equal to a search term only by case still is the search', ['iphone'], ['IPHONE'], 'iPhone', `<span class="${S}">iPhone</span>`],
    ['a highlight word that contains the term is no search match', ['pod'], ['airpods'], 'airpods pod', `<span class="${H}">airpods</span> <span class="${S}">pod</span>`],
    ['blank words are ignored', [], ['', '  ', 'x'], 'x y', `<span class="${H}">x</span> y`],
    ['markup characters in the text are shown literally', [], ['b'], '<b>&"\'', `&lt;<span class="${H}">b</span>&gt;&amp;&quot;&#39;`],
    ['markup characters in a word stay text', [], ['<img src=x onerror=alert(1)>'], 'a <img src=x onerror=alert(1)> b',
      `a <span class="${H}">&lt;img src=x onerror=alert(1)&gt;</span> b`],
  ])('%s', (_case, terms, words, text, expected) => {
    const highlighter = new Highlighter(() => words, () => terms);
    let seen: [string, boolean] | null = null;
    const markup = highlighter.highlight(text, (result, matched) => (seen = [result, matched]));
    expect(markup).toBe(expected);
    expect(seen).toEqual([expected, true]);
  });

  it.each([
    ['no words and no terms', [], 'plain <b>'],
    ['an empty text', ['x'], ''],
  ])('with %s the text comes back escaped and unmatched', (_case, words, text) => {
    const highlighter = new Highlighter(() => words, () => []);
    let matched: boolean | null = null;
    expect(highlighter.highlight(text, (_m, found) => (matched = found))).toBe(escapeText(text));
    expect(matched).toBe(false);
  });

  it('a title that looks like markup is never parsed as markup', () => {
    // The old rule took any text with "<" and ">" for markup; now only the type decides.
    const highlighter = new Highlighter(() => ['sale'], () => []);
    const title = '<img src=x onerror="window.__hit=1"> sale';
    const box = document.createElement('div');
    box.innerHTML = highlighter.highlight(title);
    expect(box.querySelector('img')).toBeNull();
    expect(box.textContent).toBe(title);
  });

  it('line breaks of plain text become breaks after escaping', () => {
    expect(withLineBreaks(escapeText('a<\nb\r\nc'))).toBe('a&lt;<br>b<br>c');
  });
});

describe('highlighting sanitised content', () => {
  const highlighter = new Highlighter(() => ['deal'], () => ['href']);

  it('marks only text nodes, never attributes or tags', () => {
    const content = SanitisedContent.of({ contentHtml: '<a href="https://deal.example/href">a deal &amp; more</a><br>href' });
    let matched = false;
    const markup = highlighter.highlight(content, (_m, found) => (matched = found));
    const box = document.createElement('div');
    box.innerHTML = markup;
    expect(box.querySelector('a')!.getAttribute('href')).toBe('https://deal.example/href');
    expect([...box.querySelectorAll('span')].map((span) => [span.className, span.textContent])).toEqual([
      [H, 'deal'],
      [S, 'href'],
    ]);
    expect(box.textContent).toBe('a deal & morehref');
    expect(matched).toBe(true);
  });

  it('text inside the content that looks like markup stays text', () => {
    const content = SanitisedContent.of({ contentHtml: '<p>&lt;script&gt;deal&lt;/script&gt;</p>' });
    const box = document.createElement('div');
    box.innerHTML = highlighter.highlight(content);
    expect(box.querySelector('script')).toBeNull();
    expect(box.textContent).toBe('<script>deal</script>');
  });

  it('content without a match comes back unchanged', () => {
    const content = SanitisedContent.of({ contentHtml: '<b>nothing</b> here' });
    expect(highlighter.highlight(content)).toBe('<b>nothing</b> here');
  });

  it('banner markup is sanitised on the way in', () => {
    const content = SanitisedContent.sanitise('<div onclick="x()">hi<script>evil()</script><object data="x"></object><embed src="x"><a href="javascript:x">l</a></div>');
    const box = document.createElement('div');
    box.innerHTML = content.html;
    expect(box.querySelectorAll('script, object, embed, [onclick]').length).toBe(0);
    expect(box.querySelector('a')?.getAttribute('href') ?? null).toBeNull();
  });
});

describe('matching a post without markup', () => {
  it.each<[string, string[], string | null, string, boolean]>([
    ['in a text', ['a deal'], null, 'deal', true],
    ['in the content text', [], '<b>great deal</b>', 'deal', true],
    ['not in an attribute of the content', [], '<a href="https://deal.example">shop</a>', 'deal', false],
    ['an escaped character in the content', [], 'tom &amp; jerry', 'tom & jerry', true],
  ])('%s', (_case, texts, html, word, expected) => {
    const highlighter = new Highlighter(() => [word], () => []);
    const content = html === null ? undefined : SanitisedContent.of({ contentHtml: html });
    expect(highlighter.matches(texts, content)).toBe(expected);
  });

  it('builds no pattern without words and terms', () => {
    expect(HighlightPattern.build([], ['', ' '])).toBeNull();
  });
});

describe('highlighting follows the query language', () => {
  it.each<[string, string[], string[], string, string]>([
    ['a Cyrillic search term in another case', ['квартира'], [], 'КВАРТИРА в центре', `<span class="${S}">КВАРТИРА</span> в центре`],
    ['a search term finds decomposed text, shown composed', ['café'], [], 'cafe\u0301!', `<span class="${S}">café</span>!`],
    ['a term of two words spans the punctuation between them', ['wi fi'], [], 'Wi-Fi router', `<span class="${S}">Wi-Fi</span> router`],
    ['a Persian term spans the ZWNJ', ['می خواهم'], [], 'من می\u200Cخواهم', `من <span class="${S}">می\u200Cخواهم</span>`],
    ['a digits term with its plus is still the search', ['972'], [], '+972', `<span class="${S}">+972</span>`],
    ['either side of a highlight word', [], ['דחוף | urgent'], 'urgent דחוף', `<span class="${H}">urgent</span> <span class="${H}">דחוף</span>`],
    ['a price condition marks no text', ['sale'], ['₪<100'], 'sale ₪<100', `<span class="${S}">sale</span> ₪&lt;100`],
  ])('%s', (_case, terms, words, text, expected) => {
    expect(new Highlighter(() => words, () => terms).highlight(text)).toBe(expected);
  });

  it('price conditions of the search and of the highlight words mark prices and posts', () => {
    const search = parsePriceTerm('₪<5000');
    const highlighter = new Highlighter(() => ['$>=100 | urgent'], () => [], () => (search ? [search] : []));
    expect([highlighter.priceHighlight('ILS', 4999), highlighter.priceHighlight('ILS', 5000), highlighter.priceHighlight('USD', 4999)]).toEqual([true, false, true]);
    expect(highlighter.priceHighlight('USD', 99)).toBe(false);
    expect(highlighter.matches(['nothing'], undefined, { pricesILS: [6000, 4500] })).toBe(true);
    expect(highlighter.matches(['nothing'], undefined, { pricesILS: [6000], pricesUSD: [50] })).toBe(false);
  });
});
