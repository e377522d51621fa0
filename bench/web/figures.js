// The web build's figures (not a test; `make web-bench`): the download raw, brotli and gzip,
// the time from navigation to the first frame drawn in headless Chromium from a local server
// (median of several fresh loads), on an emulated phone network and again from the cache, and the
// frames per second during an autoplay race.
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
  // What the browser downloads: each file of the site as sent to a browser that takes brotli.
  const site = JSON.parse(fs.readFileSync(path.join(h.buildDir, 'site-files.json'), 'utf8'));
  let raw = 0, sent = 0, gz = 0;
  for (const f of site.precached) {
    const p = path.join(h.siteDir, f);
    const size = fs.statSync(p).size;
    const br = fs.existsSync(p + '.br') ? fs.statSync(p + '.br').size : size;
    const g = fs.existsSync(p + '.gz') ? fs.statSync(p + '.gz').size : size;
    raw += size; sent += br; gz += g;
    console.log(`${f.padEnd(30)} ${String(size).padStart(9)} bytes ${String(br).padStart(8)} brotli ${String(g).padStart(8)} gzip`);
  }
  console.log(`${'download'.padEnd(30)} ${String(raw).padStart(9)} bytes ${String(sent).padStart(8)} brotli ${String(gz).padStart(8)} gzip (${(sent / 1e6).toFixed(3)} MB)`);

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
    if (ready.length) {
      // A mid-range phone's network (DevTools emulation): 1.6 Mbit/s down, 0.75 up, 150 ms latency.
      const slow = [];
      for (let i = 0; i < 3; ++i) {
        const page = await h.phonePage(browser, null, kScale);
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
          downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
        await page.goto(server.url + '/deepline.html');
        await h.ready(page);
        slow.push(await page.evaluate(() => window.deepline.readyMs));
        // A repeat visit, from the service worker's copy.
        await page.waitForFunction(() => window.deepline.worker === 'ready', null, { timeout: 120000 });
        await page.goto(server.url + '/deepline.html');
        await h.ready(page);
        (ready.repeat = ready.repeat || []).push(await page.evaluate(() => window.deepline.readyMs));
        await page.context().close();
      }
      console.log(`START slow net median ${median(slow).toFixed(0)} ms, range ${Math.min(...slow).toFixed(0)}-${Math.max(...slow).toFixed(0)} ms (1.6 Mbit/s, 150 ms)`);
      console.log(`START repeat   median ${median(ready.repeat).toFixed(0)} ms (from the cache, same network)`);
    }
    if (ready.length) console.log(`START local    median ${median(ready).toFixed(0)} ms, range ${Math.min(...ready).toFixed(0)}-${Math.max(...ready).toFixed(0)} ms over ${kLoads} fresh loads`);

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
