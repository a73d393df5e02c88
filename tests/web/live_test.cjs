// The page's live voice in the system's headless Chromium, the browser
// build's page from a plain static server (no `tractus serve`), and then
// the tool's own page:
// - a scripted sweep (AA to IY over 1 s, F0 100 to 150 Hz, a change every
//   render quantum, then IY held) rendered by the page's worklet in an
//   OfflineAudioContext gives the samples that the native core's live
//   speaker gives for the same changes (tests/web/live_reference.cpp), bit
//   for bit; Praat reads the held IY within 8% of its analysis' formants;
// - no clicks: a slider swept across its range and back in half a second,
//   a change every animation frame, jumps from one sample to the next by no
//   more than 1.5 times the most that the vowels it passes do held;
// - a change sent as the page sends it (no frame named) takes effect at
//   the next render quantum: within 10 ms of audio of its sending;
// - the page: Voice on starts an AudioContext and the worklet sounds; the
//   sliders, a drag of the outline, the live F0 slider, the pitch keys, a
//   MIDI note, the voice and speaker menus reach the worklet; the page
//   served by the tool (its Content-Security-Policy) sounds too.
// Prints the speed of the synthesis in WebAssembly (times real time at
// 44100 Hz, nss 17) and the delay of a change in a running AudioContext;
// asserts neither.
//
//   node live_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER --page FOLDER
//        --reference LIVE_REFERENCE --work FOLDER
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { readOptions, median, toolAnalysis, startServer, startStaticServer, launchBrowser, watchProblems,
  waitForDrawing, dragOutline, sliderValues, runTest } = require('./browser.cjs');

const options = readOptions(['tool', 'chromium', 'data', 'page', 'reference', 'work']);
const rate = 44100;
const quantum = 128;
const frameSamples = 735;  // one animation frame at 60 Hz

const presetShape = (name, speaker = 'male') =>
  toolAnalysis(options, '--preset', name, '--speaker', speaker).p3cfg;

// The schedule of the sweep: the shape and F0 of every quantum on the
// straight line from AA at 100 Hz to IY at 150 Hz over one second; then IY
// held while F0 glides back to 100 Hz over 0.2 s, and held there for Praat
// (whose LPC pulls the F1 of a close vowel toward the second harmonic:
// 320 Hz at 150 Hz against 284 Hz at 100 Hz for the same IY). The voice
// starts at frame 0.
const sweepHeld = [1.35, 1.85];  // s: the IY that Praat measures
function sweepSchedule() {
  const aa = presetShape('AA');
  const iy = presetShape('IY');
  const frames = Math.round(1.9 * rate);
  const changes = [{ frame: 0, voicing: true }];
  for (let frame = quantum; frame <= 1.2 * rate + quantum; frame += quantum) {
    const share = Math.min(1, frame / rate);
    const glide = Math.min(1, Math.max(0, (frame - rate) / (0.2 * rate)));
    changes.push({ frame, p3cfg: aa.map((a, k) => a + share * (iy[k] - a)), f0: 100 + 50 * share - 50 * glide });
  }
  return { speaker: 'male', rate, sections: 17, p3cfg: aa, voice: 'modal', f0: 100, frames, changes };
}

// The schedule of a slider swept from -3 to 3 and back in 31 animation
// frames, after a second of the shape at -3; and of the shape at `held`
// held, for the vowels the sweep passes.
function sliderSchedule(parameter, held) {
  const neutral = presetShape('neutral');
  const shape = (value) => neutral.map((v, k) => (k === parameter ? value : v));
  const start = { speaker: 'male', rate, sections: 17, voice: 'modal', f0: 110, changes: [{ frame: 0, voicing: true }] };
  if (held !== undefined) return { ...start, p3cfg: shape(held), frames: 2 * rate, measureFrom: rate };
  const changes = [...start.changes];
  for (let step = 0; step <= 30; step++) {
    changes.push({ frame: rate + step * frameSamples, p3cfg: shape(3 - 6 * Math.abs(step / 15 - 1)) });
  }
  return { ...start, p3cfg: shape(-3), changes, frames: rate + 31 * frameSamples, measureFrom: rate };
}

// The native core's samples for a schedule.
function nativeSamples(schedule, name) {
  const file = path.join(options.work, `${name}.json`);
  const samples = path.join(options.work, `${name}.f32`);
  fs.writeFileSync(file, JSON.stringify(schedule));
  execFileSync(options.reference, [options.data, file, samples]);
  const bytes = fs.readFileSync(samples);
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

// The page's worklet renders a schedule in an OfflineAudioContext: every
// change sent with its frame before the rendering starts. Resolves to the
// samples and the seconds the rendering took.
function renderInWorklet(page, schedule) {
  return page.evaluate(async (plan) => {
    const live = window.tractusPage.live;
    const context = new OfflineAudioContext(1, plan.frames, plan.rate);
    const { speaker, sections, p3cfg, voice, f0 } = plan;
    const node = await live.connect(context, { speaker, sections, p3cfg, voice, f0, voicing: false });
    node.connect(context.destination);
    const taken = plan.changes.map(({ frame, ...changes }) => live.request(changes, node, frame));
    await live.request({ ping: true }, node);
    const started = performance.now();
    const rendered = await context.startRendering();
    const seconds = (performance.now() - started) / 1000;
    const answers = await Promise.all(taken);
    return { samples: Array.from(rendered.getChannelData(0)), seconds, refused: answers.filter((a) => a.refused) };
  }, schedule);
}

function firstDifference(a, b) {
  for (let k = 0; k < Math.min(a.length, b.length); k++) if (!Object.is(a[k], b[k])) return k;
  return a.length === b.length ? -1 : Math.min(a.length, b.length);
}

const largestJump = (samples, from = 1) => {
  let largest = 0;
  for (let k = Math.max(from, 1); k < samples.length; k++) largest = Math.max(largest, Math.abs(samples[k] - samples[k - 1]));
  return largest;
};

// 16-bit mono WAV of the samples, the peak at 0.9.
function writeWav(file, samples) {
  const peak = samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0) || 1;
  const data = Buffer.alloc(44 + 2 * samples.length);
  data.write('RIFF', 0); data.writeUInt32LE(36 + 2 * samples.length, 4); data.write('WAVEfmt ', 8);
  data.writeUInt32LE(16, 16); data.writeUInt16LE(1, 20); data.writeUInt16LE(1, 22);
  data.writeUInt32LE(rate, 24); data.writeUInt32LE(2 * rate, 28); data.writeUInt16LE(2, 32);
  data.writeUInt16LE(16, 34); data.write('data', 36); data.writeUInt32LE(2 * samples.length, 40);
  samples.forEach((v, k) => data.writeInt16LE(Math.round((0.9 * v * 32767) / peak), 44 + 2 * k));
  fs.writeFileSync(file, data);
}

async function checkSweep(page) {
  const schedule = sweepSchedule();
  const inWorklet = await renderInWorklet(page, schedule);
  assert.deepEqual(inWorklet.refused, [], 'the worklet took every change');
  const native = nativeSamples(schedule, 'sweep');
  assert.equal(inWorklet.samples.length, native.length);
  const at = firstDifference(inWorklet.samples, native);
  assert.equal(at, -1, `the worklet's sweep is the native core's bit for bit (first difference at ${at}: ` +
    `${inWorklet.samples[at]} vs ${native[at]})`);
  console.log(`AA to IY over 1 s, F0 100 to 150 Hz, IY held: the worklet's ${native.length} samples equal the native ` +
    `core's bit for bit; rendered offline in ${inWorklet.seconds.toFixed(3)} s ` +
    `(${(schedule.frames / rate / inWorklet.seconds).toFixed(1)} times real time, worklet and all)`);

  const wav = path.join(options.work, 'sweep.wav');
  writeWav(wav, inWorklet.samples);
  // scripts/setup.sh installs Praat; elsewhere its measure may be missing.
  const praatFound = (process.env.PATH ?? '').split(path.delimiter).some((dir) => fs.existsSync(path.join(dir, 'praat')));
  if (!praatFound && !process.env.CI) {
    console.log('Praat is not installed: the formants of the held IY are not measured');
    return;
  }
  const script = path.resolve(options.data, 'tests/utterance/held_vowel_formants.praat');
  const out = execFileSync('praat', ['--run', script, path.resolve(wav), ...sweepHeld.map(String), '5000'],
    { encoding: 'utf8' });
  const measured = out.split('\n').filter((line) => line.startsWith('formant')).map((line) => Number(line.split(/\s+/)[2]));
  const analysed = toolAnalysis(options, '--preset', 'IY').formants.frequencies_hz.slice(0, 3);
  measured.forEach((hz, k) => {
    const error = Math.abs(hz - analysed[k]) / analysed[k];
    assert.ok(error <= 0.08, `Praat's F${k + 1} of the held IY, ${hz.toFixed(0)} Hz, is within 8% of the ` +
      `analysis' ${analysed[k].toFixed(0)} Hz (${(100 * error).toFixed(1)}%)`);
  });
  console.log(`the held IY: Praat reads ${measured.map((f) => f.toFixed(0)).join(', ')} Hz, the analysis gives ` +
    `${analysed.map((f) => f.toFixed(0)).join(', ')} Hz`);
}

async function checkClicks(page) {
  for (const parameter of [0, 1, 2]) {
    let held = 0;
    for (const value of [-3, 0, 3]) {
      const schedule = sliderSchedule(parameter, value);
      const { samples } = await renderInWorklet(page, schedule);
      held = Math.max(held, largestJump(samples, schedule.measureFrom));
    }
    const schedule = sliderSchedule(parameter);
    const { samples } = await renderInWorklet(page, schedule);
    const swept = largestJump(samples, schedule.measureFrom);
    console.log(`P${parameter + 1} swept -3..3..-3 in 0.52 s through the worklet: largest jump ${swept.toFixed(4)}, ` +
      `the held vowels' ${held.toFixed(4)} (${(swept / held).toFixed(2)}x)`);
    assert.ok(swept <= 1.5 * held, `P${parameter + 1}: the sweep makes no click`);
  }
}

// A change sent without a frame while the context is suspended, as the
// page sends one while it sounds: it is taken at the quantum that follows,
// and the sound departs from the unchanged sound there.
async function checkDelayOffline(page) {
  const result = await page.evaluate(async (plan) => {
    const live = window.tractusPage.live;
    const render = async (change) => {
      const context = new OfflineAudioContext(1, plan.frames, plan.rate);
      const node = await live.connect(context, plan.start);
      node.connect(context.destination);
      let taken = null;
      let suspendedAt = null;
      context.suspend(plan.at).then(async () => {
        suspendedAt = Math.round(context.currentTime * plan.rate);
        if (change) {
          const answer = live.request(change, node);
          await live.request({ ping: true }, node);
          context.resume();
          taken = await answer;
        } else {
          context.resume();
        }
      });
      const buffer = await context.startRendering();
      return { samples: Array.from(buffer.getChannelData(0)), taken, suspendedAt };
    };
    const held = await render(null);
    const changed = await render({ p3cfg: plan.iy });
    return { held: held.samples, changed: changed.samples, taken: changed.taken, sentAt: changed.suspendedAt };
  }, { frames: rate, rate, at: 0.5, start: { speaker: 'male', sections: 17, p3cfg: presetShape('AA'), voice: 'modal', f0: 120, voicing: true },
    iy: presetShape('IY') });
  const { sentAt } = result;
  const departs = firstDifference(result.held, result.changed);
  const takenMs = ((result.taken.frame - sentAt) / rate) * 1000;
  const heardMs = ((departs - sentAt) / rate) * 1000;
  console.log(`a change sent at frame ${sentAt} was taken at frame ${result.taken.frame} (${takenMs.toFixed(1)} ms), ` +
    `the sound departed at frame ${departs} (${heardMs.toFixed(2)} ms); the tract reaches the shape ` +
    `${(quantum / rate * 1000).toFixed(1)} ms after it is taken`);
  assert.ok(result.taken.frame >= sentAt && takenMs <= 10, 'the change was taken within 10 ms');
  assert.ok(departs >= result.taken.frame && heardMs <= 10, 'and heard within 10 ms');
}

async function printSpeed(page) {
  const figures = await page.evaluate(async (shapes) => {
    const { core, module } = window.tractusPage.core;
    const sound = new module.LiveSound(core, 'male', 44100, 17, shapes[0], 'modal');
    sound.setVoicing(true);
    const seconds = 3;
    const blocks = Math.round((seconds * 44100) / 128);
    const run = (moving) => {
      const started = performance.now();
      for (let b = 0; b < blocks; b++) {
        if (moving && b % 6 === 0) sound.setShape(shapes[(b / 6) % shapes.length]);
        sound.render(128);
      }
      return seconds / ((performance.now() - started) / 1000);
    };
    run(true);  // warm-up
    const steady = [run(false), run(false), run(false)].sort((a, b) => a - b)[1];
    const moving = [run(true), run(true), run(true)].sort((a, b) => a - b)[1];
    sound.delete();
    return { steady, moving };
  }, ['AA', 'IY', 'UW', 'neutral'].map((name) => presetShape(name)));
  console.log(`the live synthesis in WebAssembly at 44100 Hz, nss 17: ${figures.steady.toFixed(1)} times real time ` +
    `for a held vowel, ${figures.moving.toFixed(1)} with a new shape every animation frame ` +
    '(median of 3 runs of 3 s; native: bench/synthesis BM_live_against_score)');
}

// The page itself: the voice starts by its button, and its controls reach
// the worklet (the worklet's answer to a ping holds its controls).
async function checkPage(page) {
  const controls = () => page.evaluate(async () => {
    const live = window.tractusPage.live;
    return (await live.request({})).controls;
  });
  await page.click('#live-voice');
  await page.waitForFunction(() => document.body.dataset.live === 'on', { timeout: 20000 });
  assert.equal(await page.$eval('#live-voice', (b) => b.getAttribute('aria-pressed')), 'true', 'the button shows the voice on');
  let now = await controls();
  assert.deepEqual([now.speaker, now.voicing, now.p3cfg], ['male', true, await sliderValues(page)],
    'the worklet sounds the shape of the sliders');

  // A slider, by the keyboard.
  await page.focus('#sliders input[type=range]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  now = await controls();
  assert.deepEqual(now.p3cfg, await sliderValues(page), 'a slider moved by the keys reaches the worklet');

  // The tongue dragged on the outline.
  const drag = await dragOutline(page, 'inner', 12, 0, -30, 8);
  now = await controls();
  assert.deepEqual(now.p3cfg, drag.after, 'a drag of the outline reaches the worklet');

  // The live F0 slider, the pitch keys and a MIDI note.
  await page.$eval('#live-f0', (slider) => { slider.value = 200; slider.dispatchEvent(new Event('input')); });
  assert.equal((await controls()).f0, 200, 'the live F0 slider sets F0');
  await page.focus('#live-voice');
  await page.keyboard.down('n');  // A of the lower row: A2 for the male
  assert.equal((await controls()).f0, 110, 'the key N plays A2 (110 Hz)');
  await page.keyboard.up('n');
  await page.evaluate(() => window.tractusPage.pitchKeys.midi([0x90, 69, 100]));
  assert.equal((await controls()).f0, 440, 'MIDI note 69 plays 440 Hz');
  assert.equal(Number(await page.$eval('#live-f0', (s) => s.value)), 440, 'and moves the slider');
  await page.evaluate(() => window.tractusPage.pitchKeys.midi([0x80, 69, 0]));
  assert.equal((await controls()).voicing, true, 'a note released leaves the voice on that the button turned on');

  // The voice and speaker menus.
  await page.select('#voice', 'breathy');
  assert.equal((await controls()).voice, 'breathy', 'the voice menu reaches the worklet');
  await page.select('#speaker', 'child');
  await page.waitForFunction(() => document.body.dataset.speaker === 'child', { timeout: 10000 });
  await waitForDrawing(page);
  now = await controls();
  assert.deepEqual([now.speaker, now.voice, now.p3cfg], ['child', 'breathy', await sliderValues(page)],
    'the speaker menu changes the speaker that sounds');
  assert.equal(now.f0, 240, "the live F0 is the child's first F0");

  // With the voice off the keys sound it while held.
  await page.click('#live-voice');
  assert.equal((await controls()).voicing, false, 'the button turns the voice off');
  await page.focus('#live-voice');
  await page.keyboard.down('q');
  assert.equal((await controls()).voicing, true, 'a held pitch key sounds the voice');
  await page.keyboard.up('q');
  assert.equal((await controls()).voicing, false, 'and its release stops it');
}

// In a running AudioContext: the frames between a change's sending and its
// taking, and the round trip of its answer.
async function printDelayRunning(page) {
  const delays = await page.evaluate(async (shapes) => {
    const live = window.tractusPage.live;
    const found = [];
    for (let k = 0; k < 20; k++) {
      const sentAt = live.context.currentTime * live.context.sampleRate;
      const started = performance.now();
      const answer = await live.request({ p3cfg: shapes[k % 2] });
      found.push({ frames: answer.frame - sentAt, roundTripMs: performance.now() - started });
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return { found, rate: live.context.sampleRate, baseLatency: live.context.baseLatency,
      outputLatency: live.context.outputLatency };
  }, [presetShape('AA', 'child'), presetShape('IY', 'child')]);
  const ms = delays.found.map((d) => (d.frames / delays.rate) * 1000);
  console.log(`in a running AudioContext a change is taken a median ${median(ms).toFixed(1)} ms of audio after it ` +
    `is sent (most ${Math.max(...ms).toFixed(1)} ms; the answer's round trip ${median(delays.found.map((d) => d.roundTripMs)).toFixed(1)} ms); ` +
    `the context adds ${(1000 * delays.baseLatency).toFixed(1)} ms of its own and the device ${(1000 * delays.outputLatency).toFixed(1)} ms`);
}

async function checkToolsPage(browser) {
  const server = await startServer(options);
  try {
    const page = await browser.browser.newPage();
    const problems = watchProblems(page, server.origin);
    await page.goto(server.origin + '/', { waitUntil: 'load' });
    await waitForDrawing(page);
    await page.click('#live-voice');
    await page.waitForFunction(() => document.body.dataset.live === 'on', { timeout: 20000 });
    const answer = await page.evaluate(() => window.tractusPage.live.request({}));
    assert.equal(answer.controls.voicing, true, "the tool's page sounds under its Content-Security-Policy");
    assert.deepEqual(problems, [], "the tool's page has no errors");
    console.log("the tool's page sounds live too");
    await page.close();
  } finally {
    server.stop();
  }
}

async function main() {
  fs.mkdirSync(options.work, { recursive: true });
  const server = await startStaticServer(options.page);
  const browser = await launchBrowser(options);
  try {
    const page = await browser.browser.newPage();
    const problems = watchProblems(page, server.origin, [/status of 404/]);
    await page.goto(server.origin + '/', { waitUntil: 'load' });
    await waitForDrawing(page);
    assert.equal(await page.evaluate(() => document.body.dataset.live), 'off', 'the static page offers the live voice');

    await checkSweep(page);
    await checkClicks(page);
    await checkDelayOffline(page);
    await printSpeed(page);
    await checkPage(page);
    await printDelayRunning(page);
    assert.deepEqual(problems, [], 'no errors and no requests beyond the static server');
    await page.close();
    await checkToolsPage(browser);
  } finally {
    await browser.close();
    server.stop();
  }
}

runTest('live test', 170, main);
