// Runs inside the program's JavaScript before main: the WebGL renderer, and the folder of
// the saved progress (Module.saveFolder, given to the program as --save) kept in the
// browser's IndexedDB, one database per folder.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The desktop prefers SDL's software renderer; the browser draws through WebGL.
  ENV.SDL_RENDER_DRIVER = 'opengles2';
  // The game reads the mouse: SDL makes mouse events of the first finger of a touch, and no
  // touches of the mouse, so one tap reaches the game once.
  ENV.SDL_TOUCH_MOUSE_EVENTS = '1';
  ENV.SDL_MOUSE_TOUCH_EVENTS = '0';
  var folder = Module.saveFolder || '/save';
  FS.mkdirTree(folder);
  FS.mount(IDBFS, {}, folder);
  // The program starts once the saved progress has been read back.
  addRunDependency('save');
  FS.syncfs(true, function (err) {
    if (err) {
      Module.storageBroken = true;
      if (Module.onStorageRefused) Module.onStorageRefused(String(err && err.message || err));
    }
    Module.savedFiles = localFiles(folder);
    removeRunDependency('save');
  });
});

// The folder's files and folders now: path -> FS.stat.
function localFiles(folder) {
  var found = {};
  var check = [folder];
  while (check.length) {
    var dir = check.pop();
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = PATH.join2(dir, name);
      var stat = FS.stat(path);
      found[path] = stat;
      if (FS.isDir(stat.mode)) check.push(path);
    });
  }
  return found;
}

// The copy to IndexedDB: every file of the folder written in one transaction, in IDBFS's own
// layout (so the next start reads it back), and what is gone deleted. It is begun at once:
// from the transaction on, the browser finishes it even when the page goes away right after.
// Module.saving is true while a copy is on its way.
(function () {
  var pending = 0;
  Module.saving = false;

  function copyNow() {
    var folder = Module.saveFolder || '/save';
    var db = IDBFS.dbs[folder];
    if (!db || Module.storageBroken) return;
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (e) {
      refused(e);
      return;
    }
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    var before = Module.savedFiles || {};
    var now = localFiles(folder);
    try {
      Object.keys(now).forEach(function (path) {
        var stat = now[path];
        var entry = { timestamp: stat.mtime, mode: stat.mode };
        if (FS.isFile(stat.mode)) entry.contents = FS.readFile(path);
        store.put(entry, path);
      });
      Object.keys(before).forEach(function (path) {
        if (!now[path]) store.delete(path);
      });
    } catch (e) {
      tx.abort();
      refused(e);
      return;
    }
    Module.savedFiles = now;
    pending++;
    Module.saving = true;
    var done = function () {
      pending--;
      Module.saving = pending > 0;
    };
    tx.oncomplete = done;
    tx.onabort = function () {
      done();
      refused(tx.error || 'the copy was stopped');
      // The next copy writes everything again.
      Module.savedFiles = before;
    };
    if (tx.commit) tx.commit();
  }

  function refused(why) {
    if (Module.onStorageRefused) Module.onStorageRefused(String(why && why.message || why));
  }

  // The game calls this inside each commit, before the commit is written: the copy starts
  // as soon as the frame that committed has returned, before anything else the page does.
  var queued = false;
  Module.saveProgress = function () {
    if (queued) return;
    queued = true;
    Module.saving = true;
    Promise.resolve().then(function () {
      queued = false;
      copyNow();
      if (!pending) Module.saving = false;
    });
  };

  // Leaving the page (another tab, the phone locked, a reload or a closed tab): anything
  // not yet copied goes now.
  function flush() {
    if (queued || changed()) copyNow();
  }
  function changed() {
    var folder = Module.saveFolder || '/save';
    if (!IDBFS.dbs[folder]) return false;
    var before = Module.savedFiles || {};
    var now = localFiles(folder);
    var paths = Object.keys(now);
    if (paths.length !== Object.keys(before).length) return true;
    return paths.some(function (p) {
      return !before[p] || before[p].mtime.getTime() !== now[p].mtime.getTime() || before[p].size !== now[p].size;
    });
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
  window.addEventListener('pagehide', flush);
})();
