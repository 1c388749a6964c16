// Counts of things and of time as shown beside other text: "1 channel", "2 channels"; in Hebrew
// "ערוץ אחד", "שני ערוצים", "שעתיים". Each form is a catalogue entry of its own, chosen by `plural`.
import { msg } from './locale';
import { plural } from './plural';

export function channelCount(count: number): string {
  return plural(count, {
    one: () => msg('f4618f0c_bba5_4bdf_88bf_d02ea9a568b5', '1 channel'),
    two: () => msg('df3e2b64_9ff3_4838_ad81_6305ae5345ce', '2 channels'),
    other: () => msg('7414ec10_cfa9_48a3_b6aa_138c90f7a248', '{count} channels', { count }),
  });
}

export function postCount(count: number): string {
  return plural(count, {
    one: () => msg('59929652_6c0b_40bb_9e2e_25da54366196', '1 post'),
    two: () => msg('8bac6b7e_f512_47e3_be4f_fc26c0ba92f9', '2 posts'),
    other: () => msg('8ee8af95_6b73_479c_80a2_a979c22e5e9f', '{count} posts', { count }),
  });
}

export function minuteCount(count: number): string {
  return plural(count, {
    one: () => msg('397966f9_a2a7_4994_92a5_1a065c4ef46a', '1 minute'),
    two: () => msg('4199d47b_1d00_4023_bf03_706abc149a64', '2 minutes'),
    other: () => msg('06b89435_8ece_48e8_bcef_a832760c3938', '{count} minutes', { count }),
  });
}

export function hourCount(count: number): string {
  return plural(count, {
    one: () => msg('ce5ecab7_9dc4_4c08_9725_e12fcbec74cf', '1 hour'),
    two: () => msg('4c59d132_38bc_4f38_a2b9_563ddd64c44e', '2 hours'),
    other: () => msg('44afbb55_57d3_41d1_b2d9_9f89ba49c79f', '{count} hours', { count }),
  });
}

export function dayCount(count: number): string {
  return plural(count, {
    one: () => msg('4e5a7702_c0ad_4c25_ab5d_48dccffc3636', '1 day'),
    two: () => msg('b0d4bf51_c531_4276_ae9c_ef52b2d8035b', '2 days'),
    other: () => msg('7b09a181_a11e_4aec_8865_e37ad0c50fff', '{count} days', { count }),
  });
}
