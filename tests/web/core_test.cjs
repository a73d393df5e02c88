// The browser build's page (index.html beside tractus_core.wasm) from a
// plain static server, without `tractus serve`, in the system's headless
// Chromium:
// - the page analyses with its core and says that sound needs the server;
// - the core's analysis in the browser equals the tool's bit for bit (every
//   output of `tractus analyse --json`: area function, transfer function,
//   formants, bandwidths, amplitudes, outline, lips) for every preset of
//   every speaker and for shapes across the parameter range, with and
//   without the nasal branch, and refuses a bad shape with the core's words;
// - dragging the tongue and the lips on the outline moves the parameters
//   that move them, draws a frame for every move, and shows the formants
//   that the tool gives for the new shape;
// - the core instantiates inside an AudioWorklet from the module compiled on
//   the main thread, and analyses there as on the main thread.
// Prints the time of an analysis in the browser; asserts none.
//
//   node core_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER --page FOLDER
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { readOptions, toolAnalysis, toolShapeAnalysis, startStaticServer, launchBrowser, watchProblems,
  shownFormants, waitForDrawing, dragOutline, runTest } = require('./browser.cjs');

const options = readOptions(['tool', 'chromium', 'data', 'page']);
const speakers = ['male', 'female', 'child'];

// The outputs two analyses must share, as lists of numbers.
const outputs = (analysis) => ({
  areas: analysis.area_function.areas_cm2,
  lengths: analysis.area_function.lengths_cm,
  scan: analysis.transfer_function.frequencies_hz,
  levels: analysis.transfer_function.levels_db,
  formants: analysis.formants.frequencies_hz,
  bandwidths: analysis.formants.bandwidths_hz,
  amplitudes: analysis.formants.amplitudes_db,
  inner: analysis.outline.inner.flat(),
  outer: analysis.outline.outer.flat(),
  lips: [analysis.lips.half_width, analysis.lips.half_height],
});

// Where two analyses differ: "output[index]: a vs b", the first few.
function differences(inBrowser, native) {
  const found = [];
  const a = outputs(inBrowser);
  const b = outputs(native);
  for (const key of Object.keys(a)) {
    if (a[key].length !== b[key].length) { found.push(`${key}: ${a[key].length} values vs ${b[key].length}`); continue; }
    a[key].forEach((value, k) => { if (!Object.is(value, b[key][k])) found.push(`${key}[${k}]: ${value} vs ${b[key][k]}`); });
  }
  return found.slice(0, 5);
}

// Shapes across the range: a fixed sequence (a linear congruential
// generator), every third with the nasal port open.
function spreadShapes(count) {
  let state = 12345;
  const next = () => { state = (state * 1103515245 + 12345) % 2147483648; return state / 2147483648; };
  return Array.from({ length: count }, (_, k) => {
    const p3cfg = Array.from({ length: 7 }, () => +(6 * next() - 3).toFixed(2));
    p3cfg.push(k % 3 === 0 ? +(1.5 * next()).toFixed(2) : 0);
    return { speaker: speakers[k % speakers.length], p3cfg };
  });
}

async function checkAgainstTheTool(page) {
  const presets = await page.evaluate((names) => Object.fromEntries(
    names.map((name) => [name, window.tractusPage.core.presets(name)])), speakers);
  const cases = [];
  for (const speaker of speakers) {
    assert.ok(presets[speaker].length >= 10, `the core has the ${speaker}'s presets`);
    for (const preset of presets[speaker]) {
      const native = toolAnalysis(options, '--preset', preset.name, '--speaker', speaker);
      assert.deepEqual(preset.p3cfg, native.p3cfg, `${speaker} ${preset.name}: the preset's values`);
      assert.deepEqual(preset.formants_hz, native.formants.frequencies_hz, `${speaker} ${preset.name}: the menu's formants`);
      cases.push({ speaker, p3cfg: preset.p3cfg, what: `${speaker} ${preset.name}`, native });
    }
  }
  for (const shape of spreadShapes(30)) {
    cases.push({ ...shape, what: `${shape.speaker} [${shape.p3cfg}]`, native: toolShapeAnalysis(options, shape.p3cfg, shape.speaker) });
  }
  const analysed = await page.evaluate((shapes) => shapes.map(({ speaker, p3cfg }) =>
    window.tractusPage.core.analyse(speaker, { p3cfg, tractcfg: [1, 1, p3cfg[7] > 0 ? 1 : 0, 0] })), cases);
  cases.forEach((shape, k) => {
    assert.deepEqual(differences(analysed[k], shape.native), [], `${shape.what}: the browser's analysis is the tool's`);
  });
  console.log(`${cases.length} shapes of ${speakers.length} speakers: the browser's analyses equal the tool's bit for bit`);

  const refusals = await page.evaluate(() => {
    const core = window.tractusPage.core;
    const refused = (speaker, p3cfg, tractcfg = [1, 1, 0, 0]) => {
      try { core.analyse(speaker, { p3cfg, tractcfg }); return ''; } catch (error) { return error.message; }
    };
    return [refused('male', [0, 0, 0]), refused('male', [0, 0, 0, 0, 0, 0, 0, -1]),
      refused('male', [0, 0, 0, 0, 0, 0, 0, 0], [5, 1, 0, 0]), refused('nobody', [0, 0, 0, 0, 0, 0, 0, 0]),
      refused('male', [0, 0, 0, 0, 0, 0, 0, 0])];
  });
  assert.match(refusals[0], /p3cfg needs 8 values, it has 3/);
  assert.match(refusals[1], /nasal coupling area must be .* at least 0/);
  assert.match(refusals[2], /radiation must be 0 .* not 5/);
  assert.match(refusals[3], /speaker 'nobody'.*available: child, female, male/);
  assert.equal(refusals[4], '', 'after the refusals a good shape is analysed');

  // The presets' analyses leave the last result as it was.
  const [before, after] = await page.evaluate(() => {
    const core = window.tractusPage.core.core;
    core.analyse('female', [1, 1, 0, 0], [1, -1, 0.5, 0, 0, 0, 0, 0]);
    const first = Array.from(core.result().formants);
    core.presets('child');
    return [first, Array.from(core.result().formants)];
  });
  assert.deepEqual(after, before, 'listing the presets keeps the last analysis');
}

async function checkDragging(page) {
  const points = await page.evaluate(() => window.tractusPage.analysis.outline.inner.length);
  // The tongue's back, raised 40 px: the tongue parameters answer, the
  // lips and the larynx stay.
  const tongue = await dragOutline(page, 'inner', 12, 0, -40);
  console.log(`tongue dragged up 40 px: ${tongue.moved.join(' ')} moved (${tongue.grabbed.moves}), ` +
    `the point went ${tongue.travelled.map((v) => v.toFixed(0)).join(', ')} px in ${tongue.frames} frames`);
  assert.equal(tongue.grabbed.index, 12, 'the tongue point was grabbed');
  assert.ok(tongue.moved.some((p) => ['P2', 'P3', 'P4'].includes(p)), 'a tongue parameter moved');
  assert.ok(!tongue.moved.some((p) => ['P5', 'P6', 'P7'].includes(p)), 'the lips and larynx stayed');
  assert.ok(tongue.travelled[1] < -20 && Math.hypot(tongue.travelled[0], tongue.travelled[1] + 40) < 24,
    'the tongue followed the pointer up');
  assert.ok(tongue.frames >= 6, `the drawing followed the drag frame by frame (${tongue.frames} frames)`);
  assert.deepEqual(await shownFormants(page), toolShapeAnalysis(options, tongue.after).formants.frequencies_hz.map(Math.round),
    'the formants shown are the tool\'s for the dragged shape');

  // The lower lip, pulled down: the lips (and the jaw) open.
  const lip = await dragOutline(page, 'inner', points - 1, 0, 30);
  console.log(`lower lip dragged down 30 px: ${lip.moved.join(' ')} moved, the lip went ` +
    `${lip.travelled.map((v) => v.toFixed(0)).join(', ')} px`);
  assert.ok(lip.moved.some((p) => ['P1', 'P5', 'P6'].includes(p)), 'the lips or the jaw moved');
  assert.ok(!lip.moved.some((p) => ['P2', 'P3', 'P4', 'P7'].includes(p)), 'the tongue and larynx stayed');
  assert.ok(lip.travelled[1] > 10, 'the lip followed the pointer down');
}

async function checkWorklet(page) {
  const shape = [2.5, 1.17, -0.39, 1.4, 1.34, 0.15, 0.35, 0];
  const [inWorklet, onPage] = await page.evaluate(async (p3cfg) => {
    const module = await WebAssembly.compileStreaming(fetch('tractus_core.wasm'));
    const context = new AudioContext();
    await context.audioWorklet.addModule('core_worklet_probe.js');
    const node = new AudioWorkletNode(context, 'tractus-core-probe', { processorOptions: { module, speaker: 'child', p3cfg } });
    const answer = await new Promise((resolve) => { node.port.onmessage = (event) => resolve(event.data); });
    await context.close();
    return [answer, window.tractusPage.core.analyse('child', { p3cfg, tractcfg: [1, 1, 0, 0] }).formants.frequencies_hz];
  }, shape);
  assert.deepEqual(inWorklet, { formants: onPage }, 'the core in an AudioWorklet analyses as on the page');
  console.log(`in an AudioWorklet the core gives the child's AA formants ${onPage.join(', ')} Hz, as on the page`);
}

async function printTimings(page) {
  const figures = await page.evaluate(() => {
    const core = window.tractusPage.core;
    const shapes = core.presets('male').map((preset) => preset.p3cfg);
    // After a warm-up long enough for the engine's optimising tier, the
    // median of ten blocks' means.
    const timed = (count, work) => {
      for (let k = 0; k < 1000; k++) work(shapes[k % shapes.length]);
      const means = [];
      for (let block = 0; block < 10; block++) {
        const start = performance.now();
        for (let k = 0; k < count; k++) work(shapes[k % shapes.length]);
        means.push(((performance.now() - start) / count) * 1000);
      }
      return means.sort((a, b) => a - b)[5];
    };
    return {
      evaluate: timed(300, (p3cfg) => core.core.analyse('male', [1, 1, 0, 0], p3cfg)),
      withCopies: timed(300, (p3cfg) => core.analyse('male', { p3cfg, tractcfg: [1, 1, 0, 0] })),
      drawing: window.tractusPage.timings.drawMs,
    };
  });
  console.log(`one analysis of the male presets in the browser: ${figures.evaluate.toFixed(1)} µs ` +
    `(median of ten means of 300), ${figures.withCopies.toFixed(1)} µs with the outputs copied out ` +
    '(native: bench/analysis BM_evaluate_shipped_presets)');
  const drawing = [...figures.drawing].sort((a, b) => a - b);
  console.log(`the four drawings, median of ${drawing.length}: ${drawing[Math.floor(drawing.length / 2)].toFixed(2)} ms`);
}

async function main() {
  const server = await startStaticServer(options.page,
    { 'core_worklet_probe.js': path.join(__dirname, 'core_worklet_probe.js') });
  const browser = await launchBrowser(options);
  try {
    const page = await browser.browser.newPage();
    // Served as static files, the page's question for the server meets a 404.
    const problems = watchProblems(page, server.origin, [/status of 404/]);
    await page.goto(server.origin + '/', { waitUntil: 'load' });
    await waitForDrawing(page);
    assert.deepEqual(await page.evaluate(() => [document.body.dataset.core, document.body.dataset.server]),
      ['wasm', 'no'], 'the static page analyses in the browser, without a server');
    assert.equal(await page.$eval('#sound', (sound) => sound.disabled), true, 'its sound controls rest');
    assert.match(await page.$eval('#sound-note', (note) => note.textContent), /tractus serve/, 'and say why');
    assert.deepEqual(await shownFormants(page), toolAnalysis(options, '--preset', 'neutral').formants.frequencies_hz.map(Math.round),
      'it shows the neutral formants');

    await checkAgainstTheTool(page);
    await checkDragging(page);
    await checkWorklet(page);
    await printTimings(page);
    assert.deepEqual(problems, [], 'no errors and no requests beyond the static server');
  } finally {
    await browser.close();
    server.stop();
  }
}

runTest('core test', 150, main);
