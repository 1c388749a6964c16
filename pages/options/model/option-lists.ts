// The choices the settings window's selects offer, in the interface language. Each list is made
// when asked for, after the catalogue has loaded.
import { msg } from '../../common/base/locale';
import { ModeLabels, SideMode } from '../../common/model/topic';
import type { SelectOption } from './choices';

const option = (value: string, label: string): SelectOption => ({ value, label });

export class OptionLists {
  static get loadModeOpts(): SelectOption[] {
    return [
      option('false', msg('b37ae478_9ddc_4635_8a33_bb17bd166601', 'Multi-channel mode (display all channels at once)')),
      option('true', msg('fb215f6a_ab57_4493_9942_e5c67fc66316', 'Single-channel mode (display one channel at a time)')),
    ];
  }

  static get tableModeOpts(): SelectOption[] {
    return [...ModeLabels.TableMode].map(([mode, label]) => option(String(mode), label));
  }

  /** The sidebar modes shown and hidden; "No Sidebar" is not offered. */
  static get sideModeOpts(): SelectOption[] {
    return [...ModeLabels.SideMode].filter(([mode]) => mode !== SideMode.None).map(([mode, label]) => option(String(mode), label));
  }

  static get fetchDateOpts(): SelectOption[] {
    return [
      option('1', msg('2c324207_1d0a_4830_b834_a7c97c41f0bd', 'Last 24 hours')),
      option('2', msg('57108bf0_7e45_4e84_81be_5d81040e4c16', 'Last 48 hours')),
      option('7', msg('86a7e8a2_8d70_4fc8_a6dc_e86eaa01ddaf', 'Last week')),
      option('0', msg('835eedec_9670_4c22_9161_235917b3932a', 'Load all (may be slow)')),
    ];
  }

  static get refreshIntervalOpts(): SelectOption[] {
    return [
      option('0', msg('d1b2c3a4_1111_4222_8333_4e5f6a7b8c9d', 'No auto refresh')),
      option('5', msg('f3d4e5c6_3333_4444_8555_6a7b8c9d0e1f', '5 minutes')),
      option('10', msg('a4e5f6d7_4444_4555_8666_7b8c9d0e1f2a', '10 minutes')),
      option('15', msg('b5f6a7e8_5555_4666_8777_8c9d0e1f2a3b', '15 minutes')),
      option('30', msg('c6a7b8f9_6666_4777_8888_9d0e1f2a3b4c', '30 minutes')),
      option('60', msg('d7b8c9a0_7777_4888_8999_a0e1f2a3b4c5', '1 hour')),
      option('120', msg('e8c9d0b1_8888_4999_9aaa_b1f2a3b4c5d6', '2 hours')),
    ];
  }

  static get fallbackImageOpts(): SelectOption[] {
    return [
      option('none', msg('049dba02_30cd_4893_8a68_097dfaadca70', 'No picture')),
      option('landscape', msg('3b3a6e92_39d5_471c_a217_847dd3f9fc01', 'Landscape')),
      option('channel', msg('7e7b29c3_5370_4d13_82b9_0828076c65e5', 'Channel image')),
      option('color', msg('0c97d559_d58c_4a5f_ba89_23dd34dbc1bb', 'Colored box')),
    ];
  }

  static get dateFormatOpts(): SelectOption[] {
    return [
      option('DD-MM', msg('83f8f630_36a2_4e09_a662_9387547934fb', '13/02 14:05')),
      option('YYYY-MM-DD', msg('7d1f81b5_97d7_420f_8d92_6c9edd0c5852', '2022-02-13 14:05')),
      option('AGE', msg('a33f0e66_344a_475f_bda3_ae2a7d89b354', 'Message age (2+05:56)')),
      option('RELATIVE', msg('84d50b35_d34e_43b5_a709_8c1d3818f11e', 'Relative (5 min, 3 h, 2 days)')),
    ];
  }

  /** The two interface languages; their names are the same in every language. */
  static get languageOpts(): SelectOption[] {
    return [option('he', 'עברית (Hebrew)'), option('xx', 'English')];
  }

  static get themeOpts(): SelectOption[] {
    return [
      option('auto', msg('cb3ad697_6de5_4680_aa22_e847cf808e0d', 'System auto')),
      option('light', msg('6d236aa2_3836_47c2_872e_a1fbbc3356f8', 'Light')),
      option('dark', msg('8158d283_c10a_4c61_8430_a486b3ad565f', 'Dark')),
      option('sunrise', msg('c67b2422_4c55_43aa_9a94_e14f7109aad0', 'Sunrise (yellow)')),
      option('nature', msg('b555e881_6c1b_47e1_aadb_f249a888484f', 'Nature (green)')),
      option('sky', msg('603b2116_bbe8_4a35_ba08_6c09bb008568', 'Sky (blue)')),
    ];
  }
}
