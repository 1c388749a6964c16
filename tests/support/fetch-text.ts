// The page fetch service's contract (`fetchRemote`: the body text, or undefined on any failure or
// an empty body) over Node's own HTTP client, for tests that run outside the host. Node's client
// is used rather than the DOM environment's fetch, which applies a browser's cross-origin rules.
import { get } from 'node:http';

export function fetchText(url: string, timeout = 10000): Promise<string | undefined> {
  return new Promise((resolve) => {
    const request = get(url, { timeout }, (response) => {
      if (response.statusCode !== 200) {
        response.resume();
        resolve(undefined);
        return;
      }
      response.setEncoding('utf8');
      let body = '';
      response.on('data', (chunk: string) => (body += chunk));
      response.on('end', () => resolve(body === '' ? undefined : body));
      response.on('error', () => resolve(undefined));
    });
    request.on('timeout', () => request.destroy());
    request.on('error', () => resolve(undefined));
  });
}
