// What both windows do first: load their own settings, then the catalogue of the stored language.
import { Locale } from '../base/locale';
import { markStepOnce, Step } from '../base/timeline';
import type { ImportDialogs } from '../model/topic-merger';
import { Settings } from './settings';

/** The window's settings store, made with the window's import dialogs. */
export async function loadSettingsAndCatalogue(dialogs: ImportDialogs | null = null): Promise<Settings> {
  const settings = new Settings(undefined, dialogs);
  try {
    await settings.load();
  } catch (error) {
    // The defaults stand in; nothing is written until the user saves.
    console.error('Settings load failed:', error);
  }
  markStepOnce(Step.settingsRead);
  await Locale.init(settings.locale);
  markStepOnce(Step.catalogueRead);
  return settings;
}
