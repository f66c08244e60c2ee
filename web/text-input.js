// The page's own text input for the game's text fields (a name on the boards): while a
// field has the focus, a hidden <input> holds it, so that the keyboard types into it and a
// phone brings up its on-screen keyboard. Its whole text goes to the game on every change
// (tessellon_text), Enter confirms, Escape cancels, and the input losing the focus (the
// phone's keyboard put away) confirms too. Its key events stop at the input: the game's
// own key handlers would otherwise take them a second time.
// Module.textInput.open(text) and .close() are called by the game.
(function () {
  var input = null;
  var composing = false;
  var wanted = false;

  function send(action, showBack) {
    if (!input) return;
    var text = Module.ccall('tessellon_text', 'string', ['string', 'number'], [input.value, action]);
    // The game keeps what it may (its limit counts characters); an input method's
    // composition is left alone until it is done.
    if (action === 0 && showBack && text !== input.value) input.value = text;
  }

  function make() {
    if (input) return input;
    input = document.createElement('input');
    input.type = 'text';
    input.id = 'text-input';
    input.setAttribute('autocomplete', 'off');
    input.setAttribute('autocapitalize', 'words');
    input.setAttribute('spellcheck', 'false');
    input.setAttribute('enterkeyhint', 'done');
    input.setAttribute('aria-label', 'Text');
    // Out of sight but focusable (a phone raises its keyboard only for an element that
    // has the focus); 16px keeps a phone from zooming into it.
    input.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
      'border:0;padding:0;margin:0;font-size:16px;background:transparent;color:transparent;';
    ['keydown', 'keypress', 'keyup'].forEach(function (type) {
      input.addEventListener(type, function (e) {
        e.stopPropagation();
        if (type !== 'keydown' || e.isComposing || composing) return;
        if (e.key === 'Enter') {
          e.preventDefault();
          send(1);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          send(2);
        }
      });
    });
    input.addEventListener('compositionstart', function () { composing = true; });
    input.addEventListener('compositionend', function () {
      composing = false;
      send(0, true);
    });
    input.addEventListener('input', function () { send(0, !composing); });
    input.addEventListener('blur', function () {
      if (!wanted) return;
      wanted = false;
      send(1);
    });
    document.body.appendChild(input);
    return input;
  }

  // A focus asked for outside a touch may be refused (some phones raise their keyboard
  // only inside one): the next touch gives it.
  function focusOnNextTouch() {
    function again() {
      document.removeEventListener('touchend', again, true);
      document.removeEventListener('mouseup', again, true);
      if (wanted && document.activeElement !== input) input.focus({ preventScroll: true });
    }
    document.addEventListener('touchend', again, true);
    document.addEventListener('mouseup', again, true);
  }

  Module.textInput = {
    open: function (text) {
      make();
      wanted = true;
      composing = false;
      input.value = text;
      input.focus({ preventScroll: true });
      if (document.activeElement !== input) focusOnNextTouch();
    },
    close: function () {
      wanted = false;
      composing = false;
      if (input && document.activeElement === input) {
        input.blur();
        var canvas = document.getElementById('canvas');
        if (canvas) canvas.focus({ preventScroll: true });
      }
    },
    // For the page's tests: the input, once made.
    element: function () { return input; }
  };
})();
