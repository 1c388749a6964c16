// The popular-channel and collections browsers in the real application, against the sample data
// set on the local server: paging, language and name filters, picking within the limits, the
// hand-over to the topic editor, the collection import with its conflict dialog and report, and
// what happens when the data server fails or sends markup.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Cipher } from '../../pages/common/model/cipher';
import { projectRoot, startServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';

const screenshots = join(projectRoot, 'build/screenshots');
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface ListEntry { name: string; url: string; 'number-of-users': number | string }
const sampleList = (file: string) => JSON.parse(readFileSync(join(projectRoot, 'tools/data/sample', file), 'utf8')) as ListEntry[];
const hebrew = sampleList('cb-heb.json');
const english = sampleList('cb-eng.json');
const usernameOf = (url: string) => /\/(?:s\/)?([A-Za-z0-9_]+)$/.exec(url)![1];

/** Whether the overlay with this id is shown. */
const SHOWN = `const el = document.getElementById(arguments[0]); return !!el && getComputedStyle(el).display !== 'none';`;
const CARD_NAMES = `return [...document.querySelectorAll('.cc-card .cc-title')].map((el) => el.textContent)`;
const COLLECTION_NAMES = `return [...document.querySelectorAll('.tk-card .tk-title')].map((el) => el.textContent)`;

/** Sets a select's value as the user would and announces the change. */
const choose = (css: string) => `
  const el = document.querySelector('${css}'); el.value = arguments[0]; el.dispatchEvent(new Event('change'));`;
/** Types into an input as the user would: the value, then an input event. */
const typeInto = (css: string) => `
  const el = document.querySelector('${css}'); el.value = arguments[0]; el.dispatchEvent(new Event('input'));`;

/** Local topics that hold `count` channels (20 per topic), saved through the main window's store. */
const fillTopics = (app: AppSession, count: number, keep: string[] = []) => app.run(`
  const { settings, Topic } = ${hooks};
  const kept = settings.localTopics.filter((t) => arguments[1].includes(t.name));
  const json = [];
  for (let left = arguments[0], n = 0; left > 0; n++) {
    const size = Math.min(20, left);
    left -= size;
    json.push({ name: 'Filler ' + n, channels: Array.from({ length: size }, (_, i) => ({ name: 'c' + i, url: 'https://t.me/s/filler_' + n + '_' + i })) });
  }
  await settings.saveLocalTopics([...kept, ...(await Topic.fromJsonArr(json))]);
  return settings.busyLocalCount;`, count, keep);

describe('popular-channel and collections browsers', () => {
  let app: AppSession;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    app = await launchApp();
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
    await app.setWindowSize(1280, 900);
  });
  afterAll(async () => { await app?.close(); });

  const shown = (id: string) => app.execute<boolean>(SHOWN, id);
  const openChannels = async () => {
    await app.click('.cb-open-btn');
    await app.waitFor(`return document.querySelectorAll('.cc-card').length > 0`, 20000);
  };
  /** A click on the card itself (a pointer click in its middle may land on its Open button). */
  const pick = (n: number) => app.execute(`document.querySelector('.cc-card:nth-child(${n})').click()`);
  const closeOverlay = (id: string) => app.execute(`document.querySelector('#${id} .ov-close').click()`);

  it('shows the Hebrew list first, 70 cards a page, and filters by language at once and by name after a pause', async () => {
    await openChannels();
    expect(await app.execute(CARD_NAMES)).toEqual(hebrew.slice(0, 70).map((e) => e.name));
    const first = await app.execute<{ cls: string; users: string; title: string }>(`
      const card = document.querySelector('.cc-card');
      return { cls: card.className, users: card.querySelector('.cc-users').textContent, title: card.title };`);
    expect(first.cls).toMatch(/^cc-card cc-1(0\d|1[0-4])$/);
    expect(first.users).toBe(`${Number(hebrew[0]['number-of-users']).toLocaleString('en-US')} subscribers`);

    await app.execute(`const g = document.querySelector('.cb-grid'); g.scrollTop = g.scrollHeight;`);
    await app.waitFor(`return document.querySelectorAll('.cc-card').length === 140`);

    await app.execute(choose('.cb-content .br-language'), 'en');
    expect(await app.execute(CARD_NAMES)).toEqual(english.slice(0, 70).map((e) => e.name));
    await app.execute(choose('.cb-content .br-language'), '');
    expect((await app.execute<string[]>(CARD_NAMES))[0]).toBe(hebrew[0].name);

    // Timed inside the page: the names 100 ms after typing, and once the pause has passed.
    const typed = await app.run<{ early: string[]; late: string[] }>(`
      const names = () => [...document.querySelectorAll('.cc-card .cc-title')].map((el) => el.textContent);
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      ${typeInto('.cb-content .br-search-input')}
      await wait(100);
      const early = names();
      await wait(300);
      return { early, late: names() };`, '  SPACE ');
    const spaces = [...hebrew, ...english].filter((e) => e.name.toLowerCase().includes('space')).map((e) => e.name);
    expect(spaces.length).toBeGreaterThan(3);
    expect(typed.early[0]).toBe(hebrew[0].name);
    expect(typed.late).toEqual(spaces);
    await app.execute(typeInto('.cb-content .br-search-input'), '');
    // The emptied search applies after the pause; the language filter then applies at once.
    await app.waitFor(`return document.querySelectorAll('.cc-card').length === 70`);
    await app.execute(choose('.cb-content .br-language'), 'en');
    expect(await app.execute(CARD_NAMES)).toEqual(english.slice(0, 70).map((e) => e.name));
  });

  it('opens a card\'s channel in the main window and stays open', async () => {
    await app.execute(`window.__opened = []; window.addEventListener('open-channel-host', (e) => window.__opened.push(e.detail.url));`);
    await app.click('.cc-card:nth-child(3) .cc-open');
    await app.waitFor('return window.__opened.length === 1');
    expect(await app.execute('return window.__opened')).toEqual([`${app.server.url}/s/${usernameOf(english[2].url)}`]);
    expect(await shown('cb-overlay')).toBe(true);
    // The link carries no name: the header shows the title the channel's page gives.
    await app.waitFor(`return document.querySelector('.hd-title').textContent === arguments[0]`, 15000, english[2].name);
    expect(await app.execute(`return document.querySelectorAll('.cc-selected').length`)).toBe(0);
  });

  it('hands the picks, in picking order, to the topic editor; the saved topic gets its tab', async () => {
    await app.execute(`
      window.__pending = null;
      ${hooks}.storage.onChanged.addListener((changes) => {
        // The editor takes the selection and removes it at once: keep what was handed over.
        const handed = changes.pendingTopicSelection?.newValue;
        if (handed && window.__pending === null) window.__pending = handed;
      });`);
    expect(await app.text('.br-add')).toBe('📂 Add to category (0)');
    for (const n of [2, 1, 1, 1]) await pick(n);
    expect(await app.text('.br-add')).toBe('📂 Add to category (2)');
    expect(await app.execute(`return document.querySelector('.br-add').classList.contains('disabled')`)).toBe(false);

    await app.click('.br-add');
    expect(await shown('cb-overlay')).toBe(false);
    await app.waitFor(`return document.querySelector('#settings-iframe-overlay iframe.settings-iframe')`);
    expect(await shown('settings-iframe-overlay')).toBe(true);
    expect(await app.execute(`return document.querySelector('iframe.settings-iframe').src`)).toBe('app://localhost/options/options.html#groups');
    const picked = [english[1], english[0]].map(({ name, url }) => ({ name, url }));
    expect(await app.waitFor('return window.__pending')).toEqual(picked);
    await closeOverlay('settings-iframe-overlay');

    // What the topic editor does, with the settings store of its own page, when the user names
    // and saves the topic.
    await app.run(`
      const { Settings, Topic } = ${hooks};
      const editor = new Settings();
      await editor.load(false);
      await editor.saveLocalTopics([...editor.localTopics, await Topic.fromJson({ name: 'Picked', channels: arguments[0] })]);`, picked);
    await app.waitFor(`return [...document.querySelectorAll('.tt-tab')].some((t) => t.textContent === 'Picked')`);
  });

  it('opens again with the same cards, where the user left them, and nothing picked', async () => {
    await openChannels();
    // The browser puts the grid back where it was a moment after opening; scroll after that.
    await app.waitFor(`return ${hooks}.top.channelBrowser._isRestoring === false`);
    await pick(5);
    await app.execute(`document.querySelector('.cb-grid').scrollTop = 200`);
    // Scroll events come with the next rendering update, which a loaded machine may delay.
    const saved = await app.waitFor<number>(`
      const saved = ${hooks}.top.channelBrowser._savedScrollTop;
      return saved > 0 && saved === document.querySelector('.cb-grid').scrollTop && saved;`, 20000);
    const before = await app.execute<string[]>(CARD_NAMES);
    await app.execute(`document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
    expect(await shown('cb-overlay')).toBe(false);
    await app.waitFor('return document.activeElement.classList.contains("cb-open-btn")');

    await app.click('.cb-open-btn');
    await app.waitFor(`return document.querySelector('.cb-grid').scrollTop === arguments[0]`, 10000, saved);
    expect(await app.execute(CARD_NAMES)).toEqual(before);
    expect(await app.execute(`return document.querySelectorAll('.cc-selected').length`)).toBe(0);
    expect(await app.text('.br-add')).toBe('📂 Add to category (0)');
    expect(await app.execute(`return document.activeElement.classList.contains('br-search-input')`)).toBe(true);
    await closeOverlay('cb-overlay');
  });

  it.each([
    ['one topic\'s worth', 2, 20],
    ['the room left below the total', 990, 10],
    ['no room at all', 1000, 0],
  ])('refuses a pick beyond %s (%i channels in local topics: limit %i)', async (_name, busy, limit) => {
    expect(await fillTopics(app, busy - 2, ['Picked'])).toBe(busy);
    await openChannels();
    await app.execute(`const g = document.querySelector('.cb-grid'); g.scrollTop = 0;`);
    for (let n = 1; n <= limit + 1; n++) await pick(n);
    await app.waitFor(`return document.getElementById('global-al-overlay-0')?.style.display === 'flex'`);
    expect(await app.text('#global-al-overlay-0 .al-title')).toBe('Limit reached');
    expect(await app.text('#global-al-overlay-0 .al-text')).toBe(`A single topic cannot contain more than ${limit} channels.`);
    expect(await app.execute(`return document.querySelectorAll('.cc-selected').length`)).toBe(limit);
    expect(await app.execute(`return document.querySelector('.cc-card:nth-child(${limit + 1})').classList.contains('cc-selected')`)).toBe(false);
    await app.click('#global-al-overlay-0 .al-btn-primary');
    await closeOverlay('cb-overlay');
  });

  it('lists the collections, filters them by language and by words of their descriptions', async () => {
    await fillTopics(app, 0, ['Picked']);
    await app.click('.tk-open-btn');
    await app.waitFor(`return document.querySelectorAll('.tk-card').length > 0`, 20000);
    const all = ['📁 ערוצי חדשות', '📁 Space and Science', '📁 Travel / טיולים', '📁 Gadgets and Deals', '📁 כל ערוצי החדשות'];
    expect(await app.execute(COLLECTION_NAMES)).toEqual(all);
    expect(await app.execute(`return [...document.querySelectorAll('.tk-locale')].map((el) => el.textContent)`)).toEqual(['HE', 'EN', 'ALL', 'EN', 'HE']);
    expect(await app.execute(`return [...document.querySelectorAll('.tk-card')].map((c) => [...c.querySelectorAll('.tk-badge')].map((b) => b.textContent))`)).toEqual([
      ['📁2 topics', '📺7 channels'],
      ['📁1 topic', '📺4 channels'],
      ['📁1 topic', '📺4 channels'],
      ['📁2 topics', '📺6 channels'],
      ['⚡1 mega topic', '📺72 channels'],
    ]);

    for (const [locale, names] of [['en', [all[1], all[3]]], ['he', [all[0], all[4]]], ['all', all]] as const) {
      await app.execute(choose('.tk-content .br-language'), locale);
      expect(await app.execute(COLLECTION_NAMES)).toEqual(names);
    }
    await app.execute(typeInto('.tk-content .br-search-input'), 'Telescopes');
    await expect.poll(() => app.execute(COLLECTION_NAMES), { timeout: 3000 }).toEqual([all[1]]);
    await app.execute(typeInto('.tk-content .br-search-input'), 'nothing like this');
    await expect.poll(() => app.text('.tk-grid'), { timeout: 3000 }).toBe('No collections found.');
    await app.execute(typeInto('.tk-content .br-search-input'), 'science');
    await expect.poll(() => app.execute(COLLECTION_NAMES), { timeout: 3000 }).toEqual([all[1]]);
  });

  it('imports a collection that collides with a topic as a new topic after the conflict dialog, then shows the report and the tab', async () => {
    // A local "Science" with 18 channels: the collection's 4 would exceed 20.
    await app.run(`
      const { settings, Topic } = ${hooks};
      const science = await Topic.fromJson({ name: 'Science', channels: Array.from({ length: 18 }, (_, i) => ({ name: 's' + i, url: 'https://t.me/s/science_' + i })) });
      await settings.saveLocalTopics([...settings.localTopics, science]);`);
    await app.click('.tk-card:nth-child(1) .tk-import');
    await app.waitFor(`return document.getElementById('conflict-overlay')?.style.display === 'flex'`);
    expect(await app.text('#conflict-overlay strong')).toBe('Science');
    expect(await app.execute(`return document.querySelector('#conflict-overlay select').value`)).toBe('new');
    await app.screenshot(join(screenshots, 'collections-conflict-xx.png'));
    await app.click('#conflict-overlay .al-btn-primary');

    await app.waitFor(`return document.getElementById('mu-report-overlay')?.style.display === 'flex'`);
    const report = await app.text('#mu-report-overlay .mu-topics');
    expect(report).toContain('Science (1)');
    expect(report).toContain('+4');
    expect(await shown('tk-overlay')).toBe(true);
    await app.click('#mu-report-overlay .al-btn-primary');

    expect(await shown('tk-overlay')).toBe(false);
    await app.waitFor(`return [...document.querySelectorAll('.tt-tab')].some((t) => t.textContent === 'Science (1)')`);
    expect(await app.execute(`return ${hooks}.settings.localTopics.map((t) => [t.name, t.channels.length])`)).toEqual([
      ['Picked', 2], ['Science', 18], ['Science (1)', 4],
    ]);
  });

  it('keeps its search between openings and imports a collection of new topics straight away', async () => {
    await app.click('.tk-open-btn');
    expect(await app.execute(`return document.querySelector('.tk-content .br-search-input').value`)).toBe('science');
    await app.execute(typeInto('.tk-content .br-search-input'), 'gadget');
    await expect.poll(() => app.execute(COLLECTION_NAMES), { timeout: 3000 }).toEqual(['📁 Gadgets and Deals']);
    await app.click('.tk-card .tk-import');
    await app.waitFor(`return document.getElementById('mu-report-overlay')?.style.display === 'flex'`);
    expect(await shown('conflict-overlay')).toBe(false);
    await app.click('#mu-report-overlay .al-btn-primary');
    await app.waitFor(`return ['Gadgets', 'Deals'].every((name) => [...document.querySelectorAll('.tt-tab')].some((t) => t.textContent === name))`);
  });

  it.each(['xx', 'he'])('looks right in language %s at 800×600 and 1280×900', async (language) => {
    await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, language);
    await app.restart();
    for (const [width, height] of [[800, 600], [1280, 900]] as const) {
      await app.setWindowSize(width, height);
      await sleep(300);
      await openChannels();
      await pick(2);
      await pick(9);
      await sleep(200);
      await app.screenshot(join(screenshots, `channels-${language}-${width}.png`));
      await closeOverlay('cb-overlay');
      await app.click('.tk-open-btn');
      await app.waitFor(`return document.querySelectorAll('.tk-card').length > 0`, 20000);
      await sleep(200);
      await app.screenshot(join(screenshots, `collections-${language}-${width}.png`));
      await closeOverlay('tk-overlay');
    }
  });
});

describe('browsers when the data server fails or sends markup', () => {
  let app: AppSession;
  let catalogueRequests = 0;
  const hostile = '<img src=x onerror="window.__xss=1">';

  const send = (res: ServerResponse, body: string) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    res.end(body);
  };
  const envelope = (payload: unknown) => Cipher.encJ1(payload).data as string;

  beforeAll(async () => {
    const server = await startServer({
      extraRoutes: [
        [/^\/v1\/cb-heb\.dat$/, (_req: IncomingMessage, res: ServerResponse) => { res.writeHead(404); res.end(); }],
        [/^\/v1\/cb-eng\.dat$/, (_req: IncomingMessage, res: ServerResponse) => send(res, envelope([
          { name: hostile, url: 'https://t.me/s/hostile_vt', description: '<b>bold</b>', 'number-of-users': 'lots' },
          { name: 'Plain', url: 'https://t.me/s/plain_vt', category: 'News', 'number-of-users': 12500 },
        ]))],
        [/^\/v1\/topic-groups\.dat$/, (_req: IncomingMessage, res: ServerResponse) => {
          catalogueRequests += 1;
          if (catalogueRequests === 1) { res.writeHead(404); res.end(); return; }
          send(res, envelope({ type: 'topic-groups', groups: [
            { name: hostile, locale: 'en', about: '<script>window.__xss=2</script>', topics: [{ name: hostile, channels: [{ name: hostile, url: 'https://t.me/s/evil_vt' }] }] },
            { name: 'Broken group', locale: 'en', about: 'Its group file is missing.', download: '/v1/missing-group.dat' },
          ] }));
        }],
      ],
    });
    app = await launchApp({ server });
    await app.execute(`const s = ${hooks}.settings; s.locale = 'xx'; return s.save()`);
    await app.restart();
  });
  afterAll(async () => {
    const server = app?.server;
    await app?.close();
    await server?.close();
  });

  it('leaves the grid empty for a list that cannot be read and shows the other list\'s names as text', async () => {
    await app.click('.cb-open-btn');
    await app.waitFor(`return ${hooks}.top.channelBrowser._channels.length === 2`, 20000);
    expect(await app.execute(`return document.querySelectorAll('.cc-card').length`)).toBe(0);
    await app.execute(choose('.cb-content .br-language'), 'en');
    expect(await app.execute(CARD_NAMES)).toEqual([hostile, 'Plain']);
    // A list entry without a count shows none.
    expect(await app.execute(`return [...document.querySelectorAll('.cc-card')].map((el) => el.querySelector('.cc-users')?.textContent ?? null)`)).toEqual([null, '12,500 subscribers']);
    expect(await app.execute(`return document.querySelector('.cc-card').title`)).toBe('<b>bold</b>');
    expect(await app.execute(`return document.querySelectorAll('.cb-grid img, .cb-grid b').length`)).toBe(0);
    await app.execute(`document.querySelector('#cb-overlay .ov-close').click()`);
  });

  it('shows the catalogue\'s error text, loads again at the next opening, and shows remote texts as text', async () => {
    await app.click('.tk-open-btn');
    await app.waitFor(`return document.querySelector('.tk-grid .br-error')`, 20000);
    expect(await app.text('.tk-grid')).toBe('⚠️ Error loading data. Please check your connection.');
    await app.execute(`document.querySelector('#tk-overlay .ov-close').click()`);

    await app.click('.tk-open-btn');
    await app.waitFor(`return document.querySelectorAll('.tk-card').length === 2`, 20000);
    expect(catalogueRequests).toBe(2);
    expect(await app.execute(COLLECTION_NAMES)).toEqual([`📁 ${hostile}`, '📁 Broken group']);
    expect(await app.execute(`return document.querySelector('.tk-about').textContent`)).toBe('<script>window.__xss=2</script>');
    expect(await app.execute(`return document.querySelectorAll('.tk-grid img, .tk-grid script').length`)).toBe(0);
    // The collection whose group file is missing has no topics: no badges, and its import does nothing.
    expect(await app.execute(`return document.querySelectorAll('.tk-card:nth-child(2) .tk-badge').length`)).toBe(0);
    await app.click('.tk-card:nth-child(2) .tk-import');
    await sleep(500);
    expect(await app.execute(SHOWN, 'mu-report-overlay')).toBe(false);
    expect(await app.execute(`return ${hooks}.settings.localTopics.length`)).toBe(0);

    // The other one imports, its topic name shown as text in the report and in the tab.
    await app.click('.tk-card:nth-child(1) .tk-import');
    await app.waitFor(`return document.getElementById('mu-report-overlay')?.style.display === 'flex'`);
    expect(await app.execute(`return document.querySelectorAll('#mu-report-overlay img').length`)).toBe(0);
    await app.click('#mu-report-overlay .al-btn-primary');
    await app.waitFor(`return [...document.querySelectorAll('.tt-tab')].some((t) => t.textContent === arguments[0])`, 10000, hostile);
    expect(await app.execute(`return document.querySelectorAll('.tt-topic-bar img').length`)).toBe(0);
    expect(await app.execute('return window.__xss ?? null')).toBeNull();
  });
});
