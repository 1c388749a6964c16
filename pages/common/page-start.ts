// What both windows do first: load their own settings, then the catalogue of the stored language.
import { Locale } from './locale';
import { Settings } from './settings';

export async function loadSettingsAndCatalogue(): Promise<Settings> {
  const settings = new Settings();
  try {
    await settings.load();
  } catch (error) {
    // The defaults stand in; nothing is written until the user saves.
    console.error('Settings load failed:', error);
  }
  await Locale.init(settings.locale);
  return settings;
}
