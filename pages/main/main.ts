// Main window start block: the page bridge first, then the settings, then the catalogue of the
// stored language, then the window, while the update check runs beside it (never longer than its
// time limit): the archived posts are on screen before the update file could arrive. An update
// found shows its progress over the window and ends the application.
import '../common/ui/bridge-install';
import './main.css';
import { exposeForAutomation } from '../common/base/automation';
import { Channel } from '../common/model/channel';
import { Cipher } from '../common/model/cipher';
import { receiveHandedChannelLinks } from '../common/services/bridge/channel-handover';
import { importCollectionText } from '../common/services/collection-files';
import { Locale } from '../common/base/locale';
import { markStepOnce, Step } from '../common/base/timeline';
import { loadSettingsAndCatalogue } from '../common/services/page-start';
import { importDialogs } from '../common/ui/import-dialogs';
import { followLanguage, restorePlace } from '../common/ui/page-reload';
import { Theme } from '../common/ui/theme';
import { TopicEditorOverlay } from '../common/ui/topic-editor-overlay';
import { Settings } from '../common/services/settings';
import { Topic } from '../common/model/topic';
import { MainController } from './main-controller';
import { Post } from './model/post';
import { DateLimitedFlow } from './services/batch-flow';
import { ChannelPage, extractMessages, fetchMessages } from './services/channel-page';
import { tellOfDamagedStorage } from './ui/storage-damage-notice';
import { runUpdateCheck } from './ui/updater';

async function start(): Promise<void> {
  // The start-time figures count from here.
  markStepOnce(Step.scriptStart);
  const settings = await loadSettingsAndCatalogue(importDialogs);
  void runUpdateCheck(settings).catch((error: unknown) => console.error('Failed update check:', error));
  const controller = new MainController(settings);
  controller.expose();
  // A language saved in the settings window applies here at once: the page starts again.
  followLanguage(settings, settings.locale);
  await controller.ready;
  restorePlace();
  // Links handed over by other windows and starts open once the window listens for them.
  void receiveHandedChannelLinks();
  void tellOfDamagedStorage();
  exposeForAutomation({
    settings, Settings, Topic, Channel, Cipher, Locale, Post, fetchMessages, ChannelPage, extractMessages, DateLimitedFlow,
    importCollectionText, TopicEditorOverlay, Theme,
    // The window's parts under the names the tests know them by.
    readingList: { table: controller._messageTable, loader: controller._channelLoader, showTopic: (topic: Topic) => controller.showTopic(topic) },
    top: { topics: controller._topics, toolbar: controller._toolbar, header: controller._header, channelBrowser: controller._channelBrowser, collectionsBrowser: controller._topicBrowser },
    setSearch: (query: string) => controller._messageTable?.setSearchQuery(query),
    // What is read: the tracker of the list, and the counts once the window shows them.
    reading: {
      tracker: controller._messageTable?.reads,
      counted: () => controller._unread?.refresh(),
      looked: () => controller._readingMarks.flushed(),
    },
    ready: true,
  });
}

void start();
