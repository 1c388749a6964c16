// The settings window with the most topics a user may keep: 50 topics of 20 channels, 1000
// channels in all. Prints the time the topics tab takes to draw its list, to open the editor for
// one topic and to save it (from the click on a drawn editor until the store holds the whole list
// and the list is back), each beside the same step for a single topic of one channel measured in
// the same run. The save is split by the window's timeline marks: the form's check, the list's
// JSON and encryption, the host's write and the window's own work until the save is confirmed.
// The same save started before the editor was first drawn shows what that drawing adds. The
// save is also timed with the platform's cipher (WebCrypto) in place of the page script's. Then
// the backup that follows a save and the parts a save is made of, each timed alone.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { hooks, launchApp, type AppSession } from '../../e2e/harness';
import { afterWarmUp, printFigure, printRatio, type Spread } from '../figures';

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
  // One run per call, so that a slow machine stays within the driver's script time limit.
  const result: Record<string, number[]> = {};
  for (let run = 0; run <= RUNS; run++) {
    const times = await app.run<Record<string, number[]>>(`
    const i = arguments[0];
    const automation = ${hooks};
    const tab = automation.app.tabs.topics;
    const times = {
      list: [], editor: [], save: [], saveDrawn: [], idleFrames: [], check: [], sealed: [], stored: [], confirmed: [], unpaintedSave: [], backup: [],
      platformSave: [], json: [], seal: [], platformSeal: [], store: [], settingsSave: [], backupText: [], handOver: [],
    };
    const time = async (step, work) => {
      const t = performance.now();
      const value = await work();
      times[step].push(performance.now() - t);
      return value;
    };
    // A user's click lands on an editor the window has drawn.
    const drawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const mark = (name) => performance.getEntriesByName(name, 'mark').at(-1)?.startTime ?? NaN;
    const openLast = async (label, timed) => {
      const topics = automation.settings.localTopics;
      const open = () => tab.showEditor(topics[topics.length - 1], topics.length - 1);
      await (timed ? time('editor', open) : open());
      // Each save stores a list that differs from the one stored before, as a user's edit does.
      tab.editor.state.topicName = 'Topic ' + (topics.length - 1) + ' ' + label + ' run ' + i;
    };
    {
      await time('list', () => tab.showList());
      await openLast('drawn', true);
      await drawn();
      await time('idleFrames', drawn);
      const clicked = performance.now();
      await time('save', () => tab.editor.save());
      // The list back in place of the editor, drawn: what the user sees after the confirmation.
      await drawn();
      times.saveDrawn.push(performance.now() - clicked);
      times.check.push(mark('save-checked') - mark('save-asked'));
      times.sealed.push(mark('save-sealed') - mark('save-checked'));
      times.stored.push(mark('save-stored') - mark('save-sealed'));
      times.confirmed.push(mark('save-confirmed') - mark('save-stored'));
      // The backup follows the confirmed save; the next step waits for it to be written.
      await time('backup', () => tab.lastBackup);
      await openLast('undrawn', false);
      await time('unpaintedSave', () => tab.editor.save());
      await tab.lastBackup;
      await openLast('platform', false);
      await drawn();
      automation.usePlatformCipher(true);
      await time('platformSave', () => tab.editor.save());
      await tab.lastBackup;
      automation.usePlatformCipher(false);

      // The parts of a save one by one: the topic list's JSON, its encryption by either cipher,
      // the storage write through the host (one transaction and its sync), the backup's text and
      // its write by the host (under a name of its own minute, so that no save's backup is replaced).
      const { settings, storage, Cipher, storedJson, backupText, writeBackup } = automation;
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
      await time('handOver', () => writeBackup('Vantrell-d-2000-01-01_00_00.dat', text));
    }
    return times;`, run);
    const failed = (times as { error?: string }).error;
    if (failed !== undefined) throw new Error(`run ${run}: ${failed}`);
    for (const [step, values] of Object.entries(times)) (result[step] ??= []).push(...values);
  }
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
    const most: Record<string, Spread> = {};
    for (const step of ['list', 'editor', 'save']) {
      const one = printFigure('anchor', `${step}: 1 topic × 1 channel`, small[step], 'ms', 1);
      most[step] = printFigure('figure', `${step}: 50 topics × 20 channels`, full[step], 'ms', 1);
      printRatio(`${step}: 50 topics / 1 topic`, most[step], one);
    }
    console.log('the save of 50 topics × 20 channels by the timeline marks (the figure ends when the promise settles)');
    for (const [step, name] of [
      ['check', "the form's check"],
      ['sealed', 'the list as JSON and encrypted'],
      ['stored', "the host's write, with its sync"],
      ['confirmed', "the window's work until the save is confirmed"],
    ]) printFigure('split', name, full[step], 'ms', 1);
    const drawnOne = printFigure('anchor', 'save until the list is drawn again: 1 topic × 1 channel', small.saveDrawn, 'ms', 1);
    const drawnMost = printFigure('figure', 'save until the list is drawn again: 50 topics × 20 channels', full.saveDrawn, 'ms', 1);
    printRatio('save until the list is drawn again: 50 topics / 1 topic', drawnMost, drawnOne);
    const idle = printFigure('anchor', 'the same two frames with nothing changed: 50 topics × 20 channels', full.idleFrames, 'ms', 1);
    printRatio('save until the list is drawn again / two idle frames', drawnMost, idle);
    const unpainted = printFigure('anchor', 'save begun before the editor was drawn: 50 topics × 20 channels', full.unpaintedSave, 'ms', 1);
    printRatio('save: begun before the editor was drawn / on the drawn editor', unpainted, most.save);
    const platform = printFigure('anchor', 'save with the platform cipher: 50 topics × 20 channels', full.platformSave, 'ms', 1);
    const script = printFigure('figure', 'save with the page-script cipher: 50 topics × 20 channels', full.save, 'ms', 1);
    printRatio('save: platform cipher / page-script cipher', platform, script);
    console.log('what a save costs, step by step (the backup follows the confirmed save)');
    for (const [step, name] of [
      ['backup', 'backup built and written by the host'],
      ['json', 'the topic list as JSON'],
      ['seal', 'its encryption by the page-script cipher'],
      ['platformSeal', 'its encryption by the platform cipher'],
      ['store', 'storage write through the host, with its sync'],
      ['settingsSave', 'the three together, as the settings store saves'],
      ['backupText', 'the backup text'],
      ['handOver', 'the backup written by the host, with its sync'],
    ]) {
      const one = printFigure('anchor', `${name}: 1 topic × 1 channel`, small[step], 'ms', 1);
      const most = printFigure('figure', `${name}: 50 topics × 20 channels`, full[step], 'ms', 1);
      printRatio(`${name}: 50 topics / 1 topic`, most, one);
    }
  });
});
