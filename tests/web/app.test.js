// The game as a phone web app, in headless Chromium in a phone's viewport with touch: what the
// server sends, the manifest and installability, the offline copy and its update, the memory
// across restarts, a win kept without NEXT, the size of every touch target and a phone held
// sideways.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync } = require('node:child_process');
const h = require('./support');

let server, browser, site;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
  site = JSON.parse(fs.readFileSync(path.join(h.buildDir, 'site-files.json'), 'utf8'));
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// A raw request to the server: status, headers and the body's length.
function get(base, rawPath, headers = {}) {
  const u = new URL(base);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, path: rawPath, headers }, (res) => {
      let size = 0;
      res.on('data', (d) => { size += d.length; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, size }));
    });
    req.on('error', reject);
    req.end();
  });
}

async function openGame(url) {
  const page = await h.phonePage(browser, url);
  await h.ready(page);
  return page;
}

// Waits until this build's service worker controls the page and holds its files.
async function offlineReady(page) {
  await page.waitForFunction(() => window.deepline.worker === 'ready' && !!navigator.serviceWorker.controller,
                             null, { timeout: 60000 });
  return page.evaluate(async () => {
    const keys = await caches.keys();
    const out = {};
    for (const k of keys) out[k] = (await (await caches.open(k)).keys()).map((r) => new URL(r.url).pathname.slice(1));
    return out;
  });
}

test('the server sends only the site, each file compressed as the browser accepts, with the right caching', async () => {
  const wasm = site.files['deepline.wasm'];
  const raw = fs.statSync(path.join(h.siteDir, wasm)).size;
  const cases = [
    // path, Accept-Encoding, status, Content-Encoding, Cache-Control (start)
    ['/', 'gzip, br', 200, 'br', 'no-cache'],
    ['/deepline.html', 'gzip', 200, 'gzip', 'no-cache'],
    ['/' + wasm, 'gzip, deflate, br', 200, 'br', 'public, max-age=31536000, immutable'],
    ['/' + wasm, 'gzip;q=1, br;q=0', 200, 'gzip', 'public, max-age=31536000'],
    ['/' + wasm, '', 200, undefined, 'public, max-age=31536000'],
    ['/sw.js', 'br', 200, 'br', 'no-cache'],
    ['/manifest.webmanifest', 'identity', 200, undefined, 'no-cache'],
    ['/' + site.files['icons/icon-192.png'], 'br', 200, undefined, 'public, max-age=31536000'],
  ];
  for (const [p, enc, status, coding, cache] of cases) {
    const r = await get(server.url, p, { 'Accept-Encoding': enc });
    const what = `${p} (${enc})`;
    assert.equal(r.status, status, what);
    assert.equal(r.headers['content-encoding'], coding, what);
    assert.ok(r.headers['cache-control'].startsWith(cache), what + ': ' + r.headers['cache-control']);
    assert.ok(r.headers.etag, what);
    assert.equal(r.headers.vary, 'Accept-Encoding', what);
  }
  const plain = await get(server.url, '/' + wasm);
  assert.equal(plain.size, raw, 'without Accept-Encoding the file itself');
  assert.equal(plain.headers['content-type'], 'application/wasm');
  const again = await get(server.url, '/' + wasm, { 'If-None-Match': plain.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.size, 0);

  // Nothing else: no listing, no build folder, no way out of the site, no copies by name.
  for (const p of ['/icons/', '/icons', '/CMakeCache.txt', '/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt',
                   '/..%2fCMakeCache.txt', '/../../../etc/passwd', '/site-files.json', '/' + wasm + '.br',
                   '/.hidden', '/deepline.html%00']) {
    assert.equal((await get(server.url, p)).status, 404, p);
  }
});

test('the page is an installable app: manifest, icons and no installability error', async () => {
  // A profile on disk: an incognito context is never installable.
  const profile = await h.launchProfile();
  const page = await profile.context.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(server.url + '/deepline.html');
  await h.ready(page);
  await page.waitForFunction(() => window.deepline.worker === 'ready', null, { timeout: 60000 });
  const cdp = await page.context().newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const { url, errors } = await cdp.send('Page.getAppManifest');
  assert.ok(url.endsWith('/manifest.webmanifest'));
  assert.deepEqual(errors, []);
  const manifest = await (await page.request.get(url)).json();
  assert.equal(manifest.name, 'Deepline');
  assert.equal(manifest.short_name, 'Deepline');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
  const want = [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']];
  assert.deepEqual(manifest.icons.map((i) => [i.sizes, i.purpose]), want);
  for (const icon of manifest.icons) {
    const png = await (await page.request.get(new URL(icon.src, url).href)).body();
    const side = Number(icon.sizes.split('x')[0]);
    assert.equal(png.readUInt32BE(16), side, icon.src + ' width');
    assert.equal(png.readUInt32BE(20), side, icon.src + ' height');
  }
  // The viewport lets people zoom; the description is there.
  const meta = await page.evaluate(() => ({
    viewport: document.querySelector('meta[name=viewport]').content,
    description: document.querySelector('meta[name=description]').content,
  }));
  assert.doesNotMatch(meta.viewport, /user-scalable|maximum-scale/);
  assert.ok(meta.description.length > 50);
  assert.deepEqual(page.errors, []);
  await profile.close();
});

test('once loaded, a reload with the network off plays from the cache and keeps the progress', async () => {
  const page = await openGame(server.url + '/deepline.html?--level=3');
  await page.waitForFunction(() => window.deepline.syncs > 0 && !window.deepline.syncing, null, { timeout: 10000 });
  const caches = await offlineReady(page);
  assert.deepEqual(Object.keys(caches), ['deepline-' + site.version], 'one cache, of this build');
  assert.deepEqual(caches['deepline-' + site.version].sort(), [...site.precached].sort());

  await page.context().setOffline(true);
  await page.goto(server.url + '/deepline.html');
  const s = await h.ready(page);
  assert.equal(s.storedLevelNumber, 3, 'the stored level survived');
  assert.equal(s.levelNumber, 3);
  await h.frames(page, 10);
  assert.deepEqual(page.errors, []);
  // The settings are never a fetched file: nothing under the data folder is in the cache.
  const cached = await page.evaluate(async () => (await caches.keys()).length);
  assert.equal(cached, 1);
  await page.context().close();
});

test('a new build deployed under a cached one: every file is swapped at once, one cache left', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'deepline-site-'));
  const deploy = (from) => {
    for (const f of fs.readdirSync(dir)) fs.rmSync(path.join(dir, f), { recursive: true });
    fs.cpSync(from, dir, { recursive: true });
  };
  const newer = fs.mkdtempSync(path.join(os.tmpdir(), 'deepline-build-'));
  let own;
  try {
    deploy(h.siteDir);
    own = await h.serve(dir);
    const page = await openGame(own.url + '/deepline.html');
    await offlineReady(page);
    const oldBuild = await page.evaluate(() => window.deepline.build);
    assert.equal(oldBuild, site.version);

    // The next build: other bytes in the script, so another name and another version.
    for (const f of ['deepline.html', 'deepline.js', 'deepline.wasm', 'deepline.data'])
      fs.copyFileSync(path.join(h.buildDir, f), path.join(newer, f));
    execFileSync('python3', [path.join(h.root, 'web/make_site.py'), newer, path.join(newer, 'site'), '--note', 'the next build'],
                 { stdio: 'ignore' });
    const next = JSON.parse(fs.readFileSync(path.join(newer, 'site-files.json'), 'utf8'));
    assert.notEqual(next.version, site.version);
    deploy(path.join(newer, 'site'));

    // The visit after the deployment still runs the old build whole, and installs the new one.
    await page.reload();
    await h.ready(page);
    assert.equal(await page.evaluate(() => window.deepline.build), oldBuild);
    // (Polled from here: a waitForFunction predicate that returns a promise passes at once.)
    const swapped = Date.now() + 60000;
    let keys;
    while (JSON.stringify(keys = await page.evaluate(() => caches.keys())) !== JSON.stringify(['deepline-' + next.version])) {
      assert.ok(Date.now() < swapped, 'the new build\'s cache alone: ' + keys.join(' '));
      await page.waitForTimeout(250);
    }
    // The new worker has taken over once it is active (it deleted the old cache before that).
    await page.waitForFunction(() => navigator.serviceWorker.controller &&
                                      navigator.serviceWorker.controller.state === 'activated', null, { timeout: 60000 });

    // The one after runs the new build, every file of it.
    await page.reload();
    await h.ready(page);
    assert.equal(await page.evaluate(() => window.deepline.build), next.version);
    const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)));
    for (const name of ['deepline.js', 'deepline.wasm', 'deepline.data'])
      assert.ok(loaded.includes(next.files[name]), name + ' of the new build: ' + loaded.join(' '));
    const oldNames = Object.values(site.files).filter((n) => !Object.values(next.files).includes(n));
    assert.ok(oldNames.length > 0);
    for (const n of oldNames) assert.ok(!loaded.includes(n), 'no file of the old build: ' + n);
    const cached = await offlineReady(page);
    assert.deepEqual(Object.keys(cached), ['deepline-' + next.version]);
    assert.deepEqual(cached['deepline-' + next.version].sort(), [...next.precached].sort());
    assert.deepEqual(page.errors, []);
    await page.context().close();
  } finally {
    if (own) own.stop();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(newer, { recursive: true, force: true });
  }
});

test('the wasm memory stays at most 96 MB across ten restarts of a race, and flat from the second on', async () => {
  const page = await openGame(server.url + '/deepline.html');
  const heaps = [];
  for (let i = 0; i < 10; ++i) {
    const b = await h.startButtonCss(page);
    const t = await h.touch(page);
    await t.start(b.x + b.width / 2, b.y + b.height / 2);
    await h.frames(page, 2);
    await t.end();
    await h.frames(page, 40);
    assert.equal((await h.state(page)).started, true, 'racing in round ' + i);
    await page.keyboard.press('KeyR');
    await h.frames(page, 3);
    heaps.push((await h.state(page)).memory.heap);
  }
  const mb = heaps.map((x) => (x / 1048576).toFixed(0));
  assert.ok(heaps[9] <= 96 * 1048576, 'heap after ten restarts: ' + mb.join(' '));
  assert.equal(heaps[9], heaps[1], 'no growth from the second restart on: ' + mb.join(' '));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Every button on screen, in CSS pixels.
async function buttonsCss(page) {
  return page.evaluate(() => {
    const s = window.deepline.state();
    const r = document.getElementById('canvas').getBoundingClientRect();
    const sx = r.width / s.screen[0], sy = r.height / s.screen[1];
    return s.buttons.map((b) => ({ name: b.name, width: b.rect[2] * sx, height: b.rect[3] * sy }));
  });
}

test('a won race is stored at once, without NEXT, and every touch target is at least 44 x 44 CSS px', async () => {
  const page = await openGame(server.url + '/deepline.html');
  const start = await buttonsCss(page);
  assert.ok(start.length >= 2, 'START and SOUND: ' + JSON.stringify(start));
  for (const b of start) assert.ok(b.width >= 44 && b.height >= 44, `${b.name}: ${b.width} x ${b.height}`);
  await page.context().close();

  const race = await openGame(server.url + '/deepline.html?--autoplay&--seed=7');
  await race.waitForFunction(() => window.deepline.ended !== null, null, { timeout: 240000 });
  const ended = await h.state(race);
  assert.equal(ended.result, 'win');
  assert.equal(ended.levelNumber, 1);
  assert.equal(ended.storedLevelNumber, 2, 'the win is stored on the win screen');
  const result = await buttonsCss(race);
  assert.ok(result.some((b) => b.name === 'nextButton'), JSON.stringify(result));
  for (const b of result) assert.ok(b.width >= 44 && b.height >= 44, `${b.name}: ${b.width} x ${b.height}`);
  await race.waitForFunction(() => window.deepline.syncs > 0 && !window.deepline.syncing, null, { timeout: 10000 });
  // The tab closed on the win screen: the next visit plays the next level.
  await race.goto(server.url + '/deepline.html');
  const again = await h.ready(race);
  assert.equal(again.levelNumber, 2);
  assert.deepEqual(race.errors, []);
  await race.context().close();
});

test('a phone held sideways shows a "turn your phone" notice with legible text and pauses, then plays on', async () => {
  const page = await openGame(server.url + '/deepline.html');
  await page.setViewportSize({ width: 844, height: 390 });
  // The first frame after turning draws the paused notice under the page's; none follow it.
  await page.waitForTimeout(1500);
  const pausedAt = (await h.state(page)).frame;
  await page.waitForTimeout(700);
  assert.equal((await h.state(page)).frame, pausedAt, 'no frames while sideways');
  const notice = await page.evaluate(() => {
    const n = document.getElementById('turn');
    const r = n.getBoundingClientRect();
    const sizes = [...n.querySelectorAll('h2, p')].map((e) => parseFloat(getComputedStyle(e).fontSize));
    return { shown: getComputedStyle(n).display !== 'none', rect: [r.width, r.height], sizes, text: n.textContent };
  });
  assert.equal(notice.shown, true);
  assert.deepEqual(notice.rect, [844, 390]);
  assert.match(notice.text, /turn your phone/i);
  for (const s of notice.sizes) assert.ok(s >= 12, 'text of ' + s + ' px');
  await h.shot(page, 'landscape-notice');
  await page.setViewportSize({ width: 390, height: 844 });
  await h.frames(page, 5);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display), 'none');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
