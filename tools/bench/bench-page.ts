// The benchmark page: 20 post wraps taken in turn from the test fixtures, each with a longer
// text, in one preview page of about 100 KB.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const POSTS_PER_PAGE = 20;
const TARGET_BYTES = 100 * 1024;

export function buildPage(): string {
  const dir = join(import.meta.dirname, '../../tests/fixtures/channels');
  const pages = ['techreview.html', 'dealsil.html'].map((name) => readFileSync(join(dir, name), 'utf8'));
  const wraps = pages.flatMap((page) =>
    page
      .split('<div class="tgme_widget_message_wrap js-widget_message_wrap">')
      .slice(1)
      .map((part) => '<div class="tgme_widget_message_wrap js-widget_message_wrap">' + part.split('\n      </section>')[0])
      .filter((wrap) => wrap.includes('tgme_widget_message_text')),
  );
  const [head] = pages[0].split('<div class="tgme_widget_message_wrap');
  const tail = '\n      </section>\n    </main>' + pages[0].split('\n      </section>\n    </main>')[1];
  const chosen = Array.from({ length: POSTS_PER_PAGE }, (_, i) => wraps[i % wraps.length].replaceAll(/\/(\d{3})"/g, `/${1000 + i}"`));
  const plain = head + chosen.join('') + tail;
  // Real posts carry longer texts than the fixtures; spread the missing bytes over the bodies.
  const filler = ' Full specs, prices and the link below.<br/>';
  const repeats = Math.max(0, Math.round((TARGET_BYTES - Buffer.byteLength(plain)) / POSTS_PER_PAGE / filler.length));
  return plain.replaceAll('<div class="tgme_widget_message_text js-message_text" dir="auto">', (match) => match + filler.repeat(repeats));
}

