// The page's side of the game (runs before the game's runtime starts).
//  - command line from the URL: every query key that starts with "--" is a flag, with its
//    value when one is given (deepline.html?--autoplay&--level=2); the page's own flags
//    (--preserve-drawing-buffer, --scene-scale=S) are taken out;
//  - the loading bar, hidden when the first frame is drawn; an error shown if the game
//    cannot start;
//  - the settings folder kept in the browser's storage (IDBFS): read before the game starts,
//    written back after every save and when the page is hidden or left;
//  - a phone held sideways pauses the game behind the page's "turn your phone" notice;
//  - the service worker (sw.js) registered once the game runs, so the next visit starts from
//    the cache and plays offline; a new build that takes over before this page has all its
//    files reloads the page, so a page never runs on two builds' files;
//  - window.deepline: the game's state for the page's tests and the figures they measure, and
//    wake(), which starts the frames again if they stopped while nothing moved.
'use strict';

(function () {
  const kDataDir = '/home/web_user/.local/share/deepline';
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');

  // (Written without destructuring: the toolchain's JS optimiser does not read it.)
  const args = [];
  new URLSearchParams(window.location.search).forEach(function (value, key) {
    if (key.indexOf('--') !== 0) return;
    args.push(key);
    if (value !== '') args.push(value);
  });

  const page = {
    readyMs: null,     // milliseconds from the start of the navigation to the first frame drawn
    ended: null,       // exit status once a run has ended (an autoplay race)
    syncs: 0,          // copies of the settings folder written to the browser's storage
    syncing: false,
    state() {
      if (!Module._deepline_state) return null;
      return JSON.parse(UTF8ToString(Module._deepline_state()));
    },
    // Frames again for a while (they stop while the game waits on the player with nothing
    // moving, until the page has an event).
    wake() {
      if (Module._deepline_wake) Module._deepline_wake();
    },
  };
  window.deepline = page;

  function fail(text) {
    loading.classList.remove('done');
    loading.classList.add('failed');
    status.textContent = text;
  }

  let again = false;
  function syncStorage() {
    if (typeof IDBFS === 'undefined' || !page.mounted) return;
    if (page.syncing) { again = true; return; }
    page.syncing = true;
    FS.syncfs(false, (err) => {
      page.syncing = false;
      if (err) console.warn('deepline: cannot write the settings to the browser storage:', err);
      else page.syncs++;
      if (again) { again = false; syncStorage(); }
    });
  }

  Module.arguments = args;
  Module.preserveDrawingBuffer = args.includes('--preserve-drawing-buffer');
  if (Module.preserveDrawingBuffer) args.splice(args.indexOf('--preserve-drawing-buffer'), 1);
  // --scene-scale=S fixes the share of the screen's pixels the scene is drawn at (0 < S <= 1);
  // without it the scale follows the frame times.
  const scaleAt = args.indexOf('--scene-scale');
  if (scaleAt >= 0) {
    const given = scaleAt + 1 < args.length && args[scaleAt + 1].indexOf('--') !== 0;
    Module.deeplineSceneScale = given ? Number(args[scaleAt + 1]) || 0 : 0;
    args.splice(scaleAt, given ? 2 : 1);
  }
  Module.canvas = document.getElementById('canvas');
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdirTree(kDataDir);
    FS.mount(IDBFS, {}, kDataDir);
    addRunDependency('deepline-storage');
    FS.syncfs(true, (err) => {
      if (err) console.warn('deepline: cannot read the settings from the browser storage:', err);
      page.mounted = true;
      removeRunDependency('deepline-storage');
    });
  });
  Module.setStatus = function (text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (m && Number(m[2]) > 0) progress.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
  };
  Module.monitorRunDependencies = function (left) {
    if (left === 0) progress.style.width = '100%';
  };
  Module.printErr = function (text) {
    console.warn(text);
    if (page.readyMs === null && /^deepline: /.test(text)) fail(text.replace(/^deepline: /, ''));
  };
  Module.onAbort = function (what) { fail('The game stopped: ' + what); };
  Module.deeplineSyncStorage = syncStorage;
  Module.deeplineFirstFrame = function () {
    page.readyMs = performance.now();
    loading.classList.add('done');
    registerWorker();
  };

  // The same query as the notice's in the page's style sheet.
  const sideways = window.matchMedia('(orientation: landscape) and (pointer: coarse) and (max-height: 600px)');
  Module.deeplineSideways = function () { return sideways.matches; };

  page.build = Module.deeplineBuild || null;
  page.worker = null;  // 'ready' once a service worker of this site controls the page
  const workers = 'serviceWorker' in navigator && window.isSecureContext ? navigator.serviceWorker : null;
  if (workers) {
    const hadController = !!workers.controller;
    workers.addEventListener('controllerchange', function () {
      if (hadController && page.readyMs === null) window.location.reload();
    });
  }
  function registerWorker() {
    if (!workers || !page.build) return;  // no worker without a secure origin or outside a built site
    workers.register('sw.js').then(function () { return workers.ready; }).then(function () {
      page.worker = 'ready';
    }, function (err) {
      page.worker = 'failed';
      console.warn('deepline: no offline copy (service worker):', err && err.message ? err.message : err);
    });
  }
  Module.deeplineEnded = function (code) {
    page.ended = code;
    syncStorage();
  };

  document.addEventListener('visibilitychange', () => { if (document.hidden) syncStorage(); });
  window.addEventListener('pagehide', syncStorage);
  Module.canvas.addEventListener('webglcontextlost', (e) => e.preventDefault(), false);
})();
