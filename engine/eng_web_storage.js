// The web back end's storage: the per-user files (settings, best scores, high scores) live in the
// program's file system under the settings folder, which is kept in the browser's IndexedDB. The saved
// files are read in before the program starts; the back end asks for a copy back once a second while the
// game runs (only what changed is written), and the page asks again when it is hidden or left. With two tabs
// open, the first holds the files (a Web Lock, held while the tab lives) and is the only one that writes
// them; a later tab plays on what it read, writes nothing back and is told so (Module.pinclimbNotOwner):
// last tab wins would lose the other's scores.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var folder = '/home/web_user/.config/pinclimb';
  FS.mkdirTree(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency('pinclimb-storage');
  addRunDependency('pinclimb-files-lock');
  var decided = false;
  var decide = function (owner) {
    if (decided) return;
    decided = true;
    Module.pinclimbFilesOwner = owner;
    if (!owner && Module.pinclimbNotOwner) Module.pinclimbNotOwner();
    removeRunDependency('pinclimb-files-lock');
  };
  if (navigator.locks && navigator.locks.request && typeof AbortController === 'function') {
    // A reload's old page may still hold the lock for a moment: a second is waited for it.
    var giveUp = new AbortController();
    var timer = setTimeout(function () {
      giveUp.abort();
    }, 1000);
    navigator.locks
      .request('pinclimb-files', { signal: giveUp.signal }, function () {
        clearTimeout(timer);
        decide(true);
        // Held until the tab is closed.
        return new Promise(function () {});
      })
      .catch(function (error) {
        if (giveUp.signal.aborted) {
          decide(false);
          return;
        }
        console.warn('pinclimb: no lock on the saved files (' + error + '); this tab saves them');
        decide(true);
      });
  } else {
    decide(true);
  }
  FS.syncfs(true, function (error) {
    if (error) console.warn('pinclimb: the saved settings cannot be read: ' + error);
    removeRunDependency('pinclimb-storage');
  });
});

(function () {
  var syncing = false;
  var again = false;
  var waiting = [];
  // Copies the changed files to IndexedDB; done (optional) is called with the error, or null, once a copy
  // begun after this call has ended.
  Module.pinclimbSyncStorage = function (done) {
    if (Module.pinclimbFilesOwner === false) {
      if (done) done('another tab holds the saved files');
      return;
    }
    if (done) waiting.push(done);
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    var callbacks = waiting;
    waiting = [];
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) console.warn('pinclimb: the settings cannot be saved: ' + error);
      callbacks.forEach(function (callback) {
        callback(error || null);
      });
      if (again) {
        again = false;
        Module.pinclimbSyncStorage();
      }
    });
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && typeof FS !== 'undefined') Module.pinclimbSyncStorage();
  });
  window.addEventListener('pagehide', function () {
    if (typeof FS !== 'undefined') Module.pinclimbSyncStorage();
  });

  // A screenshot of the game (RGBA rows, top first) encoded as PNG by the browser and offered as a download
  // named as the desktop names its file.
  Module.pinclimbScreenshot = function (path, rgba, width, height) {
    var name = path.substring(path.lastIndexOf('/') + 1);
    try {
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      // The frame is opaque, whatever the canvas's alpha held.
      for (var i = 3; i < rgba.length; i += 4) rgba[i] = 255;
      canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
      canvas.toBlob(function (blob) {
        if (!blob) {
          console.warn('pinclimb: the screenshot ' + name + ' cannot be encoded');
          return;
        }
        var link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
      }, 'image/png');
    } catch (error) {
      console.warn('pinclimb: the screenshot ' + name + ' cannot be offered: ' + error);
    }
  };
})();
