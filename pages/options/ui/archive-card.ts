// The archive's part of the Main tab: how long read posts are kept, how much room they take, and
// clearing them.
import { channelCount, postCount } from '../../common/base/counted';
import { msg } from '../../common/base/locale';
import { archiveSize, clearArchive } from '../../common/services/archive-admin';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import type { SelectOption } from '../model/choices';
import type { SettingsTab } from './settings-tab';

const option = (value: string, label: string): SelectOption => ({ value, label });

/** The choices of how long read posts are kept, in days; 0 forever. */
export function keepDaysOpts(): SelectOption[] {
  return [
    option('30', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a01', '30 days')),
    option('180', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a02', '180 days')),
    option('365', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a03', '1 year')),
    option('0', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a04', 'Forever')),
  ];
}

/** "12.3 MB" */
export function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a05', '{n} KB', { n: Math.ceil(bytes / 1024) });
  return msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a06', '{n} MB', { n: (bytes / (1024 * 1024)).toFixed(1) });
}

export class ArchiveCard {
  private el_size: HTMLElement | null = null;

  constructor(private readonly _tab: SettingsTab) {}

  render(parent: HTMLElement): void {
    const settings = this._tab.settings;
    const card = Html.create1(parent, 'div', 'st-card st-card-inner st-archive');
    Html.createT(card, 'h3', 'st-card-title', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a07', '🗄️ Archive of read posts'));
    this._tab.makeSelect(card, msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a08', 'Keep posts for:'), keepDaysOpts(), settings.archiveKeepDays, (value) => {
      settings.archiveKeepDays = Number.parseInt(value, 10);
    });
    const row = Html.create1(card, 'div', 'st-row');
    Html.createT(row, 'span', 'st-label', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a09', 'Archive size:'));
    this.el_size = Html.createT(row, 'span', 'st-archive-size', '…');
    const clear = Html.createT(row, 'button', 'st-btn st-archive-clear', msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a10', 'Clear archive'));
    clear.type = 'button';
    clear.addEventListener('click', () => void this._clear(clear));
    void this.refresh();
  }

  async refresh(): Promise<void> {
    const size = await archiveSize();
    if (!this.el_size) return;
    this.el_size.textContent = msg('40680102_5fbc_4ea3_9079_7661dbaddc06', '{size} ({posts} from {channels})', {
      size: sizeText(size.bytes),
      posts: postCount(size.posts),
      channels: channelCount(size.channels),
    });
  }

  private async _clear(button: HTMLButtonElement): Promise<void> {
    const sure = await Alert.confirm(
      msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a12', 'Remove every archived post? Channels are read again from the network.'),
      msg('3e8a1f52_6c0d_4b79_a2e4_5d1f7c9b0a10', 'Clear archive'),
      undefined,
      true,
    );
    if (!sure) return;
    button.disabled = true;
    try {
      await clearArchive();
    } catch (error) {
      Alert.show(String(error instanceof Error ? error.message : error));
    } finally {
      button.disabled = false;
      await this.refresh();
    }
  }
}
