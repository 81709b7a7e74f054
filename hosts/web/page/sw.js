// The site's service worker: every file of the site is kept in the cache
// at the first visit and again whenever the network gives it, and asked of
// the network first, so a new version of the site replaces the old at the
// next visit with a network, and the last one kept serves a visit without.
'use strict';

const Cache = 'wallview-site';
const Files = [
  './', 'index.html', 'page.css', 'plans.js', 'page.js', 'keys.js', 'touch.js', 'gamepad.js', 'link.js',
  'watch.js', 'offline.js',
  'manifest.webmanifest', 'icon.svg', 'wallview.js', 'wallview.wasm',
  'data/paldosya', 'data/r1', 'data/r2', 'data/r3', 'data/r4', 'data/r5', 'data/r6',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== Cache).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(Cache).then((cache) => cache.put(request, copy));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
