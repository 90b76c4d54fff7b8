// Page side of the browser build: checks for WebGL2, shows loading progress, hands the
// game its arguments (build settings and `arg` query parameters) and reports a failure
// in words instead of a dead canvas. The game itself lives in pelmora.js / .wasm / .data.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var overlay = document.getElementById('overlay');
  var bar = document.getElementById('bar');
  var barFill = document.getElementById('bar-fill');
  var statusLine = document.getElementById('status');
  var message = document.getElementById('message');
  var failed = false;
  var errors = [];  // the game's first error lines, and its latest one
  var latestError = '';

  // Touch belongs to the game: no page panning, pinch, double-tap zoom or long-press menu.
  var block = function (e) { e.preventDefault(); };
  document.addEventListener('touchmove', block, { passive: false });
  document.addEventListener('gesturestart', block);
  document.addEventListener('dblclick', block);
  document.addEventListener('contextmenu', block);
  document.addEventListener('selectstart', block);

  function showMessage(title, text) {
    failed = true;
    window.pelmoraFailed = title;
    overlay.hidden = false;
    bar.hidden = true;
    statusLine.textContent = '';
    message.hidden = false;
    message.textContent = '';
    var h = document.createElement('h2');
    h.textContent = title;
    var p = document.createElement('p');
    p.textContent = text;
    message.appendChild(h);
    message.appendChild(p);
  }

  // Progress over the bytes of the wasm and the data file; a total counts once known.
  var parts = { wasm: { loaded: 0, total: 0 }, data: { loaded: 0, total: 0 } };
  function showProgress() {
    if (failed) return;
    var loaded = 0, total = 0;
    for (var k in parts) {
      if (parts[k].total > 0) { loaded += Math.min(parts[k].loaded, parts[k].total); total += parts[k].total; }
    }
    var pct = total > 0 ? Math.floor(100 * loaded / total) : 0;
    barFill.style.width = pct + '%';
    bar.setAttribute('aria-valuenow', String(pct));
    statusLine.textContent = pct < 100 ? 'Loading… ' + pct + '%' : 'Starting…';
  }

  function hasWebGL2() {
    try {
      var probe = document.createElement('canvas');
      return !!(window.WebGL2RenderingContext && probe.getContext('webgl2'));
    } catch (e) {
      return false;
    }
  }

  // A stream that counts the bytes it passes on; streaming compilation still sees a Response.
  function counted(response, part) {
    var size = Number(response.headers.get('Content-Length')) || 0;
    if (size > 0) part.total = size;
    if (!response.body || !window.ReadableStream) return response;
    var reader = response.body.getReader();
    var stream = new ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (r) {
          if (r.done) { if (!part.total) part.total = part.loaded; showProgress(); controller.close(); return; }
          part.loaded += r.value.byteLength;
          showProgress();
          controller.enqueue(r.value);
        });
      },
      cancel: function (why) { return reader.cancel(why); }
    });
    return new Response(stream, { status: response.status, statusText: response.statusText, headers: response.headers });
  }

  function instantiateWasm(imports, receiveInstance) {
    var url = 'pelmora.wasm';
    var got = fetch(url, { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
      return counted(r, parts.wasm);
    });
    var viaBuffer = function (response) {
      return response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
    };
    got.then(function (response) {
      // A server that does not send application/wasm refuses streaming: compile from bytes.
      var streamable = WebAssembly.instantiateStreaming &&
          (response.headers.get('Content-Type') || '').indexOf('application/wasm') === 0;
      return streamable ? WebAssembly.instantiateStreaming(response, imports) : viaBuffer(response);
    }).then(function (result) {
      receiveInstance(result.instance, result.module);
    }).catch(function (e) {
      showMessage('Pelmora could not start', 'The game file did not load (' + e.message + '). Reload to try again.');
    });
    return {};  // filled in asynchronously
  }

  function gameArguments(settingsText) {
    var args = [];
    if (settingsText !== null) args.push('--config', '/settings.json');
    new URLSearchParams(window.location.search).getAll('arg').forEach(function (a) { args.push(a); });
    return args;
  }

  function stopped(code) {
    // A refusal to start says why first (then, say, the usage text).
    var detail = errors.length ? ': ' + errors[0] : '';
    showMessage('Pelmora stopped', 'The game ended with code ' + code + detail + '. Reload to play again.');
  }

  function fetchSettings() {
    return fetch('settings.json', { cache: 'no-cache', credentials: 'same-origin' })
      .then(function (r) { return r.status === 200 ? r.text() : null; })
      .catch(function () { return null; });
  }

  function start(settingsText) {
    window.Module = {
      canvas: canvas,
      arguments: gameArguments(settingsText),
      preRun: [function () {
        // Classic (non-modular) output: FS is a global of pelmora.js unless exported.
        var fs = window.Module.FS || window.FS;
        if (settingsText !== null) fs.writeFile('/settings.json', settingsText);
      }],
      print: function (text) { console.log(text); },
      printErr: function (text) {
        console.error(text);
        if (errors.length < 3) errors.push(text);
        latestError = text;
      },
      instantiateWasm: instantiateWasm,
      setStatus: function (text) {
        // The data loader reports "Downloading data... (loaded/total)".
        var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
        if (m) { parts.data.loaded = Number(m[1]); parts.data.total = Number(m[2]); }
        showProgress();
      },
      monitorRunDependencies: function (left) {
        if (left === 0 && !failed) statusLine.textContent = 'Starting…';
      },
      onFirstFrame: function () {
        if (failed) return;
        window.pelmoraFirstFrameMs = performance.now();
        overlay.hidden = true;
        window.pelmoraReady = true;
      },
      onAbort: function (what) {
        // What went wrong is usually the last thing the game said before the abort.
        var detail = latestError || String(what || 'unknown error');
        showMessage('Pelmora stopped', 'Something went wrong and the game stopped: ' + detail + '. Reload to play again.');
      },
      // main() returns only when it refuses to start (a bad argument, say); the runtime
      // stays alive then, so onExit is not called and its status is the loader's global.
      postRun: [function () {
        if (window.EXITSTATUS) stopped(window.EXITSTATUS);
      }],
      onExit: function (code) {
        if (code !== 0) stopped(code);
      }
    };
    canvas.addEventListener('webglcontextlost', function (e) {
      e.preventDefault();
      showMessage('Graphics stopped', 'The browser took the game\'s graphics away. Reload to play again.');
    });
    var script = document.createElement('script');
    script.src = 'pelmora.js';
    script.async = true;
    script.onerror = function () {
      showMessage('Pelmora could not start', 'The game script did not load. Check the connection and reload.');
    };
    document.body.appendChild(script);
  }

  // A trap in the game's code (a wasm RuntimeError) ends the game without an abort.
  window.addEventListener('error', function (e) {
    var fromGame = (window.WebAssembly && e.error instanceof WebAssembly.RuntimeError) ||
        /pelmora\.(js|wasm)/.test(e.filename || '');
    if (fromGame && !failed) {
      showMessage('Pelmora stopped', 'Something went wrong and the game stopped (' + (e.message || 'error') +
                  '). Reload to play again.');
    }
  });

  if (!hasWebGL2()) {
    showMessage('WebGL2 is needed',
                'This browser cannot draw the game: it has no WebGL2. Try a current Chrome, Firefox, Safari or Edge, ' +
                'or turn on hardware acceleration.');
    return;
  }
  showProgress();
  fetchSettings().then(start);
})();
