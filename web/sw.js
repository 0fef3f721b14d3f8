// The page's service worker: every file of the page is kept in the browser's cache, so that the game starts
// again without a network. The network is asked first (a new build is seen as soon as it is served) and
// each answer refreshes the cache; without a network the cached file answers.
'use strict';
var cacheName = 'pinclimb-page';
var files = ['./', 'index.html', 'pinclimb-page.js', 'pinclimb.js', 'pinclimb.wasm', 'pinclimb.data',
  'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(cacheName).then(function (cache) {
        cache.put(request, copy);
      });
    }
    return response;
  }).catch(function () {
    // The page's address with a query (?table=NAME) is the cached page.
    return caches.match(request, { ignoreSearch: true }).then(function (cached) {
      return cached || Response.error();
    });
  }));
});
