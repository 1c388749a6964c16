// One public channel: where its preview page is and what to call it, plus the list facts of the
// popular-channel lists. Channels are plain values; topics keep them as channel entries.
import { msg } from '../base/locale';
import { PreviewLink } from './preview-link';

/** The stored form of a channel inside a topic, an import or a source file. */
export interface ChannelEntry {
  name: string;
  url: string;
}

/** One channel of a popular-channel list file, as the file delivers it. */
export interface ChannelListEntry {
  category?: string;
  name?: string;
  url?: string;
  description?: string;
  'number-of-users'?: number | string;
}

export class Channel {
  category = '';
  name = '';
  url = '';
  description = '';
  userCount: number | string = 0;
  /** "he" or "en": the language of the list the channel came from. */
  locale = '';

  /** The lower-case username from `url`; "all" when it holds none. */
  get id(): string {
    if (this.url === '') return 'all';
    return PreviewLink.idIn(this.url) ?? 'all';
  }

  get displayName(): string {
    return this.name !== '' ? this.name : msg('d2a1b3c4_e5f6_4789_9c0d_1e2f3a4b5c6d', 'Unnamed channel');
  }

  /** A channel of a popular-channel list; the link is kept as the list gives it. A missing entry gives an empty channel. */
  static fromChannelInList(entry: ChannelListEntry | null | undefined): Channel {
    const channel = new Channel();
    channel.category = entry?.category ?? '';
    channel.description = entry?.description ?? '';
    channel.name = entry?.name ?? '';
    channel.url = entry?.url ?? '';
    channel.userCount = entry?.['number-of-users'] ?? 0;
    return channel;
  }

  static fromUrlName(url: string, name: string): Channel {
    const channel = new Channel();
    channel.url = url;
    channel.name = name;
    return channel;
  }

  /**
   * The canonical preview link for a pasted "@name" or preview link, or null when no username
   * can be found (also for anything that is not text, as a damaged list may deliver). Service
   * paths (joinchat, share, c) are not rejected here.
   */
  static normalizeLink(text: unknown): string | null {
    if (typeof text !== 'string') return null;
    const trimmed = text.trim();
    const username = trimmed.startsWith('@') ? trimmed.slice(1) : PreviewLink.usernameIn(trimmed);
    return username ? PreviewLink.canonical(username) : null;
  }

  /**
   * What two links of one channel have in common however they are written ("@News",
   * "t.me/news", "https://t.me/s/news"): the canonical link in lower case. Text that names no
   * channel gives itself, trimmed and in lower case.
   */
  static linkKey(text: unknown): string {
    const link = Channel.normalizeLink(text);
    if (link) return link.toLowerCase();
    return typeof text === 'string' ? text.trim().toLowerCase() : '';
  }

  /** Whether the current window itself shows a channel preview page. */
  static docIsChannel(): boolean {
    try {
      const href = (globalThis as { location?: { href: string } }).location?.href;
      return href !== undefined && new URL(href).pathname.startsWith('/s/');
    } catch {
      return false;
    }
  }
}
