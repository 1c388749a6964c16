// The Channels tab: every followed channel with what the archive knows of its health — posts
// kept, newest post, last update, last failure and why, posts per day over the last month, and
// a flag for channels gone silent. Sorted by any column (kept for the next time). Each row opens
// the channel in Telegram or in the main window, or removes it from all the user's topics.
import './channels-tab.css';
import { appConfig } from '../../common/base/config';
import { msg } from '../../common/base/locale';
import { Logger } from '../../common/base/logger';
import { ACTIVITY_DAYS } from '../../common/model/channel-health';
import { PreviewLink } from '../../common/model/preview-link';
import { Topic } from '../../common/model/topic';
import { AutoTopics } from '../../common/services/auto-topics';
import { openUrlInHost } from '../../common/services/bridge/router';
import { openOutside, readChannelHealth } from '../../common/services/channel-health';
import { keepHealthSort, onShowChannel, readHealthSort, takeShownChannel } from '../../common/services/channel-health-place';
import type { Settings } from '../../common/services/settings';
import { Alert } from '../../common/ui/alert';
import { Html } from '../../common/ui/html';
import { type ChannelRow, channelRows, failureText, isEditable, isSortColumn, type SortColumn, sortRows } from '../model/channel-rows';

export interface ChannelsTabHooks {
  /** Makes this tab the one shown. */
  activate(): void;
  /** The user's topics changed here: the Local Topics tab shows them again. */
  topicsChanged(): void;
}

const SHOWN = 'ch-shown';

/** "2026-12-17 14:05" in this computer's time zone; the date alone with `dateOnly`. */
export function timeText(ms: number, dateOnly = false): string {
  const at = new Date(ms);
  const two = (n: number) => String(n).padStart(2, '0');
  const date = `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
  return dateOnly ? date : `${date} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export class ChannelsTab {
  readonly el_root: HTMLElement;
  rows: ChannelRow[] = [];
  column: SortColumn = 'channel';
  descending = false;
  /** Resolves when the rows shown last were read. */
  loaded: Promise<void> = Promise.resolve();
  private readonly _settings: Settings;
  private readonly _hooks: ChannelsTabHooks;
  private el_summary: HTMLElement | null = null;
  private el_body: HTMLElement | null = null;
  private el_head: HTMLElement | null = null;
  private _reads = 0;
  private _shown: string | null = null;
  private _bringShown = false;

  constructor(settings: Settings, root: HTMLElement, hooks: ChannelsTabHooks) {
    this._settings = settings;
    this.el_root = root;
    this._hooks = hooks;
    this._render();
    // The window is the settings window itself, not the settings page in the main window's frame.
    if (window.top === window) {
      onShowChannel((id) => this.show(id));
      void takeShownChannel().then((id) => {
        if (id) this.show(id);
      });
    }
  }

  /** Reads the topics and the archive again and shows them, in the sort last chosen. */
  refresh(): Promise<void> {
    const read = ++this._reads;
    this.loaded = (async () => {
      const [sort, topics] = await Promise.all([readHealthSort(), this._followedTopics()]);
      if (sort && isSortColumn(sort.column) && read === this._reads) {
        this.column = sort.column;
        this.descending = sort.descending;
      }
      const ids = [...new Set(topics.flatMap((topic) => topic.channels.map((channel) => channel.id)))];
      const facts = await readChannelHealth(ids);
      if (read !== this._reads) return;
      this.rows = channelRows(topics, facts, Date.now());
      this._draw();
    })().catch((error: unknown) => Logger.error('The channel list could not be shown:', error));
    return this.loaded;
  }

  /** Shows the tab with channel `id` marked, and brought into view by the next drawing. */
  show(id: string): void {
    this._shown = id;
    this._bringShown = true;
    this._hooks.activate();
    void this.refresh();
  }

  /** Sorts by `column`; the same column again turns the order round. */
  sortBy(column: SortColumn): void {
    this.descending = column === this.column ? !this.descending : column !== 'channel' && column !== 'topics';
    this.column = column;
    void keepHealthSort({ column, descending: this.descending });
    this._draw();
  }

  private async _followedTopics(): Promise<Topic[]> {
    const hidden = new Set(this._settings.hiddenAutoTopics);
    const remote = (await AutoTopics.remoteTopics()).filter((topic) => !hidden.has(topic.id));
    const topics = [...remote, ...this._settings.loadLocalTopics()];
    await Promise.all(topics.map((topic) => topic.ensureLoaded().catch(() => undefined)));
    return topics;
  }

  private _render(): void {
    Html.clear(this.el_root);
    const page = Html.create1(this.el_root, 'div', 'ch-page');
    Html.createT(page, 'h2', 'ch-title', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f05', 'Followed channels'));
    this.el_summary = Html.createT(page, 'p', 'ch-summary', '…');
    const table = Html.create1(page, 'table', 'ch-table');
    this.el_head = Html.create1(Html.create1(table, 'thead'), 'tr');
    this.el_body = Html.create1(table, 'tbody');
    const headers: Array<[SortColumn | null, string]> = [
      ['channel', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f06', 'Channel')],
      ['topics', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f07', 'Topics')],
      ['posts', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f08', 'Posts')],
      ['newest', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f09', 'Newest post')],
      ['updated', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f10', 'Updated')],
      ['failure', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f11', 'Last failure')],
      ['activity', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f12', 'Last 30 days')],
      [null, msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f13', 'Actions')],
    ];
    for (const [column, label] of headers) {
      const th = Html.create1(this.el_head, 'th', `ch-col-${column ?? 'actions'}`);
      th.scope = 'col';
      if (!column) {
        th.textContent = label;
        continue;
      }
      th.dataset.column = column;
      const button = Html.createT(th, 'button', 'ch-sort', label);
      button.type = 'button';
      button.addEventListener('click', () => this.sortBy(column));
    }
  }

  private _draw(): void {
    const body = this.el_body;
    if (!body || !this.el_head) return;
    for (const th of this.el_head.querySelectorAll<HTMLElement>('th[data-column]')) {
      const sorted = th.dataset.column === this.column;
      if (sorted) th.setAttribute('aria-sort', this.descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    }
    const rows = sortRows(this.rows, this.column, this.descending);
    const inactive = rows.filter((row) => row.inactive).length;
    if (this.el_summary) {
      this.el_summary.textContent = msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f14', '{count} channels followed, {inactive} of them silent for {days} days or more.', {
        count: rows.length,
        inactive,
        days: ACTIVITY_DAYS,
      });
    }
    Html.clear(body);
    if (rows.length === 0) {
      const cell = Html.createT(Html.create1(body, 'tr', 'ch-empty'), 'td', undefined, msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f15', 'No topic follows any channel yet.'));
      cell.colSpan = 8;
      return;
    }
    for (const row of rows) this._row(body, row);
    const shown = this._bringShown ? body.querySelector<HTMLElement>(`.${SHOWN}`) : null;
    if (shown) {
      this._bringShown = false;
      shown.scrollIntoView({ block: 'center' });
      shown.focus({ preventScroll: true });
    }
  }

  private _row(body: HTMLElement, row: ChannelRow): void {
    const tr = Html.create1(body, 'tr', 'ch-row');
    tr.dataset.id = row.id;
    tr.tabIndex = -1;
    if (row.id === this._shown) tr.classList.add(SHOWN);
    if (row.inactive) tr.classList.add('ch-is-inactive');

    const channel = Html.create1(Html.create1(tr, 'td', 'ch-col-channel'), 'div', 'ch-channel');
    const badge = Html.create1(channel, 'span', 'ch-picture');
    badge.textContent = (row.name.trim()[0] ?? '?').toUpperCase();
    badge.setAttribute('aria-hidden', 'true');
    if (row.picture) {
      const picture = Html.create1(badge, 'img');
      picture.alt = '';
      picture.loading = 'lazy';
      picture.src = row.picture;
      picture.addEventListener('error', () => picture.remove());
    }
    const names = Html.create1(channel, 'span', 'ch-names');
    Html.createT(names, 'span', 'ch-name', row.name);
    Html.createT(names, 'span', 'ch-id', `@${row.id}`);
    if (row.inactive) Html.createT(names, 'span', 'ch-inactive', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f16', 'inactive'));

    Html.createT(tr, 'td', 'ch-col-topics', row.topics.join(', '));
    Html.createT(tr, 'td', 'ch-col-posts', String(row.posts));
    const never = msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f17', 'never');
    this._time(tr, 'ch-col-newest', row.newest, '—');
    this._time(tr, 'ch-col-updated', row.updatedAt, never);
    const failure = Html.create1(tr, 'td', 'ch-col-failure');
    if (row.failedAt > 0) {
      const reason = Html.createT(failure, 'span', 'ch-failure-reason', failureText(row.failure));
      reason.title = reason.textContent ?? '';
      Html.createT(failure, 'span', 'ch-time', timeText(row.failedAt));
      // A later successful read makes the failure a thing of the past.
      if (row.updatedAt > row.failedAt) failure.classList.add('ch-failure-past');
    } else {
      failure.textContent = '—';
      failure.classList.add('ch-failure-none');
    }
    this._chart(Html.create1(tr, 'td', 'ch-col-activity'), row);
    this._actions(Html.create1(tr, 'td', 'ch-col-actions'), row);
  }

  private _time(tr: HTMLElement, classes: string, ms: number, none: string): void {
    const cell = Html.create1(tr, 'td', classes);
    if (ms <= 0) {
      cell.textContent = none;
      return;
    }
    Html.createT(cell, 'span', 'ch-date', timeText(ms, true));
    Html.createT(cell, 'span', 'ch-time', timeText(ms).slice(11));
  }

  /** The posts per day as bars, oldest on the reading side's start; its sum in words for readers. */
  private _chart(cell: HTMLElement, row: ChannelRow): void {
    const label = msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f18', '{count} posts in the last {days} days', { count: row.recent, days: ACTIVITY_DAYS });
    const chart = Html.create1(cell, 'span', 'ch-chart');
    chart.setAttribute('role', 'img');
    chart.setAttribute('aria-label', label);
    chart.title = label;
    const most = Math.max(1, ...row.perDay);
    for (const count of row.perDay) {
      const bar = Html.create1(chart, 'span', count > 0 ? 'ch-bar' : 'ch-bar ch-bar-none');
      bar.style.blockSize = `${count > 0 ? Math.max(8, Math.round((count / most) * 100)) : 4}%`;
    }
    Html.createT(cell, 'span', 'ch-recent', String(row.recent));
  }

  private _actions(cell: HTMLElement, row: ChannelRow): void {
    const button = (classes: string, icon: string, label: string, action: () => void): HTMLButtonElement => {
      const element = Html.createT(cell, 'button', `ch-action ${classes}`, icon);
      element.type = 'button';
      element.title = label;
      element.setAttribute('aria-label', `${label}: ${row.name}`);
      element.addEventListener('click', action);
      return element;
    };
    button('ch-open-telegram', '↗', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f19', 'Open in Telegram'), () => void this._openInTelegram(row));
    button('ch-open-main', '☰', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f20', 'Show in the main window'), () => void openUrlInHost(PreviewLink.canonical(this._username(row))));
    const remove = button('ch-remove', '✕', msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f21', 'Remove from all topics'), () => void this._remove(row));
    if (!row.removable) {
      remove.disabled = true;
      remove.title = msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f22', "Only in the data server's topics, which cannot be changed here");
    }
  }

  /** The username as the topic writes it: Telegram's public address keeps its letter case. */
  private _username(row: ChannelRow): string {
    return PreviewLink.usernameIn(row.url) ?? row.id;
  }

  private async _openInTelegram(row: ChannelRow): Promise<void> {
    const address = `${appConfig().previewOrigin}/${this._username(row)}`;
    try {
      await openOutside(address);
    } catch (error) {
      Alert.show(String(error instanceof Error ? error.message : error));
    }
  }

  private async _remove(row: ChannelRow): Promise<void> {
    const own = this._settings.loadLocalTopics();
    const names = own.filter((topic) => isEditable(topic) && topic.channels.some((channel) => channel.id === row.id)).map((topic) => topic.name);
    if (names.length === 0) return;
    const sure = await Alert.confirm(
      msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f23', 'Remove “{name}” from {topics}?', { name: row.name, topics: names.join(', ') }),
      msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f21', 'Remove from all topics'),
      msg('9d3c7a10_4b2e_4f6a_8c15_e2b7d4a90f24', 'Remove'),
      true,
    );
    if (!sure) return;
    const changed = await Promise.all(
      own.map((topic) => {
        if (!isEditable(topic) || !topic.channels.some((channel) => channel.id === row.id)) return topic;
        const json = topic.asJson();
        return Topic.fromJson({ ...json, channels: topic.channels.filter((channel) => channel.id !== row.id).map((channel) => ({ name: channel.name, url: channel.url })) });
      }),
    );
    try {
      await this._settings.saveLocalTopics(changed);
    } catch (error) {
      Alert.show(String(error instanceof Error ? error.message : error));
      return;
    }
    this._hooks.topicsChanged();
    if (!(await this._settings.backupData())) Logger.warn('The backup download could not be started.');
    await this.refresh();
  }
}
