// The topic editor's working copy of a topic and the rules of saving it: which rows are kept,
// the checks in their order with the texts they show, the name made free, and the Topic built.
// Nothing here touches the page or the storage.
import { msg } from '../../common/base/locale';
import { Channel, type ChannelEntry } from '../../common/model/channel';
import { Topic } from '../../common/model/topic';

/** One channel row: both texts as typed, and whether the row shows its input fields. */
export interface EditorRow {
  name: string;
  url: string;
  isEditing: boolean;
}

/** The overrides being edited. */
export interface TempConfig {
  tableMode: number | null;
  sideMode: number | null;
  fetchDateLimit: number | null;
  /** No control edits it; it is kept as it is. */
  refreshInterval: number | null;
  overrideFilter: boolean;
  filterWords: string[];
  overrideHighlight: boolean;
  highlightWords: string[];
  overrideNotify: boolean;
  notifyWords: string[];
  isSingleMode: boolean;
}

export interface EditorState {
  topicName: string;
  channels: EditorRow[];
  isMegaTopic: boolean;
  tempConfig: TempConfig;
}

/** What the checks need to know about the other topics. */
export interface FormLimits {
  maxPerGroup: number;
  maxLocal: number;
  /** Channels of all local topics that are not mega topics. */
  busyLocalCount: number;
  /** Channels of the edited topic that count in `busyLocalCount` (0 for a new topic or a mega topic). */
  editedCount: number;
  /** Names of the other local topics (the edited one left out). */
  otherNames: readonly string[];
}

export type FormCheck =
  | { ok: true; name: string; rows: ChannelEntry[] }
  | { ok: false; text: string; title: string; duplicates?: boolean; badLinks?: boolean };

const words = (list: unknown): string[] => (Array.isArray(list) ? list.map((word) => String(word)) : []);
const text = (value: unknown): string => (typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value));

/**
 * The working copy for `topic` (none: a new topic), with the handed-over channels appended. A mega
 * topic's channels must have been read from the cache before.
 */
export function editorStateFor(topic: Topic | null, handed: readonly ChannelEntry[] = []): EditorState {
  const rows: EditorRow[] = topic ? topic.channels.map((channel) => ({ name: channel.name, url: channel.url, isEditing: false })) : [];
  return {
    topicName: topic?.name ?? '',
    channels: appendHandedOver(rows, handed),
    isMegaTopic: topic?.isMegaTopic ?? false,
    tempConfig: {
      tableMode: topic?.tableMode ?? null,
      sideMode: topic?.sideMode ?? null,
      fetchDateLimit: topic?.fetchDateLimit ?? null,
      refreshInterval: topic?.refreshInterval ?? null,
      overrideFilter: (topic?.filterWords ?? null) !== null,
      filterWords: words(topic?.filterWords),
      overrideHighlight: (topic?.highlightWords ?? null) !== null,
      highlightWords: words(topic?.highlightWords),
      overrideNotify: (topic?.notifyWords ?? null) !== null,
      notifyWords: words(topic?.notifyWords),
      isSingleMode: topic?.isSingleMode ?? false,
    },
  };
}

/**
 * `rows` followed by the handed-over entries whose channel is not among them yet, in edit mode. A
 * channel is the same however its link is written ("@news" and its canonical link).
 */
export function appendHandedOver(rows: readonly EditorRow[], handed: readonly ChannelEntry[]): EditorRow[] {
  const present = new Set(rows.map((row) => Channel.linkKey(row.url)));
  const result = [...rows];
  for (const entry of handed) {
    const url = text(entry?.url);
    const key = Channel.linkKey(url);
    if (present.has(key)) continue;
    present.add(key);
    result.push({ name: text(entry?.name), url, isEditing: true });
  }
  return result;
}

const nameKey = (name: string): string => name.trim().toLowerCase();
const linkKey = (url: string): string => (url.trim() === '' ? '' : Channel.linkKey(url));

export interface Duplicates {
  names: Set<string>;
  links: Set<string>;
}

/** Names (trimmed, lower case) and links (one channel however written) that occur more than once; empty ones are ignored. */
export function findDuplicates(rows: readonly { name: string; url: string }[]): Duplicates {
  const repeated = (keys: string[]): Set<string> => {
    const seen = new Set<string>();
    const twice = new Set<string>();
    for (const key of keys) {
      if (key === '') continue;
      if (seen.has(key)) twice.add(key);
      seen.add(key);
    }
    return twice;
  };
  return { names: repeated(rows.map((row) => nameKey(row.name))), links: repeated(rows.map((row) => linkKey(row.url))) };
}

/** Whether a row's name and link are among the duplicates. */
export function rowDuplicates(row: { name: string; url: string }, duplicates: Duplicates): { name: boolean; link: boolean } {
  return { name: duplicates.names.has(nameKey(row.name)), link: duplicates.links.has(linkKey(row.url)) };
}

/** Active overrides: single mode when on, each mode and limit when set, each word override when switched on. */
export function countOverrides(config: TempConfig): number {
  const set = [config.tableMode, config.sideMode, config.fetchDateLimit, config.refreshInterval].filter((value) => value !== null).length;
  const switched = [config.overrideFilter, config.overrideHighlight, config.overrideNotify].filter(Boolean).length;
  return set + switched + (config.isSingleMode ? 1 : 0);
}

/** `name`, or the first of "name [1]", "name [2]" … that no other topic has, letter case ignored. */
export function uniqueTopicName(name: string, otherNames: readonly string[]): string {
  const taken = new Set(otherNames.map((other) => other.toLowerCase()));
  if (!taken.has(name.toLowerCase())) return name;
  for (let k = 1; ; k++) {
    const candidate = `${name} [${k}]`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

// Paths of the preview host that name no channel: invitations, sharing, private-post links.
const SERVICE_PATHS = new Set(['joinchat', 'share', 'c', 'addstickers', 'addemoji', 'proxy', 'socks', 'login', 'iv', 'boost']);
const USERNAME = /^[A-Za-z0-9_]+$/;

/**
 * Why a channel link typed into a row cannot be read, or null when it names a public channel (an
 * empty link is the incomplete-row check's business).
 */
export function channelLinkProblem(url: string): string | null {
  const text = url.trim();
  if (text === '') return null;
  const link = Channel.normalizeLink(text);
  const username = link ? link.slice(link.lastIndexOf('/') + 1) : null;
  if (username && (username.startsWith('+') || SERVICE_PATHS.has(username.toLowerCase()))) {
    return msg('ee7e9b3a_15ae_4b79_827b_6f9f2a42161e', 'An invitation or service link, not a public channel: only public channels can be read.');
  }
  if (!username || !USERNAME.test(username)) {
    return msg('991bc86e_9872_4442_85b1_b5a5792de3dd', 'Not a channel link: write it as https://t.me/name or @name.');
  }
  return null;
}

/** The checks of saving, in order; the first that fails gives its alert. */
export function checkTopicForm(state: EditorState, limits: FormLimits): FormCheck {
  const name = state.topicName.trim();
  if (name === '') {
    return { ok: false, text: msg('38e17208_bbbb_424a_8742_1e90d79b29f6', 'Please enter a topic name.'), title: msg('48e17208_cccc_424a_8742_1e90d79b29f7', 'Missing fields') };
  }
  const rows = state.isMegaTopic ? [] : state.channels.filter((row) => row.name.trim() !== '' || row.url.trim() !== '');
  if (!state.isMegaTopic && rows.length > limits.maxPerGroup) {
    return {
      ok: false,
      text: msg('fe2d176d_14a5_4987_88c0_48a95aa0f075', 'A single topic cannot contain more than {max} channels.', { max: limits.maxPerGroup }),
      title: msg('8f17d63d_02bb_4d5d_b8b9_7a11df45bc7d', 'Limit reached'),
    };
  }
  if (rows.some((row) => (row.name.trim() === '') !== (row.url.trim() === ''))) {
    return {
      ok: false,
      text: msg('4d85823c_e345_436c_a5cd_f7ba23d13e34', 'Some rows are incomplete. Please ensure every channel has both a Display Name and a URL.'),
      title: msg('b7c51b7e_57be_4f6f_864a_7d373bc0d01a', 'Incomplete data'),
    };
  }
  if (rows.some((row) => channelLinkProblem(row.url) !== null)) {
    return {
      ok: false,
      text: msg('edbaa8ab_03a8_4501_8937_f6040467e7fc', 'Some channel links are not links to a public channel. Please fix the marked rows.'),
      title: msg('0bc3100c_ee5f_4e39_82a0_d856e2725463', 'Invalid link'),
      badLinks: true,
    };
  }
  const duplicates = findDuplicates(rows);
  if (duplicates.names.size > 0 || duplicates.links.size > 0) {
    const both = duplicates.names.size > 0 && duplicates.links.size > 0;
    const text = both
      ? msg('48b0d007_03c6_4242_a972_11cafe917dc8', 'You have duplicate URLs or Names in this topic. Please fix the highlighted rows.')
      : duplicates.links.size > 0
        ? msg('7054323c_0974_4cc0_94ed_a9dfce2284a6', 'You have duplicate URLs in this topic. Each channel URL must be unique within the topic.')
        : msg('b43c667e_37c8_4a30_9753_62531266807e', 'You have duplicate Display Names in this topic. Each channel name must be unique within the topic.');
    return { ok: false, text, title: msg('fd46dd05_64d0_4e5d_a3b5_f7d3c30956d1', 'Duplicate entry'), duplicates: true };
  }
  const others = limits.busyLocalCount - limits.editedCount;
  const allowed = limits.maxLocal - others;
  if (!state.isMegaTopic && rows.length > allowed) {
    return {
      ok: false,
      text: msg(
        '5d21a4d2_aabc_4801_bdcc_c023b087175e',
        'You cannot add more than {maxThisGroup} channels to this topic. You are limited to {maxTotal} custom channels in total, and you already have {countOtherGroups} in other topics.',
        { maxThisGroup: allowed, maxTotal: limits.maxLocal, countOtherGroups: others },
      ),
      title: msg('1a7d5144_43ce_4707_8d62_70f38c3424b3', 'Limit reached'),
    };
  }
  return { ok: true, name: uniqueTopicName(name, limits.otherNames), rows: rows.map((row) => ({ name: row.name, url: row.url })) };
}

/**
 * The Topic the form describes, under `name`, with `rows` as its channels (links made canonical,
 * rows naming no channel dropped). An edited mega topic stays one, with its source and no channels.
 */
export function topicFromForm(state: EditorState, name: string, rows: readonly ChannelEntry[], edited: Topic | null): Topic {
  const config = state.tempConfig;
  const topic = new Topic(name);
  if (edited?.isMegaTopic) {
    topic.megaTopic = edited.megaTopic;
    topic.source = edited.source;
  }
  topic.tableMode = config.tableMode;
  topic.sideMode = config.sideMode;
  topic.fetchDateLimit = config.fetchDateLimit;
  topic.refreshInterval = config.refreshInterval;
  topic.filterWords = config.overrideFilter ? [...config.filterWords] : null;
  topic.highlightWords = config.overrideHighlight ? [...config.highlightWords] : null;
  topic.notifyWords = config.overrideNotify ? [...config.notifyWords] : null;
  topic.setSingleMode(config.isSingleMode);
  topic.loadLocalSync(topic.isMegaTopic ? [] : rows);
  return topic;
}

/** The topic list with `topic` in place of the one at `index`, or, for −1, before the first mega topic (at the end when none). */
export function placeTopic(topics: readonly Topic[], topic: Topic, index: number): Topic[] {
  const result = [...topics];
  if (index >= 0 && index < result.length) {
    result[index] = topic;
    return result;
  }
  const firstMega = result.findIndex((other) => other.isMegaTopic);
  result.splice(firstMega < 0 ? result.length : firstMega, 0, topic);
  return result;
}
