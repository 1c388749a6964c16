import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { DateFormatter } from '../../../pages/main/model/date-formatter';
import { Locale } from '../../../pages/common/base/locale';
import { useCatalogue } from '../support/catalogue';

// Local time is Jerusalem time in these tests (UTC+2 in February).
const previousTz = process.env.TZ;
const now = new Date('2022-02-13T12:05:30Z'); // 14:05:30 local

describe('DateFormatter', () => {
  beforeAll(() => {
    process.env.TZ = 'Asia/Jerusalem';
    useCatalogue('xx');
  });
  afterAll(() => {
    process.env.TZ = previousTz;
    Locale._resetForTests();
  });
  afterEach(() => vi.useRealTimers());

  const at = (iso: string) => new Date(iso);

  it.each([
    ['DD-MM', '2022-02-13T12:05:00Z', '13/02 14:05'],
    ['YYYY-MM-DD', '2022-02-13T12:05:00Z', '2022-02-13 14:05'],
    ['anything else', '2022-02-03T22:30:00Z', '2022-02-04 00:30'],
    ['DD-MM', '0999-01-01T10:00:00Z', '01/01 12:20'],
    ['YYYY-MM-DD', '0999-01-01T10:00:00Z', '999-01-01 12:20'],
  ])('format in style %s of %s is %s', (style, iso, expected) => {
    expect(new DateFormatter(style).format(at(iso))).toBe(expected);
  });

  it.each([
    ['three minutes', 3 * 60_000, '0+00:03', '3 minutes'],
    ['2 days 5 hours 56 minutes', ((2 * 24 + 5) * 60 + 56) * 60_000, '2+05:56', '2 days, 5 hours and 56 minutes'],
    ['exactly 24 hours', 24 * 3_600_000, '1+00:00', '1 day, 0 hours and 0 minutes'],
    ['one hour and a half', 90 * 60_000, '0+01:30', '1 hour and 30 minutes'],
    ['59 seconds', 59_000, '0+00:00', '0 minutes'],
    ['a few seconds in the future', -5_000, '0+00:00', '0 minutes'],
  ])('age of %s', (_name, ageMs, styleA, styleB) => {
    vi.useFakeTimers({ now });
    const date = new Date(now.getTime() - ageMs);
    const formatter = new DateFormatter('AGE');
    expect(formatter.format(date)).toBe(styleA);
    expect(formatter.formatAge(date)).toBe(styleA);
    expect(formatter.formatAge(date, 'b')).toBe(styleB);
    expect(formatter.formatAge(date, 'c')).toBe('');
  });

  it.each([
    ['59 seconds', 59_000, 'now', 'עכשיו'],
    ['a few seconds in the future', -5_000, 'now', 'עכשיו'],
    ['one minute', 60_000, '1 min', 'לפני דקה'],
    ['two minutes', 2 * 60_000, '2 min', "לפני 2 דק'"],
    ['five minutes', 5 * 60_000, '5 min', "לפני 5 דק'"],
    ['59 minutes', 59 * 60_000, '59 min', "לפני 59 דק'"],
    ['one hour', 60 * 60_000, '1 h', 'לפני שעה'],
    ['two hours and a half', 150 * 60_000, '2 h', 'לפני שעתיים'],
    ['three hours', 3 * 3_600_000, '3 h', "לפני 3 שע'"],
    ['23 hours 59 minutes', (24 * 60 - 1) * 60_000, '23 h', "לפני 23 שע'"],
    ['exactly a day', 24 * 3_600_000, '1 day', 'לפני יום'],
    ['two days', 2 * 24 * 3_600_000, '2 days', 'לפני יומיים'],
    ['eleven days', 11 * 24 * 3_600_000, '11 days', 'לפני 11 ימים'],
  ])('relative age of %s', (_name, ageMs, english, hebrew) => {
    vi.useFakeTimers({ now });
    const date = new Date(now.getTime() - ageMs);
    try {
      expect(new DateFormatter('RELATIVE').format(date)).toBe(english);
      useCatalogue('he');
      expect(new DateFormatter('RELATIVE').format(date)).toBe(hebrew);
    } finally {
      useCatalogue('xx');
    }
  });

  it('gives empty texts and false for a missing or invalid date in every style', () => {
    for (const style of ['DD-MM', 'YYYY-MM-DD', 'AGE', 'RELATIVE']) {
      const formatter = new DateFormatter(style);
      for (const date of [null, undefined, new Date('not a date')]) {
        expect(formatter.format(date)).toBe('');
        expect(formatter.formatAge(date, 'b')).toBe('');
        expect(formatter.formatTime(date)).toBe('');
        expect(formatter.isToday(date)).toBe(false);
      }
    }
  });

  it('knows today by the local calendar day and formats the time of day', () => {
    vi.useFakeTimers({ now });
    const formatter = new DateFormatter('DD-MM');
    expect(formatter.isToday(at('2022-02-12T22:00:00Z'))).toBe(true); // 00:00 local, same day
    expect(formatter.isToday(at('2022-02-12T21:59:00Z'))).toBe(false); // 23:59 the day before
    expect(formatter.isToday(at('2021-02-13T12:00:00Z'))).toBe(false); // same day a year earlier
    expect(formatter.formatTime(at('2022-02-13T06:07:00Z'))).toBe('08:07');
  });

  it('words the long age in Hebrew from the Hebrew catalogue', () => {
    useCatalogue('he');
    vi.useFakeTimers({ now });
    const text = new DateFormatter('AGE').formatAge(new Date(now.getTime() - 90 * 60_000), 'b');
    expect(text).toBe('שעה אחת, 30 דקות');
    useCatalogue('xx');
  });
});
