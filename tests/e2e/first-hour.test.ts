// What a new user meets first, in the real application: an empty list that says why it is empty
// (the preview host out of reach, a channel without public preview, an unknown channel, nothing
// within the date limit, a search without matches) with a way to try again and a refresh button
// that tells when the list was read; and the built-in help, offline, in both languages.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { copyFixtureChannels, readingRoutes, writeReadingChannels } from '../support/reading-channels';
import { projectRoot, startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';
import { catalogue, uncatalogued } from './shown-texts';

const screenshots = join(projectRoot, 'build/screenshots');

/** A port nothing listens on: taken and given back at once. */
async function closedPort(): Promise<number> {
  const server = await startServer();
  const port = server.port;
  await server.close();
  return port;
}

async function useLanguage(app: AppSession, locale: 'xx' | 'he'): Promise<void> {
  await app.execute(`const s = ${hooks}.settings; s.locale = arguments[0]; return s.save()`, locale);
  await app.restart();
}

async function setSize(app: AppSession, width: number, height: number): Promise<void> {
  await app.setWindowSize(width, height);
  await app.waitFor('return innerWidth === arguments[0] && innerHeight === arguments[1]', 5000, width, height);
  await app.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true');
}

/** Shows a new topic of these channels (preview links by username) and gives the empty panel's reason and text. */
async function showTopic(app: AppSession, names: string[], extra: Record<string, unknown> = {}): Promise<{ reason: string | null; text: string | null; retry: string | null }> {
  const result = await app.run<{ reason: string | null; text: string | null; retry: string | null } | { error: string }>(`
    const { Topic, settings, readingList } = ${hooks};
    const [names, extra] = arguments;
    const channels = names.map((name) => ({ name, url: 'https://t.me/s/' + name }));
    const topic = await Topic.fromJson({ name: 'T ' + names.join(' '), channels, ...extra });
    settings.localTopics = [topic];
    await settings.save();
    await readingList.showTopic(topic);
    const panel = document.querySelector('.mt-no-items');
    return {
      reason: panel?.dataset.reason ?? null,
      text: panel?.querySelector('.mt-no-items-title')?.textContent ?? null,
      retry: panel?.querySelector('.mt-refresh-btn')?.textContent ?? null,
    };`, names, extra);
  if ('error' in result) throw new Error(result.error);
  return result;
}

describe('empty lists say why', () => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;
  let reachable = false;

  beforeAll(async () => {
    mkdirSync(screenshots, { recursive: true });
    dir = mkdtempSync(join(tmpdir(), 'vantrell-first-'));
    server = await startServer({ channelsDir: dir, extraRoutes: readingRoutes as never });
    copyFixtureChannels(dir, server.url, ['techreview.html', 'nosuchchannel.html']);
    writeReadingChannels(dir, server.url, [
      { name: 'oldnews', title: 'Old news', pages: [[{ text: 'Long ago', ageHours: 24 * 40 }, { text: 'Longer ago', ageHours: 24 * 41 }]] },
      { name: 'silent', title: 'Silent', pages: [[]] },
    ]);
    // The first start is without network: the preview host's port is closed.
    app = await launchApp({ server, config: { previewOrigin: `http://127.0.0.1:${await closedPort()}`, guideUrl: '' } });
    await useLanguage(app, 'xx');
  });

  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('without network: no channel answered, in both languages, with a retry', async () => {
    expect(await showTopic(app, ['techreview', 'silent'])).toEqual({
      reason: 'unreachable',
      text: 'No channel answered: the preview host cannot be reached. Check the internet connection and try again.',
      retry: 'Try again',
    });
    const updated = await app.text('.hd-updated');
    expect(updated).toMatch(/^Updated \d\d:\d\d$/);
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await setSize(app, width, height);
      await app.screenshot(join(screenshots, `empty-unreachable-xx-${width}.png`));
    }
    await useLanguage(app, 'he');
    const he = catalogue('he');
    const shown = await showTopic(app, ['techreview']);
    expect(shown.text).toBe(he.dbd87899_8157_43aa_8d63_ac054e214623.message);
    expect(shown.retry).toBe(he.bffc6161_d774_45a0_adc4_16c619445b22.message);
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await setSize(app, width, height);
      await app.screenshot(join(screenshots, `empty-unreachable-he-${width}.png`));
    }
    // The tab bar's topics (the data server's and those of the earlier cases) are data.
    const tabs = await app.execute<string[]>(`return [...document.querySelectorAll('.tt-tab')].map((tab) => tab.textContent.trim())`);
    expect(await uncatalogued(app, 'he', ['T techreview', 'techreview', 'Vantrell', ...tabs])).toEqual([]);
    await useLanguage(app, 'xx');
  });

  it.each([
    ['a channel without public preview (a redirect, as the host answers)', ['nopreview'], {}, 'no-preview',
      'This channel has no public preview: it can only be read in Telegram.'],
    ['an unknown username', ['nosuchchannel'], {}, 'no-such-channel', "No such channel: check the channel's link."],
    ['posts older than the date limit', ['oldnews', 'nopreview'], { fetchDateLimit: 2 }, 'date-limit',
      'Nothing within the date limit: the newest posts are older than the limit set in the settings.'],
    ['a channel without posts', ['silent'], {}, 'no-posts', 'No posts yet: the channels answered, but have nothing to show.'],
  ])('with the preview host reachable: %s', async (_case, names, extra, reason, text) => {
    if (!reachable) {
      // The same folder starts again with the preview host on the local server.
      const config = join(app.dataDir, 'config.json');
      writeFileSync(config, JSON.stringify({ ...JSON.parse(readFileSync(config, 'utf8')), previewOrigin: server.url }));
      await app.restart();
      reachable = true;
    }
    expect(await showTopic(app, names, extra)).toEqual({ reason, text, retry: 'Try again' });
  });

  it('"Try again" and the refresh button read the channels again; the button is busy meanwhile', async () => {
    await showTopic(app, ['nopreview']);
    const asked = () => server.requests.filter((request) => request.path === '/s/nopreview').length;
    const before = asked();
    await app.click('.mt-no-items .mt-refresh-btn');
    await expect.poll(asked, { timeout: 5000 }).toBe(before + 1);
    await app.waitFor(`return !!document.querySelector('.mt-no-items .mt-refresh-btn')`);

    await showTopic(app, ['techreview']);
    const busy = await app.execute<[boolean, string]>(`
      const button = document.querySelector('.hd-refresh-btn');
      button.click();
      return [button.disabled, button.textContent];`);
    expect(busy).toEqual([true, '⟳ Refreshing…']);
    await app.waitFor(`return !document.querySelector('.hd-refresh-btn').disabled`);
    expect(await app.text('.hd-refresh-btn')).toBe('⟳ Refresh');
    expect(await app.text('.hd-updated')).toMatch(/^Updated \d\d:\d\d$/);
  });

  it('a search that matches nothing says so', async () => {
    // Two channels: a search in a single channel offers to search the server instead.
    await showTopic(app, ['techreview', 'silent']);
    await app.type('.tb-search-input', 'zzqqxx');
    await app.waitFor(`return document.querySelector('.mt-no-items')?.dataset.reason === 'filtered'`);
    expect(await app.text('.mt-no-items-title')).toBe('No messages found matching your search.');
  });
});

describe('built-in help', () => {
  let app: AppSession;

  beforeAll(async () => {
    const port = await closedPort();
    // Offline and without an online guide: nothing but the application's own pages.
    app = await launchApp({ config: { previewOrigin: `http://127.0.0.1:${port}`, dataServer: `http://127.0.0.1:${port}`, guideUrl: '' } });
  });

  afterAll(async () => {
    await app?.close();
  });

  it.each(['xx', 'he'] as const)('shows every section offline in %s, from the catalogue, with no guide link', async (locale) => {
    await useLanguage(app, locale);
    const texts = catalogue(locale);
    await app.navigate('options/options.html#help');
    await app.pageReady();
    await app.switchToFrame('.help-frame');
    await app.waitFor(`return document.querySelectorAll('.hp-section').length > 0`);
    const page = await app.execute<{ dir: string; title: string; sections: string[]; guide: boolean; tables: number; codes: string[] }>(`
      return {
        dir: document.documentElement.dir,
        title: document.querySelector('.hp-title').textContent,
        sections: [...document.querySelectorAll('.hp-section-title')].map((h) => h.textContent),
        guide: !!document.querySelector('.hp-guide-link'),
        tables: document.querySelectorAll('.hp-table').length,
        codes: [...document.querySelectorAll('.hp-code')].map((c) => c.textContent),
      };`);
    expect(page.dir).toBe(locale === 'he' ? 'rtl' : '');
    expect(page.title).toBe(texts.a0ea518c_9865_49ae_91e6_c7e78f50f511.message.replace('{AppName}', 'Vantrell'));
    expect(page.sections).toEqual([
      'c84fc282_03e2_4343_b8df_1f7a67da259c', '061414b6_c3ad_4812_8149_e118952f5f1d', '7cb09c08_8f48_4400_9e28_95e4fffce6f0',
      '9f051c5e_477d_4e0b_8aa6_9706a3451d3f', '0d1f4645_fef4_4a35_a8bb_c2d0edc9b291', 'f22b0e50_37e5_417b_8fc4_6c8c74b5ad7c',
      'c71fbec3_15e9_4f83_af31_4757257e7a66', 'cf84e9a7_47dc_4ed9_a22a_3258758b83ba',
    ].map((key) => texts[key].message));
    expect(page.guide).toBe(false);
    expect(page.tables).toBe(3);
    expect(page.codes).toEqual(expect.arrayContaining(['+apple', '₪<5000', '₪3000..5000', '$>=100', 'laptop | tablet']));
    await app.switchToFrame(null);
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await setSize(app, width, height);
      await app.screenshot(join(screenshots, `help-${locale}-${width}.png`));
    }
    // Every text of the settings window, all its tabs and the help page, comes from the catalogue.
    const data = ['Vantrell', '1.2.1', 'English', 'עברית (Hebrew)'];
    expect(await uncatalogued(app, locale, data)).toEqual([]);
    // The page stands on its own as well.
    await app.navigate('help/help.html#help-keys');
    await app.waitFor(`return document.querySelectorAll('.hp-section').length === 8`);
  });
});

describe('topics from the data server and the topic editor', () => {
  let app: AppSession;
  let mainWindow: string;
  let optionsWindow: string;
  const toMain = () => app.switchToWindow(mainWindow);
  const toOptions = () => app.switchToWindow(optionsWindow);
  const mainTabs = () => app.execute<string[]>(`return ${hooks}.top.topics.getAll().map((t) => t.id)`);
  const autoCards = () => app.execute<Array<[string, string, string]>>(`
    return [...document.querySelectorAll('.ta-card')].map((card) => [card.dataset.id, card.querySelector('.ta-count').textContent, card.querySelector('.ta-hide').textContent]);`);
  const visibleAlert = `
    const open = [...document.querySelectorAll('[id^="global-al-overlay"]')].find((el) => el.style.display === 'flex');
    return open && { title: open.querySelector('.al-title').textContent, text: open.querySelector('.al-text').textContent };`;

  beforeAll(async () => {
    // The sample data server: its auto-topics are the ones listed.
    app = await launchApp();
    await useLanguage(app, 'xx');
    await openSettings();
  });

  /** Opens the settings window from the main window, as its button does, and waits for its start. */
  async function openSettings(): Promise<void> {
    mainWindow = await app.currentWindow();
    await app.execute(`${hooks}.sendMessage({ action: 'openOptions' })`);
    for (let tries = 0; tries < 100 && (await app.windowHandles()).length < 2; tries++) await new Promise((r) => setTimeout(r, 100));
    optionsWindow = (await app.windowHandles()).find((handle) => handle !== mainWindow)!;
    await toOptions();
    await app.pageReady();
    await app.waitFor(`return document.querySelectorAll('.ta-card').length > 0`);
  }

  afterAll(async () => {
    await app?.close();
  });

  it('lists them with their origin beside "My topics", hides one from the main window and shows it again', async () => {
    const cards = await autoCards();
    await toMain();
    const tabs = await mainTabs();
    expect(tabs.filter((id) => id.startsWith('r_'))).toEqual(cards.map(([id]) => id));
    await toOptions();
    expect(cards.every(([, origin, action]) => /^From the data server · \d+ channels$/.test(origin) && action === 'Hide')).toBe(true);
    expect(await app.text('.tp-own-title')).toBe('My topics');
    await app.waitFor(`return document.querySelector('.tp-empty-text')?.textContent === arguments[0]`, 5000,
      'You have no topics of your own yet. Create one, or copy a topic from the data server above to change it.');
    for (const [width, height] of [[800, 600], [1280, 900]]) {
      await setSize(app, width, height);
      await app.screenshot(join(screenshots, `topics-auto-xx-${width}.png`));
    }

    const [first] = cards[0];
    await app.click(`.ta-card[data-id="${first}"] .ta-hide`);
    await app.waitFor(`return document.querySelector('.ta-card[data-id="${first}"]').classList.contains('is-hidden')`);
    expect(await app.text(`.ta-card[data-id="${first}"] .ta-hide`)).toBe('Show');
    await toMain();
    await expect.poll(mainTabs, { timeout: 5000 }).toEqual(tabs.filter((id) => id !== first));
    // Hidden stays hidden in a new start.
    await app.restart();
    mainWindow = await app.currentWindow();
    expect(await mainTabs()).toEqual(tabs.filter((id) => id !== first));

    await openSettings();
    await app.waitFor(`return !!document.querySelector('.ta-card[data-id="${first}"].is-hidden')`);
    await app.click(`.ta-card[data-id="${first}"] .ta-hide`);
    await app.waitFor(`return !document.querySelector('.ta-card[data-id="${first}"]').classList.contains('is-hidden')`);
    await toMain();
    await expect.poll(mainTabs, { timeout: 5000 }).toEqual(tabs);
    await toOptions();
  });

  it('copies one into an own topic, opened in the editor; a link that is no channel link is refused at its field', async () => {
    const [[id]] = await autoCards();
    const name = id.slice(2);
    const channels = await app.execute<number>(`return document.querySelectorAll('.ta-card')[0].querySelector('.ta-count').textContent.match(/\\d+/)[0] * 1`);
    await app.click(`.ta-card[data-id="${id}"] .ta-copy`);
    await app.waitFor(`return !!document.querySelector('.te-title')`);
    expect(await app.text('.te-title')).toBe(`✏️ Edit topic: ${name}`);
    expect(await app.execute(`return document.querySelectorAll('.te-row').length`)).toBe(channels);

    await app.click('.te-add-row');
    await app.type('.te-row:last-child .te-row-name', 'Broken');
    await app.type('.te-row:last-child .te-row-url', 'not a link');
    // Done keeps the row open and says why.
    await app.click('.te-row:last-child .te-row-btn');
    expect(await app.text('.te-row:last-child .te-link-problem')).toBe('Not a channel link: write it as https://t.me/name or @name.');
    expect(await app.execute(`return document.querySelector('.te-row:last-child .te-row-url').getAttribute('aria-invalid')`)).toBe('true');
    await app.click('.te-save');
    expect(await app.waitFor(visibleAlert)).toEqual({ title: 'Invalid link', text: 'Some channel links are not links to a public channel. Please fix the marked rows.' });
    await app.screenshot(join(screenshots, 'editor-bad-link-xx.png'));
    await app.execute(`[...document.querySelectorAll('[id^="global-al-overlay"]')].find((el) => el.style.display === 'flex').querySelector('.al-btn-primary').click()`);
    expect(await app.execute(`return ${hooks}.settings.localTopics.map((t) => t.channels.length)`)).toEqual([channels]);

    await app.execute(`const input = document.querySelector('.te-row:last-child .te-row-url'); input.value = ''; input.dispatchEvent(new Event('input'));`);
    await app.type('.te-row:last-child .te-row-url', 'https://t.me/+invite123');
    await app.execute(`document.querySelector('.te-row:last-child .te-row-url').dispatchEvent(new Event('change'))`);
    expect(await app.text('.te-row:last-child .te-link-problem')).toBe('An invitation or service link, not a public channel: only public channels can be read.');
    await app.execute(`const input = document.querySelector('.te-row:last-child .te-row-url'); input.value = ''; input.dispatchEvent(new Event('input'));`);
    await app.type('.te-row:last-child .te-row-url', '@quietchan');
    expect(await app.execute(`return document.querySelector('.te-row:last-child .te-link-problem').hidden`)).toBe(true);
    await app.click('.te-save');
    await app.waitFor(`return !!document.querySelector('.tp-card')`);
    expect(await app.execute(`return ${hooks}.settings.localTopics.map((t) => [t.name, t.channels.length])`)).toEqual([[name, channels + 1]]);
    await toMain();
    await expect.poll(mainTabs, { timeout: 5000 }).toContain(`l_${name}`);
  });
});
