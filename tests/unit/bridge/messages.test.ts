// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sendMessage, useNotificationQuestion } from '../../../pages/common/services/bridge/messages';
import { storage } from '../../../pages/common/services/bridge/storage';
import { useStorage } from '../../../pages/common/services/store-access';
import { installFakeHost, removeFakeHost, settle, type FakeHost } from './fake-host';

let host: FakeHost;
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  localStorage.clear();
  host = installFakeHost();
});

afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('fetchUrl', () => {
  it.each<[string, () => unknown, Record<string, unknown>]>([
    ['a body', () => '<html>posts</html>', { success: true, data: '<html>posts</html>' }],
    ['an empty body', () => '', { success: true, data: '' }],
    ['a host error', () => Promise.reject('HTTP 404'), { success: false, error: 'HTTP 404' }],
    ['an exception', () => { throw new Error('timed out'); }, { success: false, error: 'timed out' }],
  ])('answers %s from the host', async (_name, reply, expected) => {
    host.handlers.fetch_url = reply;
    expect(await sendMessage({ action: 'fetchUrl', url: 'https://t.me/s/news', timeout: 15000 })).toEqual(expected);
    expect(host.callsOf('fetch_url')).toEqual([{ url: 'https://t.me/s/news', timeoutMs: 15000 }]);
  });

  it('logs a host failure', async () => {
    host.handlers.fetch_url = () => Promise.reject('connection refused');
    await sendMessage({ action: 'fetchUrl', url: 'u', timeout: 1 });
    expect(errors).toHaveBeenCalledWith('Host fetch_url failed:', 'connection refused');
  });

  it('fails as an answer when there is no host at all', async () => {
    removeFakeHost();
    const answer = await sendMessage<{ success: boolean; error: string }>({ action: 'fetchUrl', url: 'u', timeout: 1 });
    expect(answer).toEqual({ success: false, error: 'host bridge unavailable' });
  });

  it('answers each fetch when its host reply comes, in any order', async () => {
    const release: Record<string, (body: string) => void> = {};
    host.handlers.fetch_url = (args) => new Promise((resolve) => { release[String(args.url)] = resolve; });
    const first = sendMessage({ action: 'fetchUrl', url: 'a', timeout: 1 });
    const second = sendMessage({ action: 'fetchUrl', url: 'b', timeout: 1 });
    await settle();
    release.b('B');
    expect(await second).toEqual({ success: true, data: 'B' });
    release.a('A');
    expect(await first).toEqual({ success: true, data: 'A' });
  });
});

describe('other messages', () => {
  it.each<[string, unknown, Record<string, unknown>]>([
    ['no message', undefined, {}],
    ['a null message', null, {}],
    ['an unknown action', { action: 'getTabs' }, {}],
    ['a message without action', { url: 'x' }, {}],
  ])('%s gets an empty record', async (_name, message, expected) => {
    expect(await sendMessage(message as never)).toEqual(expected);
    expect(host.calls).toEqual([]);
  });

  it('openTab routes the URL and answers success', async () => {
    expect(await sendMessage({ action: 'openTab', url: 'https://example.com/a' })).toEqual({ success: true });
    expect(host.callsOf('opener:open-url')).toEqual([{ url: 'https://example.com/a' }]);
  });

  it('openOptions routes the settings page on the topics section and answers an empty record', async () => {
    expect(await sendMessage({ action: 'openOptions' })).toEqual({});
    expect(host.callsOf('window:create')).toEqual([
      expect.objectContaining({ label: 'options-window', url: `${location.origin}/options/options.html#topics` }),
    ]);
  });

  it('logs the message and answers a callback later, never before returning', async () => {
    const log = vi.mocked(console.log);
    const order: string[] = [];
    await new Promise<void>((resolve) => {
      sendMessage({ action: 'nothing' }, (answer) => { order.push(`callback ${JSON.stringify(answer)}`); resolve(); });
      order.push('returned');
    });
    expect(order).toEqual(['returned', 'callback {}']);
    expect(log).toHaveBeenCalledWith('sendMessage:', { action: 'nothing' });
  });
});

describe('showNotify', () => {
  type Decision = 'granted' | 'denied' | 'default';
  let decision: Decision;
  let asked: number;

  function hostWith(answer: boolean | null, showFails = false): void {
    host.handlers['notifications:decision'] = () => decision;
    host.handlers['notifications:decide'] = ({ allowed }) => {
      decision = allowed === null ? 'default' : allowed ? 'granted' : 'denied';
      return decision;
    };
    host.handlers['notifications:show'] = () => (showFails ? Promise.reject('notifications: the desktop did not take the notification') : true);
    useNotificationQuestion(async () => {
      asked += 1;
      return answer;
    });
  }

  beforeEach(() => {
    asked = 0;
  });
  afterEach(() => useNotificationQuestion(null));

  it.each<[Decision, boolean | null, number, boolean, Decision]>([
    // decision before, answer to the question, questions asked, shown, decision after
    ['granted', true, 0, true, 'granted'],
    ['default', true, 1, true, 'granted'],
    ['default', false, 1, false, 'denied'],
    ['default', null, 1, false, 'default'],
    ['denied', true, 0, false, 'denied'],
  ])('with decision %s (answer %s) asks %i time(s); shown: %s', async (before, answer, questions, shown, after) => {
    decision = before;
    hostWith(answer);
    const reply = await sendMessage({ action: 'showNotify', title: 'News: sale', message: 'Sale today' });
    expect(reply).toEqual({ success: shown });
    expect(asked).toBe(questions);
    expect(decision).toBe(after);
    expect(host.callsOf('notifications:show')).toEqual(shown ? [{ title: 'News: sale', body: 'Sale today', tag: expect.any(String), action: 'Open' }] : []);
  });

  it('asks once for alerts due together, and not again in this window once the question was closed', async () => {
    decision = 'default';
    hostWith(null);
    const replies = await Promise.all([1, 2, 3].map((n) => sendMessage({ action: 'showNotify', title: `t${n}`, message: 'm' })));
    expect(replies).toEqual([{ success: false }, { success: false }, { success: false }]);
    await sendMessage({ action: 'showNotify', title: 't4', message: 'm' });
    expect(asked).toBe(1);
  });

  it('answers success false when the desktop does not take it, and opens the post when one is clicked', async () => {
    decision = 'granted';
    hostWith(true, true);
    expect(await sendMessage({ action: 'showNotify', title: 't', message: 'm', url: 'https://example.org/deals/7' })).toEqual({ success: false });
    expect(errors).toHaveBeenCalledWith('showNotify failed:', expect.anything());

    hostWith(true);
    expect(await sendMessage({ action: 'showNotify', title: 't', message: 'm', url: 'https://example.org/deals/8' })).toEqual({ success: true });
    const [{ tag }] = host.callsOf('notifications:show').slice(-1);
    host.emit('notification-clicked', { tag });
    await settle();
    expect(host.callsOf('opener:open-url')).toEqual([{ url: 'https://example.org/deals/8' }]);
  });
});

describe('forgetNotified', () => {
  it('takes ids back out of the store, so they count as new again', async () => {
    await sendMessage({ action: 'storeNotified', ids: ['a', 'b', 'c'] });
    expect(await sendMessage({ action: 'forgetNotified', ids: ['b', 'x'] })).toEqual({ success: true });
    expect(await sendMessage({ action: 'storeNotified', ids: ['a', 'b'] })).toEqual({ newIds: ['b'] });
  });
});

describe('storeNotified', () => {
  it('answers the ids not recorded before, and records them', async () => {
    expect(await sendMessage({ action: 'storeNotified', ids: ['a', 'b', 'a'] })).toEqual({ newIds: ['a', 'b'] });
    expect(await sendMessage({ action: 'storeNotified', ids: ['b', 'c'] })).toEqual({ newIds: ['c'] });
    expect(await storage.get('tt_0002')).toEqual({ tt_0002: ['a', 'b', 'c'] });
  });

  it('answers the new ids when the storage fails', async () => {
    const failing = {
      get: async () => { throw new Error('disk full'); },
      set: async () => { throw new Error('disk full'); },
      remove: async () => undefined,
      onChanged: { addListener: () => undefined },
    };
    useStorage(failing);
    try {
      expect(await sendMessage({ action: 'storeNotified', ids: ['x', 'x'] })).toEqual({ newIds: ['x'] });
    } finally {
      useStorage(null);
    }
  });
});
