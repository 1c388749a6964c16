// Texts that change with a count. Hebrew has its own words for one and for two of a thing
// ("יום", "יומיים"), English for one; every other count takes the general form with {count}.
// Each form is its own catalogue entry, looked up only when chosen.

/** The catalogue lookups of one counted text; `two` falls back to `other` when not given. */
export interface PluralForms {
  one: () => string;
  two?: () => string;
  other: () => string;
}

/** The form a count takes: "one" for 1, "two" for 2, "other" for everything else (0 included). */
export function pluralForm(count: number): 'one' | 'two' | 'other' {
  if (count === 1) return 'one';
  if (count === 2) return 'two';
  return 'other';
}

/** The text of `forms` for `count`. */
export function plural(count: number, forms: PluralForms): string {
  const form = pluralForm(count);
  if (form === 'one') return forms.one();
  if (form === 'two' && forms.two) return forms.two();
  return forms.other();
}
