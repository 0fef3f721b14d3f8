// The page around the game: the loading bar while the program arrives, a message where the browser lacks
// what the game needs, the canvas fitted to the window keeping the frame's aspect, fullscreen, the table to
// play (a shipped one named by ?table=NAME, or a .toml file dropped on the page or chosen, read by the
// game's own loader, whose errors the page shows), and what the page's tests read (window.pinclimbPage).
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
    exitStatus: null,
    filesOwner: true,
    table: null,
    log: [],
  });
  // The file a drop or a choice hands to the next start of the page in this tab (sessionStorage).
  var droppedKey = 'pinclimb-dropped-table';
  var droppedFolder = '/tmp/tables';
  var droppedMaxBytes = 1 << 20;

  function fail(text) {
    loading.style.display = 'flex';
    document.getElementById('bar').style.display = 'none';
    message.className = 'error';
    message.textContent = text;
    console.error('pinclimb: ' + text);
  }

  // A message about what the player gave (a table file, an address), not a fault of the page.
  function tell(text) {
    loading.style.display = 'flex';
    document.getElementById('bar').style.display = 'none';
    message.className = 'error';
    message.textContent = text;
  }

  function progress(fraction) {
    barFill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
  }

  // The canvas at the largest size that fits its stage with the frame's aspect (the frame's size comes from
  // the game), its drawing buffer that size in the screen's own pixels (times the device's pixel ratio), so
  // that the game draws sharp on a high-density screen.
  var frameWidth = 800;
  var frameHeight = 600;
  function fit() {
    var stage = canvas.parentElement;
    var width = stage.clientWidth;
    var height = stage.clientHeight;
    var aspect = frameWidth / frameHeight;
    if (width / height > aspect) width = height * aspect;
    else height = width / aspect;
    width = Math.max(1, Math.floor(width));
    height = Math.max(1, Math.floor(height));
    canvas.style.setProperty('--fit-width', width + 'px');
    canvas.style.setProperty('--fit-height', height + 'px');
    var ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    ratioSeen = window.devicePixelRatio;
    var bufferWidth = Math.max(1, Math.round(width * ratio));
    var bufferHeight = Math.max(1, Math.round(height * ratio));
    // Only a changed size is set: setting it clears the drawing buffer (and tells the observer below).
    if (canvas.width !== bufferWidth) canvas.width = bufferWidth;
    if (canvas.height !== bufferHeight) canvas.height = bufferHeight;
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  // SDL sets the canvas's size to the frame's when it opens the window or the mode changes: sized again.
  new MutationObserver(fit).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
  // The pixel ratio changes without a resize when the window moves to another screen: looked at once per
  // animation frame (a media query's change event is not sent by every browser, nor by Chromium's
  // emulated ratio).
  var ratioSeen = window.devicePixelRatio;
  function watchPixelRatio() {
    if (window.devicePixelRatio !== ratioSeen) {
      ratioSeen = window.devicePixelRatio;
      fit();
    }
    requestAnimationFrame(watchPixelRatio);
  }
  requestAnimationFrame(watchPixelRatio);
  fit();

  document.getElementById('fullscreen').addEventListener('click', function () {
    var stage = canvas.parentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
    canvas.focus();
  });

  // A dropped or chosen table file: kept for the start the page is reloaded into, which plays it.
  function takeTableFile(file) {
    if (!file) return;
    if (!/\.toml$/i.test(file.name)) {
      tell(file.name + ': not a table file (a table is a .toml file).');
      return;
    }
    if (file.size > droppedMaxBytes) {
      tell(file.name + ': too large for a table (' + file.size + ' bytes, at most ' + droppedMaxBytes + ').');
      return;
    }
    file.text().then(
      function (text) {
        try {
          sessionStorage.setItem(droppedKey, JSON.stringify({ name: file.name, text: text }));
        } catch (error) {
          tell(file.name + ': cannot be kept for the game: ' + error);
          return;
        }
        // The dropped file wins over a ?table= of the address.
        location.href = location.pathname;
      },
      function (error) {
        tell(file.name + ': cannot be read: ' + error);
      });
  }
  var chooser = document.getElementById('table-file');
  document.getElementById('choose-table').addEventListener('click', function () {
    chooser.click();
  });
  chooser.addEventListener('change', function () {
    takeTableFile(chooser.files[0]);
  });
  document.addEventListener('dragover', function (event) {
    event.preventDefault();
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    if (event.dataTransfer && event.dataTransfer.files.length > 0) takeTableFile(event.dataTransfer.files[0]);
  });

  // The game's argument: the dropped file (once), else the shipped table the address names, else none
  // (the table played last).
  var dropped = null;
  try {
    dropped = JSON.parse(sessionStorage.getItem(droppedKey) || 'null');
    sessionStorage.removeItem(droppedKey);
  } catch (error) {
    dropped = null;
  }
  var gameArguments = [];
  if (dropped && typeof dropped.name === 'string' && typeof dropped.text === 'string') {
    // The file's own name, kept to what a file name of the program's file system takes.
    var base = dropped.name.replace(/^.*[\\/]/, '').replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '');
    page.table = droppedFolder + '/' + (/\.toml$/i.test(base) ? base : base + '.toml');
    gameArguments = ['--table', page.table];
  } else {
    var named = new URLSearchParams(location.search).get('table');
    if (named !== null) {
      // A shipped table's name only: no path nor option reaches the program from an address.
      if (!/^[A-Za-z0-9_-]{1,64}$/.test(named)) {
        tell('?table=' + named + ': not the name of a table (letters, digits, _ and - only).');
        return;
      }
      page.table = named;
      gameArguments = ['--table', named];
    }
  }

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
    arguments: gameArguments,
    preRun: [
      function () {
        if (!dropped || page.table === null || gameArguments[1] !== page.table) return;
        FS.mkdirTree(droppedFolder);
        FS.writeFile(page.table, dropped.text);
      },
    ],
    // The program ended before its loop (a table that does not load): what it printed is shown.
    quit: function (status, toThrow) {
      page.exitStatus = status;
      if (status !== 0 && !page.ended) showTableErrors();
      throw toThrow;
    },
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
    // The game's frame size: the canvas keeps its aspect.
    pinclimbFrameSize: function (width, height) {
      if (!(width > 0 && height > 0)) return;
      frameWidth = width;
      frameHeight = height;
      fit();
    },
    pinclimbNotOwner: function () {
      page.filesOwner = false;
      var notice = document.getElementById('notice');
      notice.textContent = 'Pinclimb is open in another tab: this tab plays, but saves no settings nor scores.';
      notice.style.display = 'block';
    },
    pinclimbEnded: function () {
      page.ended = true;
      fail('The game has ended. Reload the page to play again.');
    },
  };

  // The loader's lines as --check prints them, without a console error (they came as warnings).
  function showTableErrors() {
    // The emulation's notice is not the table's.
    var lines = page.log.filter(function (line) {
      return !/^WARNING: using emscripten GL emulation/.test(line);
    });
    tell('The table does not load:\n' + lines.join('\n') + '\n\nDrop another table file here, or choose one.');
  }

  // The service worker (sw.js) keeps the page's files for a start without a network.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('pinclimb: no offline start: ' + error);
    });
  }

  var script = document.createElement('script');
  script.src = 'pinclimb.js';
  script.onerror = function () {
    fail('pinclimb.js could not be loaded.');
  };
  document.body.appendChild(script);
})();
