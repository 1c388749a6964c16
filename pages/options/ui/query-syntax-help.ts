// The help about the query language that the search box, the filter words, the highlight words
// and the alert words share: a folded list of what can be written and what it means.
import { msg } from '../../common/base/locale';
import { Html } from '../../common/ui/html';

/** Adds the folded syntax help to `parent`. */
export function renderQuerySyntaxHelp(parent: HTMLElement): HTMLDetailsElement {
  const details = Html.create1(parent, 'details', 'st-syntax');
  Html.createT(details, 'summary', 'st-syntax-title', msg('2a58fd20_f620_4928_aca6_7f5aeff08a85', '❓ How to write words and searches'));
  // The examples in the interface language: the words a user of that language would type.
  const word = msg('5676f5c8_3de9_4f17_b5d9_2c987da0c392', 'word');
  const rows: Array<[string, string]> = [
    [word, msg('5e7ed82c_11d2_41e1_bf5d_998863a15c52', 'The word anywhere, also inside a longer word. Letters of every language; case, punctuation and emoji are set aside.')],
    ['+' + word, msg('9464a12d_15f0_4ee7_85bc_1074e04d3e5a', 'The word as a word of its own.')],
    ['-' + word, msg('d1cdff52_a82f_4104_9a5e_1be87febc3ac', 'Without this word (as a word of its own).')],
    ['--' + word, msg('6b471c2b_3941_4cee_afed_91afae48fd69', 'Without these letters anywhere.')],
    [`"${msg('b47c6456_95c7_4420_a0a8_bbdbeb800704', 'two words')}"`, msg('1e51ed13_328d_4795_82a4_761f5a378311', 'The exact phrase.')],
    [msg('2aa48212_d822_4894_b2e8_062937950f37', 'urgent | sale'), msg('fda3f35b_a1d3_4839_9c2c_b55c1fb8d744', 'Either side is enough (a lone | between words).')],
    ['₪<5000  ₪<=5000  ₪>3000  $>=100', msg('ca33094a_f2ea_407c_b093_bb42e57b5b11', 'A price in the post below, up to, above or from the amount. ₪ or ש״ח for shekels, $ for dollars; 5,000 may be written with commas.')],
    ['₪3000..5000', msg('9f3469f7_3629_4f07_98ea_ae6ef4ae6966', 'A price from 3,000 to 5,000, both included.')],
    ['₪4000', msg('30657f3e_18df_4226_8633_22b60408076c', 'A price of exactly 4,000.')],
  ];
  const list = Html.create1(details, 'dl', 'st-syntax-list');
  for (const [example, meaning] of rows) {
    const term = Html.createT(list, 'dt', 'st-syntax-example', example);
    term.dir = 'ltr'; // "<" and ">" must not mirror in a right-to-left page
    Html.createT(list, 'dd', 'st-syntax-meaning', meaning);
  }
  Html.createT(
    details,
    'p',
    'st-helper-text',
    msg(
      '07e6f807_7c1b_4b96_957d_f31f6bf64035',
      'In the search box every part must hold. A blacklist entry hides the posts it matches. An alert entry alerts when it matches, and one matching entry is enough; an entry with only "-" words applies to every alert. Entries made only of signs (such as ₪ alone) match nothing and are ignored.',
    ),
  );
  return details;
}
