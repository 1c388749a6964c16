// Addresses that came from a page are used only as what they claim to be: links only when they
// are web addresses, pictures and media only from the hosts that serve the channels' media. A
// picture the window loads is a request the page decided; from any other host it would tell that
// host who reads what, or reach the local network.
import { appConfig } from '../../common/base/config';

const WEB = /^https?:$/;
const INLINE_PICTURE = /^data:image\/(?:png|jpe?g|gif|webp|svg\+xml)[;,]/i;
/** The preview host's media hosts; each also serves under its subdomains (cdn1.telesco.pe...). */
const MEDIA_DOMAINS: readonly string[] = ['telesco.pe', 'cdn-telegram.org'];

/** `url` when it is an absolute http or https address, else null. */
export function webAddressOrNull(url: string | null | undefined): string | null {
  if (!url) return null;
  try {
    return WEB.test(new URL(url).protocol) ? url : null;
  } catch {
    return null;
  }
}

/** A link target: the web address, else "#". */
export function linkTarget(url: string | null | undefined): string {
  return webAddressOrNull(url) ?? '#';
}

function onDomain(hostname: string, domain: string): boolean {
  return hostname === domain || hostname.endsWith(`.${domain}`);
}

/**
 * Whether the window may load `url` as a picture or a media file: an inline picture, a file of
 * the application itself, or a web address on the media hosts, the static host (emoji) or the
 * configured preview origin.
 */
export function isMediaAddress(url: string | null | undefined): boolean {
  if (!url) return false;
  const trimmed = url.trim();
  if (INLINE_PICTURE.test(trimmed)) return true;
  let parsed: URL;
  try {
    parsed = new URL(trimmed);
  } catch {
    return false;
  }
  if (parsed.protocol === 'app:') return parsed.host === 'localhost';
  if (!WEB.test(parsed.protocol)) return false;
  const config = appConfig();
  if (parsed.origin === new URL(config.previewOrigin).origin) return true;
  if (parsed.protocol !== 'https:' || parsed.port !== '') return false;
  const host = parsed.hostname.toLowerCase();
  return MEDIA_DOMAINS.some((domain) => onDomain(host, domain)) || onDomain(host, config.staticHost.toLowerCase());
}

/** `url` when it may be shown as a picture (see `isMediaAddress`), else null. */
export function pictureAddressOrNull(url: string | null | undefined): string | null {
  if (!url || !isMediaAddress(url)) return null;
  return INLINE_PICTURE.test(url.trim()) ? url.trim() : url;
}
