// The built-in help: what the application does and how, in the interface language, with no
// network. Served from the application's own origin as a page of its own, shown by the settings
// window's help tab and openable on its own.
import { AppName, msg } from '../common/base/locale';

/** One row of a two-column table: what is typed or pressed, and what it does. */
export type HelpRow = readonly [code: string, meaning: () => string];

export interface HelpSection {
  id: string;
  title: () => string;
  paragraphs: ReadonlyArray<() => string>;
  table?: { head: readonly [() => string, () => string]; rows: readonly HelpRow[] };
  after?: ReadonlyArray<() => string>;
}

const appName = { AppName };

const queryHead = [() => msg('3ad3ed4e_6b3d_465b_acf4_a600f0aea519', 'Query'), () => msg('13d9646e_57d7_42a1_83b7_cb615b186170', 'Meaning')] as const;
const keysHead = [() => msg('54d19b5b_ecdd_4c80_9dd9_e41e00b1e391', 'Keys'), () => msg('50c70bff_413a_44ad_aa72_c8d387012a32', 'Action')] as const;

/** The sections of the help page, in reading order. */
export const HELP_SECTIONS: readonly HelpSection[] = [
  {
    id: 'topics',
    title: () => msg('c84fc282_03e2_4343_b8df_1f7a67da259c', 'Topics and channels'),
    paragraphs: [
      () => msg('c7c440fc_0f13_4d57_9f54_9dbdf0443f5d', 'A topic is a named list of up to 20 public Telegram channels that you read together. Choose a topic in the tab bar at the top: the posts of all its channels are merged, newest first.'),
      () => msg('71ecb209_7862_4a12_b4d4_b1cfab6cac7b', 'Create and edit your topics in the settings, on the topics tab. A channel is added by its link (https://t.me/name) or by @name. Ready-made topics come from the channel and collection browsers (the buttons at the end of the tab bar).'),
      () => msg('19dc3dc2_cd6a_421a_a9ed_f2a9d4006b6a', 'Only public channels with a web preview can be read; a channel without one is marked in the sidebar, and an empty list tells why it is empty.'),
    ],
  },
  {
    id: 'views',
    title: () => msg('061414b6_c3ad_4812_8149_e118952f5f1d', 'The three views'),
    paragraphs: [
      () => msg('ac889bf3_7624_4bbb_8615_b5033fefe239', "Expandable table: one row per post; a click opens the post's full text under its row."),
      () => msg('23e83455_744f_48ad_95dd_e83149fd058b', 'Table and post window: one row per post; a click opens the post in a window, where the arrow keys go to the next and previous posts.'),
      () => msg('271c8397_5548_409d_901d_c1585f03d662', 'Cards: a grid of cards with pictures; a click opens the post in the same window.'),
      () => msg('1707d114_b0de_489a_b963_46477d373b98', "Choose the view in the toolbar. The sidebar lists the topic's channels with their post counts; a click shows only that channel."),
    ],
  },
  {
    id: 'queries',
    title: () => msg('7cb09c08_8f48_4400_9e28_95e4fffce6f0', 'Searching and filtering'),
    paragraphs: [
      () => msg('9b038ef4_5dcb_43fc_bcb2_87480c844fa9', 'One small query language serves the search box, the hidden words, the highlight words and the alert words. Words are separated by spaces; punctuation is ignored.'),
    ],
    table: {
      head: queryHead,
      rows: [
        ['phone', () => msg('9ae45688_c58a_43f9_9de9_b4b4b44743b4', 'the word anywhere, also inside a longer word')],
        ['+apple', () => msg('e4fcb700_ab0a_4b19_b6c3_e1b57b706918', 'the whole word only')],
        ['-used', () => msg('7764c4f6_f55d_4cf4_bfbf_246d5c1a721a', 'posts without the whole word')],
        ['--refurb', () => msg('38f9ac1d_4f19_48ff_9cbe_c7cdb7eb8c06', 'posts without the text anywhere')],
        ['"free shipping"', () => msg('60deb7b8_e36c_4128_bfaa_23a6b707cffb', 'the exact phrase')],
        ['+iphone +case', () => msg('9e29012e_4d15_4cb1_bbf8_9ddd5b3bb506', 'every term must match (here: both words)')],
      ],
    },
    after: [
      () => msg('f14b45fb_8090_41dc_82bc_e6c47322aefd', 'In the hidden words the same terms hide the posts they match; in the highlight and alert words they mark the posts they match.'),
    ],
  },
  {
    id: 'prices',
    title: () => msg('9f051c5e_477d_4e0b_8aa6_9706a3451d3f', 'Prices and either-or'),
    paragraphs: [],
    table: {
      head: queryHead,
      rows: [
        ['₪<5000', () => msg('9ab3d9e9_8068_46e4_bae4_61413f4f0970', 'a shekel price below 5000')],
        ['₪3000..5000', () => msg('895e72ad_047e_439e_9c06_6b195e7b6fc1', 'a shekel price from 3000 to 5000')],
        ['$>=100', () => msg('6bb1155f_32be_438f_9236_3db608bed9e5', 'a dollar price of 100 or more')],
        ['laptop | tablet', () => msg('5649a7ac_a687_45f1_8156_02f0aeee698e', 'either term matches')],
      ],
    },
  },
  {
    id: 'keys',
    title: () => msg('0d1f4645_fef4_4a35_a8bb_c2d0edc9b291', 'Keyboard shortcuts'),
    paragraphs: [() => msg('81046230_3f9c_428a_99d9_878f55191faa', 'Shortcuts work when the focus is not in a text field.')],
    table: {
      head: keysHead,
      rows: [
        ['E', () => msg('30fe073a_b94a_4d06_84fe_848b6ba189eb', 'show or hide the sidebar')],
        ['A / S, Shift+↑ / Shift+↓', () => msg('57a8c9a9_3b17_4e15_9d82_356c460b1b6d', 'show the previous or next channel of the sidebar')],
        ['D', () => msg('de46e233_6db5_418b_845b_3ac53979ea9e', 'mark or unmark the shown channel')],
        ['Z', () => msg('0a176071_5068_4886_bdc3_2b0703e5e8c9', 'a new topic from the marked channels')],
        ['X', () => msg('514cf582_fc5c_413d_9556_5b4e3c3b7530', 'a new topic from the shown channel')],
        ['F', () => msg('ead245d5_f051_4af2_aa79_8508a618757b', 'clear the marks')],
        ['O / P', () => msg('0efcb7cf_8241_4e99_be15_607e087ef58f', 'smaller or larger text')],
        ['I', () => msg('4af1b8bb_6c42_4063_be7e_dea12954fe87', 'the next colour theme')],
        ['← → ↑ ↓', () => msg('a7302598_d2c2_4ae7_ab4f_004a2fc244ed', 'in the post window: previous or next post')],
        ['Esc', () => msg('89c11947_dd82_4274_a2ea_02b4a92a9650', 'close the post window or a dialog')],
      ],
    },
  },
  {
    id: 'alerts',
    title: () => msg('f22b0e50_37e5_417b_8fc4_6c8c74b5ad7c', 'Alerts'),
    paragraphs: [
      () => msg('d177405b_3029_4f6d_94cb_84a07789618e', 'With an automatic refresh interval set (in the settings, or for one topic), the open topic is read again at that interval, and new posts are marked. A new post of the last 24 hours that matches the alert words raises a desktop notification, once per post.'),
      () => msg('8202f588_a2d5_4d7a_abb5_e4ef47df3785', 'The refresh button in the header reads the list again at once and shows when it was last read.'),
    ],
  },
  {
    id: 'backups',
    title: () => msg('c71fbec3_15e9_4f83_af31_4757257e7a66', 'Backups and restore'),
    paragraphs: [
      () => msg('68a9fdce_423b_49aa_a4c1_8540d2f29b6d', 'Every save in the settings writes an encrypted backup of your settings and topics to your download folder. To go back to one, use the restore button on the topics tab and choose the backup file: before anything is replaced you are told what will change.'),
      () => msg('b2f9dec2_838b_4239_b607_c538234d7d19', 'Topics can also be exported to a collection file and imported again, here or on another computer.'),
    ],
  },
  {
    id: 'data',
    title: () => msg('cf84e9a7_47dc_4ed9_a22a_3258758b83ba', 'The data folder'),
    paragraphs: [
      () => msg('8a84dfae_f124_4b45_ab53_9a7dde53e5b6', "Everything {AppName} keeps (settings, topics, which posts were notified, the window's size) is in its data folder, ~/.local/share/vantrell, and its cache in ~/.cache/vantrell. Start it with --data-dir FOLDER to keep everything in another folder.", appName),
    ],
  },
];
