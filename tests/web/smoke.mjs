// The web page in Debian's headless Chromium: serves FOLDER on a free port of 127.0.0.1, opens the page,
// waits for the game's first frame and checks that the canvas shows a table, that Tab plays the next
// shipped table, that holding each arrow key changes the pixels where the flippers are (and letting go
// changes them back), that no console error and no WebGL error came, and that the per-user files come back
// after a reload of the page. Saves the first frame and the frame with the flippers up as PNG files into
// OUT (default FOLDER). With DESKTOP_TGA, the desktop's frame of the same state (pinclimb-sim --frame of
// the table waiting for its first ball), the first frame must match it but for at most 1 % of the pixels.
// Prints one line per check and "N passed, N failed" last; exits 1 on a failure.
//   node smoke.mjs FOLDER [OUT [DESKTOP_TGA]]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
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
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname).replace(/^\/+/, '');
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
} catch (error) {
  check(false, `the page could not be driven: ${error.message}`);
} finally {
  check(consoleErrors.length === 0, `no console error${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
  await browser.close();
  server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
