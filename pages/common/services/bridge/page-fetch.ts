// The page fetch service: one HTTP GET through the host, yielding the body text or nothing.
import { Logger } from '../../base/logger';
import { MessageAction, sendMessage, type FetchUrlAnswer } from './messages';

/** The body text, or why there is none. */
export type PageFetchAnswer = { text: string } | { error: string };

/**
 * The body of `url`, or the reason it could not be read (an empty body is a failure); with
 * `maxBytes`, a larger body is not read at all. Never throws.
 */
export async function fetchPageAnswer(url: string, timeout = 10000, maxBytes?: number): Promise<PageFetchAnswer> {
  let answer: Partial<FetchUrlAnswer> | undefined;
  try {
    const limit = maxBytes === undefined ? {} : { maxBytes };
    answer = await sendMessage<FetchUrlAnswer>({ action: MessageAction.FetchUrl, url, timeout, ...limit });
  } catch {
    answer = undefined;
  }
  if (answer?.success === true && typeof answer.data === 'string' && answer.data !== '') return { text: answer.data };
  const error = answer && answer.success === false ? answer.error : undefined;
  Logger.warn('Fetch failed:', error ?? 'no response');
  if (answer?.success === true) return { error: 'empty answer' };
  return { error: typeof error === 'string' && error !== '' ? error : 'no response' };
}

/** The body of `url`, or undefined on any failure or an empty body. Never throws. */
export async function fetchPage(url: string, timeout = 10000): Promise<string | undefined> {
  const answer = await fetchPageAnswer(url, timeout);
  return 'text' in answer ? answer.text : undefined;
}

/** Size of a text in UTF-8 as kilobytes with two decimals. */
export function sizeInKb(text: string | undefined): string {
  if (!text) return '0.00';
  return (new TextEncoder().encode(text).length / 1024).toFixed(2);
}

/** `fetchPageAnswer` with a debug entry of the size and the time it took. */
export async function fetchRemoteAnswer(url: string, timeout = 10000, maxBytes?: number): Promise<PageFetchAnswer> {
  const started = performance.now();
  const answer = await fetchPageAnswer(url, timeout, maxBytes);
  // Measuring the size encodes the whole body again: only worth it when the entry is printed.
  if (Logger.isDebug()) {
    const elapsed = Math.round(performance.now() - started);
    const body = 'text' in answer ? answer.text : undefined;
    Logger.debug(`Remote ${url} Stats:`, { size: `${sizeInKb(body)} KB`, time: `${elapsed} ms` });
  }
  return answer;
}

/** `fetchPage` with a debug entry of the size and the time it took. */
export async function fetchRemote(url: string, timeout = 10000): Promise<string | undefined> {
  const answer = await fetchRemoteAnswer(url, timeout);
  return 'text' in answer ? answer.text : undefined;
}
