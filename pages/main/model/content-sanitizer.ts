// The security boundary for post markup: HTML from a channel page enters our window only through
// here. DOMPurify does the removal with the window's own parser; the tables below are what it is
// told beyond its defaults. Besides scripts, the markup may not make the window ask any host for
// anything on its own: pictures only from the media hosts, no other element that loads, and
// styles reduced to a few properties that cannot name an address.
import createDOMPurify, { type Config, type DOMPurify } from 'dompurify';
import { isMediaAddress } from './safe-address';

/** Removed together with everything inside them. */
export const REMOVED_WITH_CONTENT: readonly string[] = ['script', 'style', 'iframe', 'object', 'embed', 'form'];

/** Elements never kept (their text stays unless listed above). */
const FORBIDDEN_TAGS: readonly string[] = [
  ...REMOVED_WITH_CONTENT,
  'frame', 'frameset', 'base', 'link', 'meta', 'input', 'button', 'textarea', 'select', 'option',
  // Elements that load something by themselves. The parser adds its own video players, with
  // checked addresses, after sanitising.
  'picture', 'source', 'audio', 'video', 'track', 'applet', 'bgsound', 'portal', 'image',
];

/** Attributes whose value is an address; a data: address is refused in all of them. */
const ADDRESS_ATTRIBUTES = new Set(['href', 'src', 'xlink:href', 'poster', 'action', 'formaction', 'background', 'cite']);

/** Attributes that make the window load or send something, whatever the element. */
const REQUESTING_ATTRIBUTES = new Set(['srcset', 'background', 'poster', 'lowsrc', 'dynsrc', 'ping', 'longdesc', 'data', 'codebase', 'archive']);

/** The only style properties kept: none of them takes an address. */
const STYLE_PROPERTIES = new Set([
  'color', 'background-color', 'font-weight', 'font-style', 'text-decoration', 'text-align', 'direction', 'unicode-bidi',
]);
/** A colour function is the one bracket a kept value may hold. */
const COLOUR_FUNCTION = /^(?:rgba?|hsla?)\([\d\s.,%]+\)$/i;
/** Anything in a value that could name an address or hide one (escapes, comments, at-rules, functions). */
const SUSPECT_VALUE = /[\\(@<>]|\/\*/;

const CONFIG: Config = {
  USE_PROFILES: { html: true }, // no SVG, no MathML
  FORBID_TAGS: [...FORBIDDEN_TAGS],
  ADD_FORBID_CONTENTS: [...REMOVED_WITH_CONTENT],
  // Element ids and names would let a post shadow the window's own elements (dialog layers are
  // found by id); the posts' markup never needs them.
  FORBID_ATTR: ['srcdoc', 'formaction', 'action', 'id', 'name'],
  ADD_ATTR: ['target'], // links open outside the window
  ALLOW_DATA_ATTR: false,
};

const DATA_ADDRESS = /^data:/i;
// Characters browsers ignore inside a scheme ("da\tta:").
const IGNORED_IN_SCHEME = /[\u0000-\u0020\u007F-\u00A0\u1680\u180E\u2000-\u2029\u205F\u3000\uFEFF]/g;

/** `style` with only the kept properties whose values name nothing; empty when none is left. */
export function harmlessStyle(style: string): string {
  const kept: string[] = [];
  for (const declaration of style.split(';')) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    const property = declaration.slice(0, colon).trim().toLowerCase();
    const value = declaration.slice(colon + 1).trim();
    if (!STYLE_PROPERTIES.has(property) || value === '') continue;
    if (SUSPECT_VALUE.test(value) && !COLOUR_FUNCTION.test(value)) continue;
    kept.push(`${property}: ${value}`);
  }
  return kept.join('; ');
}

let purifier: DOMPurify | null = null;

function instance(): DOMPurify {
  if (!purifier) {
    // Created on first use: it needs the window, which exists only once the page (or a test's
    // DOM environment) is up.
    purifier = createDOMPurify(window);
    // Set once: passing the configuration with every call would have it parsed again each time.
    purifier.setConfig(CONFIG);
    purifier.addHook('uponSanitizeAttribute', (node, data) => {
      const name = data.attrName;
      if (REQUESTING_ATTRIBUTES.has(name)) {
        data.keepAttr = false;
        return;
      }
      if (ADDRESS_ATTRIBUTES.has(name) && DATA_ADDRESS.test(data.attrValue.replace(IGNORED_IN_SCHEME, ''))) {
        data.keepAttr = false;
        return;
      }
      if (name === 'src') {
        // Only a picture from the media hosts loads; anything else that survived has no source.
        if (node.nodeName !== 'IMG' || !isMediaAddress(data.attrValue)) data.keepAttr = false;
        return;
      }
      if (name === 'style') {
        const style = harmlessStyle(data.attrValue);
        if (style === '') data.keepAttr = false;
        else data.attrValue = style;
      }
    });
  }
  return purifier;
}

/**
 * `html` with every script, handler, frame, object, form and script or data address removed, and
 * nothing left that loads from a host other than the media hosts.
 */
export function sanitizeHtml(html: string): string {
  if (html === '') return '';
  return instance().sanitize(html);
}
