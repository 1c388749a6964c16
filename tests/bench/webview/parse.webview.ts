// Parse speed of a channel preview page in the real web view: the 20-post, ~100 KB benchmark page
// parsed by the application's own parser inside the running application. Prints figures.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { buildPage } from '../../../tools/bench/bench-page';
import { launchApp, type AppSession } from '../../e2e/harness';

const RUNS = 50;

describe('parse in the web view', () => {
  let app: AppSession;
  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => { await app?.close(); });

  it('prints parse time per page and posts per second', async () => {
    const html = buildPage();
    const figures = await app.execute<{ posts: number; times: number[]; domTimes: number[] }>(`
      const { ChannelPage, extractMessages } = window.__vantrellAutomation;
      const html = arguments[0], runs = arguments[1];
      const parse = () => {
        const doc = new DOMParser().parseFromString(html, 'text/html');
        const page = new ChannelPage(doc);
        return extractMessages(doc, page.chName, 'https://t.me/s/benchchannel', page.chImage ?? '');
      };
      const posts = parse().length;
      for (let i = 0; i < 5; i++) parse();
      const times = [], domTimes = [];
      for (let i = 0; i < runs; i++) {
        let t = performance.now();
        new DOMParser().parseFromString(html, 'text/html');
        domTimes.push(performance.now() - t);
        t = performance.now();
        parse();
        times.push(performance.now() - t);
      }
      return { posts, times, domTimes };`, html, RUNS);
    const sorted = [...figures.times].sort((a, b) => a - b);
    const mean = figures.times.reduce((a, b) => a + b, 0) / figures.times.length;
    const domMean = figures.domTimes.reduce((a, b) => a + b, 0) / figures.domTimes.length;
    console.log(`web view: page ${(Buffer.byteLength(html) / 1024).toFixed(1)} KB, ${figures.posts} posts, ${RUNS} runs`);
    console.log(`web view: parse per page mean ${mean.toFixed(2)} ms, median ${sorted[Math.floor(sorted.length / 2)].toFixed(2)} ms, p95 ${sorted[Math.floor(sorted.length * 0.95)].toFixed(2)} ms`);
    console.log(`web view: of which the HTML parse alone ${domMean.toFixed(2)} ms`);
    console.log(`web view: posts per second ${Math.round((figures.posts * 1000) / mean)}`);
  });
});
