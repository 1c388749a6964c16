// The data server's topics in the topics tab: each with its origin, hidden or shown in the main
// window at the user's choice, and copied into the user's own topics to be changed there.
import { channelCount } from '../../common/base/counted';
import { msg } from '../../common/base/locale';
import { Topic } from '../../common/model/topic';
import { AutoTopics } from '../../common/services/auto-topics';
import type { Settings } from '../../common/services/settings';
import { Html } from '../../common/ui/html';
import { uniqueTopicName } from '../model/topic-form';
import { showSaveFailure } from './settings-tab';

export interface AutoTopicListCallbacks {
  /** A copy was stored as the user's topic at `index`; the caller opens it for editing and backs the list up. */
  onCopied(topic: Topic, index: number): void;
}

export class AutoTopicList {
  el_root: HTMLElement;
  private readonly _settings: Settings;
  private readonly _callbacks: AutoTopicListCallbacks;
  private _topics: Topic[] = [];

  constructor(settings: Settings, container: HTMLElement, callbacks: AutoTopicListCallbacks) {
    this._settings = settings;
    this.el_root = container;
    this._callbacks = callbacks;
  }

  /** The data server's topics as last read. */
  get topics(): readonly Topic[] {
    return this._topics;
  }

  /** Reads the data server's topics and draws them; nothing at all when there are none. */
  async render(): Promise<void> {
    this._topics = await AutoTopics.remoteTopics();
    this._draw();
  }

  private _draw(): void {
    Html.clear(this.el_root);
    if (this._topics.length === 0) return;
    Html.createT(this.el_root, 'h2', 'tp-section-title', msg('754489d6_4d3a_4db9_92d5_056acb294296', 'Topics from the data server'));
    Html.createT(this.el_root, 'p', 'tp-section-note', msg('bb64ddc0_8581_496c_ab83_c2518e0f632f',
      'These topics come with the data set and are updated from it. Hide the ones you do not want, or copy one to your own topics to change it.'));
    const list = Html.create1(this.el_root, 'ul', 'tp-list ta-list');
    const hidden = new Set(this._settings.hiddenAutoTopics);
    for (const topic of this._topics) this._card(list, topic, hidden.has(topic.id));
  }

  private _card(list: HTMLElement, topic: Topic, hidden: boolean): void {
    const card = Html.create1(list, 'li', hidden ? 'ta-card is-hidden' : 'ta-card');
    card.dataset.id = topic.id;
    const info = Html.create1(card, 'div', 'ta-info');
    const name = Html.createT(info, 'div', 'ta-name', topic.name);
    if (hidden) Html.createT(name, 'span', 'ta-hidden-mark', msg('a322434e_c6a8_41d0_a257_c402ba870bea', 'Hidden'));
    Html.createT(info, 'div', 'ta-count', msg('badbf174_e642_4542_bdb4_a5e3bd6082b3', 'From the data server · {channels}', { channels: channelCount(topic.channels.length) }));

    const actions = Html.create1(card, 'div', 'ta-actions');
    const toggle = Html.createT(actions, 'button', 'tp-btn ta-hide',
      hidden ? msg('7fd3f757_3acc_470c_902d_d629546a2005', 'Show') : msg('590fd83e_8e0a_47ca_8777_29f82f37f822', 'Hide'));
    toggle.type = 'button';
    toggle.setAttribute('aria-label', hidden
      ? msg('acea042a_6683_45f6_8d00_8e75dc3111aa', 'Show the topic {topic}', { topic: topic.name })
      : msg('d6308f1f_1377_44ac_86e3_29ef081a581a', 'Hide the topic {topic}', { topic: topic.name }));
    toggle.addEventListener('click', () => void this._setHidden(topic, !hidden));
    const copy = Html.createT(actions, 'button', 'tp-btn ta-copy', msg('67a0e8e7_d21e_49bd_a8e2_5bc797ff2167', 'Copy to my topics'));
    copy.type = 'button';
    copy.setAttribute('aria-label', msg('94e46186_10fe_4e3d_b385_b12d173439dd', 'Copy the topic {topic} to my topics', { topic: topic.name }));
    copy.addEventListener('click', () => void this._copy(topic));
  }

  private async _setHidden(topic: Topic, hidden: boolean): Promise<void> {
    try {
      await this._settings.setAutoTopicHidden(topic.id, hidden);
    } catch (error) {
      showSaveFailure(error);
      return;
    }
    this._draw();
    this.el_root.querySelector<HTMLElement>(`.ta-card[data-id="${CSS.escape(topic.id)}"] .ta-hide`)?.focus();
  }

  /** Stores a copy of `topic` as the user's own, after their topics, under a name of its own. */
  private async _copy(topic: Topic): Promise<void> {
    const locals = this._settings.loadLocalTopics();
    const json = { ...topic.asJson(), name: uniqueTopicName(topic.name, locals.map((own) => own.name)) };
    const copy = await Topic.fromJson(json as unknown as Record<string, unknown>, false);
    try {
      await this._settings.saveLocalTopics([...locals, copy]);
    } catch (error) {
      showSaveFailure(error);
      return;
    }
    this._callbacks.onCopied(copy, locals.length);
  }
}
