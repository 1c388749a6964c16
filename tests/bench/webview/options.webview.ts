// The settings window with the most topics a user may keep: 50 topics of 20 channels, 1000
// channels in all. Prints the time the topics tab takes to draw its list, to open the editor for
// one topic and to save it (the whole list stored and a backup built), each beside the same step
// for a single topic of one channel measured in the same run. The save is also timed with the
// page-script cipher in place of the platform's, the way every save ran before.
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
    const tab = ${hooks}.app.tabs.topics;
    const times = { list: [], editor: [], save: [], scriptSave: [] };
    for (let i = 0; i <= runs; i++) {
      let t = performance.now();
      await tab.showList();
      times.list.push(performance.now() - t);
      const topics = ${hooks}.settings.localTopics;
      t = performance.now();
      await tab.showEditor(topics[topics.length - 1], topics.length - 1);
      times.editor.push(performance.now() - t);
      t = performance.now();
      await tab.editor.save();
      times.save.push(performance.now() - t);
      await tab.showEditor(topics[topics.length - 1], topics.length - 1);
      ${hooks}.useScriptCipher(true);
      t = performance.now();
      await tab.editor.save();
      times.scriptSave.push(performance.now() - t);
      ${hooks}.useScriptCipher(false);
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
    const script = printFigure('anchor', 'save with the page-script cipher: 50 topics × 20 channels', full.scriptSave, 'ms', 1);
    const platform = printFigure('figure', 'save with the platform cipher: 50 topics × 20 channels', full.save, 'ms', 1);
    printRatio('save: platform cipher / page-script cipher', platform, script);
  });
});
