// Older pages answered from the archive: a channel's history read once is not fetched again.
// Asked for the page before post N, the archive gives the posts it knows to come before N; only
// where its run ends is the network asked, for the page before the last post it knows.
import { PreviewLink } from '../../common/model/preview-link';
import { pageBefore, postNumber } from '../model/archived-post';
import type { Post } from '../model/post';
import type { ChannelPageRead } from './channel-page';
import type { PostArchive } from './post-archive';

/** An older page from the archive, or the address to fetch instead; undefined: fetch as asked. */
export type KeptPage = { read: ChannelPageRead } | { url: string } | undefined;

/** Posts per older page taken from the archive, as many as a preview page holds. */
const PAGE_SIZE = 20;
/** Walks over posts already listed before giving up on the archive for this page. */
const MAX_STEPS = 50;

/** `url` asking for the page before post `number`. */
export function urlBefore(url: string, number: number): string {
  const [base] = url.split('?');
  return `${base}?before=${number}`;
}

export class ArchivedHistory {
  private readonly _archive: PostArchive;
  // Per channel, the posts the list already holds from the archive: a walk skips them.
  private _listed = new Map<string, Set<string>>();

  constructor(archive: PostArchive) {
    this._archive = archive;
  }

  /** A new list: `posts` are in it already. */
  reset(posts: readonly Post[]): void {
    this._listed = new Map();
    this._note(posts);
  }

  /** The page before the post `url` names, from the archive where it holds it. */
  async olderPage(url: string): Promise<KeptPage> {
    const before = pageBefore(url);
    const channel = PreviewLink.idIn(url);
    if (before === null || channel === null) return undefined;
    let at = before;
    for (let step = 0; step < MAX_STEPS; step++) {
      const older = await this._archive.older(channel, at, PAGE_SIZE);
      const listed = this._listed.get(channel);
      const fresh = older.posts.filter((post) => !listed?.has(post.url));
      const oldest = older.posts.length > 0 ? Math.min(...older.posts.map((post) => postNumber(post.url) ?? at)) : at;
      if (fresh.length > 0) {
        this._note(fresh);
        const nextUrl = older.reachedStart && older.fetchBefore === null ? null : urlBefore(url, older.fetchBefore ?? oldest);
        return { read: { result: { messages: fresh, nextUrl }, outcome: { kind: 'ok' } } };
      }
      if (older.reachedStart) return { read: { result: { messages: [], nextUrl: null }, outcome: { kind: 'ok' } } };
      if (older.fetchBefore !== null) return older.fetchBefore === before ? undefined : { url: urlBefore(url, older.fetchBefore) };
      if (oldest >= at) return undefined;
      at = oldest;
    }
    return { url: urlBefore(url, at) };
  }

  private _note(posts: readonly Post[]): void {
    for (const post of posts) {
      const channel = PreviewLink.idIn(post.url);
      if (channel === null) continue;
      let listed = this._listed.get(channel);
      if (!listed) this._listed.set(channel, (listed = new Set()));
      listed.add(post.url);
    }
  }
}
