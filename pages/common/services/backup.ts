// Backup files: every setting and the local topics, each value encoded as in storage, and the
// whole object encoded once more with the fixed-key scheme. Restoring one replaces the settings and
// the local topics; it builds everything first and writes once at the end, so a damaged file
// never leaves the stored settings changed.
import { AppName } from '../base/locale';
import { Logger } from '../base/logger';
import { Cipher } from '../model/cipher';
import type { ImportReport } from '../model/import-report';
import { decodeValue, encodeValueAsync } from '../model/stored-value';
import { Topic } from '../model/topic';
import { type ImportDialogs, TopicMerger } from '../model/topic-merger';
import { download } from './bridge/downloads';
import { writeBackup } from './host/backups';

const BACKUP_TYPE = 'backup';
const TOPICS_KEY = 'ss_0008';
const DATA_URL_PREFIX = 'data:application/dat;charset=utf-8,';

/** The settings a backup holds, in the order of the backup object. */
const BACKUP_FIELDS = [
  ['ss_0008', 'localTopics'],
  ['ss_0001', 'filterWords'],
  ['ss_0002', 'highlightWords'],
  ['ss_0004', 'refreshInterval'],
  ['ss_0005', 'notifyWords'],
  ['ss_0003', 'fetchDateLimit'],
  ['ss_0007', 'tableMode'],
  ['ss_0013', 'sideMode'],
  ['ss_0009', 'locale'],
  ['ss_0010', 'fallbackImageGrid'],
  ['ss_0011', 'fallbackImageMsg'],
  ['ss_0012', 'dateFormat'],
  ['ss_0014', 'theme'],
  ['ss_0015', 'fontSize'],
] as const;

type BackupField = (typeof BACKUP_FIELDS)[number][1];

/** What a backup reads and restores: the settings store's values, its limits and its atomic save. */
export interface BackupTarget extends Record<BackupField, unknown> {
  localTopics: Topic[];
  readonly maxPerGroup: number;
  readonly maxLocal: number;
  readonly dialogs: ImportDialogs | null;
  saveAtomic(): Promise<void>;
}

/** Hands a generated file to the page bridge's download; true once handed over. */
export async function downloadDatFile(content: string, filename: string, saveAs: boolean): Promise<boolean> {
  try {
    await download({ url: DATA_URL_PREFIX + encodeURIComponent(content), filename, saveAs });
    return true;
  } catch {
    // The bridge has written the failure to the console.
    return false;
  }
}

const twoDigits = (n: number): string => String(n).padStart(2, '0');

/** "Vantrell/Vantrell-d-2025-03-07_09_05.dat", from the local date and time. */
export function backupFileName(now: Date = new Date()): string {
  const app = AppName.replace(/ /g, '_');
  const date = `${now.getFullYear()}-${twoDigits(now.getMonth() + 1)}-${twoDigits(now.getDate())}`;
  const time = `${twoDigits(now.getHours())}_${twoDigits(now.getMinutes())}`;
  return `${app}/${app}-d-${date}_${time}.dat`;
}

/** The backup file's text for the settings as they are in memory; null when encryption fails. */
export async function backupText(settings: BackupTarget): Promise<string | null> {
  // Every value is read before the first wait, so the backup is of one moment.
  const encoded = BACKUP_FIELDS.map(([, field]) =>
    encodeValueAsync(field === 'localTopics' ? settings.localTopics.map((topic) => topic.asJson()) : settings[field]));
  const texts = await Promise.all(encoded);
  const backup: Record<string, string> = { type: BACKUP_TYPE };
  BACKUP_FIELDS.forEach(([key], i) => (backup[key] = texts[i]!));
  return Cipher.enc3Async(JSON.stringify(backup, null, 2));
}

/**
 * Builds a backup of the settings and has the host write it into the backup folder, without a
 * dialog; false when that fails. The host writes it rather than the web view's download, which
 * would carry the whole text as a link through the window's page and hold up its next frames.
 */
export async function backupData(settings: BackupTarget): Promise<boolean> {
  const text = await backupText(settings);
  if (text === null) return false;
  const path = backupFileName();
  return writeBackup(path.slice(path.lastIndexOf('/') + 1), text);
}

/** A backup value's plain value, or undefined when it is missing, empty or does not decode. */
function backupValue(backup: Record<string, unknown>, key: string): unknown {
  return decodeValue(backup[key], () => undefined);
}

interface RestorePlan {
  values: Partial<Record<BackupField, unknown>>;
  report: ImportReport | null;
}

/** Reads a backup and builds everything it restores; touches neither the settings nor the storage. */
async function planRestore(settings: BackupTarget, text: string): Promise<RestorePlan> {
  const backup = decodeValue(text, () => null);
  if (backup === null || backup === undefined) throw new Error('Invalid Data File 1');
  if (typeof backup !== 'object' || Array.isArray(backup) || (backup as Record<string, unknown>).type !== BACKUP_TYPE) {
    throw new Error('Invalid Data File 2');
  }
  const entries = backup as Record<string, unknown>;

  const values: RestorePlan['values'] = {};
  for (const [key, field] of BACKUP_FIELDS) {
    if (key === TOPICS_KEY) continue;
    const value = backupValue(entries, key);
    if (value !== undefined) values[field] = value;
  }

  // The topics go through the merge into an empty list, so the limits apply to them as to any import.
  let report: ImportReport | null = null;
  const topicsJson = backupValue(entries, TOPICS_KEY);
  if (Array.isArray(topicsJson)) {
    const topics = await Topic.fromJsonArr(topicsJson, false);
    report = await new TopicMerger([], settings.maxPerGroup, settings.maxLocal, settings.dialogs).merge(topics, false);
    values.localTopics = report.updated;
  }
  return { values, report };
}

/** What a restore would do, told before it is done: the topics it replaces and those it brings. */
export interface RestorePreview {
  replaced: ReadonlyArray<{ name: string; channels: number }>;
  restored: ReadonlyArray<{ name: string; channels: number }>;
}

/** A backup read and checked, ready to be restored or left alone. */
export interface PlannedRestore {
  preview: RestorePreview;
  /** Stores the backup's values; raises "Failed" and changes nothing on any failure. */
  apply(): Promise<ImportReport | null>;
}

const topicSummary = (topic: Pick<Topic, 'name' | 'channels'>) => ({ name: topic.name, channels: topic.channels.length });

/**
 * Reads a backup file's text and tells what restoring it would replace, without changing anything.
 * A backup that cannot be read raises "Failed".
 */
export async function readBackup(settings: BackupTarget, text: string): Promise<PlannedRestore> {
  let plan: RestorePlan;
  try {
    plan = await planRestore(settings, text);
  } catch (error) {
    Logger.debug('Failed Import', error);
    throw new Error('Failed');
  }
  return {
    preview: {
      replaced: settings.localTopics.map(topicSummary),
      restored: (plan.report?.updated ?? []).map(topicSummary),
    },
    apply: () => applyRestore(settings, plan),
  };
}

/**
 * Restores settings and local topics from a backup file's text and gives the merge report (null
 * when the backup holds no topics). Any failure raises "Failed" and leaves the settings, in memory
 * and in storage, as they were.
 */
export async function restoreData(settings: BackupTarget, text: string): Promise<ImportReport | null> {
  return (await readBackup(settings, text)).apply();
}

async function applyRestore(settings: BackupTarget, plan: RestorePlan): Promise<ImportReport | null> {
  try {
    const { values, report } = plan;
    const target = settings as unknown as Record<BackupField, unknown>;
    const before = Object.fromEntries(BACKUP_FIELDS.map(([, field]) => [field, target[field]]));
    Object.assign(target, values);
    try {
      await settings.saveAtomic();
    } catch (error) {
      Object.assign(target, before);
      throw error;
    }
    return report;
  } catch (error) {
    Logger.debug('Failed Import', error);
    throw new Error('Failed');
  }
}
