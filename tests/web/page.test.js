// The game's page in headless Chromium, in a phone's viewport with touch.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./support');

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// A fresh phone page (its own storage) with the game's first frame drawn; `desktop`: a desktop
// browser's window of the same size (a mouse, no touch).
const kDesktop = { hasTouch: false, isMobile: false };
async function openGame(query = '', desktop = false) {
  const page = await h.phonePage(browser, server.url + '/deepline.html' + query, null, desktop ? kDesktop : {});
  const s = await h.ready(page);
  return { page, s };
}

// The drawing panel's stroke: a hook like a player draws it, in CSS pixels.
const kStroke = [[250, 700], [220, 702], [190, 706], [165, 716], [150, 735], [152, 758], [170, 776], [200, 786],
                 [235, 790]];

test('the page loads in the phone viewport without console errors, at the screen resolution', async () => {
  const { page, s } = await openGame();
  await h.frames(page, 10);
  const layout = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { css: [r.left, r.top, r.width, r.height], buffer: [c.width, c.height],
             loadingShown: !document.getElementById('loading').classList.contains('done'),
             scrollable: document.documentElement.scrollHeight > window.innerHeight };
  });
  assert.deepEqual(layout.css, [0, 0, 390, 844], 'the canvas fills the phone screen');
  assert.deepEqual(layout.buffer, [1170, 2532], 'drawing buffer = CSS size x device pixel ratio');
  assert.deepEqual(s.screen, layout.buffer, 'the engine draws at the buffer size');
  assert.equal(layout.loadingShown, false);
  assert.equal(layout.scrollable, false);
  assert.equal(s.level, s.storedLevel);
  assert.ok(s.startButton, 'the start menu is up');
  await h.shot(page, 'start');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the start card with nothing moving stops the frames until an event, and the game goes on from where it was', async () => {
  const { page } = await openGame();
  const frame = async () => (await h.state(page)).frame;
  // Waiting on the player: after a couple of seconds no frame is drawn.
  await page.waitForFunction(() => {
    const f = window.deepline.state().frame;
    const still = window.deepline.lastFrame === f;
    window.deepline.lastFrame = f;
    return still;
  }, null, { timeout: 20000, polling: 1000 });
  const asleep = await frame();
  await page.waitForTimeout(1000);
  assert.equal(await frame(), asleep, 'no frames while nothing moves');
  // A key, a mouse move, a size change: the frames start again, the game as it was.
  for (const wake of [() => page.keyboard.press('Shift'), () => page.mouse.move(20, 20),
                      () => page.setViewportSize({ width: 390, height: 843 })]) {
    const before = await frame();
    await wake();
    await page.waitForFunction((f) => window.deepline.state().frame > f + 3, before, { timeout: 10000 });
  }
  const s = await h.state(page);
  assert.equal(s.started, false);
  assert.ok(s.startButton, 'still on the start card');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a touch drag in the panel reshapes the player\'s drill, then a tap on START starts the race', async () => {
  const { page, s } = await openGame();
  const before = s.drill;
  await h.drag(page, kStroke);
  const drawn = await h.state(page);
  assert.ok(drawn.drill && drawn.drill.vertices > 0, 'the drill has a mesh from the stroke');
  assert.notDeepEqual(drawn.drill, before, 'the stroke changed the drill');
  assert.equal(drawn.started, false, 'drawing alone does not start the race');
  await h.shot(page, 'stroke');

  // A second, different stroke gives a different drill.
  await h.drag(page, [[120, 720], [200, 722], [280, 724]]);
  const redrawn = await h.state(page);
  assert.notDeepEqual(redrawn.drill.size, drawn.drill.size);

  // A tap held for a few frames.
  const b = await h.startButtonCss(page);
  const t = await h.touch(page);
  await t.start(b.x + b.width / 2, b.y + b.height / 2);
  await h.frames(page, 3);
  await t.end();
  await h.frames(page, 3);
  const racing = await h.state(page);
  assert.equal(racing.started, true, 'START started the race');
  assert.equal(racing.startButton, undefined, 'the start menu is gone');
  await h.frames(page, 90);
  await h.shot(page, 'race');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a quick tap (press and release between two frames) on START starts the race', async () => {
  const { page } = await openGame();
  const b = await h.startButtonCss(page);
  // Both events in one task of the page: no frame can run between them.
  await page.evaluate(([x, y]) => {
    const c = document.getElementById('canvas');
    const t = new Touch({ identifier: 7, target: c, clientX: x, clientY: y, pageX: x, pageY: y, screenX: x, screenY: y });
    const init = (down) => ({ touches: down ? [t] : [], targetTouches: down ? [t] : [], changedTouches: [t],
                              bubbles: true, cancelable: true });
    c.dispatchEvent(new TouchEvent('touchstart', init(true)));
    c.dispatchEvent(new TouchEvent('touchend', init(false)));
  }, [b.x + b.width / 2, b.y + b.height / 2]);
  await h.frames(page, 3);
  assert.equal((await h.state(page)).started, true);
  await page.context().close();
});

test('--autoplay in the URL plays a race to its result line, and a reload keeps the level it left', async () => {
  // --level stores the level it names (2: the second), as a player's NEXT does; the race is
  // played on it, by its shipped plan, which wins on every screen at every frame rate.
  const { page } = await openGame('?--autoplay&--seed=7&--level=2');
  await page.waitForFunction(() => window.deepline.ended !== null, null, { timeout: 240000 });
  const line = page.lines.find((l) => /^deepline: race over: you (win|lose) on level 2: /.test(l));
  assert.ok(line, 'the result line was printed: ' + page.lines.slice(-5).join(' | '));
  assert.match(line, /you win on level 2: .*margin \+/, line);
  const ended = await h.state(page);
  assert.equal(ended.result, 'win');
  assert.equal(await page.evaluate(() => window.deepline.ended), 0);
  assert.equal(ended.levelNumber, 2);
  assert.equal(ended.storedLevelNumber, 3, "the win stored the next level at once");
  await h.shot(page, 'result');
  // The level the race left is in the browser's storage once the copy is written.
  await page.waitForFunction(() => window.deepline.syncs > 0 && !window.deepline.syncing, null, { timeout: 10000 });

  await page.goto(server.url + '/deepline.html');
  const again = await h.ready(page);
  assert.equal(again.storedLevelNumber, 3, "the stored level survived the reload");
  assert.equal(again.storedLevel, ended.storedLevel);
  assert.equal(again.levelNumber, 3, "the game plays the stored level");
  assert.equal(again.level, ended.storedLevel);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A slow phone: at scale 3 with the page's frames held back to about 8 a second, the level-2 plan
// still wins, by the same race as at full speed (the race runs on the fixed-step clock).
test('with frames held back to about 8 a second, --autoplay still wins level 2', async () => {
  const page = await h.phonePage(browser, 'about:blank', 3);
  await page.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => setTimeout(() => raf(cb), 125);
  });
  await page.goto(server.url + '/deepline.html?--autoplay&--seed=3&--level=2');
  const s0 = await h.ready(page);
  const t0 = Date.now();
  await page.waitForFunction(() => window.deepline.ended !== null, null, { timeout: 240000 });
  const fps = ((await h.state(page)).frame - s0.frame) / ((Date.now() - t0) / 1000);
  assert.ok(fps < 10, `frames were held back (${fps.toFixed(1)} a second)`);
  const line = page.lines.find((l) => /^deepline: race over: /.test(l));
  assert.match(line || '', /you win on level 2: .*margin \+/, line || page.lines.slice(-5).join(' | '));
  assert.equal(await page.evaluate(() => window.deepline.ended), 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The scene's render scale changes only what is drawn: the same race, to the hundredth of a
// second, with the scene at half the screen's pixels as at all of them.
test('the scene drawn at half the screen\'s pixels plays the same race as at full size', async () => {
  const lines = [];
  for (const scale of [1, 0.5]) {
    const { page } = await openGame(`?--autoplay&--seed=7&--level=2&--scene-scale=${scale}`);
    const s = await h.state(page);
    assert.equal(s.sceneScale, scale);
    assert.deepEqual(s.sceneSize, s.screen.map((x) => Math.round(x * scale)), 'the scene is drawn at ' + scale);
    assert.deepEqual(s.screen, [1170, 2532], 'the screen (and the 2D list on it) stays at full size');
    await page.waitForFunction(() => window.deepline.ended !== null, null, { timeout: 240000 });
    const line = page.lines.find((l) => /^deepline: race over: /.test(l));
    assert.match(line || '', /you win on level 2: /, line || page.lines.slice(-5).join(' | '));
    lines.push(line);
    if (scale < 1) await h.shot(page, 'half-scale-result');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
  assert.equal(lines[1], lines[0]);
});

// A GPU that cannot keep up: frames that run long step the scene down to 1.5 device pixels per
// CSS pixel (half of a scale-3 screen) and no further, while the canvas keeps its full size.
test('long frames draw the scene at fewer pixels, down to 1.5 per CSS pixel, the screen at full size', async () => {
  const page = await h.phonePage(browser, 'about:blank');
  await page.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => setTimeout(() => raf(cb), 40);
  });
  await page.goto(server.url + '/deepline.html');
  await h.ready(page);
  await h.waitAwake(page, () => window.deepline.state().sceneScale === 0.5, null, 30000);
  await h.frames(page, 40);
  const s = await h.state(page);
  assert.equal(s.sceneScale, 0.5, 'not below 1.5 device pixels per CSS pixel');
  assert.deepEqual(s.sceneSize, [585, 1266]);
  assert.deepEqual(s.screen, [1170, 2532]);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]),
                   [1170, 2532]);
  await h.shot(page, 'half-scale-start');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// (A phone held sideways pauses behind a notice instead: app.test.js.)
test('a desktop window from portrait to landscape and back: the canvas follows and nothing is cut', async () => {
  const { page } = await openGame('', true);
  const sizes = [[390, 844], [844, 390], [390, 844]];
  for (const [w, hgt] of sizes) {
    await page.setViewportSize({ width: w, height: hgt });
    await h.frames(page, 5);
    const got = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { rect: [r.left, r.top, r.right, r.bottom], buffer: [c.width, c.height],
               state: window.deepline.state(), view: [window.innerWidth, window.innerHeight] };
    });
    const [left, top, right, bottom] = got.rect;
    const where = `at ${w} x ${hgt}`;
    assert.ok(left >= 0 && top >= 0 && right <= got.view[0] && bottom <= got.view[1], 'canvas inside the view ' + where);
    assert.equal(bottom - top, hgt, 'the canvas takes the full height ' + where);
    assert.equal(Math.abs((left + right) / 2 - w / 2) < 1, true, 'the canvas is centred ' + where);
    assert.deepEqual(got.buffer, [Math.round((right - left) * 3), Math.round((bottom - top) * 3)], 'buffer follows ' + where);
    assert.deepEqual(got.state.screen, got.buffer, 'the engine follows ' + where);
    const [bx, by, bw, bh] = got.state.startButton;
    assert.ok(bx >= 0 && by >= 0 && bx + bw <= got.buffer[0] && by + bh <= got.buffer[1], 'START is on screen ' + where);
    if (w > hgt) await h.shot(page, 'landscape');
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the game survives the loss of its GL context and draws again once it is back', async () => {
  const { page } = await openGame('?--preserve-drawing-buffer');
  // The START button's colour at its centre, read from the canvas.
  const buttonPixel = async () => {
    const b = await h.startButtonCss(page);
    return page.evaluate(([x, y]) => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      const copy = document.createElement('canvas');
      copy.width = c.width; copy.height = c.height;
      const ctx = copy.getContext('2d');
      ctx.drawImage(c, 0, 0);
      return Array.from(ctx.getImageData(Math.round((x - r.left) * 3), Math.round((y - r.top) * 3), 1, 1).data);
    }, [b.x + b.width / 2, b.y + b.height * 0.2]);
  };
  await h.frames(page, 5);
  const drawn = await buttonPixel();
  await page.evaluate(() => {
    window.loseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await page.waitForTimeout(300);
  const pausedAt = (await h.state(page)).frame;
  await page.waitForTimeout(300);
  assert.equal((await h.state(page)).frame, pausedAt, 'no frames while the context is gone');
  await page.evaluate(() => window.loseContext.restoreContext());
  await h.frames(page, 10);
  assert.deepEqual(await buttonPixel(), drawn, 'the button is drawn as before');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a hidden page pauses the game and writes the settings to the browser storage', async () => {
  const { page } = await openGame();
  await h.frames(page, 5);
  const syncsBefore = await page.evaluate(() => window.deepline.syncs);
  const setHidden = (hidden) => page.evaluate((on) => {
    Object.defineProperty(document, 'hidden', { value: on, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: on ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  // The first frame after hiding draws the paused notice; none follow it.
  await page.waitForTimeout(600);
  const pausedAt = (await h.state(page)).frame;
  await page.waitForTimeout(400);
  assert.equal((await h.state(page)).frame, pausedAt, 'no frames while hidden');
  await page.waitForFunction((n) => window.deepline.syncs > n && !window.deepline.syncing, syncsBefore, { timeout: 5000 });
  await setHidden(false);
  await h.frames(page, 5);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('in a wide window the mouse works too: a click on START in the centred canvas starts the race', async () => {
  const { page } = await openGame('', true);
  await page.setViewportSize({ width: 844, height: 390 });
  await h.frames(page, 5);
  const b = await h.startButtonCss(page);
  assert.ok(b.x > 200, 'the canvas is offset from the left edge');
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
  await page.mouse.down();
  await h.frames(page, 3);
  await page.mouse.up();
  await h.frames(page, 3);
  assert.equal((await h.state(page)).started, true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
