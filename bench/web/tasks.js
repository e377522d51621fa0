// The page's main-thread tasks from navigation until a few seconds after START is on screen, read
// from a browser trace (not a test; `make web-bench`): the long ones, and the blocking time they
// would add on a phone four times slower (what Lighthouse's mobile audit simulates: a task of d ms
// blocks 4d - 50 ms). Median of several fresh loads; the longest tasks of the last load are listed.
//   node bench/web/tasks.js [--loads N] [--after MS] [--scale N] [--query Q]
'use strict';

const h = require('../../tests/web/support');

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}
const kLoads = Number(option('--loads', '3'));
const kAfterMs = Number(option('--after', '3000'));
const kScale = Number(option('--scale', '3'));
const kQuery = option('--query', '');
const kSlowdown = 4;

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

// The renderer main thread's top-level tasks: [{ start, ms, what }] in ms from the first one.
function mainTasks(trace) {
  const events = JSON.parse(trace.toString('utf8')).traceEvents;
  const main = events.find((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain' &&
                                  events.some((f) => f.pid === e.pid && f.name === 'TracingStartedInBrowser' ||
                                                     f.pid === e.pid && f.name === 'navigationStart'));
  const pick = main || events.find((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain');
  const mine = events.filter((e) => e.pid === pick.pid && e.tid === pick.tid);
  const tasks = mine.filter((e) => e.ph === 'X' && (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask'));
  const t0 = Math.min(...tasks.map((e) => e.ts));
  return tasks.map((e) => {
    // The most telling event inside the task: a frame, a script, a wasm compile, a parse.
    const inner = mine.filter((f) => f.ts >= e.ts && f.ts < e.ts + e.dur && f !== e && f.ph === 'X' &&
                                     /FireAnimationFrame|FunctionCall|EvaluateScript|v8.wasm|ParseHTML|TimerFire|XHRLoad|EventDispatch|v8.compile/.test(f.name));
    inner.sort((a, b) => b.dur - a.dur);
    return { start: (e.ts - t0) / 1000, ms: e.dur / 1000, what: inner.length ? inner[0].name : '' };
  });
}

async function main() {
  const server = await h.serve();
  const browser = await h.launch();
  const blocking = [], longest = [], ready = [];
  let last = null;
  try {
    for (let i = 0; i < kLoads; ++i) {
      const page = await h.phonePage(browser, null, kScale);
      await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.wasm'] });
      await page.goto(server.url + '/deepline.html' + (kQuery ? '?' + kQuery : ''));
      await h.ready(page);
      ready.push(await page.evaluate(() => window.deepline.readyMs));
      await page.waitForTimeout(kAfterMs);
      const tasks = mainTasks(await browser.stopTracing());
      blocking.push(tasks.reduce((s, t) => s + Math.max(0, kSlowdown * t.ms - 50), 0));
      longest.push(Math.max(...tasks.map((t) => t.ms)));
      last = tasks;
      await page.context().close();
    }
  } finally {
    await browser.close();
    server.stop();
  }
  const over = last.filter((t) => t.ms * kSlowdown > 50).sort((a, b) => b.ms - a.ms);
  console.log(`tasks over ${(50 / kSlowdown).toFixed(1)} ms in the last load (${over.length}):`);
  for (const t of over.slice(0, 15)) console.log(`  at ${t.start.toFixed(0).padStart(6)} ms  ${t.ms.toFixed(1).padStart(7)} ms  ${t.what}`);
  console.log(`START median ${median(ready).toFixed(0)} ms; longest task median ${median(longest).toFixed(0)} ms; ` +
              `blocking at ${kSlowdown}x median ${median(blocking).toFixed(0)} ms (range ${Math.min(...blocking).toFixed(0)}-${Math.max(...blocking).toFixed(0)}) over ${kLoads} loads`);
}

main().catch((e) => { console.error(e); process.exit(1); });
