// @vitest-environment happy-dom
// The conflict dialog of an import and the import report, in a page.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { Settings } from '../../../pages/common/services/settings';
import { importDialogs, renderImportReport } from '../../../pages/common/ui/import-dialogs';
import type { Topic } from '../../../pages/common/model/topic';
import { MemoryStorage } from '../settings/memory-storage';
import { useCatalogue } from '../support/catalogue';
import { entries, linksOf, topic } from './support';

let settings: Settings;

beforeEach(() => {
  useCatalogue('xx');
  settings = new Settings(new MemoryStorage(), importDialogs);
});

afterEach(() => {
  Locale._resetForTests();
  vi.restoreAllMocks();
});

const overlay = (id: string) => document.getElementById(id)!;
const isOpen = (id: string) => document.getElementById(id)?.style.display === 'flex';
const texts = (root: Element, selector: string) => [...root.querySelectorAll(selector)].map((el) => el.textContent);

/** Waits for the conflict dialog, answers each card in order and continues. */
async function answerConflicts(choices: ('new' | 'slice')[]): Promise<string[]> {
  await vi.waitFor(() => expect(isOpen('conflict-overlay')).toBe(true));
  const root = overlay('conflict-overlay');
  const selects = [...root.querySelectorAll('select')];
  expect(selects.map((select) => select.value)).toEqual(choices.map(() => 'new'));
  selects.forEach((select, i) => (select.value = choices[i]));
  const names = texts(root, '.mu-conflict-card strong') as string[];
  [...root.querySelectorAll('button')].find((button) => button.textContent === 'Continue')!.click();
  return names;
}

describe('conflict dialog', () => {
  it('asks about each collision that would be cut, in topic order, before changing anything', async () => {
    settings.localTopics = [await topic('Sport', entries('sport', 20)), await topic('News', entries('news', 18))];
    const incoming = [await topic('News', entries('n', 5)), await topic('Fresh', entries('f', 2)), await topic('Sport', entries('s', 1))];
    const merging = settings.mergeTopics(incoming, true);

    await vi.waitFor(() => expect(isOpen('conflict-overlay')).toBe(true));
    const root = overlay('conflict-overlay');
    expect(root.querySelector('.ov-close')).toBeNull();
    expect(root.querySelector('.ov-dialog')!.classList.contains('ov-fit-content')).toBe(true);
    expect(root.querySelector('h3')!.textContent).toBe('⚠️ Import conflicts');
    expect(root.textContent).toContain('Some imported topics have the same name as existing ones');
    expect([...root.querySelectorAll('option')].map((option) => [option.value, option.textContent])).toEqual([
      ['new', 'Import as new topic'],
      ['slice', 'Merge and slice (discard excess channels)'],
      ['new', 'Import as new topic'],
      ['slice', 'Merge and slice (discard excess channels)'],
    ]);
    // Nothing is committed while the question is open.
    expect(settings.localTopics.map((t) => t.channels.length)).toEqual([20, 18]);

    expect(await answerConflicts(['slice', 'new'])).toEqual(['Sport', 'News']);
    const report = await merging;
    expect(isOpen('conflict-overlay')).toBe(false);
    expect(root.querySelector('.ov-main')!.children).toHaveLength(0);
    expect(report.updated.map((t) => [t.name, t.channels.length])).toEqual([
      ['Sport', 20],
      ['News', 18],
      ['News (1)', 5],
      ['Fresh', 2],
    ]);
    expect(report.topicStats.map((s) => [s.name, s.isNew, s.added, s.omitted])).toEqual([
      ['Sport', false, 0, 1],
      ['News (1)', true, 5, 0],
      ['Fresh', true, 2, 0],
    ]);
    expect(report.omittedGroups).toEqual(['Sport']);
  });

  it.each([
    ['no numbered topic', [], [], 'News (1)'],
    ['News (1) already local', ['News (1)'], [], 'News (2)'],
    ['News (1) local and News (2) incoming', ['News (1)'], ['News (2)'], 'News (3)'],
  ])('imports News as new under a free name with %s', async (_case, localNames, incomingNames, expected) => {
    settings.localTopics = [
      await topic('News', entries('news', 18)),
      ...(await Promise.all(localNames.map((name, i) => topic(name, entries(`local${i}_`, 1))))),
    ];
    const news = await topic('News', entries('n', 5), { highlightWords: ['flash'], tableMode: 1 });
    const others = await Promise.all(incomingNames.map((name, i) => topic(name, entries(`in${i}_`, 1))));
    const merging = settings.mergeTopics([news, ...others], true);
    await answerConflicts(['new']);
    const report = await merging;
    const copy = report.updated.find((t) => t.name === expected)!;
    expect(linksOf(copy)).toEqual(['n0', 'n1', 'n2', 'n3', 'n4']);
    expect([copy.highlightWords, copy.tableMode, copy.isRemote]).toEqual([['flash'], 1, false]);
    expect(report.updated.find((t) => t.name === 'News')!.channels).toHaveLength(18);
  });

  it('slicing every conflict imports exactly as without the dialog', async () => {
    const local = async () => [await topic('A', entries('a', 19)), await topic('B', entries('b', 20))];
    const incoming = async () => [await topic('A', entries('x', 3)), await topic('B', entries('y', 1)), await topic('C', entries('z', 2))];
    const json = (topics: Topic[]) => topics.map((t) => t.asJson());

    settings.localTopics = await local();
    const merging = settings.mergeTopics(await incoming(), true);
    await answerConflicts(['slice', 'slice']);
    const withDialog = await merging;

    settings.localTopics = await local();
    const without = await settings.mergeTopics(await incoming(), false);
    expect(json(withDialog.updated)).toEqual(json(without.updated));
    expect(withDialog.topicStats).toEqual(without.topicStats);
  });
});

describe('import report', () => {
  /** 995 local channels (News among them), then a collection that hits every kind of row. */
  async function mixedReport() {
    const full = await Promise.all(Array.from({ length: 49 }, (_, i) => topic(`Local ${i}`, entries(`l${i}_`, 20))));
    settings.localTopics = [...full, await topic('News', [...entries('a', 1), ...entries('c', 14)])];
    return settings.mergeTopics([
      await topic('News', [...entries('a', 1), ...entries('b', 1)]),
      await topic('Big', entries('big', 25)),
      await topic('Mega', [], { megaTopic: 1, sideMode: 1, source: 'https://data.example/v1/s.dat', cChannels: 72 }),
      await topic('<img src=x onerror=alert(1)>', entries('late', 3)),
    ]);
  }

  it('shows the summary, a row per topic and the limits that were enforced', async () => {
    const report = await mixedReport();
    const container = document.createElement('div');
    container.append(document.createElement('hr'));
    renderImportReport(report, container);

    expect(container.querySelector('hr')).toBeNull();
    const summary = container.querySelector('.mu-summary')!;
    expect([...summary.querySelectorAll('tr')].map((row) => [row.cells[0].textContent, row.cells[1].textContent])).toEqual([
      ['Topics added', '3'],
      ['Topics updated', '1'],
      ['Total channels added', '5'],
    ]);
    const table = container.querySelector('.mu-topics')!;
    expect(texts(table, 'thead th')).toEqual(['Topic', 'Action', 'Added', 'Omitted']);
    const rows = [...table.querySelectorAll('tbody tr')].map((row) => [...row.querySelectorAll('td')].map((cell) => ({
      text: cell.textContent,
      mark: cell.classList.contains('mu-gain') ? 'gain' : cell.classList.contains('mu-loss') ? 'loss' : '',
    })));
    const cell = (text: string, mark = '') => ({ text, mark });
    expect(rows).toEqual([
      [cell('News'), cell('Updated'), cell('+1', 'gain'), cell('-')],
      [cell('Big'), cell('New'), cell('+4', 'gain'), cell('21', 'loss')],
      [cell('Mega'), cell('New'), cell('Auto', 'gain'), cell('-')],
      [cell('<img src=x onerror=alert(1)>'), cell('New'), cell('-'), cell('3', 'loss')],
    ]);
    expect(texts(table, 'tbody strong')).toHaveLength(4);

    const warning = container.querySelector('.mu-warning')!;
    expect(warning.querySelector('strong')!.textContent).toBe('⚠️ Note: Some limits were enforced during import:');
    expect(texts(warning, '.mu-limit')).toEqual([
      'Sliced (exceeded group limit of 20):\nBig',
      'Omitted (exceeded total custom limit of 1000):\n<img src=x onerror=alert(1)>',
    ]);
    expect(container.querySelector('img')).toBeNull();
  });

  it('shows the Hebrew texts with the limits filled in', async () => {
    useCatalogue('he');
    const report = await settings.mergeTopics([await topic('גדול', entries('big', 25))]);
    const container = document.createElement('div');
    renderImportReport(report, container);
    expect(texts(container, '.mu-limit')).toEqual(['קוצצו (חריגה מהמגבלה של 20 ערוצים לנושא):\nגדול']);
    expect(texts(container, '.mu-topics thead th')).toEqual(['נושא', 'פעולה', 'נוספו', 'הושמטו']);
  });

  it('shows only the summary when no topic was listed', async () => {
    settings.localTopics = [await topic('Same', entries('s', 2))];
    const report = await settings.mergeTopics([await topic('Same', entries('s', 2))]);
    const container = document.createElement('div');
    renderImportReport(report, container);
    expect(container.querySelectorAll('table')).toHaveLength(1);
    expect(container.querySelector('.mu-warning')).toBeNull();
  });

  it('shows the report in its dialog; OK closes it and then calls back', async () => {
    const report = await mixedReport();
    const seen: boolean[] = [];
    report.showReport(() => seen.push(isOpen('mu-report-overlay')));
    const root = overlay('mu-report-overlay');
    expect(isOpen('mu-report-overlay')).toBe(true);
    expect(root.querySelector('.ov-close')).toBeNull();
    expect(root.querySelector('.ov-dialog')!.classList.contains('ov-fit-content')).toBe(true);
    expect(root.querySelector('h3')!.textContent).toBe('✅ Success');
    expect(root.querySelector('.mu-report-body .mu-topics')).not.toBeNull();
    // A click on the backdrop does not close it.
    root.click();
    expect(isOpen('mu-report-overlay')).toBe(true);
    const ok = [...root.querySelectorAll('button')].find((button) => button.textContent === 'OK')!;
    ok.click();
    expect(seen).toEqual([false]);
    expect(isOpen('mu-report-overlay')).toBe(false);
  });
});
