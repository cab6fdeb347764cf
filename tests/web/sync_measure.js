// Measures how far the page's picture is from its sound, from what a viewer gets: the canvas and the audio.
//
//   node sync_measure.js PAGE_DIR CAPTURE_PROGRAM CAPTURE_DIR OUT_DIR [--to MS]
//
// The page is played in headless Chromium with a recorder in front of it that keeps, for every animation
// frame, a grid of the canvas's pixels with the audio context's time, and for every buffer handed to Web
// Audio its samples and its start time. The capture program of the same build (run in CAPTURE_DIR) gives
// the demo's frames on a fine virtual clock and its sound: each buffer is found in the capture's WAV, which
// tells what sample the speaker plays at any context time, and each canvas frame is found among the
// capture's frames near the moment heard when it is shown: one frame interval (the median time between
// animation frames) after its animation frame's time, as a frame drawn then reaches the screen with the
// next one. The difference is how far the picture is ahead of (+) or behind (-)
// what is heard. Scene changes (cuts in the capture) are measured on their own: the first canvas frame
// that shows the new scene against the moment its sample is heard.
//
// With --to the page plays until that much of the demo was heard (default: to its end). web_test.js uses
// the same functions on a shorter stretch.
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const { spawn, execFileSync } = require('child_process');

const W = 320, H = 240, TOP = 20, ROWS = 200;
const STEP = 8;                                  // the grid: every 8th pixel across and down the picture
const GX = W / STEP, GY = ROWS / STEP, GRID = GX * GY;
const CAPTURE_FPS = 500;                         // the capture's frames are 2 ms apart
const WINDOW_MS = 300;                           // a canvas frame is looked for this far either side of its heard time
const TOLERANCE = 8;                             // per component: the capture's pixels pass through 16 bits
const CUT = 0.4;                                 // a cut: this share of the grid changes between two capture frames
const SLACK = 0.005;                             // capture frames this close to the best match match as well

// Runs in the page before its own scripts: wraps the start of every buffer source and every animation frame.
function recorder(STEP, TOP, ROWS) {
  const rec = { frames: [], buffers: [], context: null };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when, ...rest) {
    const context = this.context, b = this.buffer;
    rec.context = context;
    if (b) {
      const f = b.getChannelData(0), s = new Int16Array(f.length);
      for (let i = 0; i < f.length; i++) s[i] = Math.round(f[i] * 32768);
      rec.buffers.push({ when: when || context.currentTime, rate: b.sampleRate, samples: s });
    }
    return start.call(this, when, ...rest);
  };
  const raf = window.requestAnimationFrame.bind(window);
  let drawing = null;
  window.requestAnimationFrame = function (callback) {
    return raf(ts => {
      // The context's time as the frame begins, when the page reads it to choose its moment; the mixing the
      // browser's SDL may do in the same frame takes time after that.
      const t = rec.context ? rec.context.currentTime : 0;
      callback(ts);
      const context = rec.context;
      const canvas = document.getElementById('canvas');
      if (!context || !canvas) return;
      if (!drawing) drawing = canvas.getContext('2d');
      if (!drawing) return;
      const d = drawing.getImageData(0, TOP, canvas.width, ROWS).data, g = new Uint8Array((canvas.width / STEP) * (ROWS / STEP) * 3);
      let n = 0;
      for (let y = STEP / 2; y < ROWS; y += STEP)
        for (let x = STEP / 2; x < canvas.width; x += STEP) {
          const i = (y * canvas.width + x) * 4;
          g[n++] = d[i]; g[n++] = d[i + 1]; g[n++] = d[i + 2];
        }
      const latency = typeof context.outputLatency === 'number' ? context.outputLatency : (context.baseLatency || 0);
      rec.frames.push({ t: t || context.currentTime, latency, raf: ts, grid: g });
    });
  };
  const b64 = bytes => {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 8192) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(bin);
  };
  // Hands over what was recorded since the last call, and forgets it.
  window.__syncDrain = () => {
    const frames = rec.frames, buffers = rec.buffers;
    rec.frames = [];
    rec.buffers = [];
    const grids = new Uint8Array(frames.reduce((n, f) => n + f.grid.length, 0));
    let o = 0;
    for (const f of frames) { grids.set(f.grid, o); o += f.grid.length; }
    return {
      frames: frames.map(f => [f.t, f.latency, f.raf]), grids: b64(grids),
      buffers: buffers.map(b => [b.when, b.rate, b64(new Uint8Array(b.samples.buffer))]),
    };
  };
}

// True once the demo waits for its click (its functions throw until the runtime is up).
const ready = () => { try { return Module._web_state_now() === 0; } catch (e) { return false; } };

async function installRecorder(page) {
  await page.addInitScript(`(${recorder})(${STEP}, ${TOP}, ${ROWS})`);
}

// Gathers what the page recorded, through `look` (an evaluation that is not a user gesture).
function collector(look) {
  const frames = [], buffers = [];
  return {
    frames, buffers,
    async drain() {
      const r = await look('window.__syncDrain()');
      const grids = Buffer.from(r.grids, 'base64');
      r.frames.forEach(([t, latency, raf], i) => frames.push({ t, latency, raf, grid: grids.subarray(i * GRID * 3, (i + 1) * GRID * 3) }));
      for (const [when, rate, data] of r.buffers) {
        const bytes = Buffer.from(data, 'base64');
        buffers.push({ when, rate, samples: new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2) });
      }
    },
  };
}

function readWav(file) {
  const b = fs.readFileSync(file);
  let o = 12;
  while (o + 8 <= b.length) {
    const id = b.toString('ascii', o, o + 4), size = b.readUInt32LE(o + 4);
    if (id === 'data') return new Int16Array(b.buffer.slice(b.byteOffset + o + 8, b.byteOffset + o + 8 + size));
    o += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// Where each buffer's samples lie in the capture's sound: next to the one before, or searched for.
function locateBuffers(buffers, wav) {
  const same = (s, at) => {
    if (at < 0 || at + s.length > wav.length) return false;
    for (let i = 0; i < s.length; i++) if (s[i] !== wav[at + i]) return false;
    return true;
  };
  let expected = 0, unfound = 0;
  for (const b of buffers) {
    b.at = -1;
    // Past the end of the capture's sound: not measured.
    if (expected + b.samples.length > wav.length) continue;
    if (same(b.samples, expected)) b.at = expected;
    else
      for (let at = 0; at + b.samples.length <= wav.length; at++)
        if (wav[at] === b.samples[0] && same(b.samples, at)) { b.at = at; break; }
    if (b.at < 0) unfound++;
    else expected = b.at + b.samples.length;
  }
  return unfound;
}

// The capture's sample (in ms of the demo) that the speaker plays at context time `t`; null when none does.
function heardAt(buffers, t) {
  let lo = 0, hi = buffers.length - 1, found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (buffers[mid].when <= t) { found = mid; lo = mid + 1; } else hi = mid - 1;
  }
  if (found < 0) return null;
  const b = buffers[found], into = (t - b.when) * b.rate;
  if (b.at < 0 || into >= b.samples.length) return null;
  return (b.at + into) * 1000 / b.rate;
}

// Grid pixels of a raw 320x240 RGB frame.
function rawGrid(frame) {
  const g = Buffer.alloc(GRID * 3);
  let n = 0;
  for (let y = STEP / 2; y < ROWS; y += STEP)
    for (let x = STEP / 2; x < W; x += STEP) {
      const i = ((TOP + y) * W + x) * 3;
      g[n++] = frame[i]; g[n++] = frame[i + 1]; g[n++] = frame[i + 2];
    }
  return g;
}

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < GRID * 3; i += 3)
    if (Math.abs(a[i] - b[i]) > TOLERANCE || Math.abs(a[i + 1] - b[i + 1]) > TOLERANCE || Math.abs(a[i + 2] - b[i + 2]) > TOLERANCE) n++;
  return n;
}

// The capture's grids up to `ms`, 2 ms apart, and its WAV.
function capture(program, dir, ms, outDir) {
  const seconds = Math.max(1, Math.min(1800, Math.ceil(ms / 1000)));
  const wav = path.join(outDir, 'sync_capture.wav');
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['--fps', String(CAPTURE_FPS), '--seconds', String(seconds), '--raw', '--wav', wav],
                        { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
    const frameBytes = W * H * 3, grids = [], frame = Buffer.alloc(frameBytes);
    let filled = 0;
    child.stdout.on('data', chunk => {
      for (let o = 0; o < chunk.length;) {
        const n = Math.min(frameBytes - filled, chunk.length - o);
        chunk.copy(frame, filled, o, o + n);
        filled += n;
        o += n;
        if (filled === frameBytes) {
          grids.push(rawGrid(frame));
          filled = 0;
        }
      }
    });
    child.on('error', reject);
    child.on('close', code => {
      if (code !== 0) return reject(new Error(`the capture ended with status ${code}`));
      resolve({ grids, wav: readWav(wav), frameMs: 1000 / CAPTURE_FPS });
    });
  });
}

const percentile = (values, p) => {
  if (!values.length) return NaN;
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};

// The figures: for every canvas frame that was heard, how far its picture is from the sound at that moment.
// A frame drawn in an animation frame reaches the screen about one frame interval later: the median time
// between the animation frames' timestamps (in seconds), or a 60 Hz display's when too few were recorded.
function frameInterval(frames) {
  const gaps = [];
  for (let i = 1; i < frames.length; i++) {
    const gap = frames[i].raf - frames[i - 1].raf;
    if (gap > 0 && gap < 100) gaps.push(gap);
  }
  return (gaps.length >= 10 ? percentile(gaps, 0.5) : 1000 / 60) / 1000;
}

function analyse(frames, buffers, cap, fromMs, toMs) {
  const unfound = locateBuffers(buffers, cap.wav);
  const { grids, frameMs } = cap;
  const cuts = [];
  for (let k = 1; k < grids.length; k++) if (differing(grids[k - 1], grids[k]) > CUT * GRID) cuts.push(k);
  const measured = [];
  // Each canvas frame is taken as seen when it is shown, one frame interval after its animation frame began.
  const interval = frameInterval(frames);
  for (const f of frames) {
    const heard = heardAt(buffers, f.t + interval - f.latency);
    if (heard === null || heard < fromMs || heard > toMs) continue;
    const lo = Math.max(0, Math.ceil((heard - WINDOW_MS) / frameMs)), hi = Math.min(grids.length - 1, Math.floor((heard + WINDOW_MS) / frameMs));
    if (hi < lo) continue;
    const d = [];
    let best = Infinity;
    for (let k = lo; k <= hi; k++) { d.push(differing(f.grid, grids[k])); best = Math.min(best, d[d.length - 1]); }
    const m = { t: f.t, heard, best: best / GRID, grid: f.grid };
    if (best > 0.3 * GRID) {
      m.unmatched = true;
      measured.push(m);
      if (process.env.SYNC_DEBUG) console.log(`unmatched: heard ${heard.toFixed(1)} ms, ${best} of ${GRID} differ`);
      continue;
    }
    // Of the capture frames that match as well as the best, the one nearest the heard moment, and the run
    // of equally good frames around it (a still picture matches a long run, so it says nothing).
    let near = -1;
    for (let k = lo; k <= hi; k++) if (d[k - lo] <= best + SLACK * GRID && (near < 0 || Math.abs(k * frameMs - heard) < Math.abs(near * frameMs - heard))) near = k;
    let a = near, b = near;
    while (a > lo && d[a - 1 - lo] <= best + SLACK * GRID) a--;
    while (b < hi && d[b + 1 - lo] <= best + SLACK * GRID) b++;
    m.shown = near * frameMs;
    m.lead = near * frameMs - heard;
    m.run = (b - a) * frameMs;
    measured.push(m);
  }
  const matched = measured.filter(m => !m.unmatched);
  const nearCut = m => cuts.some(k => Math.abs(k * frameMs - m.heard) < 60 || Math.abs(k * frameMs - m.shown) < 60);
  const animationFrames = matched.filter(m => m.run <= 20 && !nearCut(m)), animation = animationFrames.map(m => m.lead);
  const worstFrame = animationFrames.reduce((w, m) => !w || Math.abs(m.lead) > Math.abs(w.lead) ? m : w, null);
  // Frames heard near a cut, by the same rule: the picture a frame shows against the sound of its moment.
  const atCuts = matched.filter(m => m.run <= 20 && nearCut(m)).map(m => m.lead);
  // A scene change on its own (no other cut for a second before it or 200 ms after): the first frame that
  // looks more like the pictures after the cut than like those before it, against its sound.
  const changes = [];
  const side = (m, lo, hi) => {
    let best = Infinity;
    for (let k = Math.max(0, lo); k <= Math.min(grids.length - 1, hi); k++) best = Math.min(best, differing(m.grid, grids[k]));
    return best;
  };
  for (let c = 0; c < cuts.length; c++) {
    const k = cuts[c], at = k * frameMs;
    const before = c > 0 ? cuts[c - 1] : -Infinity, after = c + 1 < cuts.length ? cuts[c + 1] : Infinity;
    if ((k - before) * frameMs < 1000 || (after - k) * frameMs < 200 || at < fromMs + WINDOW_MS || at > toMs - 100) continue;
    const around = measured.filter(m => m.heard > at - WINDOW_MS && m.heard < at + 100);
    const isNew = m => side(m, k, Math.min(after - 1, k + WINDOW_MS / frameMs)) < side(m, k - WINDOW_MS / frameMs, k - 1);
    let i = around.length;
    while (i > 0 && isNew(around[i - 1])) i--;
    if (i === around.length || i === 0) { changes.push({ at, first: NaN, before: NaN, error: Infinity }); continue; }
    // In step when the new scene comes on the first frame shown after its sample is heard: the frame before
    // was heard before the sample, the first one at or after it. Otherwise the error is how early the first
    // frame came, or how late the frame before was that should already have shown it.
    const first = around[i].heard - at, previous = around[i - 1].heard - at;
    changes.push({ at, first, before: previous, error: first < 0 ? first : previous >= 0 ? previous : 0 });
  }
  const gaps = [];
  for (let i = 1; i < measured.length; i++) gaps.push(measured[i].heard - measured[i - 1].heard);
  const worst = values => values.reduce((w, v) => Math.abs(v) > Math.abs(w) ? v : w, 0);
  return {
    interval: interval * 1000,
    pacing: { median: percentile(gaps, 0.5), p99: percentile(gaps, 0.99) },
    frames: measured.length, unmatched: measured.length - matched.length, unfoundBuffers: unfound, buffers: buffers.length,
    animation: { frames: animation.length, median: percentile(animation, 0.5), p05: percentile(animation, 0.05),
                 p95: percentile(animation, 0.95), worst: worst(animation), worstAt: worstFrame ? worstFrame.heard : NaN },
    atCuts: { frames: atCuts.length, median: percentile(atCuts, 0.5), p05: percentile(atCuts, 0.05),
              p95: percentile(atCuts, 0.95), worst: worst(atCuts) },
    cuts: cuts.length, changes, worstChange: worst(changes.map(c => c.error)),
  };
}

function describe(r) {
  const f = v => Number.isFinite(v) ? `${v >= 0 ? '+' : ''}${v.toFixed(1)}` : String(v);
  return [
    `${r.frames} canvas frames heard as shown, ${r.interval.toFixed(1)} ms after their animation frame (${r.unmatched} found nowhere near), ` +
      `${r.buffers} audio buffers (${r.unfoundBuffers} not in the capture's sound); ` +
      `the heard moment moves ${r.pacing.median.toFixed(1)} ms from frame to frame (median; 99%: ${r.pacing.p99.toFixed(1)} ms)`,
    `animation, picture ahead of sound (ms) over ${r.animation.frames} frames: median ${f(r.animation.median)}, ` +
      `5% ${f(r.animation.p05)}, 95% ${f(r.animation.p95)}, worst ${f(r.animation.worst)} (heard at ${(r.animation.worstAt / 1000).toFixed(2)} s)`,
    `frames within 60 ms of one of the ${r.cuts} cuts, picture ahead of sound (ms) over ${r.atCuts.frames} frames: ` +
      `median ${f(r.atCuts.median)}, 5% ${f(r.atCuts.p05)}, 95% ${f(r.atCuts.p95)}, worst ${f(r.atCuts.worst)}`,
    `scene changes, the new scene's first frame heard after its sample (ms): ` +
      r.changes.map(c => `${(c.at / 1000).toFixed(2)} s: ${f(c.first)}`).join(', '),
    `scene changes out of step (ms; - early, + late, 0 on the first frame after): ` +
      r.changes.map(c => f(c.error)).join(', ') + ` (worst ${f(r.worstChange)})`,
  ].join('\n');
}

// Serves the files of `dir` (and nothing outside it) on a free loopback port; resolves to the server.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.data': 'application/octet-stream', '.png': 'image/png' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Plays the page from a real click until `toMs` of the demo was heard (or it ended) and measures it.
async function measure({ browser, url, captureProgram, captureDir, outDir, fromMs = 0, toMs = Infinity, log = () => {} }) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
  await installRecorder(page);
  const cdp = await page.context().newCDPSession(page);
  const look = async expression => {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  await page.goto(url);
  await page.waitForFunction(ready, null, { timeout: 30000 });
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const rec = collector(look);
  let ended = 0, lastLog = 0;
  for (;;) {
    await new Promise(r => setTimeout(r, 1000));
    await rec.drain();
    const state = await look('Module._web_state_now()');
    const last = rec.frames.length ? rec.frames[rec.frames.length - 1] : null;
    const heardMs = last && rec.buffers.length ? (last.t - rec.buffers[0].when) * 1000 : 0;
    if (heardMs - lastLog > 20000) { log(`  ${(heardMs / 1000).toFixed(0)} s played`); lastLog = heardMs; }
    if (heardMs > toMs + 500) break;
    if (state === 3 && ++ended > 2) break;
  }
  await page.close();
  const lastHeard = rec.buffers.length ? rec.buffers.length * rec.buffers[0].samples.length * 1000 / rec.buffers[0].rate : 0;
  const cap = await capture(captureProgram, captureDir, Math.min(toMs, lastHeard) + WINDOW_MS + 1000, outDir);
  return analyse(rec.frames, rec.buffers, cap, fromMs, toMs);
}

module.exports = { ready, measure, describe, serve, installRecorder, collector, capture, analyse };

if (require.main === module) {
  const args = process.argv.slice(2);
  const toAt = args.indexOf('--to');
  const toMs = toAt >= 0 ? Number(args.splice(toAt, 2)[1]) : Infinity;
  const [pageDir, captureProgram, captureDir, outDir] = args;
  const { chromium } = require('playwright-core');
  (async () => {
    const server = await serve(path.resolve(pageDir));
    const browser = await chromium.launch({
      executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
      args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const r = await measure({ browser, url: `http://127.0.0.1:${server.address().port}/`, captureProgram: path.resolve(captureProgram),
                              captureDir: path.resolve(captureDir), outDir: path.resolve(outDir), toMs, log: console.log });
    console.log(describe(r));
    await browser.close();
    server.close();
  })().catch(e => { console.log(`FAIL ${e.stack || e}`); process.exit(1); });
}
