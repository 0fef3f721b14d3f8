// The browser's CPU for the game's page against a page that only clears its canvas every animation frame
// (bench/clear_canvas.html), side by side: ROUNDS rounds, each opening the game and then the clearing page
// in a fresh headless Chromium, letting it settle for two seconds and then summing the CPU time (user and
// system, from /proc/PID/stat) of all the browser's processes over SECONDS seconds. Prints one line per
// page and round (the CPU as a share of one core; the GPU process's part, where the software renderer
// runs, and the page's renderer process's part, where the wasm runs; the animation frames per second) and
// the medians last.
//   node bench/measure_web_cpu.mjs WEB_FOLDER [SECONDS [ROUNDS]]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// The driver the web tests install (tests/web/run.sh runs npm ci there).
const puppeteer = createRequire(path.join(root, 'tests/web/package.json'))('puppeteer-core');
const folder = path.resolve(process.argv[2] || 'BUILD-web');
const seconds = Number(process.argv[3] || 10);
const rounds = Number(process.argv[4] || 3);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const ticks = 100; // clock ticks per second of /proc/PID/stat (USER_HZ on Linux)

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/+/, '') || 'index.html';
  const file = name === 'clear_canvas.html' ? path.join(root, 'bench', name) : path.resolve(folder, name);
  if (!file.startsWith(folder + path.sep) && !file.startsWith(path.join(root, 'bench') + path.sep) ||
      !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

// The CPU ticks of a process and all its descendants, with the GPU processes' and the renderers' parts.
function cpuTicks(rootPid) {
  const stats = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const type = (/--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${entry}/cmdline`, 'latin1')) || [])[1];
      stats.set(Number(entry), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), type });
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  let total = 0, gpu = 0, renderer = 0;
  for (const [pid, stat] of stats) {
    let at = pid;
    while (at > 1 && at !== rootPid) at = stats.has(at) ? stats.get(at).parent : 0;
    if (at !== rootPid) continue;
    total += stat.ticks;
    if (stat.type === 'gpu-process') gpu += stat.ticks;
    else if (stat.type === 'renderer') renderer += stat.ticks;
  }
  return { total, gpu, renderer };
}

async function measure(url, ready) {
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    '--no-first-run', '--no-default-browser-check', '--disable-gpu-sandbox', '--window-size=800,642'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 642, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(() => {
      window.testFrames = 0;
      const count = () => {
        ++window.testFrames;
        requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(ready, { timeout: 60000, polling: 50 });
    await page.focus('canvas');
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const pid = browser.process().pid;
    const start = cpuTicks(pid), frames = await page.evaluate('window.testFrames'), began = Date.now();
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const end = cpuTicks(pid), framesEnd = await page.evaluate('window.testFrames');
    const elapsed = (Date.now() - began) / 1000;
    const share = (key) => (end[key] - start[key]) / ticks / elapsed;
    return { cpu: share('total'), gpu: share('gpu'), renderer: share('renderer'), fps: (framesEnd - frames) / elapsed };
  } finally {
    await browser.close();
  }
}

const pages = [
  ['game', address + '?table=classic', 'window.pinclimbPage && window.pinclimbPage.firstFrameMs !== null'],
  ['clearing page', address + 'clear_canvas.html', 'window.frames > 10'],
];
const results = new Map(pages.map(([name]) => [name, []]));
try {
  for (let round = 1; round <= rounds; ++round)
    for (const [name, url, ready] of pages) {
      const result = await measure(url, ready);
      results.get(name).push(result);
      console.log(`round ${round}, ${name}: ${(100 * result.cpu).toFixed(0)} % of a core ` +
        `(GPU process ${(100 * result.gpu).toFixed(0)} %, page ${(100 * result.renderer).toFixed(0)} %), ` +
        `${result.fps.toFixed(1)} frames per second`);
    }
} finally {
  server.close();
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
for (const [name, list] of results)
  console.log(`${name}: median ${(100 * median(list.map((r) => r.cpu))).toFixed(0)} % of a core over ${seconds} s ` +
    `(GPU process ${(100 * median(list.map((r) => r.gpu))).toFixed(0)} %, ` +
    `page ${(100 * median(list.map((r) => r.renderer))).toFixed(0)} %), ` +
    `${median(list.map((r) => r.fps)).toFixed(1)} frames per second, ${rounds} rounds`);
