// What the settings tabs last stored: edits are told from saved values per tab and undone exactly.
import { describe, expect, it } from 'vitest';
import { DISPLAY_FIELDS, GENERAL_FIELDS, SavedValues, type EditableValues } from '../../../pages/options/model/saved-values';

function values(): EditableValues {
  return {
    theme: 'light', fontSize: 16, locale: 'he', fallbackImageGrid: 'color', fallbackImageMsg: 'color', dateFormat: 'DD-MM',
    tableMode: 1, sideMode: 2, fetchDateLimit: 1, refreshInterval: 0, filterWords: ['a'], highlightWords: [], notifyWords: [],
  };
}

describe('SavedValues', () => {
  it.each<[string, Partial<EditableValues>, string[], string[]]>([
    // edit, changed Display fields, changed Main fields
    ['a word added to a list', { filterWords: ['a', 'b'] }, [], ['filterWords']],
    ['a list set to equal words', { filterWords: ['a'] }, [], []],
    ['the language', { locale: 'xx' }, ['locale'], []],
    ['a number typed back to its value', { fontSize: 16 }, [], []],
    ['two tabs at once', { theme: 'dark', refreshInterval: 5 }, ['theme'], ['refreshInterval']],
  ])('%s', (_name, edit, display, general) => {
    const settings = values();
    const saved = new SavedValues(settings);
    Object.assign(settings, edit);
    expect(saved.changed(DISPLAY_FIELDS)).toEqual(display);
    expect(saved.changed(GENERAL_FIELDS)).toEqual(general);

    saved.revert(GENERAL_FIELDS);
    expect(saved.changed(GENERAL_FIELDS)).toEqual([]);
    expect(saved.changed(DISPLAY_FIELDS)).toEqual(display);
    saved.markSaved();
    expect(saved.changed()).toEqual([]);
  });

  it('gives back a copy, so an undone list is not the edited one', () => {
    const settings = values();
    const saved = new SavedValues(settings);
    (settings.filterWords as string[]).push('edited in place');
    expect(saved.changed()).toEqual(['filterWords']);
    saved.revert();
    expect(settings.filterWords).toEqual(['a']);
  });
});
