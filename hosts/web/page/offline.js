// Offline: the service worker (sw.js) keeps every file of the site, so that
// after one visit the page starts with no network and can be installed as
// an app (manifest.webmanifest).
'use strict';

(function () {
  const api = window.wallview;
  api.offline = 'none';
  if (!('serviceWorker' in navigator)) return;
  api.offline = 'registering';
  navigator.serviceWorker.register('sw.js').then((registration) => {
    api.offline = 'registered';
    return navigator.serviceWorker.ready.then(() => { api.offline = 'ready'; return registration; });
  }).catch((error) => { api.offline = 'failed: ' + (error && error.message ? error.message : error); });
})();
