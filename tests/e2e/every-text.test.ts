// Every text the user can meet comes from the catalogue of the interface language, in English and
// in Hebrew: the main window with its menus and dialogs, every tab of the settings window with the
// topic editor, the popular-channel and collection browsers, and the help page. A text that is
// neither a catalogue text nor data (a name of a topic or channel, a collection's description) is
// reported under the place where it showed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readingRoutes, writeReadingChannels } from '../support/reading-channels';
import { startServer, type TestServer } from '../support/server.mjs';
import { hooks, launchApp, type AppSession } from './harness';
import { type Language, uncatalogued } from './shown-texts';

// Posts whose texts hold no letters: everything with letters in the list is then the window's own.
const CHANNELS = [
  { name: 'digits_one', title: 'Digits one', pages: [[{ text: '1 2 3', ageHours: 1 }, { text: '4 5 6', ageHours: 30 }]] },
  { name: 'digits_two', title: 'Digits two', pages: [[{ text: '7 8 9', ageHours: 2 }]] },
];
// Enough topics for the tab bar to put some in its overflow menu.
const TOPICS = Array.from({ length: 14 }, (_, i) => `Topic ${i + 1}`);
const NAMES = [
  ...TOPICS, ...CHANNELS.flatMap((channel) => [channel.name, channel.title]),
  'Vantrell', '1.2.1', 'English', 'עברית (Hebrew)', 'Telegram', 'WhatsApp', 'Facebook', 'Twitter',
];

/** The texts of data elements in the window (names and descriptions that come from the data set). */
const dataTexts = (selector: string) => `
  const texts = [];
  for (const el of document.querySelectorAll(arguments[0])) {
    texts.push(el.textContent.trim());
    for (const name of ['title', 'aria-label']) if (el.getAttribute(name)) texts.push(el.getAttribute(name).trim());
  }
  for (const option of document.querySelectorAll('select option')) if (option.value && option.textContent.trim()) texts.push(option.textContent.trim());
  return texts.filter((text) => text !== '');`.replace('arguments[0]', JSON.stringify(selector));

describe.each(['xx', 'he'] as const)('every shown text in %s comes from its catalogue', (language: Language) => {
  let server: TestServer;
  let app: AppSession;
  let dir: string;
  /** Per place, the texts found there that are not the catalogue's. */
  const found: Record<string, string[]> = {};
  const clear = () => Object.keys(found).forEach((place) => delete found[place]);

  async function check(place: string, data: string[] = []): Promise<void> {
    // The data set's topics show in the tab bar of the main window.
    const tabs = await app.execute<string[]>(dataTexts('.tt-tab, .tt-drop-item'));
    const texts = await uncatalogued(app, language, [...NAMES, ...tabs, ...data]);
    if (texts.length > 0) found[place] = texts;
  }

  /** Shows the first of the topics made here, whose posts have no letters. */
  async function showOwnTopic(): Promise<void> {
    await app.run(`const { settings, readingList } = ${hooks}; await readingList.showTopic(settings.localTopics[0]); return true`);
    await app.waitFor(`return document.querySelectorAll('.mc-card').length >= 3`, 20000);
  }

  /** The names of the data server's topics, shown in the settings window too. */
  const autoTopics = () => app.run<string[]>(`
    const tab = ${hooks}.app.tabs.topics;
    await tab.showList();
    return (tab.autoList?.topics ?? []).map((topic) => topic.name);`);

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vantrell-texts-'));
    server = await startServer({ channelsDir: dir, extraRoutes: readingRoutes as never });
    writeReadingChannels(dir, server.url, CHANNELS);
    // The built-in data set: topics, channels and collections, and no publisher's banners.
    app = await launchApp({ server, config: { dataServer: 'app://localhost' } });
    await app.run(`
      const { settings, Topic } = ${hooks};
      const [names, channels, language] = arguments;
      settings.localTopics = await Promise.all(names.map((name) =>
        Topic.fromJson({ name, channels: channels.map((c) => ({ name: c.title, url: 'https://t.me/s/' + c.name })) })));
      settings.locale = language;
      settings.tableMode = 3;
      await settings.save();
      return true;`, TOPICS, CHANNELS, language);
    await app.restart();
    await app.setWindowSize(800, 600);
  });

  afterAll(async () => {
    await app?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('in the main window, its menus and dialogs', async () => {
    clear();
    await showOwnTopic();
    await check('main window');
    for (const [menu, opener] of [['topics menu', '.tt-more'], ['channel menu', '.cs-header'], ['view menu', '.vm-toggle']]) {
      await app.click(opener);
      await check(`main window: ${menu}`);
      await app.execute('document.body.click()');
    }
    await app.execute(`document.querySelector('.mc-card:not(.mc-banner)').click()`);
    await app.waitFor(`return !!document.querySelector('#mv-overlay .mv-title')`);
    await check('main window: post viewer');
    await app.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
    await app.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: '?', bubbles: true }))`);
    await app.waitFor(`return !!document.querySelector('#sk-overlay .sk-section')`);
    await check('main window: keyboard shortcuts');
    await app.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`);
    // A question's own words: title and buttons.
    await app.execute(`void ${hooks}.Alert.confirm('1 2 3'); return true`);
    await check('main window: a question');
    await app.restart();
    await showOwnTopic();
    await app.execute(`document.querySelector('.tt-bar-buttons button:nth-child(2)').click()`);
    await app.waitFor(`return document.querySelectorAll('.cc-card').length > 0`, 20000);
    await check('popular-channel browser', await app.execute<string[]>(dataTexts('.cc-card, .cc-title')));
    await app.restart();
    await showOwnTopic();
    await app.execute(`document.querySelector('.tt-bar-buttons button:nth-child(1)').click()`);
    await app.waitFor(`return document.querySelectorAll('.tk-card').length > 0`, 20000);
    await check('collection browser', await app.execute<string[]>(dataTexts('.tk-title, .tk-title bdi, .tk-about, .tk-locale')));
    expect(found).toEqual({});
  });

  it('in the settings window, every tab and the topic editor, and the help page', async () => {
    clear();
    for (const tab of ['display', 'global', 'topics', 'channels', 'help', 'about']) {
      await app.navigate(`options/options.html#${tab}`);
      await app.pageReady();
      if (tab === 'help') await app.waitFor(`return document.querySelector('.help-frame')?.contentDocument?.querySelectorAll('.hp-section').length > 0`);
      await check(`settings window: ${tab}`, await autoTopics());
    }
    await app.navigate('options/options.html#topics');
    await app.pageReady();
    await app.execute(`document.querySelector('.tp-create').click()`);
    await app.waitFor(`return !!document.querySelector('.te-title')`);
    await check('settings window: topic editor', await autoTopics());
    await app.navigate('help/help.html');
    await app.waitFor(`return document.querySelectorAll('.hp-section').length > 0`);
    await check('help page');
    expect(found).toEqual({});
  });
});
