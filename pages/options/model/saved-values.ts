// What the settings tabs last stored, to tell unsaved edits from saved ones and to undo them.
// The topic list is not here: the topics tab stores each change of it at once.

/** The settings the Display tab edits. */
export const DISPLAY_FIELDS = ['theme', 'fontSize', 'locale', 'fallbackImageGrid', 'fallbackImageMsg', 'dateFormat'] as const;
/** The settings the Main tab edits. */
export const GENERAL_FIELDS = ['tableMode', 'sideMode', 'fetchDateLimit', 'refreshInterval', 'filterWords', 'highlightWords', 'notifyWords'] as const;

export type EditableField = (typeof DISPLAY_FIELDS)[number] | (typeof GENERAL_FIELDS)[number];
export const EDITABLE_FIELDS: readonly EditableField[] = [...DISPLAY_FIELDS, ...GENERAL_FIELDS];

export type EditableValues = Record<EditableField, unknown>;

export class SavedValues {
  private readonly _values: EditableValues;
  /** Each field's JSON text as last stored. */
  private readonly _saved = new Map<EditableField, string>();

  /** `values` is the settings object the tabs edit; what it holds now counts as stored. */
  constructor(values: EditableValues) {
    this._values = values;
    this.markSaved();
  }

  /** The fields (all by default) hold what is stored now. */
  markSaved(fields: readonly EditableField[] = EDITABLE_FIELDS): void {
    for (const field of fields) this._saved.set(field, JSON.stringify(this._values[field]) ?? 'null');
  }

  /** Those of `fields` whose value differs from the stored one. */
  changed(fields: readonly EditableField[] = EDITABLE_FIELDS): EditableField[] {
    return fields.filter((field) => (JSON.stringify(this._values[field]) ?? 'null') !== this._saved.get(field));
  }

  /** Puts the stored values of `fields` back in place of the edits. */
  revert(fields: readonly EditableField[] = EDITABLE_FIELDS): void {
    for (const field of fields) {
      const saved = this._saved.get(field);
      if (saved !== undefined) (this._values as Record<string, unknown>)[field] = JSON.parse(saved);
    }
  }
}
