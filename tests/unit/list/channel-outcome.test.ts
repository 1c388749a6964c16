// @vitest-environment happy-dom
// @vitest-environment-options {"settings":{"disableCSSFileLoading":true,"disableIframePageLoading":true,"disableJavaScriptFileLoading":true,"handleDisabledFileLoadingAsSuccess":true}}
// How a channel's page was read, as the sidebar shows it: a preview page, the plain page of a
// channel without public preview, the page of a username that does not exist, or no page.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { get } from 'node:http';
import { overrideConfig, resetConfig } from '../../../pages/common/base/config';
import { Channel } from '../../../pages/common/model/channel';
import type { PageFetchAnswer } from '../../../pages/common/services/bridge/page-fetch';
import { DateLimitedFlow } from '../../../pages/main/services/batch-flow';
import { type ChannelOutcome, MAX_PAGE_CHARACTERS, MAX_PAGE_TAGS, MAX_POST_DEPTH, MAX_POST_ELEMENTS, readChannelPage } from '../../../pages/main/services/channel-page';
import { fixHappyDomForPurify } from '../../support/happy-dom-purify';
import { readingRoutes } from '../../support/reading-channels';
import { startServer, type TestServer } from '../../support/server.mjs';

let server: TestServer;

beforeAll(async () => {
  fixHappyDomForPurify();
  server = await startServer({ extraRoutes: readingRoutes as never });
  overrideConfig({ previewOrigin: server.url });
});

afterAll(async () => {
  resetConfig();
  await server.close();
});

/** The page fetch's contract with its reason: any status is a page; redirects are followed. */
function fetchAnswer(url: string, timeout = 10000): Promise<PageFetchAnswer> {
  return new Promise((resolve) => {
    const request = get(url, { timeout }, (response) => {
      if (response.statusCode && response.statusCode >= 300 && response.statusCode < 400 && response.headers.location) {
        response.resume();
        resolve(fetchAnswer(new URL(response.headers.location, url).href, timeout));
        return;
      }
      response.setEncoding('utf8');
      let body = '';
      response.on('data', (chunk: string) => (body += chunk));
      response.on('end', () => resolve(body === '' ? { error: 'empty answer' } : { text: body }));
    });
    request.on('timeout', () => request.destroy(new Error(`error sending request for url (${url})`)));
    request.on('error', (error) => resolve({ error: error.message }));
  });
}

describe('reading a channel page', () => {
  it.each<[string, string, ChannelOutcome, number]>([
    ['a preview page, with the channel\'s title', '/s/dealsil', { kind: 'ok', title: 'דילים ישראל' }, 13],
    ['a preview page without posts', '/s/quietchan', { kind: 'no-posts', cause: 'none', title: 'Quiet Channel' }, 0],
    ['the plain page a channel without preview redirects to', '/s/nopreview', { kind: 'no-preview', title: 'Closed Deals Club' }, 0],
    ['the page of a username that does not exist', '/s/nosuchchannel', { kind: 'no-channel' }, 0],
    ['an error page', '/status/502?body=%3Chtml%3E%3Cbody%3EBad%20gateway%3C%2Fbody%3E%3C%2Fhtml%3E', { kind: 'failed', reason: 'the answer is not a channel page' }, 0],
    ['an empty answer', '/empty', { kind: 'failed', reason: 'empty answer' }, 0],
  ])('%s', async (_case, path, outcome, count) => {
    const read = await readChannelPage(`${server.url}${path}`, 5000, fetchAnswer);
    expect(read.outcome).toEqual(outcome);
    expect(read.result.messages.length).toBe(count);
  });

  it('a body the host stopped reading at the page limit is a page too large, not a failure', async () => {
    const tooLarge = async () => ({ error: `error reading a response body larger than 1536 KiB for url (${server.url}/s/huge)` });
    expect((await readChannelPage(`${server.url}/s/huge`, 5000, tooLarge)).outcome).toEqual({ kind: 'too-large' });
  });

  it('a time-out names its reason', async () => {
    const read = await readChannelPage(`${server.url}/s/dealsil?delay=1000`, 100, fetchAnswer);
    expect(read.outcome.kind).toBe('failed');
    expect((read.outcome as { reason: string }).reason).toContain('error sending request');
  });
});

/** A preview page of the given post bodies. */
function pageOf(bodies: string[]): string {
  const posts = bodies.map((body, index) => `<div class="tgme_widget_message_wrap"><div class="tgme_widget_message" data-post="big/${index + 1}">
    <div class="tgme_widget_message_text" dir="auto">${body}</div>
    <a class="tgme_widget_message_date" href="https://t.me/big/${index + 1}"><time datetime="2024-05-01T10:20:30+00:00">10:20</time></a></div></div>`);
  return `<html><body><div class="tgme_channel_info_header_title">Big</div><section class="tgme_channel_history">${posts.join('')}</section></body></html>`;
}

describe('pages and posts beyond what is read', () => {
  const real = 'A real post with a link https://shop.example/a and <b>bold</b> text';
  it.each<[string, string, ChannelOutcome, number]>([
    ['a page of too many characters', pageOf(['x'.repeat(MAX_PAGE_CHARACTERS)]), { kind: 'too-large' }, 0],
    ['a page of too many tags', pageOf(['x' + '<br>'.repeat(MAX_PAGE_TAGS)]), { kind: 'too-large' }, 0],
    ['a post of too many elements', pageOf(['x' + '<br>'.repeat(MAX_POST_ELEMENTS + 1)]), { kind: 'no-posts', cause: 'too-large', title: 'Big' }, 0],
    ['a post nested too deep', pageOf(['<span>'.repeat(MAX_POST_DEPTH + 1) + 'deep']), { kind: 'no-posts', cause: 'too-large', title: 'Big' }, 0],
    ['a post of too much text', pageOf(['y'.repeat(70_000)]), { kind: 'no-posts', cause: 'too-large', title: 'Big' }, 0],
    ['posts with nothing to show', pageOf(['', '<br><br>']), { kind: 'no-posts', cause: 'empty', title: 'Big' }, 0],
    ['a post beyond the limits beside real ones', pageOf([real, '<span>'.repeat(MAX_POST_DEPTH + 1) + 'deep', real]), { kind: 'ok', title: 'Big' }, 2],
    ['a post just within the limits', pageOf(['<span>'.repeat(MAX_POST_DEPTH - 2) + 'deep' + '<br>'.repeat(MAX_POST_ELEMENTS - MAX_POST_DEPTH - 1)]), { kind: 'ok', title: 'Big' }, 1],
  ])('%s', async (_case, text, outcome, count) => {
    const read = await readChannelPage('https://t.me/s/big', 5000, async () => ({ text }));
    expect(read.outcome).toEqual(outcome);
    expect(read.result.messages.length).toBe(count);
  });
});

describe('the reading flow reports every channel of a start', () => {
  it('once per channel, in batch order, and not for a superseded start', async () => {
    const seen: Array<[string, string]> = [];
    const flow = new DateLimitedFlow({ ef_fetchDateLimit: 0 }, 2, {
      reader: (url, timeout) => readChannelPage(url, timeout, fetchAnswer),
      onOutcome: (channel, outcome) => seen.push([channel.name, outcome.kind]),
    });
    const channels = ['dealsil', 'nopreview', 'nosuchchannel', 'missing'].map((name) => Channel.fromUrlName(`${server.url}/s/${name}`, name));
    const posts = await flow.start(channels);
    expect(posts.length).toBe(13);
    expect(seen).toEqual([['dealsil', 'ok'], ['nopreview', 'no-preview'], ['nosuchchannel', 'no-channel'], ['missing', 'failed']]);

    seen.length = 0;
    const slow = flow.start([Channel.fromUrlName(`${server.url}/s/dealsil?delay=300`, 'slow')]);
    await flow.start([Channel.fromUrlName(`${server.url}/s/quietchan`, 'quiet')]);
    await slow;
    expect(seen).toEqual([['quiet', 'no-posts']]);
  });

  it('a fetcher that rejects is a failure with its reason', async () => {
    const seen: ChannelOutcome[] = [];
    const flow = new DateLimitedFlow({ ef_fetchDateLimit: 0 }, 7, {
      fetcher: () => Promise.reject(new Error('network down')),
      onOutcome: (_channel, outcome) => seen.push(outcome),
    });
    expect(await flow.start([Channel.fromUrlName(`${server.url}/s/dealsil`, 'd')])).toEqual([]);
    expect(seen).toEqual([{ kind: 'failed', reason: 'network down' }]);
  });
});
