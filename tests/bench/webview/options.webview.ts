// The settings window with the most topics a user may keep: 50 topics of 20 channels, 1000
// channels in all. Prints the time the topics tab takes to draw its list, to open the editor for
// one topic and to save it (until the store holds the whole list), each beside the same step for
// a single topic of one channel measured in the same run. The save is also timed with the
// platform's cipher (WebCrypto) in place of the page script's. Then the backup that follows a
// save and the parts a save is made of, each timed alone: what explains the figure.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { afterWarmUp, printFigure, printRatio } from '../figures';

const RUNS = 8;

async function fillTopics(app: AppSession, topics: number, channels: number): Promise<void> {
  await app.run(`
    const [topics, channels] = arguments;
    const { settings, Topic } = ${hooks};
    const list = await Promise.all(Array.from({ length: topics }, (_, t) => Topic.fromJson({
      name: 'Topic ' + t,
      channels: Array.from({ length: channels }, (_, c) => ({ name: 'Channel ' + t + '-' + c, url: '@bench_' + t + '_' + c })),
    })));
    await settings.saveLocalTopics(list);
    return true;`, topics, channels);
}

/** Milliseconds of each step in RUNS runs in the settings page, after one warm-up run. */
async function measure(app: AppSession): Promise<Record<string, number[]>> {
  await app.navigate('options/options.html#topics');
  await app.pageReady();
  const result = await app.run<Record<string, number[]>>(`
    const runs = arguments[0];
    const automation = ${hooks};
    const tab = automation.app.tabs.topics;
    const times = { list: [], editor: [], save: [], backup: [], platformSave: [], json: [], seal: [], platformSeal: [], store: [], settingsSave: [], backupText: [], handOver: [] };
    const time = async (step, work) => {
      const t = performance.now();
      const value = await work();
      times[step].push(performance.now() - t);
      return value;
    };
    for (let i = 0; i <= runs; i++) {
      await time('list', () => tab.showList());
      const topics = automation.settings.localTopics;
      await time('editor', () => tab.showEditor(topics[topics.length - 1], topics.length - 1));
      // Each save stores a list that differs from the one stored before, as a user's edit does.
      tab.editor.state.topicName = 'Topic ' + (topics.length - 1) + ' run ' + i;
      await time('save', () => tab.editor.save());
      // The backup follows the confirmed save; the next step waits for it to be handed over.
      await time('backup', () => tab.lastBackup);
      await tab.showEditor(topics[topics.length - 1], topics.length - 1);
      tab.editor.state.topicName = 'Topic ' + (topics.length - 1) + ' platform run ' + i;
      automation.usePlatformCipher(true);
      await time('platformSave', () => tab.editor.save());
      await tab.lastBackup;
      automation.usePlatformCipher(false);

      // The parts of a save one by one: the topic list's JSON, its encryption by either cipher,
      // the storage write through the host (one transaction and its sync), the backup's text and
      // its hand-over to the download.
      const { settings, storage, Cipher, storedJson, backupText, downloadDatFile } = automation;
      const json = await time('json', () => storedJson(settings.localTopics.map((topic) => topic.asJson())));
      // Texts a few blanks longer than the stored one: encrypted afresh, whatever was kept.
      await time('seal', () => Cipher.enc3Async(json + ' '.repeat(2 * i + 1)));
      automation.usePlatformCipher(true);
      await time('platformSeal', () => Cipher.enc3Async(json + ' '.repeat(2 * i + 2)));
      automation.usePlatformCipher(false);
      const sealed = await Cipher.enc3Async(json);
      // Under a key no window follows, so that no window reads it back meanwhile.
      await time('store', () => storage.set({ benchTopicsCopy: sealed }));
      const list = settings.localTopics;
      list[list.length - 1].name = 'Topic ' + (list.length - 1) + ' store run ' + i;
      await time('settingsSave', () => settings.saveLocalTopics(list));
      const text = await time('backupText', () => backupText(settings));
      await time('handOver', () => downloadDatFile(text, 'Vantrell/bench-backup.dat', false));
    }
    return times;`, RUNS);
  return Object.fromEntries(Object.entries(result).map(([step, values]) => [step, afterWarmUp(values)]));
}

describe('settings window with the most topics', () => {
  let app: AppSession;

  beforeAll(async () => {
    app = await launchApp();
  });
  afterAll(async () => { await app?.close(); });

  it('prints the list, editor and save times for 50 topics beside one topic', async () => {
    await fillTopics(app, 1, 1);
    const small = await measure(app);
    await app.navigate('index.html');
    await app.pageReady();
    await fillTopics(app, 50, 20);
    const full = await measure(app);
    console.log(`settings window: the topics tab, ${RUNS} runs after one warm-up run`);
    for (const step of ['list', 'editor', 'save']) {
      const one = printFigure('anchor', `${step}: 1 topic × 1 channel`, small[step], 'ms', 1);
      const most = printFigure('figure', `${step}: 50 topics × 20 channels`, full[step], 'ms', 1);
      printRatio(`${step}: 50 topics / 1 topic`, most, one);
    }
    const platform = printFigure('anchor', 'save with the platform cipher: 50 topics × 20 channels', full.platformSave, 'ms', 1);
    const script = printFigure('figure', 'save with the page-script cipher: 50 topics × 20 channels', full.save, 'ms', 1);
    printRatio('save: platform cipher / page-script cipher', platform, script);
    console.log('what a save costs, step by step (the backup follows the confirmed save)');
    for (const [step, name] of [
      ['backup', 'backup built and handed to the download'],
      ['json', 'the topic list as JSON'],
      ['seal', 'its encryption by the page-script cipher'],
      ['platformSeal', 'its encryption by the platform cipher'],
      ['store', 'storage write through the host, with its sync'],
      ['settingsSave', 'the three together, as the settings store saves'],
      ['backupText', 'the backup text'],
      ['handOver', 'the backup handed to the download'],
    ]) {
      const one = printFigure('anchor', `${name}: 1 topic × 1 channel`, small[step], 'ms', 1);
      const most = printFigure('figure', `${name}: 50 topics × 20 channels`, full[step], 'ms', 1);
      printRatio(`${name}: 50 topics / 1 topic`, most, one);
    }
  });
});
