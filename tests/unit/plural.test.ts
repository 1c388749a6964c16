// Counted texts in both languages: English has a form for one, Hebrew for one and for two of a
// thing ("שעתיים", "יומיים"); every other count, zero included, takes the general form.
import { afterAll, describe, expect, it, vi } from 'vitest';
import { channelCount, dayCount, hourCount, minuteCount, postCount } from '../../pages/common/base/counted';
import { Locale } from '../../pages/common/base/locale';
import { pluralForm } from '../../pages/common/base/plural';
import { DateFormatter } from '../../pages/main/model/date-formatter';
import { updatedAgoText } from '../../pages/main/model/updated-ago';
import { useCatalogue } from './support/catalogue';

const counted = { channelCount, postCount, minuteCount, hourCount, dayCount };
const COUNTS = [0, 1, 2, 3, 11, 21];

const TEXTS: Record<'xx' | 'he', Record<keyof typeof counted, string[]>> = {
  xx: {
    channelCount: ['0 channels', '1 channel', '2 channels', '3 channels', '11 channels', '21 channels'],
    postCount: ['0 posts', '1 post', '2 posts', '3 posts', '11 posts', '21 posts'],
    minuteCount: ['0 minutes', '1 minute', '2 minutes', '3 minutes', '11 minutes', '21 minutes'],
    hourCount: ['0 hours', '1 hour', '2 hours', '3 hours', '11 hours', '21 hours'],
    dayCount: ['0 days', '1 day', '2 days', '3 days', '11 days', '21 days'],
  },
  he: {
    channelCount: ['0 ערוצים', 'ערוץ אחד', 'שני ערוצים', '3 ערוצים', '11 ערוצים', '21 ערוצים'],
    postCount: ['0 פוסטים', 'פוסט אחד', 'שני פוסטים', '3 פוסטים', '11 פוסטים', '21 פוסטים'],
    minuteCount: ['0 דקות', 'דקה אחת', 'שתי דקות', '3 דקות', '11 דקות', '21 דקות'],
    hourCount: ['0 שעות', 'שעה אחת', 'שעתיים', '3 שעות', '11 שעות', '21 שעות'],
    dayCount: ['0 ימים', 'יום אחד', 'יומיים', '3 ימים', '11 ימים', '21 ימים'],
  },
};

describe('counted texts', () => {
  afterAll(() => Locale._resetForTests());

  it('chooses the form by the count alone', () => {
    expect(COUNTS.map(pluralForm)).toEqual(['other', 'one', 'two', 'other', 'other', 'other']);
  });

  it.each(['xx', 'he'] as const)('counts things and time in %s', (language) => {
    useCatalogue(language);
    const shown = Object.fromEntries(Object.entries(counted).map(([name, text]) => [name, COUNTS.map(text)]));
    expect(shown).toEqual(TEXTS[language]);
  });

  const MINUTE = 60_000;
  it.each([
    // [language, age, long age, last update]
    ['xx', 61 * MINUTE, '1 hour and 1 minute', 'updated an hour ago'],
    ['xx', (2 * 60 + 2) * MINUTE, '2 hours and 2 minutes', 'updated 2 hours ago'],
    ['xx', (24 * 60 + 1) * MINUTE, '1 day, 0 hours and 1 minute', 'updated a day ago'],
    ['xx', (2 * 24 * 60 + 2 * 60 + 5) * MINUTE, '2 days, 2 hours and 5 minutes', 'updated 2 days ago'],
    ['he', 61 * MINUTE, 'שעה אחת, דקה אחת', 'עודכן לפני שעה'],
    ['he', (2 * 60 + 2) * MINUTE, 'שעתיים, שתי דקות', 'עודכן לפני שעתיים'],
    ['he', (2 * 24 * 60 + 2 * 60 + 5) * MINUTE, 'יומיים, שעתיים, 5 דקות', 'עודכן לפני יומיים'],
    ['he', (5 * 24 * 60 + 3 * 60) * MINUTE, '5 ימים, 3 שעות, 0 דקות', 'עודכן לפני 5 ימים'],
  ] as const)('in %s an age of %d ms reads "%s" and "%s"', (language, age, long, updated) => {
    useCatalogue(language);
    const now = Date.UTC(2024, 4, 1, 12);
    vi.useFakeTimers({ now });
    try {
      expect(new DateFormatter('AGE').formatAge(new Date(now - age), 'b')).toBe(long);
      expect(updatedAgoText(now - age, now)).toBe(updated);
    } finally {
      vi.useRealTimers();
    }
  });
});
