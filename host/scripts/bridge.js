// Injected at document start into the top frame of every page of the local origin, before the
// page's own scripts. `boot` holds {config, label, token}; the token never leaves this closure, so
// only this script can talk to the host.
if (location.protocol !== 'app:') return;

const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vantrell;
const listeners = new Map(); // event name -> Set of callbacks

function invoke(operation, args) {
  if (!handler) return Promise.reject('host bridge unavailable');
  return handler.postMessage({ token: boot.token, op: String(operation), args: args === undefined ? {} : args })
    .catch((error) => { throw (error && error.message) ? error.message : String(error); });
}

function listen(event, callback) {
  const name = String(event);
  if (!listeners.has(name)) listeners.set(name, new Set());
  const entry = (payload) => callback({ event: name, payload });
  listeners.get(name).add(entry);
  return () => { listeners.get(name)?.delete(entry); };
}

// Called by the host with a JSON-encoded payload.
function emit(event, payload) {
  const set = listeners.get(String(event));
  if (!set) return;
  for (const callback of [...set]) {
    try { callback(payload); } catch (error) { console.error('event listener failed:', error); }
  }
}

Object.defineProperty(window, '__VANTRELL__', {
  value: Object.freeze({ config: Object.freeze(boot.config), label: boot.label }),
  enumerable: false, configurable: false, writable: false,
});
Object.defineProperty(window, '__vantrellHost', {
  value: Object.freeze({ invoke, listen, emit }),
  enumerable: false, configurable: false, writable: false,
});

// Links that ask for a new window, or clicks with Ctrl or Shift, go to the system's opener.
// Listening at the window runs after the page's own element handlers have seen the click.
window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
  const anchor = path.find((node) => node instanceof HTMLAnchorElement)
    || (event.target instanceof Element ? event.target.closest('a') : null);
  if (!anchor) return;
  const href = anchor.getAttribute('href');
  if (!href) return;
  if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try { url = new URL(anchor.href); } catch { return; }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  event.preventDefault();
  invoke('opener:open-url', { url: url.href }).catch((error) => console.error('open_url failed:', error));
});
