// The game's service worker: every file of one build in one cache named by the build's
// version, so the game starts without the network and never mixes two builds.
//  - install: the new build's files are all fetched (revalidated, not from a stale HTTP cache)
//    into a new cache; the page must name this version, or the install fails and the old
//    build stays. The new worker then takes over at once;
//  - activate: every other build's cache is deleted, whole;
//  - fetch: a file of the build is answered from its cache (the page under any of its names);
//    everything else goes to the network and is never stored (the settings live in the
//    browser's storage, not in a fetched file, and nothing fetched later is kept).
'use strict';

const VERSION = '{{{ VERSION }}}';
const FILES = '{{{ FILES }}}';
const CACHE = 'deepline-' + VERSION;
const PAGE = 'deepline.html';
const PAGE_NAMES = ['', 'index.html', PAGE];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
      const page = await cache.match(PAGE);
      if (!page || !(await page.text()).includes(JSON.stringify(VERSION)))
        throw new Error('the page on the server belongs to another build');
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('deepline-') && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (PAGE_NAMES.includes(name)) {
    if (request.mode !== 'navigate' && name !== PAGE) return;
    name = PAGE;
  }
  if (!FILES.includes(name)) return;
  event.respondWith((async () => {
    // (caches.match never makes a cache, as caches.open would for a build already deleted.)
    const hit = await caches.match(name, { cacheName: CACHE });
    return hit || fetch(request);
  })());
});
