// The page around the game: checks what the browser can do, picks the frame (the portrait
// box of the screen clear of a notch, in device pixels), shows the loading bar, starts the
// program, lets sound play after the first tap or key, pauses it with the page, offers full
// screen, says the game's state to screen readers, tells the player once when the browser
// refuses to keep the progress, and registers the service worker that lets the game start
// offline.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('loading-fill');
  var message = document.getElementById('message');
  var fullscreen = document.getElementById('fullscreen');
  var rotate = document.getElementById('rotate');
  var notice = document.getElementById('notice');
  var stateLine = document.getElementById('state');
  // The desktop window's shape: a wider screen gets a portrait box of this shape.
  var PORTRAIT = 394 / 700;
  // The build names the program's and the data's files after their contents
  // (tessellon.wasm -> tessellon.<hash>.wasm) and writes the names in here.
  var NAMES = @NAMES@;
  function named(file) { return NAMES[file] || file; }

  function fail(text) {
    message.textContent = text;
    message.hidden = false;
    loading.hidden = true;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Tessellon needs WebAssembly, which this browser does not offer. ' +
         'A current Chrome, Firefox, Safari or Edge runs it.');
    return;
  }
  // The game draws through WebGL where the browser has it on a GPU, else into a plain 2D
  // canvas (the program picks when it opens its window): only a browser with neither is told.
  var probe = document.createElement('canvas');
  if (!probe.getContext('2d')) {
    fail('Tessellon draws into a canvas, which this browser or device has turned off. ' +
         'Turn on canvas drawing or try another browser.');
    return;
  }

  // The screen's safe area: the viewport less the notch and rounded corners.
  var insets = document.createElement('div');
  insets.id = 'insets';
  document.body.appendChild(insets);
  function safeArea() {
    var cs = getComputedStyle(insets);
    var top = parseFloat(cs.paddingTop) || 0, right = parseFloat(cs.paddingRight) || 0;
    var bottom = parseFloat(cs.paddingBottom) || 0, left = parseFloat(cs.paddingLeft) || 0;
    return { left: left, top: top, width: Math.max(1, window.innerWidth - left - right),
             height: Math.max(1, window.innerHeight - top - bottom) };
  }

  // The frame: the whole safe area when it stands upright, else a portrait box of its height.
  var area = safeArea();
  var cssWidth = area.width, cssHeight = area.height;
  if (cssWidth > cssHeight) cssWidth = Math.round(cssHeight * PORTRAIT);
  var ratio = window.devicePixelRatio || 1;
  var frameWidth = Math.max(1, Math.round(cssWidth * ratio));
  var frameHeight = Math.max(1, Math.round(cssHeight * ratio));
  var touchScreen = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;

  // The canvas keeps the frame's shape in whatever the screen becomes, as large as the safe
  // area lets it, centred; a phone turned on its side is asked to stand upright again.
  function place() {
    var a = safeArea();
    var s = Math.min(a.width / frameWidth, a.height / frameHeight);
    var w = frameWidth * s, h = frameHeight * s;
    var left = a.left + (a.width - w) / 2;
    var style = document.documentElement.style;
    style.setProperty('--frame-width', w + 'px');
    style.setProperty('--frame-height', h + 'px');
    style.setProperty('--frame-left', left + 'px');
    style.setProperty('--frame-top', a.top + (a.height - h) / 2 + 'px');
    var sideways = touchScreen && a.width > a.height && left >= 120;
    rotate.hidden = !sideways;
    if (sideways) {
      rotate.style.left = a.left + 'px';
      rotate.style.width = (left - a.left) + 'px';
    }
  }
  place();
  window.addEventListener('resize', place);
  window.addEventListener('orientationchange', place);

  // The program gives the canvas the frame's pixels when it opens its window; only then is
  // the shown size set (one set before would become the canvas's pixel size).
  function framed() {
    if (canvas.width === frameWidth && canvas.height === frameHeight) {
      document.documentElement.classList.add('framed');
    }
  }
  new MutationObserver(framed).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });

  // Said once: the browser keeps nothing (storage full, refused or private browsing).
  var told = false;
  function storageRefused(why) {
    console.log('tessellon: the browser refuses to keep the progress: ' + why);
    if (told) return;
    told = true;
    notice.textContent = 'This browser does not let the game keep its progress ' +
      '(storage full or turned off, or private browsing): what you win now is lost when the page closes.';
    notice.hidden = false;
    setTimeout(function () { notice.hidden = true; }, 12000);
  }
  notice.addEventListener('click', function () { notice.hidden = true; });

  // The game's state for screen readers.
  var STATES = {
    menu: 'Main menu', map: 'Choose a level', items: 'Choose items', editor: 'Level editor',
    playing: 'Playing', paused: 'Paused', won: 'Level won', lost: 'Game over'
  };
  // The editor's buttons reach the frame's corners: the full-screen button stays away there.
  var editing = false;
  // The first main menu is marked for timing tools ("tessellon-main-menu").
  var menuMarked = false;
  function gameState(state) {
    if (state === 'menu' && !menuMarked && window.performance && performance.mark) {
      menuMarked = true;
      performance.mark('tessellon-main-menu');
    }
    document.documentElement.setAttribute('data-state', state);
    stateLine.textContent = STATES[state] || state;
    editing = state === 'editor';
    showFullscreenButton();
  }

  function progress(fraction) {
    var percent = Math.round(Math.max(0, Math.min(1, fraction)) * 100);
    fill.style.width = percent + '%';
    loading.setAttribute('aria-valuenow', String(percent));
  }

  // Sound: browsers let a page play only after the player has touched it or pressed a key.
  var soundAllowed = false;
  function audioContext() { return window.Module.SDL2 && window.Module.SDL2.audioContext; }
  function allowSound() {
    soundAllowed = true;
    var context = audioContext();
    if (context && context.state === 'suspended' && !document.hidden) context.resume();
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, allowSound, true);
  });

  // Each copy of the game on a site has its own progress, named after its folder (the one at
  // the site's root keeps the plain name).
  var folder = window.location.pathname.replace(/[^/]*$/, '').replace(/[^A-Za-z0-9/._-]/g, '_');
  var saveFolder = ('/save' + folder).replace(/\/+$/, '');
  var args = ['--data', '/data', '--save', saveFolder, '--frame-size', frameWidth + 'x' + frameHeight];
  // As on the desktop's command line: ?level=N starts classic level N after the logo (a
  // number past the last level shows the map), ?endless an endless game, ?autoplay lets the
  // game play itself.
  var LAST_LEVEL = @LAST_LEVEL@;  // written in by the build
  var query = new URLSearchParams(window.location.search);
  if (/^[0-9]{1,9}$/.test(query.get('level') || '')) {
    var level = Number(query.get('level'));
    if (level >= 1 && level <= LAST_LEVEL) args.push('--level', String(level));
    else args.push('--map');
  }
  if (query.has('endless')) args.push('--endless');
  if (query.has('autoplay')) args.push('--autoplay');
  // ?steps=N: N frames of one step for each frame drawn, not following the clock (fast
  // autoplay, as --steps on the desktop).
  if (/^[0-9]{1,2}$/.test(query.get('steps') || '')) {
    var steps = Number(query.get('steps'));
    if (steps >= 1 && steps <= 64) args.push('--steps', String(steps));
  }
  // ?verbose: the log's details in the console too, as --verbose on the desktop.
  if (query.has('verbose')) args.push('--verbose');
  // The texts' language: ?lang=fr, else the browser's.
  var lang = query.get('lang') || navigator.language || '';
  if (/^[A-Za-z]{2,3}([_-][A-Za-z]{2})?$/.test(lang)) args.push('--lang', lang);
  // ?code=TS1.... opens a shared level at its item choice (the game checks the code itself).
  if (/^TS[0-9]{1,6}\.[A-Za-z0-9_-]{1,400}$/.test(query.get('code') || '')) {
    args.push('--open-link', query.get('code'));
  }

  // The rest of the data (later.json lists what later.data holds: the music, the levels'
  // layouts, the other screens' big pictures) is written into the data folder. A start at
  // the main menu fetches it while the menu shows (the game's buttons wait for it); a start
  // anywhere else waits for it before the program runs.
  var menuFirst = !args.some(function (a) { return /^--(level|map|endless|open-link)$/.test(a); });
  function fetchLater() {
    return fetch(named('later.json')).then(function (r) {
      if (!r.ok) throw new Error('later.json: ' + r.status);
      return r.json();
    }).then(function (list) {
      return fetch(named('later.data')).then(function (r) {
        if (!r.ok) throw new Error('later.data: ' + r.status);
        return r.arrayBuffer();
      }).then(function (buffer) {
        if (buffer.byteLength !== list.bytes) throw new Error('later.data is cut short');
        var bytes = new Uint8Array(buffer);
        var at = 0;
        list.files.forEach(function (entry) {
          var name = String(entry[0]);
          if (!/^[A-Za-z0-9_][A-Za-z0-9_./-]*$/.test(name) || /\.\./.test(name)) {
            throw new Error('later.json names ' + name);
          }
          var file = '/data/' + name;
          Module.FS.mkdirTree(file.replace(/\/[^/]*$/, ''));
          Module.FS.writeFile(file, bytes.subarray(at, at + entry[1]));
          at += entry[1];
        });
      });
    });
  }
  // Tried again after a failure (a moment offline); after a few tries the player is told.
  function loadLater(done) {
    var tries = 0;
    (function attempt() {
      fetchLater().then(done, function (err) {
        console.log('tessellon: the rest of the data did not come: ' + err);
        if (++tries < 6) {
          setTimeout(attempt, 2000 * tries);
        } else {
          notice.textContent = 'The levels could not be loaded. Check the connection and reload the page.';
          notice.hidden = false;
        }
      });
    })();
  }
  function laterArrived() {
    Module.dataLater = false;
    Module._tessellon_data_arrived();
    registerWorker();
  }

  var Module = {
    canvas: canvas,
    dataLater: menuFirst,
    preRun: menuFirst ? [] : [function () {
      Module.addRunDependency('later');
      loadLater(function () { Module.removeRunDependency('later'); });
    }],
    arguments: args,
    // The program's code and its first data, under their content names.
    locateFile: function (file, prefix) { return prefix + named(file); },
    saveFolder: saveFolder,
    onStorageRefused: storageRefused,
    onGameState: gameState,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.log(text); },
    // Emscripten reports the data download as "... (loaded/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) progress(Number(m[1]) / Number(m[2]));
    },
    onGameStarted: function () {
      progress(1);
      loading.hidden = true;
      framed();
      canvas.focus();
      window.dispatchEvent(new Event('tessellon-started'));
      if (window.performance && performance.mark) performance.mark('tessellon-started');
      if (menuFirst) loadLater(laterArrived);
      else registerWorker();
    },
    onGameHidden: function () {
      var context = audioContext();
      if (context && context.state === 'running') context.suspend();
    },
    onGameShown: function () {
      var context = audioContext();
      if (context && soundAllowed && context.state === 'suspended') context.resume();
    },
    onAbort: function () {
      fail('Tessellon stopped unexpectedly. Reload the page to start again.');
    }
  };
  window.Module = Module;

  // Full screen on request (an installed game opens full screen by itself).
  var standalone = window.matchMedia && window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
  // The game hides the pointer over the play field: the button goes with it there, so that
  // it never takes a touch meant for the paddle.
  function showFullscreenButton() {
    fullscreen.hidden = standalone || !document.fullscreenEnabled || !!document.fullscreenElement ||
                        canvas.style.cursor === 'none' || editing;
  }
  new MutationObserver(showFullscreenButton).observe(canvas, { attributes: true, attributeFilter: ['style'] });
  fullscreen.addEventListener('click', function () {
    var done = document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    if (done && done.then) {
      done.then(function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function () {});
      }).catch(function () {});
    }
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', showFullscreenButton);
  showFullscreenButton();

  // The service worker fetches a copy of every file: it is registered once the game has all
  // its data, so that its copy does not share the line with the first download.
  function registerWorker() {
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function (err) {
        console.log('tessellon: no offline copy: ' + err);
      });
    }
  }

  // The program and its first data are asked for once the page has shown its first picture
  // (the logo, written into the page), so that picture never waits behind them; the three
  // downloads then start together (the data and the program's code are preloaded beside the
  // script that asks for them).
  var asked = false;
  function startProgram() {
    if (asked) return;
    asked = true;
    [['tessellon.wasm', 'application/wasm'], ['tessellon.data', '']].forEach(function (file) {
      var link = document.createElement('link');
      link.rel = 'preload';
      link.as = 'fetch';
      link.href = named(file[0]);
      if (file[1]) link.type = file[1];
      link.crossOrigin = 'anonymous';
      document.head.appendChild(link);
    });
    var script = document.createElement('script');
    script.src = named('tessellon.js');
    script.onerror = function () { fail('Tessellon could not be loaded. Check the connection and reload.'); };
    document.body.appendChild(script);
  }
  // After the next frame is drawn; a page opened out of sight draws none, so a timer starts it too.
  requestAnimationFrame(function () { setTimeout(startProgram, 0); });
  setTimeout(startProgram, 250);
})();
