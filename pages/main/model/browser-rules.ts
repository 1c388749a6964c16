// The rules of the popular-channel and collections browsers: how many channels may be picked,
// which colour a card gets, which entries a search and a language filter keep, and what a
// collection holds. Pure: no elements, no storage.
import { hashCode } from './string-hash';

/** Cards of the popular-channel browser added per page. */
export const CARD_PAGE_SIZE = 70;

/** Number of card colour classes, cc-100 to cc-114. */
export const CARD_COLOURS = 15;

/**
 * How many channels one new topic may take: the free local capacity (never below 0), and no more
 * than one topic may hold.
 */
export function pickLimit(maxLocal: number, busyLocalCount: number, maxPerGroup: number): number {
  return Math.min(Math.max(0, maxLocal - busyLocalCount), maxPerGroup);
}

/** The colour class of a channel card: the same name always gives the same class. */
export function cardColourClass(name: string | null | undefined): string {
  return 'cc-' + (100 + (Math.abs(hashCode(name)) % CARD_COLOURS));
}

/**
 * A subscriber count as a number; null when the list gives none: nothing, something that is not
 * a number, or 0 (the lists write 0 for a count they do not know).
 */
export function subscriberCount(value: unknown): number | null {
  const parsed = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  return Number.isFinite(parsed) && parsed > 0 ? parsed : null;
}

const countFormats = new Map<string, Intl.NumberFormat>();

/** The digit grouping of the interface language ("he" or "xx"). */
export function formatCount(count: number, language: string): string {
  const locale = language === 'he' ? 'he-IL' : 'en-US';
  let format = countFormats.get(locale);
  if (!format) {
    // Made once per language: a formatter is far dearer to make than to use.
    format = new Intl.NumberFormat(locale);
    countFormats.set(locale, format);
  }
  return format.format(count);
}

export interface PopularEntry {
  readonly name: string;
  readonly locale: string;
}

/**
 * The entries whose `locale` equals `locale` (any with "") and whose lower-cased name contains
 * the query (the text trimmed and lower-cased; any with an empty one), in their order.
 */
export function filterPopular<T extends PopularEntry>(entries: readonly T[], locale: string, text: string): T[] {
  const query = text.trim().toLowerCase();
  return entries.filter(
    (entry) => (locale === '' || entry.locale === locale) && (query === '' || (entry.name ?? '').toLowerCase().includes(query)),
  );
}

export interface CollectionEntry {
  readonly name: string;
  readonly locale: string;
  readonly about: string;
}

/**
 * The collections whose lower-cased name or description contains `query` (already lower-cased;
 * all when empty) and whose `locale` equals `locale` (all with "all"), in their order.
 */
export function filterCollections<T extends CollectionEntry>(collections: readonly T[], query: string, locale: string): T[] {
  return collections.filter((collection) => {
    const matches = query === ''
      || (collection.name ?? '').toLowerCase().includes(query)
      || (collection.about ?? '').toLowerCase().includes(query);
    return matches && (locale === 'all' || collection.locale === locale);
  });
}

/** What a collection's card counts of one of its topics. */
export interface CountedTopic {
  readonly channels: readonly unknown[];
  readonly cChannels: number;
  readonly megaTopic: number;
}

export interface CollectionCounts {
  topics: number;
  megaTopics: number;
  channels: number;
}

/**
 * Plain topics, mega topics and channels of a collection: a topic's channels are its listed ones,
 * or, when it lists none, the count it announces.
 */
export function collectionCounts(topics: readonly CountedTopic[]): CollectionCounts {
  const counts: CollectionCounts = { topics: 0, megaTopics: 0, channels: 0 };
  for (const topic of topics) {
    const announced = Number(topic.cChannels);
    counts.channels += topic.channels.length > 0 ? topic.channels.length : Number.isFinite(announced) && announced > 0 ? announced : 0;
    if (topic.megaTopic !== 0) counts.megaTopics += 1;
    else counts.topics += 1;
  }
  return counts;
}
