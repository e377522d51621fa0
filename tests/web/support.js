// The harness of the page's tests: the built game served on 127.0.0.1, Debian's Chromium
// driven by playwright-core in a phone's viewport (390 x 844 CSS pixels, 3 device pixels
// each, touch), and helpers to read the game's state and touch the screen.
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');

const root = path.resolve(__dirname, '../..');
const buildDir = process.env.DEEPLINE_WEB_BUILD || path.join(root, 'build/web');
// What a host serves (web/make_site.py): hashed names, manifest, service worker, compressed copies.
const siteDir = path.join(buildDir, 'site');
const { chromium } = require(path.join(root, 'build/web-tools/node_modules/playwright-core'));

const kBrowser = process.env.DEEPLINE_CHROMIUM || '/usr/lib/chromium/chromium';
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const shotsDir = path.join(buildDir, 'screens');

// Starts scripts/serve-web on a free port, serving `dir` (the site by default); resolves to
// { url, stop }.
function serve(dir = siteDir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'scripts/serve-web'), dir, '127.0.0.1', '0', '--quiet'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the page server stopped (' + code + '): ' + out)));
  });
}

// SwiftShader's WebGL 2, and nothing the browser would fetch on its own.
const kBrowserFlags = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync',
                       '--no-first-run', '--disable-quic'];

// A browser with a profile on disk (not an incognito context, which the browser never lets install
// an app): { context, close }.
async function launchProfile() {
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'deepline-profile-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: kBrowser, headless: true, ...kPhone,
    args: [...kBrowserFlags, ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  return { context, close: async () => { await context.close(); fs.rmSync(dir, { recursive: true, force: true }); } };
}

async function launch() {
  return chromium.launch({
    executablePath: kBrowser,
    headless: true,
    args: [...kBrowserFlags, ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
}

// A new phone page; console errors and page errors are collected in page.errors and every
// console line in page.lines.
// `scale` overrides the phone's device pixel ratio (the figures compare 3 with 1).
// `overrides` change the context's options (a desktop window: { hasTouch: false, isMobile: false }).
async function phonePage(browser, url, scale, overrides = {}) {
  const context = await browser.newContext({ ...kPhone, ...(scale ? { deviceScaleFactor: scale } : {}), ...overrides });
  const page = await context.newPage();
  page.errors = [];
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') page.errors.push(m.text());
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('requestfailed', (r) => page.errors.push('request failed: ' + r.url()));
  page.on('response', (r) => { if (r.status() >= 400) page.errors.push(r.status() + ' ' + r.url()); });
  if (url) await page.goto(url);
  return page;
}

// Waits until the first frame is drawn; the state then.
async function ready(page) {
  await page.waitForFunction(() => window.deepline && window.deepline.readyMs !== null, null, { timeout: 30000 });
  return state(page);
}

function state(page) {
  return page.evaluate(() => window.deepline.state());
}

// Waits until `predicate(arg)` holds in the page, waking the game's frames as often as an
// event would (every half second): they stop while the game waits on the player with nothing
// moving, and a test that watches the start card would otherwise wait for ever.
function waitAwake(page, predicate, arg, timeout = 60000) {
  return page.waitForFunction(([body, a]) => {
    const now = performance.now();
    if (!(window.deepline.wokenAt > now - 500)) {
      window.deepline.wokenAt = now;
      window.deepline.wake();
    }
    return (0, eval)('(' + body + ')')(a);
  }, [predicate.toString(), arg], { timeout, polling: 100 });
}

// Waits until the game has run `n` more frames (woken as waitAwake does).
async function frames(page, n) {
  const start = (await state(page)).frame;
  // Generous: a software-rendered phone screen on a busy two-core machine runs a few frames a second.
  await waitAwake(page, (f) => window.deepline.state().frame >= f, start + n);
}

// Raw touch events through the DevTools protocol (a drag has no high-level call).
async function touch(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y]) => ({ x, y, id: 1 })),
  });
  return {
    start: (x, y) => send('touchStart', [[x, y]]),
    move: (x, y) => send('touchMove', [[x, y]]),
    end: () => send('touchEnd', []),
  };
}

// Drags a finger along `points` (CSS pixels), one point per game frame.
async function drag(page, points) {
  const t = await touch(page);
  await t.start(points[0][0], points[0][1]);
  for (const [x, y] of points.slice(1)) {
    await frames(page, 1);
    await t.move(x, y);
  }
  await frames(page, 1);
  await t.end();
  await frames(page, 2);
}

// The START button's rectangle in CSS pixels from the page's top-left.
async function startButtonCss(page) {
  return page.evaluate(() => {
    const s = window.deepline.state();
    const b = s.startButton;
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    if (!b) return null;
    const sx = canvas.width / s.screen[0], sy = canvas.height / s.screen[1];
    return { x: canvas.left + b[0] * sx, y: canvas.top + (s.screen[1] - b[1] - b[3]) * sy, width: b[2] * sx, height: b[3] * sy };
  });
}

async function shot(page, name) {
  fs.mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: path.join(shotsDir, name + '.png') });
}

module.exports = { chromium, kBrowser, kBrowserFlags, root, buildDir, siteDir, serve, launch, launchProfile, phonePage, ready, state, frames, waitAwake, touch, drag, startButtonCss, shot, kPhone };
