// Named moments of the window's start, of each list load and of each settings write, kept as
// performance marks so that benchmarks and the profiler see where the time goes. Only the latest
// mark of each name is kept: a window open for days marks every load without growing.

/** The steps from the page script's start to a painted list, and of a save, in the order they happen. */
export const Step = {
  scriptStart: 'page-script-start',
  settingsRead: 'settings-read',
  catalogueRead: 'catalogue-read',
  topicsRead: 'topics-read',
  windowBuilt: 'window-built',
  topicChosen: 'topic-chosen',
  archiveAsked: 'archive-asked',
  archiveAnswered: 'archive-answered',
  archiveParsed: 'archive-parsed',
  archiveListed: 'archive-listed',
  firstListPainted: 'first-list-painted',
  listPainted: 'list-painted',
  // A search typed: the loaded list filtered, the archive asked, its answer arrived and read, the
  // first screen of results listed and painted, then the rest of the first page painted below it.
  searchStarted: 'search-started',
  searchAsked: 'search-asked',
  searchArrived: 'search-arrived',
  searchAnswered: 'search-answered',
  searchListed: 'search-listed',
  searchFirstPainted: 'search-first-painted',
  searchPainted: 'search-painted',
  // A topic saved in the settings window: asked, form checked, encrypted (any settings write),
  // stored by the host (any settings write), confirmed to the user.
  saveAsked: 'save-asked',
  saveChecked: 'save-checked',
  saveSealed: 'save-sealed',
  saveStored: 'save-stored',
  saveConfirmed: 'save-confirmed',
} as const;

export type StepName = (typeof Step)[keyof typeof Step];

/** Marks `step` now, replacing an earlier mark of the same name. */
export function markStep(step: StepName): void {
  if (typeof performance === 'undefined' || typeof performance.mark !== 'function') return;
  performance.clearMarks(step);
  performance.mark(step);
}

/** Marks `step` only the first time. */
export function markStepOnce(step: StepName): void {
  if (typeof performance === 'undefined' || typeof performance.mark !== 'function') return;
  if (performance.getEntriesByName(step).length === 0) performance.mark(step);
}
