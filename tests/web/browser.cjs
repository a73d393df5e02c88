// What the browser tests of the page share: their options, the tool's
// server and a static file server on the loopback, the system's headless
// Chromium, the page's own problems (errors, requests beyond the origin),
// and the tool's analyses to compare the page with.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

// --name value pairs; `required` must be among them.
function readOptions(required) {
  const options = {};
  for (let k = 2; k + 1 < process.argv.length; k += 2) options[process.argv[k].slice(2)] = process.argv[k + 1];
  for (const name of required) {
    if (!options[name]) throw new Error(`--${name} is missing`);
  }
  return options;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// `tractus analyse --json` of the tool for the words given (a preset, or
// --params), with the data folder of the options.
function toolAnalysis(options, ...words) {
  const text = execFileSync(options.tool, ['--data', options.data, 'analyse', ...words, '--json'],
    { encoding: 'utf8' });
  return JSON.parse(text);
}

// The analysis of a shape of eight values (seven parameters, the nasal
// coupling area), with the nasal branch on while the area is above zero.
function toolShapeAnalysis(options, p3cfg, speaker = 'male') {
  const words = [`--params=${p3cfg.slice(0, 7).join(',')}`, '--nasal-area', String(p3cfg[7]),
    '--speaker', speaker];
  if (p3cfg[7] > 0) words.push('--tractcfg=1,1,1,0');
  return toolAnalysis(options, ...words);
}

// Starts `tractus serve` on a free port, with the further arguments
// `more`, and waits for the address it prints.
function startServer(options, ...more) {
  const server = spawn(options.tool, ['--data', options.data, 'serve', '--port', '0', ...more],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let printed = '';
    const timer = setTimeout(() => reject(new Error(`no address from the server: ${printed}`)), 10000);
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}: ${printed}`)));
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      const found = printed.match(/listening on (http:\/\/[^/\s]+)\//);
      if (found) { clearTimeout(timer); resolve({ origin: found[1], stop: () => server.kill() }); }
    });
  });
}

// A static server of `folder` on the loopback, as any static server would
// serve the installed page: files by name with their usual types, 404
// otherwise. `extra` maps more names to files (fixtures of a test).
function startStaticServer(folder, extra = {}) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = extra[name] ?? path.join(folder, path.normalize(name));
    if (!extra[name] && !file.startsWith(path.resolve(folder) + path.sep)) {
      response.writeHead(403);
      response.end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('not found');
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      stop: () => server.close(),
    }));
  });
}

// `more` are further Chromium flags (a fake microphone).
async function launchBrowser(options, viewport = { width: 1280, height: 820 }, more = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tractus-chromium-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required', ...more];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // root cannot use the sandbox
  const browser = await puppeteer.launch({ executablePath: options.chromium, headless: false, args: flags,
    userDataDir: profile, defaultViewport: viewport });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Collects what the page should never do: throw, log an error, or load
// anything beyond `origin`. `expected` lists console texts that a test
// provokes on purpose.
function watchProblems(page, origin, expected = []) {
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    const text = message.text();
    if (!expected.some((pattern) => pattern.test(text))) problems.push(`console: ${text}`);
  });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) {
      problems.push(`request beyond the page's origin: ${url}`);
    }
  });
  return problems;
}

// Downloads are refused, so that a test pressing a download button writes
// nothing into the home folder.
async function refuseDownloads(page) {
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'deny' });
}

const shownFormants = (page) => page.$$eval('[data-formant]', (cells) => cells.map((cell) => Number(cell.textContent)));
const sliderValues = (page) => page.$$eval('#sliders input[type=range]', (sliders) => sliders.map((s) => Number(s.value)));

// Waits until the page shows the shape its sliders hold.
async function waitForDrawing(page, timeout = 10000) {
  await page.waitForFunction(() => {
    const shown = document.body.dataset.shown;
    if (document.body.dataset.state !== 'ready' || !shown) return false;
    const values = [...document.querySelectorAll('#sliders input[type=range]')].map((s) => Number(s.value));
    return JSON.stringify(JSON.parse(shown)) === JSON.stringify(values);
  }, { timeout });
}

// The picture of an outline point on the screen.
const pointOnScreen = (page, line, index) => page.evaluate((which, k) => {
  const svg = document.getElementById('outline-plot');
  const point = window.tractusPage.analysis.outline[which][k];
  const [x, y] = window.tractusPage.outlineMap.toPicture(point);
  const screen = new DOMPoint(x, y).matrixTransform(svg.getScreenCTM());
  return { x: screen.x, y: screen.y, model: point };
}, line, index);

// Drags outline point `index` of `line` by (dx, dy) pixels in `moves` steps,
// a frame apart; returns the frames drawn meanwhile and what moved.
async function dragOutline(page, line, index, dx, dy, moves = 12) {
  // The drawing in view, wherever the controls have scrolled the page.
  await page.$eval('#outline-plot', (svg) => svg.scrollIntoView({ block: 'center' }));
  const start = await pointOnScreen(page, line, index);
  const framesBefore = await page.evaluate(() => window.tractusPage.framesDrawn);
  const before = await sliderValues(page);
  await page.$eval('#outline-plot', (svg) => { delete svg.dataset.grabbed; });
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.waitForFunction(() => document.getElementById('outline-plot').dataset.grabbed !== undefined, { timeout: 5000 });
  for (let step = 1; step <= moves; step++) {
    await page.mouse.move(start.x + (dx * step) / moves, start.y + (dy * step) / moves);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  }
  await page.mouse.up();
  await waitForDrawing(page);
  const after = await sliderValues(page);
  const end = await pointOnScreen(page, line, index);
  const moved = after.map((value, k) => (Math.abs(value - before[k]) > 1e-9 ? `P${k + 1}` : null)).filter(Boolean);
  const grabbed = await page.$eval('#outline-plot', (svg) => ({ index: Number(svg.dataset.grabbed), moves: svg.dataset.moves }));
  const frames = (await page.evaluate(() => window.tractusPage.framesDrawn)) - framesBefore;
  return { moved, frames, grabbed, travelled: [end.x - start.x, end.y - start.y], after };
}

// Runs `main` under a deadline, and reports its end.
function runTest(name, seconds, main) {
  const deadline = setTimeout(() => { console.error(`${name} took over ${seconds} s`); process.exit(1); }, seconds * 1000);
  main().then(() => { clearTimeout(deadline); console.log(`${name} passed`); },
    (error) => { console.error(error); process.exit(1); });
}

module.exports = { readOptions, median, toolAnalysis, toolShapeAnalysis, startServer, startStaticServer,
  launchBrowser, watchProblems, refuseDownloads, shownFormants, sliderValues, waitForDrawing, dragOutline, runTest };
