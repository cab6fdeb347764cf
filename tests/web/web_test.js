// The browser test: serves the built page, plays it in headless Chromium and checks what a person would see.
//
//   node web_test.js PAGE_DIR CAPTURE_PROGRAM CAPTURE_DIR OUT_DIR
//
// PAGE_DIR holds index.html and its files; CAPTURE_PROGRAM is the desktop's capture program, run in
// CAPTURE_DIR (where its data/ is) for the frames to compare with; OUT_DIR receives page.png and failures.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');
const sync = require('./sync_measure');

const [pageDir, captureProgram, captureDir, outDir] = process.argv.slice(2);
const W = 320, H = 240, TOP = 20, ROWS = 200;
// Times after the first row (ms) at which the page's screen is compared with the desktop's: the title, the
// title rings, the growing line drawing and the kaleidoscope, each well inside its scene.
const SAMPLE_MS = [5000, 21000, 40000, 60000];
// The page draws the moment being heard, as the capture draws the moment of its own frame; a scene's own
// clock starts on the frame that first shows it, which comes up to a frame late, and the silent device's
// ticks run by the frame loop. So each page frame is matched against the desktop's frames of the 200 ms
// around its time.
const WINDOW_MS = 200, WINDOW_STEP = 10;
// The stretch of the demo whose sync is measured: the title and its first cuts to the music.
const SYNC_TO_MS = 30000, SYNC_LIMIT_MS = 17;
// Two screens agree on a pixel when every component is within 8: the desktop's pixels pass through 16 bits
// (5 or 6 bits a component, widened by repeating the top bits), the page's keep all 8.
const TOLERANCE = 8;
const MIN_AGREEMENT = 0.9;

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

const serve = sync.serve;

// The fraction of the 320x200 picture in which two RGBA or RGB screens of 320x240 agree.
function agreement(page, desktop, desktopStride) {
  let same = 0;
  for (let y = TOP; y < TOP + ROWS; y++)
    for (let x = 0; x < W; x++) {
      const a = (y * W + x) * 4, b = (y * W + x) * desktopStride;
      if (Math.abs(page[a] - desktop[b]) <= TOLERANCE && Math.abs(page[a + 1] - desktop[b + 1]) <= TOLERANCE &&
          Math.abs(page[a + 2] - desktop[b + 2]) <= TOLERANCE)
        same++;
    }
  return same / (W * ROWS);
}

// The desktop's frames at the given ms after the first row, from its capture on a 1000 fps virtual clock
// (so frame n is drawn at n ms), as PPM files in a folder of their own.
function desktopFrames(times) {
  const sorted = [...new Set(times)].sort((a, b) => a - b);
  const dir = fs.mkdtempSync(path.join(outDir, 'desktop-'));
  execFileSync(captureProgram, ['--fps', '1000', '--frames-at', sorted.join(','), '--out', dir, '--wav', path.join(dir, 'sound.wav')],
               { cwd: captureDir, stdio: ['ignore', 'ignore', 'inherit'] });
  const frames = new Map();
  for (const t of sorted) {
    const ppm = fs.readFileSync(path.join(dir, `frame_${String(t).padStart(5, '0')}.ppm`));
    frames.set(t, ppm.subarray(ppm.length - W * H * 3));
  }
  fs.rmSync(dir, { recursive: true });
  return frames;
}

// The canvas's pixels with the time and music position of the frame they show, read in one go.
const grab = `() => {
  const c = document.getElementById('canvas'), d = c.getContext('2d').getImageData(0, 0, ${W}, ${H}).data;
  let bin = '';
  for (let i = 0; i < d.length; i += 8192) bin += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
  return { tid: Module._web_tid(), position: Module._web_position(), pixels: btoa(bin) };
}`;

const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const chromiumArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// The canvas: 320x240, pixelated, shown at the largest whole number of device pixels a demo pixel that fits
// the window (less the title, the line under the screen and the credits) or, in full screen, the screen.
async function checkScale(look, what, full = false) {
  const c = await look(`(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    let around = 0;
    const gap = parseFloat(getComputedStyle(document.body).rowGap) || 0;
    for (const e of document.body.children) if (e.id !== 'stage' && e.tagName !== 'SCRIPT') around += e.getBoundingClientRect().height + gap;
    return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, x: r.x + r.width / 2, y: r.y + r.height / 2,
             rendering: getComputedStyle(c).imageRendering, ratio: devicePixelRatio, innerW: innerWidth, innerH: innerHeight, around,
             inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.01 && r.bottom <= innerHeight + 0.01 }; })()`);
  const n = c.cssW * c.ratio / W, wholeScale = Math.abs(n - Math.round(n)) < 0.01 && Math.abs(c.cssH * c.ratio / H - n) < 0.01;
  const roomW = c.innerW, roomH = full ? c.innerH : c.innerH - c.around;
  const next = Math.round(n) + 1, largest = next * W / c.ratio > roomW || next * H / c.ratio > roomH;
  check(c.w === W && c.h === H && c.rendering === 'pixelated' && wholeScale && n >= 1 && c.inside && largest,
        `${what} the ${c.w}x${c.h} canvas is ${c.cssW.toFixed(2)}x${c.cssH.toFixed(2)} css pixels in a ${c.innerW}x${c.innerH} window: ` +
        `${n.toFixed(2)} device pixels a pixel, ${c.rendering}${c.inside ? '' : ', not inside the window'}${largest ? '' : ', not the largest that fits'}`);
  return c;
}

async function main() {
  const server = await serve(path.resolve(pageDir));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
  const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', e => errors.push(e.message));
  page.on('requestfailed', r => errors.push(`${r.url()}: ${r.failure().errorText}`));
  // Every AudioContext the page makes is kept where the test can see its state.
  await page.addInitScript(() => {
    const Original = window.AudioContext;
    window.__audioContexts = [];
    window.AudioContext = function (...args) {
      const context = new Original(...args);
      window.__audioContexts.push(context);
      return context;
    };
    window.AudioContext.prototype = Original.prototype;
  });
  // Playwright's evaluate counts as a user gesture, which would let audio start without a click; the
  // browser's own protocol reads the page without one.
  const cdp = await page.context().newCDPSession(page);
  async function look(expression) {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  }
  const status = () => look(`({ state: Module._web_state_now(), position: Module._web_position(), tid: Module._web_tid(),
    frames: Module._web_frames(), frameMs: Module._web_frame_ms(), notice: document.getElementById('notice').textContent,
    audio: window.__audioContexts.map(c => c.state), audioTime: window.__audioContexts.map(c => c.currentTime),
    activated: navigator.userActivation.hasBeenActive })`);
  async function waitFor(test, what, ms) {
    const end = Date.now() + ms;
    for (;;) {
      const s = await status().catch(() => null);
      if (s && test(s)) return s;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s)}`);
      await new Promise(r => setTimeout(r, 50));
    }
  }

  await sync.installRecorder(page);
  await page.goto(url);
  let s = await waitFor(s => s.state === 0, 'the click-to-start state', 30000);
  const canvas = await checkScale(look, 'at a device pixel ratio of 1');
  const icon = await look(`(() => { const l = document.querySelector('link[rel~=icon]'); return l ? l.href : ''; })()`);
  const iconFile = !icon.startsWith(url) ? { status: 0, body: Buffer.alloc(0) } : await new Promise(resolve => http.get(icon, res => {
    const parts = [];
    res.on('data', d => parts.push(d));
    res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(parts) }));
  }).on('error', () => resolve({ status: 0, body: Buffer.alloc(0) })));
  const png = iconFile.body;
  check(iconFile.status === 200 && png.length > 24 && png.subarray(1, 4).toString() === 'PNG' && png.readUInt32BE(16) >= 16,
        `the page's icon ${icon.replace(url, '')} is a PNG beside the page (status ${iconFile.status}, ${png.length} bytes, ` +
        `${png.length > 24 ? png.readUInt32BE(16) + 'x' + png.readUInt32BE(20) : '?'})`);

  // Before any click: the page waits, nothing plays, and the test itself has not given it a gesture.
  await new Promise(r => setTimeout(r, 1500));
  s = await status();
  check(s.state === 0 && s.notice === 'click to start', `before the first click the page says "${s.notice}"`);
  check(!s.audio.includes('running') && s.frames === 0,
        `before the first click no audio runs and no frame is drawn (audio ${JSON.stringify(s.audio)}, frames ${s.frames})`);
  check(!s.activated, 'the page has had no user gesture before the click');
  // Under the call to start, the demo's own first frame.
  const poster = await look(`(${grab})()`);
  poster.pixels = Buffer.from(poster.pixels, 'base64');
  poster.tid = 0;
  poster.what = 'poster before the click';
  let lit = 0;
  for (let i = 0; i < poster.pixels.length; i += 4) if (poster.pixels[i] + poster.pixels[i + 1] + poster.pixels[i + 2] > 48) lit++;
  check(lit > W * ROWS / 2, `under "click to start" the canvas shows a picture (${(100 * lit / (W * H)).toFixed(0)}% of it lit)`);
  const recording = sync.collector(look);

  // The first click starts the music and its clock.
  await page.mouse.click(canvas.x, canvas.y);
  s = await waitFor(s => s.state === 2 && s.frames > 0, 'the demo to play', 15000);
  check(s.audio.length === 1 && s.audio[0] === 'running', `after the click one AudioContext is running (${JSON.stringify(s.audio)})`);
  check(await look(`(document.getElementById('line') || {}).textContent`) === '', 'with sound playing the page has nothing to say');
  check(s.tid < 1000 && s.position >= 0 && s.position < 10,
        `the first frames come at the start of the music (tid ${s.tid} ms, position ${s.position})`);
  const t0 = Date.now(), first = s;

  // The screen at the sample times, each with the time and music position it was drawn for.
  const samples = [];
  let previous = null, changes = 0;
  for (const at of SAMPLE_MS) {
    await waitFor(s => s.tid >= at, `tid ${at}`, at + 20000);
    await recording.drain();
    const shot = await look(`(${grab})()`);
    shot.pixels = Buffer.from(shot.pixels, 'base64');
    if (previous && !previous.equals(shot.pixels)) changes++;
    previous = shot.pixels;
    samples.push(shot);
    if (at === SAMPLE_MS[SAMPLE_MS.length - 1]) await page.screenshot({ path: path.join(outDir, 'page.png') });
  }
  s = await status();
  check(changes === SAMPLE_MS.length - 1, `the screen changes over time (${changes} of ${SAMPLE_MS.length - 1} samples differ)`);
  const played = s, fps = (s.frames - first.frames) * 1000 / (s.tid - first.tid), perFrame = s.frameMs / s.frames;
  check(s.audioTime[0] > (Date.now() - t0) / 1000 - 2, `the audio clock runs with the wall clock (${s.audioTime[0].toFixed(1)} s)`);

  // A second click ends the demo; the page says so, draws no more and offers to play again.
  await page.mouse.click(canvas.x, canvas.y);
  s = await waitFor(s => s.state === 3, 'the end after the second click', 5000);
  const ended = s;
  await new Promise(r => setTimeout(r, 500));
  s = await status();
  check(s.frames === ended.frames && s.position === ended.position,
        `after the second click no frame is drawn and the music stands (frames ${ended.frames} -> ${s.frames}, position ${s.position})`);
  check(/click to play again/.test(s.notice), `the page says "${s.notice}"`);
  await page.mouse.click(canvas.x, canvas.y);
  s = await waitFor(s => s.state === 2 && s.frames > 0, 'the demo to play again', 15000);
  check(s.position < 10 && s.tid < 1000, `a third click plays it again from the start (tid ${s.tid} ms, position ${s.position})`);
  // The keys do what a click does.
  await waitFor(s => s.tid > 300, 'the demo to play on', 5000);
  await page.keyboard.press('Enter');
  s = await waitFor(s => s.state === 3, 'the end after Enter', 5000);
  check(/click to play again/.test(s.notice), `Enter ends the demo ("${s.notice}")`);
  await page.keyboard.press('Space');
  s = await waitFor(s => s.state === 2 && s.frames > 0, 'the demo to play after Space', 15000);
  check(s.position < 10 && s.tid < 1000, `Space plays it again from the start (tid ${s.tid} ms, position ${s.position})`);
  await waitFor(s => s.tid > 300, 'the demo to play on', 5000);
  await page.keyboard.press('Space');
  s = await waitFor(s => s.state === 3, 'the end after Space', 5000);
  check(s.state === 3, 'Space ends it as well');
  await page.close();

  // Picture and sound of the first stretch of the demo, from the canvas and the buffers handed to Web Audio.
  const figures = sync.analyse(recording.frames, recording.buffers,
                               await sync.capture(captureProgram, captureDir, SYNC_TO_MS + 1000, outDir), 0, SYNC_TO_MS);
  console.log(sync.describe(figures).replace(/^/gm, '     '));
  const inStep = figures.changes.filter(c => Number.isFinite(c.error));
  check(figures.unfoundBuffers === 0 && figures.buffers > 0 && figures.unmatched <= figures.frames / 100,
        `each buffer handed to Web Audio is the capture's sound (${figures.unfoundBuffers} of ${figures.buffers} not) and each canvas ` +
        `frame is one of its frames (${figures.unmatched} of ${figures.frames} not)`);
  check(figures.animation.frames > 300 && Math.abs(figures.animation.worst) <= SYNC_LIMIT_MS,
        `the animation keeps within ${SYNC_LIMIT_MS} ms of the sound over ${(SYNC_TO_MS / 1000).toFixed(0)} s ` +
        `(worst ${figures.animation.worst.toFixed(1)} ms over ${figures.animation.frames} frames)`);
  check(inStep.length >= 2 && inStep.length === figures.changes.length && Math.abs(figures.worstChange) <= SYNC_LIMIT_MS,
        `each scene change comes within ${SYNC_LIMIT_MS} ms of its sound (${figures.changes.length} changes, worst ${figures.worstChange.toFixed(1)} ms)`);
  // How late the new scene shows after its sample, as the viewer sees it: the median over the first three.
  const firstThree = figures.changes.slice(0, 3).map(c => c.first);
  const lateMedian = firstThree.length === 3 ? [...firstThree].sort((x, y) => x - y)[1] : NaN;
  check(Math.abs(figures.animation.median) <= SYNC_LIMIT_MS && Math.abs(lateMedian) <= SYNC_LIMIT_MS,
        `as shown, the motion (median ${figures.animation.median.toFixed(1)} ms over the frames) and the first three scene ` +
        `changes (median ${Number.isFinite(lateMedian) ? lateMedian.toFixed(1) : lateMedian} ms after their sound) are within ${SYNC_LIMIT_MS} ms`);


  // Without Web Audio the demo plays on the silent device, whose ticks the frame loop runs by the clock:
  // the screen must still keep to the music's time.
  const quiet = await browser.newPage({ viewport: { width: 1000, height: 720 } });
  const quietMessages = [];
  // Chromium's hint that canvas readbacks could be faster is not the page's to answer.
  quiet.on('console', m => {
    if ((m.type() === 'error' || m.type() === 'warning') && !/willReadFrequently/.test(m.text())) quietMessages.push(m.text());
  });
  quiet.on('pageerror', e => quietMessages.push(e.message));
  await quiet.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; });
  await quiet.goto(url);
  await quiet.waitForFunction(sync.ready, null, { timeout: 30000 });
  await quiet.mouse.click(canvas.x, canvas.y);
  await quiet.waitForFunction(() => Module._web_tid() >= 5000 && Module._web_state_now() === 2, null, { timeout: 20000 });
  const silentShot = await quiet.evaluate(`(${grab})()`);
  silentShot.pixels = Buffer.from(silentShot.pixels, 'base64');
  silentShot.silent = true;
  const quietLine = await quiet.evaluate(() => (document.getElementById('line') || {}).textContent);
  check(quietMessages.length === 1 && /no sound/.test(quietMessages[0]) && /playing on without it/.test(quietLine),
        `without Web Audio the page says only that it plays without sound ("${quietLine}"; ${quietMessages.join(' | ')})`);
  await quiet.close();

  // Sound the browser holds back: a context that stays suspended, as under an autoplay policy the page was
  // started without a gesture of the user's (a synthetic click). The page says so once and plays on in time.
  const strict = await chromium.launch({ executablePath: chromiumPath, args: [...chromiumArgs, '--autoplay-policy=document-user-activation-required'] });
  const blocked = await strict.newPage({ viewport: { width: 1000, height: 720 } });
  const blockedMessages = [];
  // Chromium says on its own that it held the context back; the page's own messages are what counts.
  blocked.on('console', m => {
    if ((m.type() === 'error' || m.type() === 'warning') && !/willReadFrequently|AudioContext was not allowed/.test(m.text()))
      blockedMessages.push(m.text());
  });
  blocked.on('pageerror', e => blockedMessages.push(e.message));
  await blocked.goto(url);
  // Playwright's own evaluations would be gestures: everything here goes through the browser's protocol.
  const blockedCdp = await blocked.context().newCDPSession(blocked);
  const blockedLook = async expression => {
    const r = await blockedCdp.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  const blockedWait = async (expression, ms) => {
    for (const end = Date.now() + ms; !(await blockedLook(expression).catch(() => false));) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
      await new Promise(r => setTimeout(r, 50));
    }
  };
  await blockedWait(`(${sync.ready})()`, 30000);
  await blockedLook(`document.getElementById('canvas').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }))`);
  await blockedWait(`Module._web_state_now() === 2 && Module._web_tid() >= 5000`, 30000);
  const blockedShot = await blockedLook(`(${grab})()`);
  const blockedAudio = await blockedLook(`navigator.userActivation.hasBeenActive`);
  blockedShot.pixels = Buffer.from(blockedShot.pixels, 'base64');
  blockedShot.what = 'page with blocked sound';
  const blockedSays = await blockedLook(`(() => { const l = document.getElementById('line');
    return { line: l && l.textContent, shown: !!l && l.getBoundingClientRect().height > 0, state: document.body.dataset.state }; })()`);
  check(blockedSays.shown && blockedSays.line === 'sound is blocked by the browser; playing on without it' &&
        blockedMessages.length === 1 && /sound is blocked/.test(blockedMessages[0]),
        `with sound blocked the page says "${blockedSays.line}" and nothing else (${blockedMessages.join(' | ')})`);
  check(blockedShot.position > 0 && blockedSays.state === '2' && !blockedAudio,
        `with sound blocked the demo plays on (tid ${blockedShot.tid} ms, position ${blockedShot.position})`);
  await strict.close();

  // Opened from a file, the page cannot read its own data: it says how to serve the folder it is in, with a
  // command that needs nothing of the source tree.
  const fromFile = await browser.newPage();
  await fromFile.goto('file://' + path.resolve(pageDir, 'index.html'));
  const fileNotice = await fromFile.waitForFunction(() => /python3 -m http\.server/.test(document.getElementById('notice').textContent), null, { timeout: 10000 })
    .then(() => fromFile.evaluate(() => document.getElementById('notice').textContent)).catch(() => '');
  check(/http:\/\/127\.0\.0\.1:8000\//.test(fileNotice) && !/tools\//.test(fileNotice), `opened from a file the page says "${fileNotice}"`);
  await fromFile.close();

  // The scale at other pixel ratios, on a phone, after a resize and a rotation, and full screen by either name.
  const screens = [
    { what: 'at a device pixel ratio of 1.25', viewport: { width: 1000, height: 720 }, deviceScaleFactor: 1.25, resize: { width: 700, height: 560 } },
    { what: 'at a device pixel ratio of 2', viewport: { width: 1000, height: 720 }, deviceScaleFactor: 2, fullscreen: 'requestFullscreen' },
    { what: 'on a phone', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      resize: { width: 844, height: 390 }, fullscreen: 'webkitRequestFullscreen' },
  ];
  for (const screen of screens) {
    const context = await browser.newContext({ viewport: screen.viewport, deviceScaleFactor: screen.deviceScaleFactor,
                                               isMobile: !!screen.isMobile, hasTouch: !!screen.hasTouch });
    if (screen.fullscreen === 'webkitRequestFullscreen')
      await context.addInitScript(() => {
        // A browser that knows full screen only by its prefixed names.
        delete Element.prototype.requestFullscreen;
        delete Document.prototype.exitFullscreen;
        delete Document.prototype.fullscreenElement;
      });
    const p = await context.newPage();
    await p.goto(url);
    await p.waitForFunction(sync.ready, null, { timeout: 30000 });
    const lookHere = e => p.evaluate(e);
    await checkScale(lookHere, screen.what);
    if (screen.resize) {
      await p.setViewportSize(screen.resize);
      await p.waitForTimeout(100);
      await checkScale(lookHere, `${screen.what} after the window became ${screen.resize.width}x${screen.resize.height}`);
    }
    if (screen.fullscreen) {
      await p.click('#full');
      const full = await p.waitForFunction(() => {
        const f = document.fullscreenElement || document.webkitFullscreenElement;
        return f && f.id === 'stage' ? f.id : null;
      }, null, { timeout: 5000 }).then(() => true).catch(() => false);
      check(full, `${screen.what} the full-screen button puts the stage in full screen by ${screen.fullscreen}`);
      if (full) {
        await p.waitForTimeout(100);
        await checkScale(lookHere, `${screen.what} in full screen`, true);
        await p.keyboard.press('f');
        const left = await p.waitForFunction(() => !(document.fullscreenElement || document.webkitFullscreenElement), null, { timeout: 5000 })
          .then(() => true).catch(() => false);
        check(left, `${screen.what} F leaves full screen`);
      }
    }
    await context.close();
  }

  // The same moments on the desktop: each page frame must agree with a desktop frame of its own time, and
  // more closely than with any frame of the other samples' times.
  const compared = [...samples, silentShot, blockedShot, poster];
  const times = [];
  for (const sm of compared)
    for (let t = sm.tid - WINDOW_MS / 2; t <= sm.tid + WINDOW_MS / 2; t += WINDOW_STEP) if (t >= 0) times.push(t);
  const desktop = desktopFrames(times);
  const best = (sm, other) => {
    let b = { agreement: -1, t: -1 };
    for (let t = other.tid - WINDOW_MS / 2; t <= other.tid + WINDOW_MS / 2; t += WINDOW_STEP) {
      if (t < 0) continue;
      const a = agreement(sm.pixels, desktop.get(t), 3);
      if (a > b.agreement) b = { agreement: a, t };
    }
    return b;
  };
  for (const sm of compared) {
    const own = best(sm, sm);
    const rival = Math.max(...samples.filter(o => Math.abs(o.tid - sm.tid) > 2000).map(o => best(sm, o).agreement));
    check(own.agreement >= MIN_AGREEMENT && own.agreement > rival,
          `the ${sm.what || (sm.silent ? 'silent page' : 'page')} at tid ${sm.tid} ms (position ${sm.position}) shows the desktop's frame of ${own.t} ms: ` +
          `${(100 * own.agreement).toFixed(1)}% of pixels agree, ${(100 * rival).toFixed(1)}% at best with other moments`);
    if (own.agreement < MIN_AGREEMENT) {
      const ppm = (pixels, stride) => {
        const out = Buffer.alloc(W * H * 3);
        for (let i = 0; i < W * H; i++) for (let c = 0; c < 3; c++) out[3 * i + c] = pixels[stride * i + c];
        return Buffer.concat([Buffer.from(`P6\n${W} ${H}\n255\n`), out]);
      };
      fs.writeFileSync(path.join(outDir, `page_${sm.tid}.ppm`), ppm(sm.pixels, 4));
      fs.writeFileSync(path.join(outDir, `desktop_${own.t}.ppm`), ppm(desktop.get(own.t), 3));
    }
  }

  check(errors.length === 0, `no uncaught error and no console error${errors.length ? ': ' + errors.join(' | ') : ''}`);
  console.log(`benchmark: ${fps.toFixed(1)} frames per second in headless Chromium over ${(played.tid / 1000).toFixed(0)} s ` +
              `of the demo; a frame takes ${perFrame.toFixed(2)} ms to draw and present, room for ${(1000 / perFrame).toFixed(0)} a second`);
  await browser.close();
  server.close();
}

main().then(() => {
  console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
  process.exit(failures ? 1 : 0);
}, e => {
  console.log(`FAIL ${e.stack || e}`);
  process.exit(1);
});
