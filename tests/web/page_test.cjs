// The page of `tractus serve` in the system's headless Chromium: it shows the
// neutral formants on load, follows a slider and the preset menu with the
// formants that `tractus analyse` gives for the new parameters, and Play
// fetches a WAV that the browser decodes; with the female speaker chosen it
// shows her formants, and Play speaks a phoneme text, then English text, in
// her voice. The analyses come from the core in the browser where the tool serves it
// (then the page sends no analysis to the server), else from the server;
// with --block-core the page is kept from loading its core and must work
// through the server alone. Prints the round-trip figures it measures;
// asserts none of them.
//
//   node page_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER [--block-core yes]
//                      [--screenshot FILE.png]
'use strict';

const assert = require('node:assert/strict');
const http = require('node:http');
const { readOptions, median, toolAnalysis, toolShapeAnalysis, startServer, launchBrowser, watchProblems,
  shownFormants, sliderValues, waitForDrawing, dragOutline, runTest } = require('./browser.cjs');

const options = readOptions(['tool', 'chromium', 'data']);
const blockCore = options['block-core'] === 'yes';

// The formants in whole Hz that `tractus analyse --json` gives.
const presetFormants = (preset, ...more) =>
  toolAnalysis(options, '--preset', preset, ...more).formants.frequencies_hz.map(Math.round);
const analysedFormants = (p3cfg) => toolShapeAnalysis(options, p3cfg).formants.frequencies_hz.map(Math.round);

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

async function main() {
  const server = await startServer(options);
  const { origin } = server;
  assert.match(origin, /^http:\/\/127\.0\.0\.1:\d+$/, 'the server listens on the loopback by default');
  const core = await fetch(`${origin}/tractus_core.wasm`);
  const coreServed = core.ok;
  // The browser compiles the core while it downloads only for this type.
  if (coreServed) assert.equal(core.headers.get('content-type'), 'application/wasm', 'the core is served as WebAssembly');
  const browser = await launchBrowser(options);
  try {
    const page = await browser.browser.newPage();
    // Everything the page loads comes from the tool itself; a blocked core
    // shows as a failed load.
    const problems = watchProblems(page, origin, blockCore ? [/Failed to load resource/] : []);
    const analysesSent = [];
    page.on('request', (request) => {
      if (request.url() === `${origin}/api/analyse`) analysesSent.push(request.postData());
    });
    if (blockCore) {
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (request.url().includes('/tractus_core.')) request.abort(); else request.continue();
      });
    }

    await page.goto(origin + '/', { waitUntil: 'load' });
    await waitForDrawing(page);
    const analysedBy = coreServed && !blockCore ? 'wasm' : 'server';
    assert.equal(await page.evaluate(() => document.body.dataset.core), analysedBy,
      `the page analyses ${analysedBy === 'wasm' ? 'in the browser' : 'through the server'}`);
    console.log(`analyses: ${analysedBy === 'wasm' ? 'in the browser' : 'by the server'}`);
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
    // The voice is one of phonemes: the vowel of the sliders is asked for
    // without it, and still sounds.
    await page.select('#voice', 'breathy');
    const held = page.waitForResponse((response) => response.url() === `${origin}/api/say`);
    await page.click('#play');
    const heldAnswer = await held;
    assert.equal(heldAnswer.status(), 200, 'the vowel was synthesised with a voice chosen');
    assert.ok(!('voice' in JSON.parse(heldAnswer.request().postData())), 'the vowel is asked for without the voice');
    await page.select('#voice', 'modal');

    if (options.screenshot) {
      await page.screenshot({ path: options.screenshot });
      console.log(`screenshot: ${options.screenshot}`);
    }

    // A preset from the menu sets every slider and is drawn like a move.
    await page.select('#preset', 'AA');
    await waitForDrawing(page);
    const preset = await sliderValues(page);
    assert.deepEqual(preset, toolAnalysis(options, '--preset', 'AA').p3cfg, 'the menu sets the sliders to the preset');
    assert.deepEqual(await shownFormants(page), analysedFormants(preset), 'the formants shown for AA');

    // The tongue dragged up on the outline: its parameters follow, wherever
    // the analyses come from.
    const dragged = await dragOutline(page, 'inner', 12, 0, -40);
    assert.ok(dragged.moved.some((p) => ['P2', 'P3', 'P4'].includes(p)) && dragged.travelled[1] < -15,
      `the tongue followed the pointer (${dragged.moved}, ${dragged.travelled})`);
    assert.deepEqual(await shownFormants(page), analysedFormants(dragged.after), 'the formants shown for the dragged shape');
    console.log(`the tongue dragged up on the outline: ${dragged.moved.join(' ')} moved`);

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
    const spoken = page.waitForResponse((response) => response.url() === `${origin}/api/say` && response.ok());
    await page.click('#play');
    const spokenAnswer = await spoken;
    assert.deepEqual(JSON.parse(spokenAnswer.request().postData()), { phonemes: 'HH AH0 L OW1', speaker: 'female' },
      'Play asks for the phonemes, and for nothing the user did not choose');
    assert.equal(spokenAnswer.status(), 200, 'the text was spoken');
    await page.waitForSelector('#sound-status[data-decoded-seconds]', { timeout: 20000 });
    const spokenSeconds = Number(await page.$eval('#sound-status', (status) => status.dataset.decodedSeconds));
    assert.ok(spokenSeconds > 0.2, `the browser decoded the spoken text (${spokenSeconds} s)`);
    console.log(`Play with a text: ${spokenSeconds.toFixed(3)} s fetched and decoded`);

    // The switch makes the box English text, which Play sends as such.
    await page.click('#kind-text');
    await page.$eval('#text', (box) => { box.value = ''; });
    await page.type('#text', 'Hello, world.');
    const english = page.waitForResponse((response) => response.url() === `${origin}/api/say` && response.ok());
    await page.click('#play');
    const englishAnswer = await english;
    assert.deepEqual(JSON.parse(englishAnswer.request().postData()), { text: 'Hello, world.', speaker: 'female' },
      'Play asks for the English text');
    await page.waitForSelector('#sound-status[data-decoded-seconds]', { timeout: 20000 });
    const englishSeconds = Number(await page.$eval('#sound-status', (status) => status.dataset.decodedSeconds));
    assert.ok(englishSeconds > 0.8, `the browser decoded the spoken English (${englishSeconds} s)`);
    console.log(`Play with English text: ${englishSeconds.toFixed(3)} s fetched and decoded`);

    const analysesOfThePage = [...analysesSent];
    // Figures, printed and never asserted: they depend on the machine.
    const inPage = await page.evaluate(async () => {
      const times = [];
      for (let k = 0; k < 100; k++) {
        const start = performance.now();
        await (await fetch('/api/analyse', { method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: '{"preset": "AA"}' })).text();
        times.push(performance.now() - start);
      }
      const { answerToDrawMs, drawMs, browserAnalysisMs } = window.tractusPage.timings;
      return { times, drawn: answerToDrawMs, drawing: drawMs, inBrowser: browserAnalysisMs };
    });
    const direct = await measureRoundTrips(origin, 500);
    console.log(`analysis round trip, median of 500 from node: ${median(direct).toFixed(3)} ms`);
    console.log(`analysis round trip, median of 100 fetches in the page: ${median(inPage.times).toFixed(3)} ms`);
    if (inPage.inBrowser.length) {
      console.log(`analysis in the browser as the page draws it, median of ${inPage.inBrowser.length}: ` +
        `${median(inPage.inBrowser).toFixed(3)} ms`);
    }
    console.log(`analysis (answer) to drawn, largest of ${inPage.drawn.length}: ` +
      `${Math.max(...inPage.drawn).toFixed(2)} ms; the drawing itself, largest: ${Math.max(...inPage.drawing).toFixed(2)} ms`);

    assert.deepEqual(problems, [], 'no errors and no requests beyond the tool');
    if (analysedBy === 'wasm') assert.deepEqual(analysesOfThePage, [], 'with its core the page sends no analysis to the server');
    else assert.ok(analysesOfThePage.length > 0, 'without its core the page has the server analyse');
  } finally {
    await browser.close();
    server.stop();
  }
}

runTest('page test', 120, main);
