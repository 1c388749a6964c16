// @vitest-environment happy-dom
// The settings window's parts in a page: tab switching with the address fragment, the form-row
// factories, the topic list's selection through drags and deletes, and the topic editor's limits,
// mega topics and hand-over.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Locale } from '../../../pages/common/base/locale';
import { encodeValue } from '../../../pages/common/model/stored-value';
import { Topic } from '../../../pages/common/model/topic';
import { AutoTopics } from '../../../pages/common/services/auto-topics';
import { Settings } from '../../../pages/common/services/settings';
import { importDialogs } from '../../../pages/common/ui/import-dialogs';
import { exportable } from '../../../pages/options/ui/export-dialog';
import { SettingsTab } from '../../../pages/options/ui/settings-tab';
import { TabManager } from '../../../pages/options/ui/tab-manager';
import { TopicsTab } from '../../../pages/options/ui/topics-tab';
import { installFakeHost, removeFakeHost, type FakeHost } from '../bridge/fake-host';
import { MemoryStorage } from '../settings/memory-storage';
import { useCatalogue } from '../support/catalogue';

class PlainTab extends SettingsTab {
  protected renderBody(): void {}
}

let storage: MemoryStorage;
let settings: Settings;
let root: HTMLElement;
let host: FakeHost;

const $ = <E extends Element = HTMLElement>(css: string, within: ParentNode = document) => within.querySelector<E>(css) as E;
const $$ = (css: string, within: ParentNode = document) => [...within.querySelectorAll<HTMLElement>(css)];
const texts = (css: string, within: ParentNode = document) => $$(css, within).map((el) => el.textContent);

function type(field: HTMLInputElement | HTMLTextAreaElement, text: string, event = 'input'): void {
  field.value = text;
  field.dispatchEvent(new Event(event, { bubbles: true }));
}

function choose(select: HTMLSelectElement, value: string): void {
  select.value = value;
  select.dispatchEvent(new Event('change', { bubbles: true }));
}

/** The message dialog on top: its title and text; OK closes it. */
function openMessage(): { title: string; text: string; ok: () => void } | null {
  const open = $$('[id^="global-al-overlay"]').filter((el) => el.style.display === 'flex').at(-1);
  if (!open) return null;
  return {
    title: $('.al-title', open).textContent ?? '',
    text: $('.al-text', open).textContent ?? '',
    ok: () => $('.al-btn-primary', open).click(),
  };
}

/** Answers the open confirmation with its first (confirm) button. */
async function confirmYes(): Promise<void> {
  await vi.waitFor(() => expect($$('[id^="global-confirm-overlay"]').some((el) => el.style.display === 'flex')).toBe(true));
  $$('[id^="global-confirm-overlay"]').find((el) => el.style.display === 'flex')!.querySelector<HTMLElement>('.al-btn-danger')!.click();
}

async function withTopics(list: Record<string, unknown>[]): Promise<void> {
  storage.values.set('ss_0008', encodeValue(list));
  await settings.load();
}

beforeEach(() => {
  useCatalogue('xx');
  storage = new MemoryStorage();
  Settings.useStorage(storage);
  settings = new Settings(storage, importDialogs);
  root = document.body.appendChild(document.createElement('div'));
  history.replaceState(null, '', '/options/options.html');
  // Downloads go through a link the web view saves; here they go nowhere. Backups go to the host.
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
  host = installFakeHost();
});

afterEach(() => {
  removeFakeHost();
  root.remove();
  for (const overlay of $$('.ov-backdrop')) overlay.style.display = 'none';
  Settings.useStorage(null);
  Locale._resetForTests();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('TabManager', () => {
  function tabs(hash: string, onChange?: (id: string) => void): TabManager {
    history.replaceState(null, '', `/options/options.html${hash}`);
    const manager = new TabManager(root, true, onChange ?? null);
    const contents = document.createElement('main');
    manager.createTabHeader(root, contents, 'Vantrell');
    root.append(contents);
    for (const id of ['display', 'global', 'topics']) manager.addTab(id, id.toUpperCase());
    return manager;
  }
  const shown = () => [$('.nav-tab.active', root).dataset.tab, $('.tab-content.active', root).id];

  it.each([
    ['#topics', ['topics', 'tab-topics']],
    ['#groups', ['display', 'tab-display']],
    ['', ['display', 'tab-display']],
  ])('the fragment %j shows %j', (hash, expected) => {
    tabs(hash);
    expect(shown()).toEqual(expected);
    expect($$('.tab-content.active', root)).toHaveLength(1);
  });

  it('switching names the tab in the fragment without a history entry and reports it', () => {
    const seen: string[] = [];
    tabs('#display', (id) => seen.push(id));
    const entries = history.length;
    $('[data-tab="global"]', root).click();
    expect(location.hash).toBe('#global');
    expect(history.length).toBe(entries);
    expect(shown()).toEqual(['global', 'tab-global']);
    expect(seen.at(-1)).toBe('global');
    expect($('[data-tab="global"]', root).getAttribute('aria-selected')).toBe('true');
  });

  it('adds no tab before the header exists, and says why', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(new TabManager(root).addTab('x')).toBeUndefined();
    expect(error).toHaveBeenCalledWith('TabManager: You must call createTabHeader() before addTab()');
  });

  it('makes the tab buttons already in the container switch', () => {
    root.innerHTML = '<button data-tab="a">A</button><button data-tab="b">B</button><div class="tab-content" id="tab-a"></div><div class="tab-content" id="tab-b"></div>';
    new TabManager(root);
    $('[data-tab="b"]', root).click();
    expect($('#tab-b', root).classList.contains('active')).toBe(true);
  });
});

describe('form rows', () => {
  const options = [{ value: '1', label: 'Show sidebar' }, { value: '2', label: 'Hide sidebar' }];
  const tab = () => new PlainTab(settings, root);

  it.each([
    // case, stored value, shown value, shown label, option count
    ['null inherits', null, '-1', '— Inherit from global —', 3],
    ['a listed value', 2, '2', 'Hide sidebar', 3],
    ['a value the list leaves out', 3, '3', '(other)', 4],
  ])('override select: %s', (_case, value, shownValue, label, count) => {
    const changes: string[] = [];
    const select = tab().makeOverrideSelect(root, 'Sidebar default:', options, value, (v) => changes.push(v));
    expect([select.value, select.selectedOptions[0].textContent, select.options.length]).toEqual([shownValue, label, count]);
    expect(select.style.width).toBe('250px');
    choose(select, '-1');
    choose(select, '1');
    expect(changes).toEqual(['-1', '1']);
    expect($(`label[for="${select.id}"]`, root).textContent).toBe('Sidebar default:');
  });

  it('a plain select keeps showing an unlisted value until the user changes it', () => {
    const changes: string[] = [];
    const select = tab().makeSelect(root, 'Default sidebar:', options, 3, (v) => changes.push(v));
    expect([select.value, select.selectedOptions[0].textContent]).toEqual(['3', '(other)']);
    expect(changes).toEqual([]);
  });

  it.each([
    ['a typed 5 below the minimum 10', '5', [5]],
    ['a typed 40 above the maximum', '40', [40]],
    ['text that is no number', 'abc', []],
  ])('number field: %s', (_case, typed, expected) => {
    const changes: number[] = [];
    const input = tab().makeNumberInput(root, 'Font size:', 16, 10, 30, 1, (v) => changes.push(v));
    expect([input.min, input.max, input.step, input.value, input.style.width]).toEqual(['10', '30', '1', '16', '120px']);
    type(input, typed, 'change');
    expect(changes).toEqual(expected);
  });

  it('word list: one word per line shown, typed text split at commas and line breaks', () => {
    const lists: string[][] = [];
    const area = tab().makeTextArea(root, 'Special alerts', 'help', ['sale', 'מבצע'], (v) => lists.push(v));
    expect(area.value).toBe('sale\nמבצע');
    expect(area.placeholder).toBe('word1\nword2\nword3...');
    type(area, ' a , b,,\n c ');
    expect(lists).toEqual([['a', 'b', 'c']]);
    expect(area.closest('.st-row-block')?.classList.contains('st-row-mt')).toBe(true);
  });

  it('word list: entries that ask for nothing are flagged at the field while they are there', () => {
    const area = tab().makeTextArea(root, 'Special alerts', 'help', ['₪', 'sale'], () => undefined, true);
    const warning = area.nextElementSibling as HTMLElement;
    expect(warning.classList.contains('st-warning')).toBe(true);
    expect(warning.hidden).toBe(false);
    expect(warning.textContent).toContain('“₪”');
    expect(area.getAttribute('aria-describedby')).toContain(warning.id);
    expect(area.getAttribute('aria-invalid')).toBe('true');
    type(area, 'sale\n₪<5000 | !!!');
    expect(warning.hidden).toBe(true);
    expect(area.hasAttribute('aria-invalid')).toBe(false);
    type(area, 'sale, !!!');
    expect([warning.hidden, warning.textContent?.includes('“!!!”')]).toEqual([false, true]);
  });

  it('word override: the text area shows only while switched on, and the label switches it', () => {
    const toggles: boolean[] = [];
    const area = tab().makeOverrideTextArea(root, 'Override alert words', 'help', false, [], (on) => toggles.push(on), () => undefined);
    const block = area.parentElement as HTMLElement;
    const box = $<HTMLInputElement>('input[type="checkbox"]', root);
    expect(block.hidden).toBe(true);
    $<HTMLLabelElement>(`label[for="${box.id}"]`, root).click();
    expect(box.checked).toBe(true);
    expect(block.hidden).toBe(false);
    box.click();
    expect(toggles).toEqual([true, false]);
    expect(area.style.minHeight).toBe('60px');
  });

  it('the save confirmation lasts two seconds', () => {
    vi.useFakeTimers();
    const plain = tab();
    plain.render();
    const save = $<HTMLButtonElement>('.st-btn-backup', root);
    const label = save.textContent;
    plain.onAfterSave(save);
    expect([save.textContent, save.disabled]).toEqual(['✅ Saved successfully!', true]);
    vi.advanceTimersByTime(1999);
    expect(save.disabled).toBe(true);
    vi.advanceTimersByTime(1);
    expect([save.textContent, save.disabled]).toEqual([label, false]);
  });
});

describe('topics tab', () => {
  const names = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `T${i}`, channels: [{ name: 'c', url: `@t${i}` }] }));

  async function topicsTab(): Promise<TopicsTab> {
    const tab = new TopicsTab(settings, root, { rerenderOthers: () => undefined, activate: () => undefined });
    tab.render();
    await vi.waitFor(() => expect($$('.tp-card, .tp-empty', root).length).toBeGreaterThan(0));
    return tab;
  }
  const ticked = () => $$('.tp-card', root).filter((card) => $<HTMLInputElement>('.tp-check', card).checked).map((card) => $('.tp-name', card).textContent);
  const tick = (i: number) => $<HTMLInputElement>('.tp-check', $$('.tp-card', root)[i]).click();

  function drag(from: number, to: number): void {
    const cards = $$('.tp-card', root);
    const transfer = new DataTransfer();
    cards[from].dispatchEvent(new DragEvent('dragstart', { dataTransfer: transfer, bubbles: true }));
    cards[to].dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    expect(cards[to].classList.contains('drag-over')).toBe(true);
    cards[to].dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    cards[from].dispatchEvent(new DragEvent('dragend', { bubbles: true }));
  }

  it('with no topics: the empty state and three disabled counting buttons', async () => {
    await topicsTab();
    expect($('.tp-empty-text', root).textContent).toBe("You haven't created any custom topics yet. Create one to get started!");
    const counting = ['.tp-export', '.tp-delete-selected', '.tp-delete-all'].map((css) => $<HTMLButtonElement>(css, root));
    expect(counting.map((button) => [button.textContent, button.disabled])).toEqual([
      ['📤 Export collection (0)', true],
      ['🗑️ Delete selected (0)', true],
      ['Delete all (0)', true],
    ]);
  });

  it('dragging an unselected topic from first to last keeps the same two ticked, and stores the order', async () => {
    await withTopics(names(4));
    await topicsTab();
    tick(1);
    tick(2);
    expect($('.tp-export', root).textContent).toBe('📤 Export collection (2)');
    drag(0, 3);
    await vi.waitFor(() => expect(texts('.tp-name', root)).toEqual(['T1', 'T2', 'T3', 'T0']));
    expect(ticked()).toEqual(['T1', 'T2']);
    expect($$('.is-dragging, .drag-over', root)).toEqual([]);
    const stored = new Settings(storage);
    await stored.load(false);
    expect(stored.localTopics.map((t) => t.name)).toEqual(['T1', 'T2', 'T3', 'T0']);
  });

  it('deleting the first topic while the third is ticked leaves that topic ticked, now second', async () => {
    await withTopics(names(3));
    await topicsTab();
    tick(2);
    $('.tp-btn-delete', $$('.tp-card', root)[0]).click();
    await confirmYes();
    await vi.waitFor(() => expect(texts('.tp-name', root)).toEqual(['T1', 'T2']));
    expect(ticked()).toEqual(['T2']);
  });

  it('deletes the selected topics after the confirmation, clears the selection and downloads a backup', async () => {
    await withTopics(names(4));
    await topicsTab();
    tick(0);
    tick(2);
    $('.tp-delete-selected', root).click();
    await confirmYes();
    await vi.waitFor(() => expect(texts('.tp-name', root)).toEqual(['T1', 'T3']));
    expect(ticked()).toEqual([]);
    expect($('.tp-delete-all', root).textContent).toBe('Delete all (2)');
    await vi.waitFor(() => expect(host.callsOf('backups:write')).toHaveLength(1));
  });

  it('keeps the empty note of the last backup hidden as the list and the editor take turns', async () => {
    const tab = await topicsTab();
    const note = $('.st-backup-note', root);
    expect(note.hidden).toBe(true);
    await tab.showEditor(null, -1);
    await tab.showList();
    expect([note.hidden, $('.st-btn-backup', root).hidden]).toEqual([true, false]);
  });

  it('copies a data-server topic into the editor at once, while the backup of the copy is still being made', async () => {
    const [served] = await Topic.fromJsonArr([{ name: 'Deals', channels: [{ name: 'A', url: '@a' }, { name: 'B', url: '@b' }] }], true);
    vi.spyOn(AutoTopics, 'remoteTopics').mockResolvedValue([served]);
    let finishBackup = (_handed: boolean) => undefined as void;
    const backup = vi.spyOn(settings, 'backupData').mockImplementation(() => new Promise((done) => (finishBackup = done)));
    await topicsTab();
    await vi.waitFor(() => expect($$('.ta-card', root)).toHaveLength(1));
    $('.ta-copy', root).click();
    await vi.waitFor(() => expect($$('.te-row', root)).toHaveLength(2));
    expect(settings.localTopics.map((t) => t.name)).toEqual(['Deals']);
    expect(backup).toHaveBeenCalledTimes(1);
    finishBackup(true);
  });

  it('exports a mega topic as its source and settings, without channels', async () => {
    await withTopics([{ name: 'Mega', megaTopic: 1, sideMode: 1, source: 'https://data.example/v1/m.dat', channels: [{ name: 'A', url: '@a' }] }]);
    const mega = settings.localTopics[0];
    await mega.ensureLoaded();
    expect(mega.channels).toHaveLength(1);
    expect(exportable(mega).asJson()).toMatchObject({ name: 'Mega', megaTopic: 1, sideMode: 1, source: 'https://data.example/v1/m.dat', channels: [] });
    expect(mega.channels).toHaveLength(1);
    const plain = await Topic.fromJson({ name: 'Plain', channels: [{ name: 'A', url: '@a' }] });
    expect(exportable(plain)).toBe(plain);
  });

  it('a mega topic never fetched shows it, an ordinary one without channels shows 0', async () => {
    await withTopics([{ name: 'Empty', channels: [] }, { name: 'Mega', megaTopic: 1, source: 'https://data.example/v1/m.dat' }]);
    await topicsTab();
    expect(texts('.tp-count', root)).toEqual(['Contains 0 channels', 'Channels were not fetched yet']);
    expect($$('.tp-card', root)[1].classList.contains('tp-card-mega')).toBe(true);
  });
});

describe('topic editor', () => {
  async function editor(topic: Topic | null, index = -1, handed: { name: string; url: string }[] = []) {
    const tab = new TopicsTab(settings, root, { rerenderOthers: () => undefined, activate: () => undefined });
    tab.render();
    await tab.showEditor(topic, index, handed);
    return tab;
  }
  const rows = () => $$('.te-row', root);

  it('the new-row button stops at 20 rows with the limit alert', async () => {
    await editor(null);
    for (let i = 0; i < 20; i++) $('.te-add-row', root).click();
    expect(rows()).toHaveLength(20);
    expect($('.te-channels .te-badge', root).textContent).toBe('20');
    $('.te-add-row', root).click();
    expect(rows()).toHaveLength(20);
    const message = openMessage();
    expect([message?.title, message?.text]).toEqual(['Limit reached', 'A single topic cannot contain more than 20 channels.']);
    message?.ok();
  });

  it('saves a new topic under a free name, before the first mega topic, and downloads a backup', async () => {
    await withTopics([{ name: 'News', channels: [] }, { name: 'Mega', megaTopic: 1, source: 's' }]);
    await editor(null);
    type($('#te-topic-name', root), ' news ');
    $('.te-add-row', root).click();
    type($('.te-row-name', root), 'Deals');
    type($('.te-row-url', root), '@dealsil');
    $('.te-save', root).click();
    await vi.waitFor(() => expect(settings.localTopics.map((t) => t.name)).toEqual(['News', 'news [1]', 'Mega']));
    expect(settings.localTopics[1].channels.map((c) => c.url)).toEqual(['https://t.me/s/dealsil']);
    await vi.waitFor(() => expect(host.callsOf('backups:write')).toHaveLength(1));
    await vi.waitFor(() => expect($$('.tp-card', root)).toHaveLength(3));
  });

  it("back from the editor only the saved topic's card is drawn again; an added topic draws the list anew", async () => {
    await withTopics(['A', 'B', 'C'].map((name) => ({ name, channels: [{ name: 'c', url: `@${name.toLowerCase()}1` }] })));
    const tab = await editor(settings.localTopics[1], 1);
    const drawn = $$('.tp-card', root);
    expect(drawn).toHaveLength(3);
    type($('#te-topic-name', root), 'B2');
    $('.te-save', root).click();
    await vi.waitFor(() => expect(texts('.tp-name', root)).toEqual(['A', 'B2', 'C']));
    const saved = $$('.tp-card', root);
    expect(saved.map((card, i) => card === drawn[i])).toEqual([true, false, true]);
    expect($$('.tp-create', root).every((button) => !button.hidden)).toBe(true);
    await vi.waitFor(() => expect(host.callsOf('backups:write')).toHaveLength(1));

    // The new card edits the saved topic; leaving unchanged draws nothing again.
    $('.tp-btn-edit', saved[1]).click();
    await vi.waitFor(() => expect($<HTMLInputElement>('#te-topic-name', root).value).toBe('B2'));
    $('.te-cancel', root).click();
    expect($$('.tp-card', root).map((card, i) => card === saved[i])).toEqual([true, true, true]);

    await tab.showEditor(null, -1);
    type($('#te-topic-name', root), 'D');
    $('.te-add-row', root).click();
    type($('.te-row-name', root), 'Deals');
    type($('.te-row-url', root), '@dealsil');
    $('.te-save', root).click();
    await vi.waitFor(() => expect(texts('.tp-name', root)).toEqual(['A', 'B2', 'C', 'D']));
    expect($('.tp-delete-all', root).textContent).toBe('Delete all (4)');
  });

  it('a mega topic: rows locked, loading mode locked, only name and overrides saved', async () => {
    await withTopics([{ name: 'Mega', megaTopic: 1, source: 'https://data.example/v1/m.dat', channels: [{ name: 'A', url: '@a' }] }]);
    const mega = settings.localTopics[0];
    await mega.ensureLoaded();
    await editor(mega, 0);
    expect($('.te-notice', root).textContent).toContain('Managed Mega-Topic');
    expect(texts('.te-handle', root)).toEqual(['🔒']);
    expect($$('.te-row-btn, .te-add-row, .te-row input', root)).toEqual([]);
    const loading = $<HTMLSelectElement>('.te-overrides select', root);
    expect([loading.disabled, loading.value, loading.parentElement?.title]).toEqual([true, 'true', 'Loading mode is locked for mega-topics.']);
    type($('#te-topic-name', root), 'Mega news');
    choose($$('.te-overrides select', root)[1] as HTMLSelectElement, '1');
    $('.te-save', root).click();
    await vi.waitFor(() => expect(settings.localTopics[0].name).toBe('Mega news'));
    expect(settings.localTopics[0].asJson()).toMatchObject({ megaTopic: 1, source: 'https://data.example/v1/m.dat', singleMode: 1, tableMode: 1, channels: [] });
  });

  it('counts the active overrides in the badge, hidden at none', async () => {
    await editor(null);
    const badge = $('.te-overrides .te-badge', root);
    expect(badge.classList.contains('is-visible')).toBe(false);
    const selects = $$('.te-overrides select', root) as HTMLSelectElement[];
    choose(selects[0], 'true');
    choose(selects[3], '0');
    $<HTMLInputElement>('.te-words-notify input[type="checkbox"]', root).click();
    expect([badge.textContent, badge.classList.contains('is-visible')]).toEqual(['3', true]);
    choose(selects[3], '-1');
    expect(badge.textContent).toBe('2');
  });

  it('handed-over channels: the merge box, no second row for a channel the topic has, cancel closes the frame', async () => {
    await withTopics([{ name: 'News', channels: [{ name: 'A', url: '@a' }] }, { name: 'Mega', megaTopic: 1, source: 's' }]);
    const posted = vi.spyOn(window.parent, 'postMessage').mockImplementation(() => undefined);
    await editor(null, -1, [{ name: 'A', url: 'https://t.me/a' }, { name: 'B', url: '@b' }]);
    const merge = $<HTMLSelectElement>('#te-merge-choice', root);
    expect(texts('#te-merge-choice option', root)).toEqual(['➕ Create new topic', '📂 News']);
    expect(rows().map((row) => $$('input', row).length)).toEqual([2, 2]);
    choose(merge, '0');
    await vi.waitFor(() => expect($('.te-title', root).textContent).toBe('✏️ Edit topic: News'));
    expect(texts('.te-row-label', root)).toEqual(['A']);
    expect($$('.te-row-url', root).map((input) => (input as HTMLInputElement).value)).toEqual(['@b']);
    $('.te-cancel', root).click();
    expect(posted).toHaveBeenCalledWith({ action: 'close-topic-editor' }, '*');
    await vi.waitFor(() => expect($$('.tp-card', root)).toHaveLength(2));
  });

  it('opens a row link as its channel; "Done" keeps a row whose link names no channel open, with the reason', async () => {
    const opened = vi.spyOn(window, 'open').mockImplementation(() => null);
    await editor(await Topic.fromJson({ name: 'T', channels: [] }));
    for (const url of ['@news', 'example.org/x']) {
      $('.te-add-row', root).click();
      type($$('.te-row-url', root).at(-1) as HTMLInputElement, url);
      type($$('.te-row-name', root).at(-1) as HTMLInputElement, url);
      ($$('.te-row-btn', root).find((button) => button.textContent === '✔️') as HTMLElement).click();
    }
    expect($$('.te-row-url', root).map((input) => (input as HTMLInputElement).value)).toEqual(['example.org/x']);
    expect($$('.te-link-problem', root).map((problem) => problem.textContent)).toEqual(['Not a channel link: write it as https://t.me/name or @name.']);
    expect($('.te-row-url', root).getAttribute('aria-invalid')).toBe('true');
    for (const link of $$('a.te-row-link', root)) link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    expect(opened.mock.calls.map((call) => call[0])).toEqual(['https://t.me/s/news']);
  });
});
