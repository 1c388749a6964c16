// A full disk as the main window meets it: the archive refuses writes with the host's "the disk
// is full"; the window is told once, the writes after it still go to the host, and other
// refusals tell nothing.
import { describe, expect, it } from 'vitest';
import { Channel } from '../../../pages/common/model/channel';
import { type ArchiveNotice, PostArchive } from '../../../pages/main/services/post-archive';

const failedRead = (reason: string) => ({ result: { messages: [], nextUrl: null }, outcome: { kind: 'failed' as const, reason } });

describe('a full disk', () => {
  it('is told once however many writes it refuses, and writes go on once there is room', async () => {
    let full = true;
    const writes: string[] = [];
    const archive = new PostArchive(async <T>(command: string, args?: Record<string, unknown>) => {
      writes.push(String(args?.reason));
      if (full) throw new Error(`${command}: archive: store: the disk is full`);
      if (args?.reason === 'bad') throw new Error('archive: store: disk I/O error');
      return null as T;
    });
    const notices: ArchiveNotice[] = [];
    archive.onNotice = (notice) => notices.push(notice);
    const channel = Channel.fromUrlName('https://t.me/s/news', 'News');

    await archive.keepPage(channel, 'https://t.me/s/news', failedRead('one'));
    await archive.keepPage(channel, 'https://t.me/s/news', failedRead('two'));
    expect(notices).toEqual([{ kind: 'full' }]);
    full = false;
    await archive.keepPage(channel, 'https://t.me/s/news', failedRead('three'));
    await archive.keepPage(channel, 'https://t.me/s/news', failedRead('bad'));
    expect(writes).toEqual(['one', 'two', 'three', 'bad']);
    expect(notices).toEqual([{ kind: 'full' }]);
  });
});
