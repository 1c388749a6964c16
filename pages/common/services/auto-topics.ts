// The topic catalogue of the main window: the remote topics of the data server's auto-topics file,
// then the user's local topics, in one ordered list. The remote file is read again on every load;
// when it fails the catalogue holds the local topics alone.
import { DataPath, readDataFile } from './data-files';
import { Logger } from '../base/logger';
import { Settings } from './settings';
import { Topic } from '../model/topic';

export class AutoTopics {
  private readonly _byId = new Map<string, Topic>();
  private _topics: Topic[] = [];

  /** Rebuilds the catalogue. A failure to read the local topics raises to the caller. */
  async loadTopics(): Promise<void> {
    this._byId.clear();
    this._topics = [];
    // The file and the local topics are read at the same time; the file is what takes long.
    // A separate store for this one read; it does not follow later changes.
    const settings = new Settings();
    const [remote] = await Promise.all([AutoTopics.remoteTopics(), settings.load(false)]);
    // The data server's topics the user hid stay out.
    const hidden = new Set(settings.hiddenAutoTopics);
    for (const topic of remote) if (!hidden.has(topic.id)) this._byId.set(topic.id, topic);
    for (const topic of settings.loadLocalTopics()) this._byId.set(topic.id, topic);

    this._topics = [...this._byId.values()];
  }

  /** Remote topics first, then local ones. */
  getAll(): Topic[] {
    return this._topics;
  }

  /** The data server's topics, hidden ones included; none when the file cannot be read. */
  static async remoteTopics(): Promise<Topic[]> {
    try {
      // The reader logs "Auto-Topics Rejected" or "Error loading remote topics:" itself.
      const read = await readDataFile('auto-topics', DataPath.autoTopics);
      return read.payload ? await Topic.fromJsonArr(read.payload.topics, true) : [];
    } catch (error) {
      Logger.error('Error loading remote topics:', error);
      return [];
    }
  }
}
