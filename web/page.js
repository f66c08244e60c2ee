// The page around the game: checks what the browser can do, picks the frame (the portrait
// box of the screen, in device pixels), shows the loading bar, starts the program, lets
// sound play after the first tap or key, pauses it with the page, offers full screen and
// registers the service worker that lets the game start offline.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('loading-fill');
  var message = document.getElementById('message');
  var fullscreen = document.getElementById('fullscreen');
  // The desktop window's shape: a wider screen gets a portrait box of this shape.
  var PORTRAIT = 394 / 700;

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
  var probe = document.createElement('canvas');
  if (!(window.WebGLRenderingContext &&
        (probe.getContext('webgl2') || probe.getContext('webgl') || probe.getContext('experimental-webgl')))) {
    fail('Tessellon draws with WebGL, which this browser or device has turned off. ' +
         'Turn on hardware acceleration or try another browser.');
    return;
  }

  // The frame: the whole screen when it stands upright, else a portrait box of its height.
  var cssWidth = window.innerWidth, cssHeight = window.innerHeight;
  if (cssWidth > cssHeight) cssWidth = Math.round(cssHeight * PORTRAIT);
  var ratio = window.devicePixelRatio || 1;
  var frameWidth = Math.max(1, Math.round(cssWidth * ratio));
  var frameHeight = Math.max(1, Math.round(cssHeight * ratio));

  // The canvas keeps the frame's shape in whatever the screen becomes, centred.
  function place() {
    var vw = window.innerWidth, vh = window.innerHeight;
    var s = Math.min(vw / frameWidth, vh / frameHeight);
    var w = frameWidth * s, h = frameHeight * s;
    var style = document.documentElement.style;
    style.setProperty('--frame-width', w + 'px');
    style.setProperty('--frame-height', h + 'px');
    style.setProperty('--frame-left', (vw - w) / 2 + 'px');
    style.setProperty('--frame-top', (vh - h) / 2 + 'px');
  }
  place();
  window.addEventListener('resize', place);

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

  var args = ['--data', '/data', '--save', '/save', '--frame-size', frameWidth + 'x' + frameHeight];
  // As on the desktop's command line: ?level=N starts classic level N after the logo,
  // ?endless an endless game, ?autoplay lets the game play itself.
  var query = new URLSearchParams(window.location.search);
  if (/^[1-9][0-9]{0,4}$/.test(query.get('level') || '')) args.push('--level', query.get('level'));
  if (query.has('endless')) args.push('--endless');
  if (query.has('autoplay')) args.push('--autoplay');
  // ?code=TS1.... opens a shared level at its item choice (the game checks the code itself).
  if (/^TS[0-9]{1,6}\.[A-Za-z0-9_-]{1,400}$/.test(query.get('code') || '')) {
    args.push('--open-link', query.get('code'));
  }

  var Module = {
    canvas: canvas,
    arguments: args,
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
      canvas.focus();
      window.dispatchEvent(new Event('tessellon-started'));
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
                        canvas.style.cursor === 'none';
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

  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(function (err) {
      console.log('tessellon: no offline copy: ' + err);
    });
  }

  var script = document.createElement('script');
  script.src = 'tessellon.js';
  script.onerror = function () { fail('Tessellon could not be loaded. Check the connection and reload.'); };
  document.body.appendChild(script);
})();
