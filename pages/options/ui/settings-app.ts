// The settings window as a whole: the title, the theme, the six tabs under the navigation bar.
import { AppName, msg } from '../../common/base/locale';
import { setBeforeClose } from '../../common/services/host/window';
import { Settings } from '../../common/services/settings';
import { Theme } from '../../common/ui/theme';
import { ChannelsTab } from './channels-tab';
import { AboutTab, GuideTab } from './info-tabs';
import { DisplayTab } from './display-tab';
import { GeneralTab } from './general-tab';
import { SavedValues } from '../model/saved-values';
import type { SettingsTab } from './settings-tab';
import { TabManager } from './tab-manager';
import { TopicsTab } from './topics-tab';
import { askAboutUnsavedEdits } from './unsaved-question';

/** The three settings tabs over one Settings object. */
export class SettingsTabs {
  readonly settings: Settings;
  display: DisplayTab;
  general: GeneralTab;
  topics: TopicsTab;
  /** Resolves once the settings were read again and the tabs were built. */
  readonly ready: Promise<void>;

  constructor(settings: Settings, displayRoot: HTMLElement, globalRoot: HTMLElement, topicsRoot: HTMLElement, activateTopics: () => void) {
    this.settings = settings;
    this.display = new DisplayTab(settings, displayRoot);
    this.general = new GeneralTab(settings, globalRoot);
    this.topics = new TopicsTab(settings, topicsRoot, {
      rerenderOthers: () => this._renderOthers(),
      activate: activateTopics,
    });
    this.ready = settings.load().then(() => {
      const saved = new SavedValues(settings);
      for (const tab of this.all) tab.savedValues = saved;
      // Another window's save was read into memory: that is what is stored now. A theme or font
      // size stored by the shortcuts is stored too.
      settings.onChange((foreign) => saved.markSaved(foreign ? undefined : ['theme', 'fontSize']));
      this._renderOthers();
      this.topics.render();
    });
  }

  get all(): SettingsTab[] {
    return [this.display, this.general, this.topics];
  }

  byId(id: string): SettingsTab | null {
    return ({ display: this.display, global: this.general, topics: this.topics } as Record<string, SettingsTab>)[id] ?? null;
  }

  /**
   * Before leaving the tab `id`: unsaved edits ask Save, Discard or Cancel. True when the tab may
   * be left (saved, discarded, or nothing to ask).
   */
  async confirmLeave(id: string): Promise<boolean> {
    const tab = this.byId(id);
    if (!tab?.hasUnsavedEdits()) return true;
    const answer = await askAboutUnsavedEdits();
    if (answer === 'cancel') return false;
    if (answer === 'discard') {
      tab.discardEdits();
      return true;
    }
    return tab.saveEdits();
  }

  /** Before the window closes: the same question over every tab with unsaved edits. */
  async confirmClose(): Promise<boolean> {
    if (!this.all.some((tab) => tab.hasUnsavedEdits())) return true;
    const answer = await askAboutUnsavedEdits();
    if (answer === 'cancel') return false;
    if (answer === 'save') {
      // One save stores every setting, so a second tab may have nothing left to save.
      for (const tab of this.all) if (tab.hasUnsavedEdits() && !(await tab.saveEdits())) return false;
    }
    return true;
  }

  private _renderOthers(): void {
    this.display.render();
    this.general.render();
  }
}

export class SettingsApp {
  readonly settings: Settings;
  readonly theme: Theme;
  readonly tabManager: TabManager;
  readonly tabs: SettingsTabs;
  readonly channels: ChannelsTab;

  constructor(settings: Settings, container: HTMLElement) {
    this.settings = settings;
    document.title = msg('4bf4d59e_e100_4beb_8b3b_8cdbe99313e1', '{AppName} - Dashboard', { AppName });
    // The shortcuts save at once; every change (also from the main window) applies the stored theme,
    // and the Display tab shows what the shortcuts stored.
    this.theme = Theme.start(settings, () => this.tabs?.display.showStoredThemeAndSize());

    // The Channels tab reads the archive each time it is shown.
    this.tabManager = new TabManager(container, true, (id) => {
      if (id === 'channels') void this.tabs?.ready.then(() => this.channels?.refresh());
    });
    const contents = document.createElement('main');
    contents.className = 'app-tabs';
    this.tabManager.createTabHeader(container, contents, AppName);
    container.append(contents);
    const tab = (id: string, label: string): HTMLElement => this.tabManager.addTab(id, label) as HTMLElement;
    const display = tab('display', msg('c3b2a1d4_e5f6_4789_9c0d_1e2f3a4b5c6d', 'Display'));
    const global = tab('global', msg('d4c3b2a1_f5e6_4198_b7c6_d5e4f3a2b1c0', 'Main'));
    const topics = tab('topics', msg('e5d4c3b2_a1f6_4209_c8d7_e6f5a4b3c2d1', 'Local topics'));
    const channels = tab('channels', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f25', 'Channels'));
    const help = tab('help', msg('f6e5d4c3_b2a1_4310_d9e8_f7a6b5c4d3e2', 'User guide'));
    const about = tab('about', msg('5c031623_7562_40e5_80a7_4413e115ce92', 'About'));
    this.tabs = new SettingsTabs(settings, display, global, topics, () => this.tabManager.switchTo('topics'));
    this.tabManager.beforeLeave = (from) => this.tabs.confirmLeave(from);
    this.channels = new ChannelsTab(settings, channels, {
      activate: () => this.tabManager.switchTo('channels'),
      topicsChanged: () => void this.tabs.topics.list?.render(),
    });
    void this.tabs.ready.then(() => {
      if (this.tabManager.activeId === 'channels') void this.channels.refresh();
      // Topics changed in another window, or saved on the Local Topics tab.
      settings.onChange(() => {
        if (this.tabManager.activeId === 'channels') void this.channels.refresh();
      });
    });
    // Only the window itself: inside the main window's frame the overlay has its own way out.
    if (window.top === window) setBeforeClose(() => this._mayClose());
    new GuideTab(help);
    new AboutTab(about);
  }

  private _closing: Promise<void> | null = null;

  /** The host's question before the window closes: no unsaved edits, or ask and close afterwards. */
  private _mayClose(): boolean {
    if (!this.tabs.all.some((tab) => tab.hasUnsavedEdits())) return true;
    this._closing ??= this.tabs.confirmClose().then(
      (close) => {
        this._closing = null;
        if (close) window.close();
      },
      () => {
        this._closing = null;
      },
    );
    return false;
  }
}
