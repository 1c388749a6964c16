// Writes the made-up channel lists of the sample data set: the popular-channel lists
// cb-heb.json and cb-eng.json and the mega-topic source source-news.json. Deterministic: the same
// files on every run. Usage: node tools/data/sample/make-channel-lists.mjs
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** mulberry32: a small seeded generator, so the lists never change between runs. */
function seeded(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function shuffle(items, random) {
  const copy = [...items];
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
}

// [username stem, display word, category]
const hebrewTopics = [
  ['news', 'חדשות', 'חדשות'],
  ['sport', 'ספורט', 'ספורט'],
  ['tech', 'טכנולוגיה', 'טכנולוגיה'],
  ['deals', 'מבצעים', 'קניות'],
  ['coupons', 'קופונים', 'קניות'],
  ['economy', 'כלכלה', 'כלכלה'],
  ['health', 'בריאות', 'בריאות'],
  ['recipes', 'מתכונים', 'אוכל'],
  ['travel', 'טיולים', 'תיירות'],
  ['gaming', 'גיימינג', 'בידור'],
  ['cars', 'רכב', 'רכב'],
  ['realestate', 'נדל"ן', 'כלכלה'],
  ['music', 'מוזיקה', 'בידור'],
  ['movies', 'סרטים', 'בידור'],
  ['parents', 'הורים', 'משפחה'],
  ['fashion', 'אופנה', 'קניות'],
  ['weather', 'מזג אוויר', 'חדשות'],
  ['science', 'מדע', 'מדע'],
  ['jobs', 'דרושים', 'תעסוקה'],
  ['books', 'ספרים', 'תרבות'],
];
const hebrewSuffixes = [
  ['today', 'היום'], ['il', 'ישראל'], ['now', 'עכשיו'], ['24', '24'], ['plus', 'פלוס'],
  ['hot', 'החם'], ['best', 'הטובים'], ['short', 'בקצרה'], ['daily', 'יומי'], ['north', 'בצפון'],
  ['south', 'בדרום'], ['center', 'במרכז'], ['club', 'מועדון'], ['live', 'בשידור חי'], ['first', 'ראשון'],
];
const hebrewDescriptions = [
  (word) => `כל מה שחדש ב${word}, מעודכן לאורך היום.`,
  (word) => `ערוץ ${word} עם עדכונים קצרים וקישורים.`,
  (word) => `הבחירות שלנו בתחום ה${word}.`,
  (word) => `${word}: סיכומים, תמונות ודיונים.`,
];

const englishTopics = [
  ['news', 'News', 'News'],
  ['sports', 'Sports', 'Sports'],
  ['tech', 'Tech', 'Technology'],
  ['deals', 'Deals', 'Shopping'],
  ['gadgets', 'Gadgets', 'Technology'],
  ['markets', 'Markets', 'Finance'],
  ['crypto', 'Crypto', 'Finance'],
  ['fitness', 'Fitness', 'Health'],
  ['food', 'Food', 'Food'],
  ['travel', 'Travel', 'Travel'],
  ['games', 'Games', 'Entertainment'],
  ['cars', 'Cars', 'Automotive'],
  ['music', 'Music', 'Entertainment'],
  ['film', 'Film', 'Entertainment'],
  ['science', 'Science', 'Science'],
  ['space', 'Space', 'Science'],
  ['design', 'Design', 'Culture'],
  ['books', 'Books', 'Culture'],
  ['jobs', 'Jobs', 'Careers'],
  ['photo', 'Photography', 'Culture'],
];
const englishSuffixes = [
  ['daily', 'Daily'], ['hub', 'Hub'], ['now', 'Now'], ['digest', 'Digest'], ['world', 'World'],
  ['insider', 'Insider'], ['weekly', 'Weekly'], ['radar', 'Radar'], ['corner', 'Corner'], ['wire', 'Wire'],
  ['lab', 'Lab'], ['feed', 'Feed'], ['club', 'Club'], ['spot', 'Spot'], ['zone', 'Zone'],
];
const englishDescriptions = [
  (word) => `The latest in ${word.toLowerCase()}, several times a day.`,
  (word) => `Short ${word.toLowerCase()} updates with links to the full story.`,
  (word) => `Hand-picked ${word.toLowerCase()} posts from around the web.`,
  (word) => `${word}: summaries, pictures and discussion.`,
];

/** One channel list entry per topic-suffix pair, `count` of them in a shuffled order. */
function channelList({ topics, suffixes, descriptions, usernameEnd, nameOf, seed, count }) {
  const random = seeded(seed);
  const pairs = topics.flatMap((topic) => suffixes.map((suffix) => [topic, suffix]));
  return shuffle(pairs, random)
    .slice(0, count)
    .map(([[stem, word, category], [suffixStem, suffixWord]], index) => {
      const username = `${stem}_${suffixStem}${usernameEnd}`;
      const users = Math.floor(300 + random() ** 3 * 250000);
      return {
        name: nameOf(word, suffixWord),
        // Lists deliver links in either preview form.
        url: index % 3 === 0 ? `https://t.me/s/${username}` : `https://t.me/${username}`,
        category,
        description: descriptions[index % descriptions.length](word),
        // A few lists give the count as numeric text.
        'number-of-users': index % 17 === 5 ? String(users) : users,
      };
    });
}

const hebrew = channelList({
  topics: hebrewTopics,
  suffixes: hebrewSuffixes,
  descriptions: hebrewDescriptions,
  usernameEnd: '_vtr',
  nameOf: (word, suffix) => `${word} ${suffix}`,
  seed: 1201,
  count: 260,
});
const english = channelList({
  topics: englishTopics,
  suffixes: englishSuffixes,
  descriptions: englishDescriptions,
  usernameEnd: '_vt',
  nameOf: (word, suffix) => `${word} ${suffix}`,
  seed: 1202,
  count: 280,
});

// The mega topic "all the news channels": every news-like channel of both lists, as channel entries.
const newsStems = /^(news|weather|markets|economy)_/;
const sourceChannels = [...hebrew, ...english]
  .filter((entry) => newsStems.test(entry.url.replace(/^https:\/\/t\.me\/(s\/)?/, '')))
  .map(({ name, url }) => ({ name, url }));

function write(name, value) {
  writeFileSync(join(here, name), JSON.stringify(value, null, 2) + '\n');
  console.log(`${name}: ${Array.isArray(value) ? value.length : value.channels.length} entries`);
}

write('cb-heb.json', hebrew);
write('cb-eng.json', english);
write('source-news.json', { channels: sourceChannels });
