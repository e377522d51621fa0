// The web build's figures (not a test; `make web-bench`): the download raw and gzip-compressed,
// the time from navigation to the first frame drawn in headless Chromium from a local server
// (median of several fresh loads), and the frames per second during an autoplay race.
//   node bench/web/figures.js [--scale N] [--race-only]
// --scale sets the phone's device pixel ratio (3 by default); --race-only skips the loads.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('../../tests/web/support');

const kLoads = 7;
const args = process.argv.slice(2);
const scaleAt = args.indexOf('--scale');
const kScale = scaleAt >= 0 ? Number(args[scaleAt + 1]) : 3;
const kRaceOnly = args.includes('--race-only');

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const dir = path.resolve(__dirname, '../../build/web');
  let raw = 0, gz = 0;
  for (const f of ['deepline.html', 'deepline.js', 'deepline.wasm', 'deepline.data']) {
    const data = fs.readFileSync(path.join(dir, f));
    const z = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += z;
    console.log(`${f.padEnd(14)} ${String(data.length).padStart(9)} bytes ${String(z).padStart(8)} gzip`);
  }
  console.log(`${'download'.padEnd(14)} ${String(raw).padStart(9)} bytes ${String(gz).padStart(8)} gzip`);

  const server = await h.serve();
  const browser = await h.launch();
  try {
    const ready = [];
    for (let i = 0; i < (kRaceOnly ? 0 : kLoads); ++i) {
      const page = await h.phonePage(browser, server.url + '/deepline.html', kScale);
      await h.ready(page);
      ready.push(await page.evaluate(() => window.deepline.readyMs));
      await page.context().close();
    }
    if (ready.length) console.log(`first frame    median ${median(ready).toFixed(0)} ms, range ${Math.min(...ready).toFixed(0)}-${Math.max(...ready).toFixed(0)} ms over ${kLoads} fresh loads`);

    const page = await h.phonePage(browser, server.url + '/deepline.html?--autoplay', kScale);
    await h.ready(page);
    await page.waitForFunction(() => window.deepline.state().started === true, null, { timeout: 30000 });
    // One figure per second of the race: engine frames per second of real time.
    const perSecond = await page.evaluate(() => new Promise((resolve) => {
      const out = [];
      let last = { frame: window.deepline.state().frame, t: performance.now() };
      const timer = setInterval(() => {
        const s = window.deepline.state();
        const now = { frame: s.frame, t: performance.now() };
        if (s.result || window.deepline.ended !== null) { clearInterval(timer); resolve(out); return; }
        out.push((now.frame - last.frame) * 1000 / (now.t - last.t));
        last = now;
      }, 1000);
    }));
    console.log(`race fps       at scale ${kScale}: median ${median(perSecond).toFixed(1)}, lowest second ${Math.min(...perSecond).toFixed(1)}, over ${perSecond.length} s`);
    await page.context().close();
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
