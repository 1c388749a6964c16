// What the header area's components are given by the window that builds them.
import type { Channel } from '../../../common/model/channel';
import type { SideMode, TableMode, Topic } from '../../../common/model/topic';
import type { SelectionMap } from '../../model/channel-choice';

export type { SelectionMap };

/** The topics the tabs are built from: remote topics first, then local ones. */
export interface TopicCatalogue {
  getAll(): readonly Topic[];
}

/** What the toolbar reports; the window passes each on to the message list or the topic loading. */
export interface ToolbarCallbacks {
  onTableMode(mode: TableMode): void;
  onSideMode(mode: SideMode): void;
  /** The expand-all button was toggled; `state` is the new state. */
  onExpand(state: boolean): void;
  /** The search box's text, trimmed, after a pause in typing. */
  onSearch(query: string): void;
  /** The channel selector asks for this selection of `channels`. */
  onChannelsSelected(map: SelectionMap, channels: readonly Channel[]): void;
  /** A topic tab was chosen. */
  onTopic(topic: Topic): void;
  /** The unread-only toggle was pressed; `on` is its new state. */
  onUnreadOnly(on: boolean): void;
}

/** A component that puts its own button into the topic bar. */
export interface TopicBarButton {
  render(parent: HTMLElement): void;
}
