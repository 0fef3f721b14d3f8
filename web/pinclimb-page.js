// The page around the game: the loading bar while the program arrives, a message where the browser lacks
// what the game needs, the canvas fitted to the window keeping the frame's aspect, fullscreen, and what
// the page's tests read (window.pinclimbPage).
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var message = document.getElementById('message');
  var barFill = document.getElementById('bar-fill');
  var page = (window.pinclimbPage = {
    started: performance.now(),
    firstFrameMs: null,
    ended: false,
    aborted: false,
    log: [],
  });

  function fail(text) {
    loading.style.display = 'flex';
    document.getElementById('bar').style.display = 'none';
    message.className = 'error';
    message.textContent = text;
    console.error('pinclimb: ' + text);
  }

  function progress(fraction) {
    barFill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
  }

  // The canvas at the largest size that fits its stage with the frame's aspect (the canvas's own width and
  // height are the frame's, set by the game).
  function fit() {
    var stage = canvas.parentElement;
    var width = stage.clientWidth;
    var height = stage.clientHeight;
    var aspect = (canvas.width || 800) / (canvas.height || 600);
    if (width / height > aspect) width = height * aspect;
    else height = width / aspect;
    canvas.style.setProperty('--fit-width', Math.floor(width) + 'px');
    canvas.style.setProperty('--fit-height', Math.floor(height) + 'px');
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  new MutationObserver(fit).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
  fit();

  document.getElementById('fullscreen').addEventListener('click', function () {
    var stage = canvas.parentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
    canvas.focus();
  });

  if (typeof WebAssembly !== 'object') {
    fail('This browser cannot run WebAssembly, which the game needs.');
    return;
  }
  var probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl'))) {
    fail('This browser gives no WebGL, which the game draws with (is hardware acceleration off?).');
    return;
  }

  // The program's file, read with its progress shown on the bar.
  function fetchWasm() {
    return new Promise(function (resolve, reject) {
      var request = new XMLHttpRequest();
      request.open('GET', 'pinclimb.wasm');
      request.responseType = 'arraybuffer';
      request.onprogress = function (event) {
        if (event.lengthComputable && event.total > 0) progress(0.9 * (event.loaded / event.total));
      };
      request.onload = function () {
        if (request.status === 200 && request.response) resolve(request.response);
        else reject(new Error('pinclimb.wasm: ' + request.status + ' ' + request.statusText));
      };
      request.onerror = function () {
        reject(new Error('pinclimb.wasm could not be fetched'));
      };
      request.send();
    });
  }

  window.Module = {
    canvas: canvas,
    print: function (text) {
      page.log.push(text);
      console.log(text);
    },
    printErr: function (text) {
      page.log.push(text);
      console.warn(text);
    },
    setStatus: function () {},
    instantiateWasm: function (imports, receive) {
      fetchWasm()
        .then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        })
        .then(function (result) {
          progress(1);
          receive(result.instance, result.module);
        })
        .catch(function (error) {
          fail('The game could not be loaded: ' + error);
        });
      return {};
    },
    onAbort: function (what) {
      page.aborted = true;
      fail('The game stopped: ' + what);
    },
    pinclimbFirstFrame: function () {
      // Milliseconds since the page's navigation began.
      page.firstFrameMs = performance.now();
      loading.style.display = 'none';
      canvas.focus();
    },
    pinclimbEnded: function () {
      page.ended = true;
      fail('The game has ended. Reload the page to play again.');
    },
  };

  var script = document.createElement('script');
  script.src = 'pinclimb.js';
  script.onerror = function () {
    fail('pinclimb.js could not be loaded.');
  };
  document.body.appendChild(script);
})();
