// The service worker: keeps this build's files so the game starts and plays offline after
// the first visit. The build writes the version and the file list in. A new version
// replaces the old copy once it is complete; probe.txt (the connectivity probe) always asks
// the network. Its stores are named after its scope, so two copies of the game on one site
// (two folders) each keep and replace only their own.
'use strict';
var PREFIX = 'tessellon ' + self.registration.scope + ' ';
var CACHE = PREFIX + '@VERSION@';
var FILES = ["./", @FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf(PREFIX) === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin || url.pathname.endsWith('/probe.txt')) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(request);
    });
  }));
});
