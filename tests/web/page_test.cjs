// The page of `tractus serve` in the system's headless Chromium: it shows the
// neutral formants on load, follows a slider and the preset menu with the
// formants that `tractus analyse` gives for the new parameters, and Play
// fetches a WAV that the browser decodes; with the female speaker chosen it
// shows her formants, and Play speaks a phoneme text in her voice. Prints the round-trip figures it measures; asserts
// none of them.
//
//   node page_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER [--screenshot FILE.png]
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const options = {};
for (let k = 2; k + 1 < process.argv.length; k += 2) options[process.argv[k].slice(2)] = process.argv[k + 1];
for (const required of ['tool', 'chromium', 'data']) {
  if (!options[required]) throw new Error(`--${required} is missing`);
}

const toolArguments = (...words) => ['--data', options.data, ...words];
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// The formants in whole Hz that `tractus analyse --json` gives for a preset.
function presetFormants(preset, ...more) {
  const text = execFileSync(options.tool, toolArguments('analyse', '--preset', preset, ...more, '--json'),
    { encoding: 'utf8' });
  return JSON.parse(text).formants.frequencies_hz.map(Math.round);
}

// What `tractus analyse --json` gives for a shape, its formants in whole Hz.
function analysedFormants(p3cfg) {
  const text = execFileSync(options.tool, toolArguments('analyse', `--params=${p3cfg.slice(0, 7).join(',')}`,
    '--nasal-area', String(p3cfg[7]), '--json'), { encoding: 'utf8' });
  return JSON.parse(text).formants.frequencies_hz.map(Math.round);
}

// Starts the server on a free port and waits for the address it prints.
function startServer() {
  const server = spawn(options.tool, toolArguments('serve', '--port', '0'), { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let printed = '';
    const timer = setTimeout(() => reject(new Error(`no address from the server: ${printed}`)), 10000);
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}: ${printed}`)));
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      const found = printed.match(/listening on (http:\/\/[^/\s]+)\//);
      if (found) { clearTimeout(timer); resolve({ server, origin: found[1] }); }
    });
  });
}

// Sequential analyses over one kept-alive connection, as a client program sees them.
async function measureRoundTrips(origin, count) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const body = JSON.stringify({ preset: 'AA' });
  const times = [];
  for (let k = 0; k < count; k++) {
    const start = process.hrtime.bigint();
    await new Promise((resolve, reject) => {
      const request = http.request(`${origin}/api/analyse`, { method: 'POST', agent,
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) } }, (response) => {
        response.resume();
        response.on('end', resolve);
      });
      request.on('error', reject);
      request.end(body);
    });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  agent.destroy();
  return times;
}

const shownFormants = (page) => page.$$eval('[data-formant]', (cells) => cells.map((cell) => Number(cell.textContent)));
const sliderValues = (page) => page.$$eval('#sliders input[type=range]', (sliders) => sliders.map((s) => Number(s.value)));

// Waits until the page shows the shape its sliders hold.
async function waitForDrawing(page) {
  await page.waitForFunction(() => {
    const shown = document.body.dataset.shown;
    if (document.body.dataset.state !== 'ready' || !shown) return false;
    const values = [...document.querySelectorAll('#sliders input[type=range]')].map((s) => Number(s.value));
    return JSON.stringify(JSON.parse(shown)) === JSON.stringify(values);
  }, { timeout: 10000 });
}

async function main() {
  const { server, origin } = await startServer();
  assert.match(origin, /^http:\/\/127\.0\.0\.1:\d+$/, 'the server listens on the loopback by default');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tractus-chromium-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // root cannot use the sandbox
  const browser = await puppeteer.launch({ executablePath: options.chromium, headless: false, args: flags,
    userDataDir: profile, defaultViewport: { width: 1280, height: 820 } });
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
    // Everything the page loads comes from the tool itself.
    page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) {
        problems.push(`request beyond the tool: ${url}`);
      }
    });

    await page.goto(origin + '/', { waitUntil: 'load' });
    await waitForDrawing(page);
    const neutral = await sliderValues(page);
    assert.deepEqual(neutral, [0, 0, 0, 0, 0, 0, 0, 0], 'the page starts from the neutral shape');
    const neutralShown = await shownFormants(page);
    assert.deepEqual(neutralShown, analysedFormants(neutral), 'the neutral formants shown');
    console.log(`neutral formants shown: ${neutralShown.join(', ')} Hz`);

    // Drag the tongue-body slider (P2) to near its right end with the mouse.
    const slider = (await page.$$('#sliders input[type=range]'))[1];
    const box = await slider.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 10; step++) {
      await page.mouse.move(box.x + box.width * (0.5 + 0.03 * step), box.y + box.height / 2);
    }
    await page.mouse.up();
    // Then a few key presses on the jaw slider (P1), as a keyboard user moves it.
    const jaw = (await page.$$('#sliders input[type=range]'))[0];
    await jaw.focus();
    for (let press = 0; press < 25; press++) await page.keyboard.press('ArrowLeft');
    await waitForDrawing(page);
    const moved = await sliderValues(page);
    assert.ok(moved[1] > 1, `the tongue-body slider moved (now ${moved[1]})`);
    assert.ok(Math.abs(moved[0] + 0.25) < 1e-9, `the jaw slider moved to -0.25 (now ${moved[0]})`);
    const movedShown = await shownFormants(page);
    assert.deepEqual(movedShown, analysedFormants(moved), `the formants shown for ${moved.join(', ')}`);
    assert.notDeepEqual(movedShown, neutralShown, 'the formants changed');
    console.log(`after the sliders (${moved.join(', ')}): ${movedShown.join(', ')} Hz`);

    const sound = page.waitForResponse((response) => response.url() === `${origin}/api/say`);
    await page.click('#play');
    const answer = await sound;
    assert.equal(answer.status(), 200, 'the sound was synthesised');
    assert.equal(answer.headers()['content-type'], 'audio/wav');
    // 0.6 s of 16-bit samples at 10 kHz behind a WAV header.
    assert.ok(Number(answer.headers()['content-length']) > 12000, 'the answer holds the sound');
    await page.waitForSelector('#sound-status[data-decoded-seconds]', { timeout: 20000 });
    const seconds = Number(await page.$eval('#sound-status', (status) => status.dataset.decodedSeconds));
    assert.ok(Math.abs(seconds - 0.6) < 0.01, `the browser decoded 0.6 s of sound (got ${seconds})`);
    console.log(`Play: a WAV of ${seconds.toFixed(3)} s fetched and decoded`);

    if (options.screenshot) {
      await page.screenshot({ path: options.screenshot });
      console.log(`screenshot: ${options.screenshot}`);
    }

    // A preset from the menu sets every slider and is drawn like a move.
    await page.select('#preset', 'AA');
    await waitForDrawing(page);
    const preset = await sliderValues(page);
    const presetText = execFileSync(options.tool, toolArguments('analyse', '--preset', 'AA', '--json'), { encoding: 'utf8' });
    assert.deepEqual(preset, JSON.parse(presetText).p3cfg, 'the menu sets the sliders to the preset');
    assert.deepEqual(await shownFormants(page), analysedFormants(preset), 'the formants shown for AA');

    // The female speaker: her presets in the menu, her model in the drawing.
    await page.select('#speaker', 'female');
    await page.waitForFunction(() => document.body.dataset.speaker === 'female', { timeout: 10000 });
    await page.select('#preset', 'neutral');
    await waitForDrawing(page);
    const femaleShown = await shownFormants(page);
    assert.deepEqual(femaleShown, presetFormants('neutral', '--speaker', 'female'),
      'the female neutral formants shown');
    assert.notDeepEqual(femaleShown, neutralShown, 'the female formants differ from the male');
    console.log(`female neutral formants shown: ${femaleShown.join(', ')} Hz`);

    // Play speaks the phoneme text when there is one, in the speaker's voice.
    await page.type('#text', 'HH AH0 L OW1');
    await page.$eval('#sound-status', (status) => { delete status.dataset.decodedSeconds; });
    const spoken = page.waitForResponse((response) => response.url() === `${origin}/api/say`);
    await page.click('#play');
    const spokenAnswer = await spoken;
    assert.deepEqual(JSON.parse(spokenAnswer.request().postData()), { phonemes: 'HH AH0 L OW1', speaker: 'female' },
      'Play asks for the text');
    assert.equal(spokenAnswer.status(), 200, 'the text was spoken');
    await page.waitForSelector('#sound-status[data-decoded-seconds]', { timeout: 20000 });
    const spokenSeconds = Number(await page.$eval('#sound-status', (status) => status.dataset.decodedSeconds));
    assert.ok(spokenSeconds > 0.2, `the browser decoded the spoken text (${spokenSeconds} s)`);
    console.log(`Play with a text: ${spokenSeconds.toFixed(3)} s fetched and decoded`);

    // Figures, printed and never asserted: they depend on the machine.
    const inPage = await page.evaluate(async () => {
      const times = [];
      for (let k = 0; k < 100; k++) {
        const start = performance.now();
        await (await fetch('/api/analyse', { method: 'POST', body: '{"preset": "AA"}' })).text();
        times.push(performance.now() - start);
      }
      const { answerToDrawMs, drawMs } = window.tractusPage.timings;
      return { times, drawn: answerToDrawMs, drawing: drawMs };
    });
    const direct = await measureRoundTrips(origin, 500);
    console.log(`analysis round trip, median of 500 from node: ${median(direct).toFixed(3)} ms`);
    console.log(`analysis round trip, median of 100 fetches in the page: ${median(inPage.times).toFixed(3)} ms`);
    console.log(`answer to drawn (next animation frame), largest of ${inPage.drawn.length}: ` +
      `${Math.max(...inPage.drawn).toFixed(2)} ms; the drawing itself, largest: ${Math.max(...inPage.drawing).toFixed(2)} ms`);

    assert.deepEqual(problems, [], 'no errors and no requests beyond the tool');
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const deadline = setTimeout(() => { console.error('the page test took over 120 s'); process.exit(1); }, 120000);
main().then(() => { clearTimeout(deadline); console.log('page test passed'); },
  (error) => { console.error(error); process.exit(1); });
