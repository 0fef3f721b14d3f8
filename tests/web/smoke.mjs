// The web page in Debian's headless Chromium: serves FOLDER on a free port of 127.0.0.1, opens the page,
// waits for the game's first frame and checks that the canvas shows a table, that Tab plays the next
// shipped table, that holding each arrow key changes the pixels where the flippers are (and letting go
// changes them back), that no console error and no WebGL error came, and that the per-user files come back
// after a reload of the page; that PrintScreen offers a PNG download of the frame, that Escape (the game's
// quit key) and hiding the page pause the game rather than end it, that ?table=NAME plays that shipped
// table and shows the loader's errors for a name that does not load, and that a chosen table file plays
// while a dropped broken one shows its errors on the page. Saves the first frame and the frame with the flippers up as PNG files into
// OUT (default FOLDER). With DESKTOP_TGA, the desktop's frame of the same state (pinclimb-sim --frame of
// the table waiting for its first ball), the first frame must match it but for at most 1 % of the pixels.
// Also, each in a browser profile of its own: the test hooks are in the test build only (FOLDER/test/,
// served under /test/); its scripted game ends in the web's golden state; that game's best score and high
// score (initials typed) survive a reload and a second tab's game; a flipper key makes sound samples reach
// the audio output; a gamepad's shoulder buttons swing the bats through SDL's game controller.
// Prints one line per check and "N passed, N failed" last; exits 1 on a failure.
//   node smoke.mjs FOLDER [OUT [DESKTOP_TGA]]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import os from 'node:os';
import puppeteer from 'puppeteer-core';

const folder = path.resolve(process.argv[2] || 'BUILD-web');
const out = path.resolve(process.argv[3] || folder);
const desktopTga = process.argv[4] || '';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
// The frame's size: the viewport leaves the canvas exactly that big under the line of keys.
const frameWidth = 800;
const frameHeight = 600;
const firstFrameTimeoutMs = 60000;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

// Files of the folder only: no path leaves it.
function serve() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname).replace(/^\/+/, '');
    name = testBuildFile(name);
    const file = path.resolve(folder, name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(file);
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A PNG from the browser's screenshot as RGBA rows (8-bit RGB or RGBA, not interlaced, as Chromium writes it).
function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const chunk = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      if (chunk[8] !== 8 || chunk[12] !== 0 || (chunk[9] !== 2 && chunk[9] !== 6))
        throw new Error('unexpected PNG format');
      channels = chunk[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') data.push(chunk);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (line[x] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      pixels[(y * width + x) * 4] = line[x * channels];
      pixels[(y * width + x) * 4 + 1] = line[x * channels + 1];
      pixels[(y * width + x) * 4 + 2] = line[x * channels + 2];
      pixels[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, pixels };
}

// A TGA file as pinclimb-sim writes it (true colour, plain or run-length encoded) as RGBA rows, top first.
function decodeTga(buffer) {
  const idLength = buffer[0], type = buffer[2];
  const width = buffer.readUInt16LE(12), height = buffer.readUInt16LE(14);
  const bytes = buffer[16] / 8, topFirst = (buffer[17] & 0x20) !== 0;
  if ((type !== 2 && type !== 10) || (bytes !== 3 && bytes !== 4)) throw new Error('unexpected TGA format');
  const count = width * height;
  const source = Buffer.alloc(count * bytes);
  let at = 18 + idLength;
  if (type === 2) buffer.copy(source, 0, at, at + source.length);
  else {
    let filled = 0;
    while (filled < source.length) {
      const header = buffer[at++];
      const run = (header & 0x7f) + 1;
      if (header & 0x80) {
        for (let i = 0; i < run; ++i) buffer.copy(source, filled + i * bytes, at, at + bytes);
        at += bytes;
      } else {
        buffer.copy(source, filled, at, at + run * bytes);
        at += run * bytes;
      }
      filled += run * bytes;
    }
  }
  const pixels = Buffer.alloc(count * 4);
  for (let y = 0; y < height; ++y) {
    const row = topFirst ? y : height - 1 - y;
    for (let x = 0; x < width; ++x) {
      const from = (row * width + x) * bytes, to = (y * width + x) * 4;
      pixels[to] = source[from + 2];
      pixels[to + 1] = source[from + 1];
      pixels[to + 2] = source[from];
      pixels[to + 3] = 255;
    }
  }
  return { width, height, pixels };
}

// The pixels that differ between two frames, and the box around them.
function difference(a, b) {
  let count = 0, left = a.width, top = a.height, right = -1, bottom = -1;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x) {
      const i = (y * a.width + x) * 4;
      if (Math.abs(a.pixels[i] - b.pixels[i]) + Math.abs(a.pixels[i + 1] - b.pixels[i + 1]) +
          Math.abs(a.pixels[i + 2] - b.pixels[i + 2]) > 24) {
        ++count;
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  return { count, left, top, right, bottom };
}

function describeBox(d) {
  return d.count === 0 ? 'none' : `${d.count} px in x ${d.left}..${d.right}, y ${d.top}..${d.bottom}`;
}

let passed = 0, failed = 0;
function check(ok, text) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
  if (ok) ++passed;
  else ++failed;
}

// The page with the program's test build (FOLDER/test/pinclimb.js, .wasm and .data, see
// tools/web_test_hooks.h) is served under /test/: the same page, whose tests grant the game its updates and
// put the ball.
function testBuildFile(name) {
  const test = /^test\/(.*)$/.exec(name);
  if (!test) return name;
  const file = test[1] === '' ? 'index.html' : test[1];
  return /^pinclimb\.(js|wasm|data)$/.test(file) ? 'test/' + file : file;
}

const firstFrameShown = (page) => page.waitForFunction(
  'window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null', { timeout: firstFrameTimeoutMs, polling: 50 });

// A tab of a browser profile of its own (nothing kept from the other checks), its errors counted as the
// console's; setup runs in the page before its scripts.
async function freshTab(browser, errors, label, setup) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const watch = (tab, name) => {
    tab.on('console', (message) => {
      if (message.type() === 'error') errors.push(`${name}: ${message.text()}`);
    });
    tab.on('pageerror', (error) => errors.push(`${name}: ${String(error)}`));
  };
  watch(page, label);
  await page.setViewport({ width: frameWidth, height: frameHeight + 42, deviceScaleFactor: 1 });
  if (setup) await page.evaluateOnNewDocument(setup);
  return { context, page, watch };
}

// The test build's updates: runs the game to its update number `update` (the granted ones run in the
// following animation frames) and returns the number run.
const runTo = (page, update) => page.evaluate(async (update) => {
  Module._pinclimb_test_grant_updates(update - Module._pinclimb_test_updates_run() -
    Module._pinclimb_test_pending_updates());
  while (Module._pinclimb_test_pending_updates() > 0) await new Promise((resolve) => requestAnimationFrame(resolve));
  return Module._pinclimb_test_updates_run();
}, update);
const playState = (page) => page.evaluate(() => ({
  hash: Module.UTF8ToString(Module._pinclimb_test_state_hash()),
  text: Module.UTF8ToString(Module._pinclimb_test_state()),
}));
// A number of the state's text: an integer, or a real in C's exact hexadecimal form (%a).
function stateNumber(text, key) {
  const value = (new RegExp(`\\b${key}=(\\S+)`).exec(text) || [])[1];
  const real = /^(-?)0x([0-9a-f]+)(?:\.([0-9a-f]*))?p([+-]\d+)$/.exec(value || '');
  if (!real) return Number(value);
  const digits = real[3] || '';
  return (real[1] ? -1 : 1) * parseInt(real[2] + digits, 16) / 16 ** digits.length * 2 ** Number(real[4]);
}

// The web's golden replay: the built-in table from its first update, the flipper keys of the start of the
// desktop's recorded game (tests/tools/golden_input.txt) pressed through the page's keyboard at their
// updates, the ball put into play twice (the first is lost, the second is in play); the state of play after 800
// updates hashed. The hash is the web's own (the C library's sinf and cosf round otherwise than the
// desktop's); update it only on purpose, saying why in the commit.
const webGoldenHash = 'ef4e7598c016cb63';
const webGoldenUpdates = 800;
const webGoldenScript = ('1 right-down;15 right-up;48 left-down;60 ball 0 10 3 -20;62 left-up;112 right-down;' +
  '126 right-up;600 ball -4 10 0 -20;689 left-down;703 left-up')
  .split(';').map((line) => line.split(' ')).map(([update, event, ...args]) => [Number(update), event, args.map(Number)]);

async function playScript(page, script) {
  await page.focus('#canvas');
  for (const [update, event, args] of script) {
    await runTo(page, update - 1);
    if (event === 'ball') {
      if (!(await page.evaluate((args) => Module._pinclimb_test_put_ball(...args), args)))
        throw new Error(`no ball to put at update ${update}`);
    } else {
      const [side, way] = event.split('-');
      const key = side === 'left' ? 'ArrowLeft' : 'ArrowRight';
      await (way === 'down' ? page.keyboard.down(key) : page.keyboard.up(key));
    }
  }
}

// Ends the game on the test build: the ball put below the table until the last one is lost.
async function drainBalls(page) {
  for (let ball = 0; ball < 5; ++ball) {
    const { text } = await playState(page);
    if (stateNumber(text, 'games_over') > 0) return true;
    await page.evaluate(() => Module._pinclimb_test_put_ball(0, -500, 0, -10));
    await runTo(page, (await runTo(page, 0)) + 240);
  }
  return stateNumber((await playState(page)).text, 'games_over') > 0;
}

// The test hooks are in the test build only: the shipped program names none of them.
function checkHooksOnlyInTestBuild() {
  const shipped = fs.readFileSync(path.join(folder, 'pinclimb.js'), 'latin1');
  const test = fs.readFileSync(path.join(folder, 'test/pinclimb.js'), 'latin1');
  const shippedWasm = fs.readFileSync(path.join(folder, 'pinclimb.wasm'), 'latin1');
  const exports = (file) => WebAssembly.Module.exports(new WebAssembly.Module(fs.readFileSync(path.join(folder, file)))).length;
  check(!/pinclimb_test_/.test(shipped) && !/pinclimb_test_/.test(shippedWasm) && /_pinclimb_test_put_ball/.test(test) &&
    exports('test/pinclimb.wasm') > exports('pinclimb.wasm'),
    `test hooks: ${/pinclimb_test_/.test(shipped + shippedWasm) ? 'named by the shipped page' : 'not in the shipped page'}, ` +
    `exported by the test build (${exports('test/pinclimb.wasm')} exports against ${exports('pinclimb.wasm')})`);
}

// The golden replay, then the scores it played kept: the game ended, three initials typed, the best score
// and the high score back after a reload, and still so after a second tab played a game of its own.
async function goldenReplayAndScores(browser, errors) {
  const { context, page, watch } = await freshTab(browser, errors, 'test build');
  try {
    await page.goto(address + 'test/?table=classic', { waitUntil: 'load' });
    await firstFrameShown(page);
    const hookless = await page.evaluate(() => Module._pinclimb_test_updates_run());
    await playScript(page, webGoldenScript);
    await runTo(page, webGoldenUpdates);
    const golden = await playState(page);
    const lost = stateNumber(golden.text, 'balls_lost'), score = stateNumber(golden.text, 'score');
    check(hookless === 0 && golden.hash === webGoldenHash && lost > 0 && score > 0 && stateNumber(golden.text, 'games_over') === 0,
      `web golden replay: ${webGoldenUpdates} updates (${hookless} before the script), ${lost} balls lost, score ${score}, ` +
      `hash ${golden.hash}${golden.hash === webGoldenHash ? '' : ` (recorded ${webGoldenHash}); the state:\n${golden.text}`}`);

    // The game ended with a score for the high scores: the entry of initials, typed.
    const final = score;
    const ended = await drainBalls(page);
    await page.keyboard.type('WEB');
    await runTo(page, (await runTo(page, 0)) + 30);
    const scoresFile = '/home/web_user/.config/pinclimb/scores.ini';
    const systemFile = '/home/web_user/.config/pinclimb/system.ini';
    const read = (tab, file) => tab.evaluate((file) => {
      try {
        return FS.readFile(file, { encoding: 'utf8' });
      } catch (error) {
        return '';
      }
    }, file);
    const saved = await page.evaluate(() => new Promise((resolve) =>
      Module.pinclimbSyncStorage((error) => resolve(error ? String(error) : 'saved'))));
    const entry = new RegExp(`=WEB ${final} \\d{4}-\\d\\d-\\d\\d`);
    const scores = await read(page, scoresFile);
    check(ended && saved === 'saved' && entry.test(scores),
      `game over ${ended ? 'after the balls drained' : 'never came'}, score ${final}, initials typed: scores.ini ` +
      `${entry.test(scores) ? 'holds WEB ' + final : 'lacks WEB ' + final + ': ' + scores.trim()}; saved: ${saved}`);

    await page.reload({ waitUntil: 'load' });
    await firstFrameShown(page);
    const best = stateNumber((await playState(page)).text, 'best');
    const scoresAfter = await read(page, scoresFile);
    const bestLine = new RegExp(`\\b${final}\\b`).test(await read(page, systemFile));
    check(entry.test(scoresAfter) && best === final && bestLine,
      `after a reload: high score ${entry.test(scoresAfter) ? 'WEB ' + final + ' kept' : 'lost'}, best score ` +
      `${best === final ? final + ' read by the game' : best + ' read by the game, not ' + final}` +
      `${bestLine ? '' : ', not in system.ini'}`);

    // A second tab of the same profile plays a game into the high scores: it saves nothing, and the first
    // tab's files stay as they were.
    const second = await context.newPage();
    watch(second, 'test build, second tab');
    await second.setViewport({ width: frameWidth, height: frameHeight + 42, deviceScaleFactor: 1 });
    await second.goto(address + 'test/?table=classic', { waitUntil: 'load' });
    await firstFrameShown(second);
    const secondSees = entry.test(await read(second, scoresFile));
    await second.evaluate(() => Module._pinclimb_test_put_ball(0, 10, 3, -20));
    await runTo(second, 600);
    const secondEnded = await drainBalls(second);
    await second.focus('#canvas');
    await second.keyboard.type('TWO');
    await runTo(second, (await runTo(second, 0)) + 30);
    const secondEntered = /=TWO \d+ /.test(await read(second, scoresFile));
    const secondSave = await second.evaluate(() => new Promise((resolve) =>
      Module.pinclimbSyncStorage((error) => resolve(error ? String(error) : 'saved'))));
    const firstSave = await page.evaluate(() => new Promise((resolve) =>
      Module.pinclimbSyncStorage((error) => resolve(error ? String(error) : 'saved'))));
    await second.close();
    await page.reload({ waitUntil: 'load' });
    await firstFrameShown(page);
    const scoresLast = await read(page, scoresFile);
    const bestLast = stateNumber((await playState(page)).text, 'best');
    check(secondSees && secondEnded && secondEntered && secondSave !== 'saved' && firstSave === 'saved' && entry.test(scoresLast) &&
      !/=TWO /.test(scoresLast) && bestLast === final,
      `second tab: ${secondSees ? 'reads the high scores' : 'does not read the high scores'}, its game ` +
      `${secondEnded ? 'ended' : 'never ended'} ${secondEntered ? 'with TWO in its high scores' : 'without an entry'}, ` +
      `its save: ${secondSave}; the first tab after a reload: ` +
      `${entry.test(scoresLast) && !/=TWO /.test(scoresLast) ? 'its own high scores' : 'high scores ' + scoresLast.trim()}, best ${bestLast}`);
  } finally {
    await context.close();
  }
}

// Before the page's scripts: the audio graph observed (what SDL's ScriptProcessorNode hands to the
// context's output), and a gamepad of the standard mapping the page's navigator.getGamepads reports,
// plugged in with the gamepadconnected event, its buttons set by the test (window.testPad).
function audioAndGamepadProbes() {
  const probe = (window.testAudio = { nodes: 0, toOutput: 0, buffers: 0, nonZero: 0, peak: 0 });
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) ++probe.toOutput;
    return connect.call(this, target, ...rest);
  };
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  const create = BaseAudioContext.prototype.createScriptProcessor;
  BaseAudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    ++probe.nodes;
    let own = null;
    Object.defineProperty(node, 'onaudioprocess', {
      get: () => own,
      set: (fill) => {
        own = fill;
        handler.set.call(node, (event) => {
          fill.call(node, event);
          ++probe.buffers;
          for (let channel = 0; channel < event.outputBuffer.numberOfChannels; ++channel)
            for (const sample of event.outputBuffer.getChannelData(channel))
              if (sample !== 0) {
                ++probe.nonZero;
                probe.peak = Math.max(probe.peak, Math.abs(sample));
              }
        });
      },
    });
    return node;
  };

  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: performance.now(), axes: [0, 0, 0, 0], buttons };
  window.testPad = {
    polls: 0,
    set(button, pressed) {
      buttons[button] = { pressed, touched: pressed, value: pressed ? 1 : 0 };
      pad.timestamp = performance.now();
    },
  };
  let plugged = false;
  navigator.getGamepads = () => {
    ++window.testPad.polls;
    return plugged ? [pad, null, null, null] : [null, null, null, null];
  };
  window.testPad.plug = () => {
    plugged = true;
    const event = new Event('gamepadconnected');
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
}

// Sound and the gamepad on the shipped page: a flipper key makes samples other than silence reach the
// audio output; the gamepad's shoulder buttons (the flippers) go through SDL's game controller to the game
// and swing the bats.
async function soundAndGamepad(browser, errors) {
  const { context, page } = await freshTab(browser, errors, 'sound and gamepad', audioAndGamepadProbes);
  try {
    await page.goto(address + '?table=classic', { waitUntil: 'load' });
    await firstFrameShown(page);
    const canvas = await page.$('#canvas');
    const box = await canvas.boundingBox();
    const grab = async () => decodePng(Buffer.from(await page.screenshot({
      clip: { x: box.x, y: box.y, width: frameWidth, height: frameHeight } })));
    const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    await canvas.focus();
    // The first key unlocks the sound, the next ones are heard.
    const before = await page.evaluate(() => ({ ...window.testAudio }));
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.down('ArrowLeft');
      await settle(150);
      await page.keyboard.up('ArrowLeft');
      await settle(150);
    }
    await page.waitForFunction((start) => window.testAudio.nonZero > start, { timeout: 5000, polling: 50 },
      before.nonZero).catch(() => {});
    const audio = await page.evaluate(() => ({ ...window.testAudio }));
    check(audio.nodes > 0 && audio.toOutput > 0 && audio.buffers > before.buffers && audio.nonZero > before.nonZero,
      `sound: ${audio.nodes} script processor(s), ${audio.toOutput} connection(s) to the output, ` +
      `${audio.buffers} buffers filled, ${audio.nonZero} samples not silent (peak ${audio.peak.toFixed(3)}; ` +
      `before the keys ${before.buffers} buffers, ${before.nonZero} samples not silent)`);

    const logText = () => page.evaluate(() => {
      try {
        return FS.readFile('/home/web_user/.local/state/pinclimb/log.txt', { encoding: 'utf8' });
      } catch (error) {
        return '';
      }
    });
    await page.evaluate(() => window.testPad.plug());
    await page.waitForFunction(() => /gamepad \d+ plugged in/.test(FS.readFile(
      '/home/web_user/.local/state/pinclimb/log.txt', { encoding: 'utf8' })), { timeout: 5000, polling: 50 }).catch(() => {});
    const plugged = (/gamepad \d+ plugged in: (.*)/.exec(await logText()) || [])[1];
    check(plugged !== undefined, `gamepad: ${plugged !== undefined ? 'plugged in as ' + plugged : 'not seen by the game'}`);
    // The standard mapping's shoulder buttons: 4 the left flipper, 5 the right one.
    for (const [side, button] of [['left', 4], ['right', 5]]) {
      const still = await grab();
      await page.evaluate((button) => window.testPad.set(button, true), button);
      await settle(300);
      const held = await grab();
      await page.evaluate((button) => window.testPad.set(button, false), button);
      await settle(400);
      const after = await grab();
      const swing = difference(still, held), back = difference(held, after);
      check(swing.count > 200 && back.count > 200,
        `gamepad's ${side} shoulder: held ${describeBox(swing)}, let go ${describeBox(back)}`);
    }
  } finally {
    await context.close();
  }
}

const server = await serve();
const address = `http://127.0.0.1:${server.address().port}/`;
const args = ['--headless=new', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
  '--no-first-run', '--no-default-browser-check', '--disable-gpu-sandbox', `--window-size=${frameWidth},${frameHeight + 200}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 120000 });
const consoleErrors = [];
try {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('requestfailed', (request) =>
    consoleErrors.push(`request failed: ${request.url()} (${request.failure() ? request.failure().errorText : '?'})`));
  // The key line is 3em of 14px: the canvas's stage is then exactly the frame's size.
  await page.setViewport({ width: frameWidth, height: frameHeight + 42, deviceScaleFactor: 1 });
  await page.goto(address, { waitUntil: 'load' });
  let firstFrameMs = null;
  try {
    await page.waitForFunction('window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null',
      { timeout: firstFrameTimeoutMs, polling: 50 });
    firstFrameMs = await page.evaluate('window.pinclimbPage.firstFrameMs');
  } catch (error) {
    const log = await page.evaluate('window.pinclimbPage ? window.pinclimbPage.log.join("\\n") : ""');
    console.log(log);
  }
  check(firstFrameMs !== null, `first frame ${firstFrameMs === null ? 'never came' : `after ${Math.round(firstFrameMs)} ms`}`);
  if (firstFrameMs === null) throw new Error('no first frame');

  const canvas = await page.$('#canvas');
  const box = await canvas.boundingBox();
  check(Math.round(box.width) === frameWidth && Math.round(box.height) === frameHeight,
    `canvas shown at ${Math.round(box.width)} x ${Math.round(box.height)}`);
  const grab = async (name) => {
    const png = await page.screenshot({ clip: { x: box.x, y: box.y, width: frameWidth, height: frameHeight } });
    if (name) fs.writeFileSync(path.join(out, name), png);
    return decodePng(Buffer.from(png));
  };
  // A few frames in: the table drawn, the ball waiting at the plunger.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const first = await grab('web-first-frame.png');
  const colours = new Set();
  let lit = 0;
  for (let i = 0; i < first.pixels.length; i += 4) {
    const rgb = (first.pixels[i] << 16) | (first.pixels[i + 1] << 8) | first.pixels[i + 2];
    colours.add(rgb);
    if (first.pixels[i] + first.pixels[i + 1] + first.pixels[i + 2] > 48) ++lit;
  }
  const litShare = lit / (first.width * first.height);
  check(colours.size >= 8 && litShare > 0.005,
    `canvas not blank: ${colours.size} colours, ${(100 * litShare).toFixed(1)} % of the pixels lit`);

  if (desktopTga) {
    const desktop = decodeTga(fs.readFileSync(desktopTga));
    const apart = difference(desktop, first);
    const share = apart.count / (frameWidth * frameHeight);
    check(desktop.width === frameWidth && desktop.height === frameHeight && share <= 0.01,
      `first frame against the desktop's: ${describeBox(apart)} differ (${(100 * share).toFixed(2)} %)`);
  }
  const still = await grab(null);
  const idle = difference(first, still);
  // Tab before the first ball is struck (the flippers below may strike it): the next shipped table, read
  // by the game's table reader.
  const beforeTab = await grab(null);
  await canvas.focus();
  await page.keyboard.press('Tab');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const afterTab = await grab('web-after-tab.png');
  const log = await page.evaluate(() => {
    try {
      return FS.readFile('/home/web_user/.local/state/pinclimb/log.txt', { encoding: 'utf8' });
    } catch (error) {
      return '';
    }
  });
  const switched = /table: `?spire/.test(log);
  const tabChange = difference(beforeTab, afterTab);
  check(switched && tabChange.count > 1000,
    `Tab: ${switched ? 'the spire table is played' : 'no switch in the log: ' + log.split('\n').slice(-4).join(' / ')}; pixels changed: ${describeBox(tabChange)}`);

  // Each arrow alone swings both flippers its way; held together they would cancel.
  await canvas.focus();
  for (const key of ['ArrowLeft', 'ArrowRight']) {
    const before = await grab(null);
    await page.keyboard.down(key);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const held = await grab(key === 'ArrowLeft' ? 'web-flippers-left.png' : 'web-flippers-right.png');
    await page.keyboard.up(key);
    await new Promise((resolve) => setTimeout(resolve, 400));
    const after = await grab(null);
    const swing = difference(before, held);
    const back = difference(held, after);
    // The flippers swing where they are: about the middle of the frame, across its lower and upper ends;
    // the ball and the rest of the table stay.
    check(swing.count > 200, `${key} held: pixels changed: ${describeBox(swing)}`);
    check(back.count > 200, `${key} let go: pixels changed back: ${describeBox(back)}`);
  }
  console.log(`idle frames differ by ${describeBox(idle)}`);
  const state = await page.evaluate('({ ended: window.pinclimbPage.ended, aborted: window.pinclimbPage.aborted })');
  check(!state.ended && !state.aborted, `the game still runs${state.aborted ? ' (it aborted)' : state.ended ? ' (it ended)' : ''}`);
  const glError = await page.evaluate('Module.ctx ? Module.ctx.getError() : -1');
  check(glError === 0, `no WebGL error pending (getError ${glError})`);
  const fps = await page.evaluate(() => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const count = () => {
      ++frames;
      if (performance.now() - start < 1000) requestAnimationFrame(count);
      else resolve(frames * 1000 / (performance.now() - start));
    };
    requestAnimationFrame(count);
  }));
  console.log(`animation frames: ${fps.toFixed(1)} per second`);

  // The per-user files are kept in IndexedDB: a file written and copied there is back after a reload,
  // with the settings the game wrote on its first start.
  const folder = '/home/web_user/.config/pinclimb';
  const saved = await page.evaluate((folder) => new Promise((resolve) => {
    FS.writeFile(folder + '/reload-probe.txt', 'kept');
    Module.pinclimbSyncStorage((error) => resolve(error ? String(error) : 'saved'));
  }), folder);
  check(saved === 'saved', `files copied to IndexedDB: ${saved}`);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction('window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null',
    { timeout: firstFrameTimeoutMs, polling: 50 });
  const kept = await page.evaluate((folder) => {
    const read = (name) => {
      try {
        return FS.readFile(folder + '/' + name, { encoding: 'utf8' });
      } catch (error) {
        return null;
      }
    };
    const system = read('system.ini');
    return { probe: read('reload-probe.txt'), system: system !== null && system.includes('[keys]') };
  }, folder);
  check(kept.probe === 'kept' && kept.system,
    `after a reload: the probe ${kept.probe === 'kept' ? 'is back' : 'is lost'}, system.ini ${kept.system ? 'holds its keys' : 'is missing'}`);

  const readLog = () => page.evaluate(() => {
    try {
      return FS.readFile('/home/web_user/.local/state/pinclimb/log.txt', { encoding: 'utf8' });
    } catch (error) {
      return '';
    }
  });
  // The log's lines written after a mark (the log's length before an action).
  const logSince = async (mark) => (await readLog()).slice(mark);
  const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // PrintScreen: the frame offered as a download, a PNG of the frame's size. The page's link is caught
  // before the browser would save it.
  // PrintScreen pressed on a tab's canvas: the name and the bytes (base64) of the file offered, or null.
  const printScreen = async (tab, tabCanvas) => {
    await tab.evaluate(() => {
      window.testDownloads = [];
      HTMLAnchorElement.prototype.click = function () {
        window.testDownloads.push({ name: this.download, href: this.href });
      };
    });
    await tabCanvas.focus();
    await tab.keyboard.press('PrintScreen');
    await tab.waitForFunction('window.testDownloads.length > 0', { timeout: 5000, polling: 50 }).catch(() => {});
    return tab.evaluate(async () => {
      const first = window.testDownloads[0];
      if (!first) return null;
      const bytes = new Uint8Array(await (await fetch(first.href)).arrayBuffer());
      let text = '';
      for (const byte of bytes) text += String.fromCharCode(byte);
      return { name: first.name, base64: btoa(text) };
    });
  };
  // The reload made a new canvas.
  const canvasNow = await page.$('#canvas');
  const download = await printScreen(page, canvasNow);
  let shot = null;
  if (download) {
    try {
      shot = decodePng(Buffer.from(download.base64, 'base64'));
      fs.writeFileSync(path.join(out, 'web-screenshot-download.png'), Buffer.from(download.base64, 'base64'));
    } catch (error) {
      shot = null;
    }
  }
  const shotLit = shot ? difference(shot, { width: shot.width, height: shot.height,
    pixels: Buffer.alloc(shot.pixels.length) }).count : 0;
  const opaque = shot !== null && shot.pixels.every((value, i) => i % 4 !== 3 || value === 255);
  check(download !== null && /\.png$/.test(download.name) && shot !== null && shot.width === frameWidth &&
    shot.height === frameHeight && shotLit > 1000 && opaque,
    `PrintScreen: ${download ? `${download.name}, ${shot ? `${shot.width} x ${shot.height} PNG, ${shotLit} px lit, ${opaque ? 'opaque' : 'not opaque'}` : 'not a PNG'}` : 'no download offered'}`);

  // Escape is the game's quit key: on a page it pauses, and P resumes.
  let mark = (await readLog()).length;
  await canvasNow.focus();
  await page.keyboard.press('Escape');
  await settle(300);
  let state2 = await page.evaluate('({ ended: window.pinclimbPage.ended, aborted: window.pinclimbPage.aborted })');
  let lines = await logSince(mark);
  check(!state2.ended && !state2.aborted && /play paused/.test(lines),
    `Escape: ${state2.ended ? 'the game ended' : 'the game runs'}, ${/play paused/.test(lines) ? 'paused' : 'not paused'}`);
  mark = (await readLog()).length;
  await page.keyboard.press('KeyP');
  await settle(300);
  lines = await logSince(mark);
  check(/play resumed/.test(lines), `P after Escape: ${/play resumed/.test(lines) ? 'resumed' : 'not resumed: ' + lines}`);

  // The page hidden (another tab in front) pauses the game; it stays paused when shown again.
  mark = (await readLog()).length;
  const setHidden = (hidden) => page.evaluate((hidden) => {
    if (hidden) {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    } else {
      delete document.visibilityState;
      delete document.hidden;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await settle(300);
  await setHidden(false);
  await settle(300);
  lines = await logSince(mark);
  check(/page hidden/.test(lines) && /play paused/.test(lines),
    `page hidden: ${/play paused/.test(lines) ? 'the game paused' : 'not paused: ' + lines.trim().split('\n').slice(-3).join(' / ')}`);

  // Touch: a finger on each half of the screen holds that side's flippers, a swipe up nudges.
  await page.keyboard.press('KeyP');
  await settle(200);
  const shotBox = await canvasNow.boundingBox();
  const grabNow = async () => decodePng(Buffer.from(await page.screenshot({
    clip: { x: shotBox.x, y: shotBox.y, width: frameWidth, height: frameHeight } })));
  for (const [side, x] of [['left', shotBox.x + 100], ['right', shotBox.x + frameWidth - 100]]) {
    const before = await grabNow();
    await page.touchscreen.touchStart(x, shotBox.y + frameHeight - 100);
    await settle(300);
    const held = await grabNow();
    await page.touchscreen.touchEnd();
    await settle(400);
    const after = await grabNow();
    const swing = difference(before, held), back = difference(held, after);
    check(swing.count > 200 && back.count > 200,
      `touch on the ${side} half: held ${describeBox(swing)}, let go ${describeBox(back)}`);
  }
  mark = (await readLog()).length;
  await page.touchscreen.touchStart(shotBox.x + 400, shotBox.y + 500);
  await page.touchscreen.touchMove(shotBox.x + 400, shotBox.y + 400);
  await page.touchscreen.touchMove(shotBox.x + 400, shotBox.y + 300);
  await page.touchscreen.touchEnd();
  await settle(300);
  lines = await logSince(mark);
  check(/a swipe up nudges/.test(lines), `swipe up: ${/a swipe up nudges/.test(lines) ? 'nudged' : 'no nudge'}`);
  const touchState = await page.evaluate('({ ended: window.pinclimbPage.ended, aborted: window.pinclimbPage.aborted })');
  check(!touchState.ended && !touchState.aborted, 'the game still runs after the touches');

  // A link naming a shipped table plays it (the other table than the one Tab left remembered).
  const waitFirstFrame = () => page.waitForFunction('window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null',
    { timeout: firstFrameTimeoutMs, polling: 50 });
  const pageMessage = () => page.evaluate(() => document.getElementById('message').textContent);
  await page.goto(address + '?table=classic', { waitUntil: 'load' });
  await waitFirstFrame();
  const remembered = await page.evaluate(() => {
    try {
      return /table *= *"?classic/.test(FS.readFile('/home/web_user/.config/pinclimb/system.ini', { encoding: 'utf8' }));
    } catch (error) {
      return false;
    }
  });
  // The command line's table is remembered: Tab had left spire in the settings.
  check(remembered, `?table=classic: ${remembered ? 'played and remembered' : 'not the table in the settings'}`);

  // Names that do not load: the loader's error on the page, or the page's own refusal of a path.
  for (const [query, expected] of [['?table=no-such-table', /no-such-table/], ['?table=..%2Fetc', /not the name of a table/]]) {
    await page.goto(address + query, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('message').className === 'error',
      { timeout: firstFrameTimeoutMs, polling: 50 }).catch(() => {});
    const text = await pageMessage();
    const frame = await page.evaluate('window.pinclimbPage.firstFrameMs');
    check(expected.test(text) && frame === null, `${decodeURIComponent(query)}: the page says: ${text.replace(/\s+/g, ' ').slice(0, 160)}`);
  }

  // A table file chosen with the page's button: played through the game's loader.
  const tables = fs.mkdtempSync(path.join(os.tmpdir(), 'pinclimb-web-tables-'));
  try {
    const own = path.join(tables, 'my table.toml');
    fs.copyFileSync(new URL('../../data/tables/spire.toml', import.meta.url), own);
    const broken = '[table\nname = \n';
    await page.goto(address, { waitUntil: 'load' });
    await waitFirstFrame();
    const input = await page.$('#table-file');
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), input.uploadFile(own)]);
    await waitFirstFrame();
    lines = (await readLog()).split('engine: web back end starting').pop();
    const played = await page.evaluate('window.pinclimbPage.table');
    check(played === '/tmp/tables/my_table.toml' && !/error/.test(lines),
      `chosen file: ${played} plays${/error/.test(lines) ? ' with errors: ' + lines : ''}`);

    // A broken file dropped on the page: its errors as --check prints them, on the page.
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], 'broken.toml', { type: 'application/toml' }));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, broken)]);
    await page.waitForFunction(() => document.getElementById('message').className === 'error',
      { timeout: firstFrameTimeoutMs, polling: 50 }).catch(() => {});
    const text = await pageMessage();
    check(/\/tmp\/tables\/broken\.toml:1:7: error: TOML syntax/.test(text),
      `dropped broken file: the page says: ${text.replace(/\s+/g, ' ').slice(0, 200)}`);
  } finally {
    fs.rmSync(tables, { recursive: true, force: true });
  }

  // A high-density screen (a device pixel ratio of 2), in a browser context of its own (a first visit, as
  // the first frame's): the canvas keeps its size on the page, its drawing buffer has twice its pixels each
  // way, the game draws into all of them, and the frame halved (the brightest of each 2 x 2 block: a line
  // one pixel wide is one device pixel wide there) matches the desktop's frame within the first frame's
  // tolerance.
  if (desktopTga) {
    const context = await browser.createBrowserContext();
    const dense = await context.newPage();
    dense.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push('pixel ratio 2: ' + message.text());
    });
    dense.on('pageerror', (error) => consoleErrors.push('pixel ratio 2: ' + String(error)));
    await dense.setViewport({ width: frameWidth, height: frameHeight + 42, deviceScaleFactor: 2 });
    await dense.goto(address, { waitUntil: 'load' });
    await dense.waitForFunction('window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null',
      { timeout: firstFrameTimeoutMs, polling: 50 });
    await settle(500);
    const denseCanvas = await dense.$('#canvas');
    const denseBox = await denseCanvas.boundingBox();
    const buffer = await dense.evaluate(() => {
      const element = document.getElementById('canvas');
      let log = '';
      try {
        log = FS.readFile('/home/web_user/.local/state/pinclimb/log.txt', { encoding: 'utf8' });
      } catch (error) {
        log = '';
      }
      const seen = log.match(/canvas (\d+) x (\d+)/g) || [];
      return { width: element.width, height: element.height, seen: seen.length ? seen[seen.length - 1] : 'none' };
    });
    const densePng = Buffer.from(await dense.screenshot({
      clip: { x: denseBox.x, y: denseBox.y, width: frameWidth, height: frameHeight } }));
    fs.writeFileSync(path.join(out, 'web-pixel-ratio-2.png'), densePng);
    const shot = decodePng(densePng);
    const halved = { width: frameWidth, height: frameHeight, pixels: Buffer.alloc(frameWidth * frameHeight * 4) };
    for (let y = 0; y < frameHeight && shot.width === 2 * frameWidth; ++y)
      for (let x = 0; x < frameWidth; ++x)
        for (let c = 0; c < 4; ++c) {
          const at = (dy, dx) => shot.pixels[((2 * y + dy) * shot.width + 2 * x + dx) * 4 + c];
          halved.pixels[(y * frameWidth + x) * 4 + c] = Math.max(at(0, 0), at(0, 1), at(1, 0), at(1, 1));
        }
    const desktop = decodeTga(fs.readFileSync(desktopTga));
    const apart = difference(desktop, halved);
    const share = apart.count / (frameWidth * frameHeight);
    check(Math.round(denseBox.width) === frameWidth && Math.round(denseBox.height) === frameHeight &&
      buffer.width === 2 * frameWidth && buffer.height === 2 * frameHeight &&
      buffer.seen === `canvas ${2 * frameWidth} x ${2 * frameHeight}` && shot.width === 2 * frameWidth && share <= 0.01,
      `pixel ratio 2: canvas shown at ${Math.round(denseBox.width)} x ${Math.round(denseBox.height)}, drawing buffer ${buffer.width} x ${buffer.height}, the game saw ${buffer.seen}; halved, against the desktop's: ${describeBox(apart)} differ (${(100 * share).toFixed(2)} %)`);
    // A screenshot keeps the frame's own size, drawn once more offscreen at that size.
    const denseDownload = await printScreen(dense, denseCanvas);
    let denseFrame = null;
    try {
      denseFrame = denseDownload ? decodePng(Buffer.from(denseDownload.base64, 'base64')) : null;
    } catch (error) {
      denseFrame = null;
    }
    const denseApart = denseFrame && denseFrame.width === frameWidth && denseFrame.height === frameHeight ?
      difference(desktop, denseFrame) : null;
    check(denseApart !== null && denseApart.count / (frameWidth * frameHeight) <= 0.01,
      `pixel ratio 2: PrintScreen ${denseFrame ? `gives ${denseFrame.width} x ${denseFrame.height}` : 'gives no PNG'}${denseApart ? `, against the desktop's: ${describeBox(denseApart)} differ` : ''}`);
    // The ratio changed on the open page (the window moved to another screen): the buffer follows, and so
    // does the game.
    await dense.setViewport({ width: frameWidth, height: frameHeight + 42, deviceScaleFactor: 1.5 });
    await dense.waitForFunction(() => document.getElementById('canvas').width === 1200, { timeout: 5000, polling: 50 })
      .catch(() => {});
    await settle(200);
    const changed = await dense.evaluate(() => {
      const element = document.getElementById('canvas');
      const seen = FS.readFile('/home/web_user/.local/state/pinclimb/log.txt', { encoding: 'utf8' })
        .match(/canvas (\d+) x (\d+)/g) || [];
      return { width: element.width, height: element.height, seen: seen.length ? seen[seen.length - 1] : 'none' };
    });
    check(changed.width === 1200 && changed.height === 900 && changed.seen === 'canvas 1200 x 900',
      `pixel ratio 2 to 1.5: drawing buffer ${changed.width} x ${changed.height}, the game saw ${changed.seen}`);
    await context.close();
  }

  // A second tab while the first is open: it plays, is told it saves nothing, and what it writes does not
  // reach the first tab's files.
  await page.goto(address, { waitUntil: 'load' });
  await waitFirstFrame();
  const second = await browser.newPage();
  second.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push('second tab: ' + message.text());
  });
  second.on('pageerror', (error) => consoleErrors.push('second tab: ' + String(error)));
  await second.setViewport({ width: frameWidth, height: frameHeight + 42, deviceScaleFactor: 1 });
  await second.goto(address, { waitUntil: 'load' });
  await second.waitForFunction('window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null',
    { timeout: firstFrameTimeoutMs, polling: 50 });
  const secondState = await second.evaluate(() => new Promise((resolve) => {
    FS.writeFile('/home/web_user/.config/pinclimb/system.ini', '[keys]\nleft = Q\n');
    Module.pinclimbSyncStorage((error) => resolve({ owner: window.pinclimbPage.filesOwner,
      notice: document.getElementById('notice').textContent, saved: error ? String(error) : 'saved' }));
  }));
  check(secondState.owner === false && /another tab/.test(secondState.notice) && secondState.saved !== 'saved',
    `second tab: ${secondState.owner === false ? 'not the owner' : 'owns the files'}, says "${secondState.notice}", its save: ${secondState.saved}`);
  const firstSave = await page.evaluate(() => new Promise((resolve) =>
    Module.pinclimbSyncStorage((error) => resolve(error ? String(error) : 'saved'))));
  await second.close();
  await page.reload({ waitUntil: 'load' });
  await waitFirstFrame();
  const keysAfter = await page.evaluate(() => FS.readFile('/home/web_user/.config/pinclimb/system.ini', { encoding: 'utf8' }));
  const ownerAfterReload = await page.evaluate('window.pinclimbPage.filesOwner');
  check(ownerAfterReload === true, `first tab reloaded: ${ownerAfterReload ? 'owns the files again' : 'lost the files to its own old page'}`);
  check(firstSave === 'saved' && !/left = Q/.test(keysAfter) && /\[keys\]/.test(keysAfter),
    `first tab: saves (${firstSave}); after the second tab and a reload its system.ini ${/left = Q/.test(keysAfter) ? 'holds the second tab\'s keys' : 'is its own'}`);

  checkHooksOnlyInTestBuild();
  await goldenReplayAndScores(browser, consoleErrors);
  await soundAndGamepad(browser, consoleErrors);

  // Offline: the service worker has kept the page's files; with the server gone the page starts again.
  const controlled = await page.evaluate(() => navigator.serviceWorker.ready.then(() =>
    new Promise((resolve) => {
      if (navigator.serviceWorker.controller) resolve(true);
      else navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true));
      setTimeout(() => resolve(!!navigator.serviceWorker.controller), 5000);
    })));
  server.close();
  server.closeAllConnections();
  await page.reload({ waitUntil: 'load' });
  let offlineFrame = null;
  try {
    await waitFirstFrame();
    offlineFrame = await page.evaluate('window.pinclimbPage.firstFrameMs');
  } catch (error) {
    offlineFrame = null;
  }
  // The failed network requests of the service worker are its own; the page's came from the cache.
  check(controlled && offlineFrame !== null,
    `offline start: ${controlled ? 'the service worker controls the page' : 'no service worker'}, ${offlineFrame !== null ? `first frame after ${Math.round(offlineFrame)} ms with the server gone` : 'no first frame'}`);
} catch (error) {
  check(false, `the page could not be driven: ${error.message}`);
} finally {
  check(consoleErrors.length === 0, `no console error${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
