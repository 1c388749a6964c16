// The toolbar's channel drop-down: which channels of the current topic the list shows. It reports
// the selection it is asked for and shows the map it is given back; it never applies its own.
import { msg } from '../../../common/base/locale';
import type { Channel } from '../../../common/model/channel';
import { Html } from '../../../common/ui/html';
import { arrowKeysMoveFocus } from './menu-keys';
import { mapWithAll, mapWithOnly, orderByCount, selectedCount, selectorLabel, type SelectionMap, totalCount } from '../../model/channel-choice';

const ALL_ID = 'all';

interface SelectorRow {
  el_row: HTMLElement;
  el_box: HTMLInputElement;
  el_count: HTMLElement;
}

export type ChannelSelectHandler = (map: SelectionMap, channels: readonly Channel[]) => void;

export class ChannelSelector {
  private readonly _onSelect: ChannelSelectHandler;
  private _channels: readonly Channel[] = [];
  private _map: Record<string, boolean> = {};
  private _isOpen = false;
  /** Row id ("all" or a channel id) → its row. */
  private readonly _rows = new Map<string, SelectorRow>();
  /** Whether the toolbar lets the selector show (it still hides while it has no channels). */
  private _isAllowed = true;

  private el_root: HTMLElement | null = null;
  private el_header: HTMLButtonElement | null = null;
  private el_label: HTMLElement | null = null;
  private el_drop: HTMLElement | null = null;

  private readonly _onDocumentClick = (event: MouseEvent): void => {
    if (!this._isOpen || !this.el_root) return;
    if (event.target instanceof Node && this.el_root.contains(event.target)) return;
    this._close();
  };

  constructor(onSelect: ChannelSelectHandler) {
    this._onSelect = onSelect;
  }

  get root(): HTMLElement | null {
    return this.el_root;
  }

  render(parent: HTMLElement): void {
    const root = Html.create1(parent, 'div', 'cs-root');
    root.style.display = 'none';
    this.el_root = root;
    const header = Html.create1(root, 'button', 'cs-header');
    header.type = 'button';
    header.setAttribute('aria-haspopup', 'true');
    header.setAttribute('aria-expanded', 'false');
    this.el_header = header;
    this.el_label = Html.createT(header, 'span', 'cs-label', msg('1801c8eb_d5e8_44e6_88eb_8a666e13b0a2', 'Loading...'));
    Html.createT(header, 'span', 'cs-arrow', '▼').setAttribute('aria-hidden', 'true');
    const drop = Html.create1(root, 'div', 'cs-drop');
    drop.style.display = 'none';
    this.el_drop = drop;

    header.addEventListener('click', () => (this._isOpen ? this._close() : this._open()));
    root.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !this._isOpen) return;
      event.stopPropagation();
      this._close();
      header.focus();
    });
    document.addEventListener('click', this._onDocumentClick);
    // Up and down go from row to row, staying on the same kind of control (box or name).
    arrowKeysMoveFocus(drop, (focused) => [...drop.querySelectorAll<HTMLElement>(focused?.classList.contains('cs-box') ? '.cs-box' : '.cs-name')], 'vertical');
    header.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowDown' || event.altKey || event.ctrlKey || event.shiftKey) return;
      event.preventDefault();
      if (!this._isOpen) this._open();
      drop.querySelector<HTMLElement>('.cs-name')?.focus();
    });

    this._rebuild();
  }

  /** New channels with their selection map; the rows are built anew. */
  updateChannels(channels: readonly Channel[], map: SelectionMap): void {
    this._channels = [...channels];
    this._map = { ...map };
    this._rebuild();
  }

  setSelectedByMap(map: SelectionMap): void {
    if (!this.el_root) return;
    this._map = { ...map };
    this._refreshState();
  }

  /** Count texts and row order from the post counts by channel id; rows are moved, not rebuilt. */
  updateCounts(counts: Readonly<Record<string, number>>): void {
    const drop = this.el_drop;
    if (!drop || this._channels.length === 0) return;
    for (const channel of this._channels) {
      const row = this._rows.get(channel.id);
      if (row) row.el_count.textContent = `(${counts[channel.id] ?? 0})`;
    }
    const all = this._rows.get(ALL_ID);
    if (all) all.el_count.textContent = `(${totalCount(this._channels, counts)})`;

    const wanted = [ALL_ID, ...orderByCount(this._channels, counts)]
      .map((id) => this._rows.get(id)?.el_row)
      .filter((row): row is HTMLElement => row !== undefined);
    const current = [...drop.children];
    if (wanted.length === current.length && wanted.every((row, i) => row === current[i])) return;
    for (const row of wanted) drop.appendChild(row);
  }

  /** Shows the selector in line (while it has channels). */
  show(): void {
    this._isAllowed = true;
    this._applyVisibility();
  }

  /** Takes the selector out of the layout. */
  hide(): void {
    this._isAllowed = false;
    this._applyVisibility();
  }

  destroy(): void {
    document.removeEventListener('click', this._onDocumentClick);
    this._rows.clear();
  }

  // ---- building

  private _rebuild(): void {
    const drop = this.el_drop;
    if (!drop) return;
    this._applyVisibility();
    if (this._channels.length === 0) return;
    Html.clear(drop);
    this._rows.clear();

    const channels = this._channels;
    this._addRow(drop, ALL_ID, msg('b2db4a12_5bd6_4a9b_843e_21faebf9c316', 'Select all'), null,
      (checked) => this._onSelect(mapWithAll(channels, checked), channels),
      () => this._onSelect(mapWithAll(channels, true), channels));
    for (const channel of channels) {
      this._addRow(drop, channel.id, channel.displayName, channel.displayName,
        (checked) => this._onSelect({ ...this._map, [channel.id]: checked }, channels),
        () => this._onSelect(mapWithOnly(channels, channel.id), channels));
    }
    this._refreshState();
  }

  private _addRow(
    drop: HTMLElement,
    id: string,
    name: string,
    tooltip: string | null,
    onBox: (checked: boolean) => void,
    onName: () => void,
  ): void {
    const row = Html.create1(drop, 'div', id === ALL_ID ? 'cs-row cs-all' : 'cs-row');
    row.dataset.id = id;
    const box = Html.create1(row, 'input', 'cs-box');
    box.type = 'checkbox';
    box.setAttribute('aria-label', name);
    const nameButton = Html.createT(row, 'button', 'cs-name', name);
    nameButton.type = 'button';
    if (tooltip !== null) nameButton.title = tooltip;
    const count = Html.create1(row, 'span', 'cs-count');

    box.addEventListener('click', (event) => event.stopPropagation());
    box.addEventListener('change', (event) => {
      event.stopPropagation();
      onBox(box.checked);
    });
    nameButton.addEventListener('click', (event) => {
      event.stopPropagation();
      onName();
      this._close();
    });
    this._rows.set(id, { el_row: row, el_box: box, el_count: count });
  }

  /** The label and the boxes from the current map. */
  private _refreshState(): void {
    if (this.el_label) this.el_label.textContent = selectorLabel(this._channels, this._map);
    const selectedAll = selectedCount(this._map) === this._channels.length;
    for (const [id, row] of this._rows) {
      row.el_box.checked = id === ALL_ID ? selectedAll : this._map[id] === true;
    }
  }

  private _applyVisibility(): void {
    if (!this.el_root) return;
    const visible = this._isAllowed && this._channels.length > 0;
    this.el_root.style.display = visible ? 'inline-block' : 'none';
    if (!visible) this._close();
  }

  // ---- drop-down

  private _open(): void {
    if (!this.el_drop || !this.el_header) return;
    this.el_drop.style.display = 'flex';
    this.el_header.setAttribute('aria-expanded', 'true');
    this._isOpen = true;
  }

  private _close(): void {
    if (!this.el_drop || !this.el_header) return;
    this.el_drop.style.display = 'none';
    this.el_header.setAttribute('aria-expanded', 'false');
    this._isOpen = false;
  }
}
