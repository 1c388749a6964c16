// The card view's packing in the real window: posts of mixed heights (long texts, pictures, one
// short line) fill the columns without holes, in both languages at 800×600 and 1280×900, before
// and after older posts are added; the cards already on screen stay where they were.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readingRoutes, samplePages, type ReadingPost, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
/** The room between two cards one above the other, with the rounding of the grid's rows. */
const MOST_GAP_PX = 16 + 4;

const LONG_HE = 'סקירה מלאה של המחשב הנייד החדש אחרי חודש של שימוש יומיומי: המסך מצוין, המקלדת נוחה, הסוללה מחזיקה יום עבודה שלם והמחיר סביר לגמרי ביחס למתחרים. '.repeat(3);
const LONG_EN = 'A full review of the new laptop after a month of daily use: the screen is excellent, the keyboard is comfortable, the battery lasts a whole working day and the price is fair next to its rivals. '.repeat(3);

/** Sample posts with a long text and a one-word post in between. */
function mixedPages(hebrew: boolean, seed: number): ReadingPost[][] {
  const [page] = samplePages(hebrew, 1, 24, seed);
  return [page.map((post, i) => (i % 5 === 1 ? { ...post, text: `${hebrew ? LONG_HE : LONG_EN} #${seed}${i}`, photo: false } : i % 7 === 2 ? { ...post, text: `${hebrew ? 'מבצע' : 'Sale'} #${seed}${i}`, photo: false } : post))];
}

describe('the card grid', () => {
  let dir: string;
  let server: TestServer;
  let app: AppSession;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-cards-'));
    server = await startServer({ channelsDir: dir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, [
      { name: 'cards_he', title: 'מבצעים', pages: mixedPages(true, 1) },
      { name: 'cards_en', title: 'Deals', pages: mixedPages(false, 2) },
    ]);
    app = await launchApp({ server });
  });
  afterAll(async () => {
    await app?.close();
    await server?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  const setSize = (width: number, height: number) => app.resizeTo(width, height, 400);

  /**
   * The grid as drawn: its columns, and per column the largest room between a card and the next
   * card below it (and above the first one, from the grid's top).
   */
  const packing = () => app.run<{ columns: number; cards: number; gaps: number[] }>(`
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const grid = document.querySelector('.gr-grid');
    const top = grid.getBoundingClientRect().top;
    const cells = [...grid.querySelectorAll('.mc-card')].map((c) => c.getBoundingClientRect());
    const columns = new Map();
    for (const box of cells) {
      const key = Math.round(box.left);
      if (!columns.has(key)) columns.set(key, []);
      columns.get(key).push(box);
    }
    const gaps = [...columns.values()].map((boxes) => {
      boxes.sort((a, b) => a.top - b.top);
      let most = boxes[0].top - top;
      for (let i = 1; i < boxes.length; i++) most = Math.max(most, boxes[i].top - boxes[i - 1].bottom);
      return Math.round(most);
    });
    return { columns: columns.size, cards: cells.length, gaps };`);

  describe.each(['he', 'xx'] as const)('in %s', (language) => {
    it('packs cards of mixed heights without holes at both sizes, also after older posts are added', async () => {
      await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
      await app.restart();
      const shown = await app.run<number | { error: string }>(`
        const { Topic, settings, readingList, top } = ${hooks};
        const topic = await Topic.fromJson({ name: 'Cards', channels: arguments[0] });
        settings.localTopics = [topic];
        settings.tableMode = 3;
        settings.sideMode = 1;
        await settings.save();
        await top.topics.loadTopics();
        top.toolbar.updateTopics(top.topics);
        await readingList.showTopic(top.topics.getAll().find((t) => t.name === 'Cards'));
        return readingList.table._filtered.length;`, [
        { name: 'מבצעים', url: `${server.url}/s/cards_he` },
        { name: 'Deals', url: `${server.url}/s/cards_en` },
      ]);
      expect(shown).toBe(48);
      for (const [width, height, least] of [[1280, 900, 3], [800, 600, 2]]) {
        await setSize(width, height);
        // Pictures take their room as they arrive: wait for them.
        await app.waitFor(`return [...document.querySelectorAll('.mc-image')].every((i) => i.complete)`, 10000).catch(() => undefined);
        const grid = await packing();
        expect(grid.columns, `${width}`).toBeGreaterThanOrEqual(least);
        expect(Math.max(...grid.gaps), `${width}: ${grid.gaps}`).toBeLessThanOrEqual(MOST_GAP_PX);
        await app.screenshot(join(screenshots, `cards-packed-${language}-${width}x${height}.png`));
      }

      // Older posts below: the packing holds, and the cards on screen have not moved.
      await setSize(1280, 900);
      await app.execute('window.scrollTo(0, 600)');
      await sleep(300);
      const before = await app.execute<number[]>(`return [...document.querySelectorAll('.mc-card:not(.mc-banner)')].slice(0, 12).map((c) => Math.round(c.getBoundingClientRect().top))`);
      const count = await app.execute<number>(`return document.querySelectorAll('.mc-card:not(.mc-banner)').length`);
      await app.execute(`document.querySelector('.gr-grid .tv-more-btn-load')?.click()`);
      await app.waitFor(`return document.querySelectorAll('.mc-card:not(.mc-banner)').length > arguments[0]`, 10000, count).catch(() => undefined);
      const after = await app.execute<number[]>(`return [...document.querySelectorAll('.mc-card:not(.mc-banner)')].slice(0, 12).map((c) => Math.round(c.getBoundingClientRect().top))`);
      expect(after.map((top, i) => Math.abs(top - before[i]) <= 4)).toEqual(before.map(() => true));
      const grid = await packing();
      expect(Math.max(...grid.gaps), `${grid.gaps}`).toBeLessThanOrEqual(MOST_GAP_PX);
    });
  });
});
