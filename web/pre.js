// Runs inside the program's JavaScript before main: the WebGL renderer, and the folder of
// the saved progress (/save) kept in the browser's IndexedDB. The page passes --save /save.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The desktop prefers SDL's software renderer; the browser draws through WebGL.
  ENV.SDL_RENDER_DRIVER = 'opengles2';
  // The game reads the mouse: SDL makes mouse events of the first finger of a touch, and no
  // touches of the mouse, so one tap reaches the game once.
  ENV.SDL_TOUCH_MOUSE_EVENTS = '1';
  ENV.SDL_MOUSE_TOUCH_EVENTS = '0';
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  // The program starts once the saved progress has been read back.
  addRunDependency('save');
  FS.syncfs(true, function (err) {
    if (err) console.warn('tessellon: the saved progress could not be read:', err);
    removeRunDependency('save');
  });
});

// The game calls this after every committed write. Copies run one at a time; writes that
// come during a copy are taken by one more copy after it.
(function () {
  var copying = false, again = false;
  Module.saving = false;
  function copy() {
    copying = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('tessellon: the progress could not be saved:', err);
      if (again) {
        again = false;
        copy();
        return;
      }
      copying = false;
      Module.saving = false;
    });
  }
  Module.saveProgress = function () {
    Module.saving = true;
    if (copying) { again = true; return; }
    // After the frame that wrote: the commit is complete by then.
    setTimeout(copy, 0);
    copying = true;
  };
})();
