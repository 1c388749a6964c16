// The channel selector's rules: the label for a selection map and the order of its rows by count.
// Pure: channels are read through their id and display name only.
import { msg } from '../../common/base/locale';

/**
 * Channel id → displayed (true) or not. The message list's navigation selection hands these maps
 * to the toolbar and takes them back; the selector never keeps a map it was not given.
 */
export type SelectionMap = Readonly<Record<string, boolean>>;

/** What the selector needs of a channel. */
export interface ChoosableChannel {
  readonly id: string;
  readonly displayName: string;
}

/** Number of entries of `map` set to true, including ids that are not in the channel list. */
export function selectedCount(map: SelectionMap): number {
  return Object.values(map).filter((flag) => flag === true).length;
}

/** The selector's label for `channels` and `map`. */
export function selectorLabel(channels: readonly ChoosableChannel[], map: SelectionMap): string {
  const totalAmount = channels.length;
  const selectedAmount = selectedCount(map);
  if (selectedAmount === totalAmount) {
    return msg('d9e9e1c1_5482_4f54_a221_5914611ba5b8', 'All channels ({totalAmount})', { totalAmount });
  }
  if (selectedAmount === 1) {
    const id = Object.keys(map).find((key) => map[key] === true);
    const channel = channels.find((candidate) => candidate.id === id);
    const nameString = channel ? channel.displayName : msg('f4e3c1a8_9d63_4f8b_8d2f_81434c9c10f8', 'Channel');
    return msg('e7c9f8a3_4c81_419a_8a7d_44253100db2c', '{nameString} (1/{totalAmount})', { nameString, totalAmount });
  }
  if (selectedAmount === 0) {
    return msg('8da5a9be_9b06_469f_aa2e_e85eea1bbb1f', 'Select channel (0/{totalAmount})', { totalAmount });
  }
  return msg('b1c2d3e4_f5a6_4b7c_8d9e_0f1a2b3c4d5e', 'Selected {selectedAmount}/{totalAmount}', { selectedAmount, totalAmount });
}

/** A map with every channel set to `flag`. */
export function mapWithAll(channels: readonly ChoosableChannel[], flag: boolean): Record<string, boolean> {
  return Object.fromEntries(channels.map((channel) => [channel.id, flag]));
}

/** A map with only `id` displayed. */
export function mapWithOnly(channels: readonly ChoosableChannel[], id: string): Record<string, boolean> {
  return { ...mapWithAll(channels, false), [id]: true };
}

/**
 * The channel ids ordered by post count, highest first; equal counts keep the channel order.
 * Ids missing from `counts` count 0.
 */
export function orderByCount(channels: readonly ChoosableChannel[], counts: Readonly<Record<string, number>>): string[] {
  const countOf = (id: string): number => {
    const count = counts[id];
    return typeof count === 'number' && Number.isFinite(count) ? count : 0;
  };
  return channels
    .map((channel, index) => ({ id: channel.id, count: countOf(channel.id), index }))
    .sort((a, b) => b.count - a.count || a.index - b.index)
    .map((entry) => entry.id);
}

/** The sum of the counts of the listed channels. */
export function totalCount(channels: readonly ChoosableChannel[], counts: Readonly<Record<string, number>>): number {
  return channels.reduce((sum, channel) => {
    const count = counts[channel.id];
    return sum + (typeof count === 'number' && Number.isFinite(count) ? count : 0);
  }, 0);
}
