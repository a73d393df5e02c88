// The page of `tractus serve`: sliders send the shape to /api/analyse, and
// the answer is drawn as plain SVG (a few small drawing helpers of our own
// are smaller than any plotting library and need nothing from the network).
'use strict';

const parameterNames = ['Jaw (+ open)', 'Tongue body (+ back)', 'Tongue shape (+ arched)',
  'Tongue tip (+ raised)', 'Lip height (+ open)', 'Lip protrusion (+ out)', 'Larynx height (+ up)'];
const svgNamespace = 'http://www.w3.org/2000/svg';
const plotBox = { left: 45, right: 390, top: 10, bottom: 265 };

const page = {
  sliders: [],           // the seven parameters, then the nasal coupling area
  speaker: 'male',       // whose model, presets and voice every request uses
  presets: [],           // [{name, p3cfg, formants_hz}] of the speaker, from /api/presets
  analysis: null,        // the last answer of /api/analyse, as text and as an object
  analysisText: '',
  outlineBounds: null,   // grows to hold every outline drawn, so shapes compare
  requestInFlight: false,
  requestWaiting: false,
  wav: null,             // the last sound, for the download
  // Timings of the answers: round trip, answer to drawn, and the drawing itself.
  timings: { roundTripMs: [], answerToDrawMs: [], drawMs: [] },
};

function element(tag, attributes = {}, text = '') {
  const node = document.createElementNS(svgNamespace, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (text) node.textContent = text;
  return node;
}

// A linear map from [from0, from1] onto [to0, to1].
function scale(from0, from1, to0, to1) {
  return (value) => to0 + ((value - from0) / (from1 - from0)) * (to1 - to0);
}

function niceTicks(low, high, count) {
  const rough = (high - low) / count;
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough);
  const ticks = [];
  for (let t = Math.ceil(low / step) * step; t <= high + 1e-9; t += step) ticks.push(+t.toFixed(6));
  return ticks;
}

// Axes with ticks and labels; returns the maps from data to the picture.
function axes(svg, xRange, yRange, xLabel, yLabel) {
  const x = scale(xRange[0], xRange[1], plotBox.left, plotBox.right);
  const y = scale(yRange[0], yRange[1], plotBox.bottom, plotBox.top);
  const low = (range) => Math.min(range[0], range[1]);
  const high = (range) => Math.max(range[0], range[1]);
  for (const t of niceTicks(low(xRange), high(xRange), 6)) {
    svg.append(element('line', { class: 'grid', x1: x(t), x2: x(t), y1: plotBox.top, y2: plotBox.bottom }));
    svg.append(element('text', { class: 'tick', x: x(t), y: plotBox.bottom + 12, 'text-anchor': 'middle' }, String(t)));
  }
  for (const t of niceTicks(low(yRange), high(yRange), 5)) {
    svg.append(element('line', { class: 'grid', x1: plotBox.left, x2: plotBox.right, y1: y(t), y2: y(t) }));
    svg.append(element('text', { class: 'tick', x: plotBox.left - 4, y: y(t) + 3, 'text-anchor': 'end' }, String(t)));
  }
  svg.append(element('rect', { class: 'axis', x: plotBox.left, y: plotBox.top,
    width: plotBox.right - plotBox.left, height: plotBox.bottom - plotBox.top }));
  svg.append(element('text', { class: 'tick', x: (plotBox.left + plotBox.right) / 2, y: 292, 'text-anchor': 'middle' }, xLabel));
  svg.append(element('text', { class: 'tick', transform: `translate(10 ${(plotBox.top + plotBox.bottom) / 2}) rotate(-90)`,
    'text-anchor': 'middle' }, yLabel));
  return { x, y };
}

function polyline(points, className) {
  return element('polyline', { class: className, points: points.map((p) => p.join(',')).join(' ') });
}

function drawOutline(analysis) {
  const svg = document.getElementById('outline-plot');
  svg.replaceChildren();
  const { inner, outer } = analysis.outline;
  const all = inner.concat(outer);
  const bounds = page.outlineBounds ?? { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
  for (const [px, py] of all) {
    bounds.x0 = Math.min(bounds.x0, px); bounds.x1 = Math.max(bounds.x1, px);
    bounds.y0 = Math.min(bounds.y0, py); bounds.y1 = Math.max(bounds.y1, py);
  }
  page.outlineBounds = bounds;
  // Equal units on both axes, centred in the box.
  const width = plotBox.right - plotBox.left;
  const height = plotBox.bottom - plotBox.top;
  const unit = Math.min(width / (bounds.x1 - bounds.x0), height / (bounds.y1 - bounds.y0)) * 0.95;
  const cx = (bounds.x0 + bounds.x1) / 2;
  const cy = (bounds.y0 + bounds.y1) / 2;
  const map = ([px, py]) => [(plotBox.left + plotBox.right) / 2 + (px - cx) * unit,
    (plotBox.top + plotBox.bottom) / 2 - (py - cy) * unit];
  svg.append(element('rect', { class: 'axis', x: plotBox.left, y: plotBox.top, width, height }));
  svg.append(polyline(outer.map(map), 'outer'));
  svg.append(polyline(inner.map(map), 'inner'));
  svg.append(element('text', { class: 'tick', x: 222, y: 292, 'text-anchor': 'middle' },
    'model units (5.5 mm); tongue and lower lip red'));
}

function drawAreaFunction(analysis) {
  const svg = document.getElementById('area-plot');
  svg.replaceChildren();
  const { areas_cm2: areas, lengths_cm: lengths } = analysis.area_function;
  const total = lengths.reduce((sum, length) => sum + length, 0);
  const largest = Math.max(8, ...areas);
  const { x, y } = axes(svg, [0, Math.max(20, Math.ceil(total))], [0, Math.ceil(largest)],
    'distance from the glottis, cm', 'area, cm²');
  const steps = [];
  let position = 0;
  areas.forEach((area, k) => {
    steps.push([x(position), y(area)]);
    position += lengths[k];
    steps.push([x(position), y(area)]);
  });
  svg.append(polyline(steps, 'trace'));
}

function drawTransferFunction(analysis) {
  const svg = document.getElementById('transfer-plot');
  svg.replaceChildren();
  const { frequencies_hz: frequencies, levels_db: levels } = analysis.transfer_function;
  const top = Math.ceil(Math.max(...levels) / 10) * 10 + 10;
  const { x, y } = axes(svg, [0, 5000], [top - 70, top], 'frequency, Hz', 'level, dB');
  const clip = (level) => Math.max(top - 70, level);
  svg.append(polyline(frequencies.map((f, k) => [x(f), y(clip(levels[k]))]), 'trace'));
  analysis.formants.frequencies_hz.forEach((f, k) => {
    svg.append(element('line', { class: 'formant-mark', x1: x(f), x2: x(f), y1: plotBox.top, y2: plotBox.bottom }));
    svg.append(element('text', { class: 'formant-label', x: x(f) + 2, y: plotBox.top + 10 }, `F${k + 1}`));
  });
}

// F2 falls to the right and F1 grows downward, as vowel charts are drawn.
function drawVowelChart(analysis) {
  const svg = document.getElementById('vowel-chart');
  svg.replaceChildren();
  const { x, y } = axes(svg, [3000, 500], [1000, 200], 'F2, Hz', 'F1, Hz');
  for (const preset of page.presets) {
    const [f1, f2] = preset.formants_hz;
    if (f2 === undefined) continue;
    svg.append(element('circle', { class: 'preset-point', cx: x(f2), cy: y(f1), r: 3 }));
    svg.append(element('text', { class: 'preset-label', x: x(f2) + 4, y: y(f1) - 3 }, preset.name));
  }
  const [f1, f2] = analysis.formants.frequencies_hz;
  if (f2 !== undefined) svg.append(element('circle', { class: 'current-point', cx: x(f2), cy: y(f1), r: 5 }));
}

function showFormants(analysis) {
  const rows = analysis.formants.frequencies_hz.map((f, k) => {
    const row = document.createElement('tr');
    row.innerHTML = `<th>F${k + 1}</th><td data-formant="${k + 1}">${Math.round(f)}</td>` +
      `<td>${Math.round(analysis.formants.bandwidths_hz[k])}</td>`;
    return row;
  });
  document.querySelector('#formants tbody').replaceChildren(...rows);
}

function draw(analysis, answeredAt, speaker) {
  const started = performance.now();
  drawOutline(analysis);
  drawAreaFunction(analysis);
  drawTransferFunction(analysis);
  drawVowelChart(analysis);
  showFormants(analysis);
  const drawn = performance.now();
  page.timings.drawMs.push(drawn - started);
  page.timings.answerToDrawMs.push(drawn - answeredAt);
  document.body.dataset.shown = JSON.stringify(analysis.p3cfg);
  document.body.dataset.speaker = speaker;
  document.body.dataset.state = 'ready';
}

// The shape as the API takes it. The nasal branch is switched on while the
// coupling area is above zero.
function currentShape() {
  const values = page.sliders.map((slider) => Number(slider.value));
  const nasalArea = values[7];
  return { parameters: values.slice(0, 7), nasal_area: nasalArea, tractcfg: [1, 1, nasalArea > 0 ? 1 : 0, 0] };
}

async function post(path, body) {
  const response = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body) });
  if (!response.ok) {
    const refusal = await response.json().catch(() => ({ error: response.statusText }));
    throw new Error(`${path}: ${refusal.error}`);
  }
  return response;
}

// One request at a time; moves made meanwhile are sent as one when it
// returns, so the drawing follows the slider without a queue building up.
async function analyse() {
  if (page.requestInFlight) { page.requestWaiting = true; return; }
  page.requestInFlight = true;
  document.body.dataset.state = 'busy';
  try {
    const sentAt = performance.now();
    const { speaker } = page;
    const response = await post('/api/analyse', { ...currentShape(), speaker });
    const text = await response.text();
    const answeredAt = performance.now();
    page.timings.roundTripMs.push(answeredAt - sentAt);
    page.analysisText = text;
    page.analysis = JSON.parse(text);
    document.getElementById('error').textContent = '';
    requestAnimationFrame(() => draw(page.analysis, answeredAt, speaker));
  } catch (error) {
    document.getElementById('error').textContent = error.message;
    document.body.dataset.state = 'error';
  } finally {
    page.requestInFlight = false;
    if (page.requestWaiting) { page.requestWaiting = false; analyse(); }
  }
}

function setShape(p3cfg) {
  page.sliders.forEach((slider, k) => { slider.value = p3cfg[k]; slider.dispatchEvent(new Event('show')); });
  analyse();
}

function makeSlider(container, label, min, max, step) {
  const row = document.createElement('label');
  row.className = 'row';
  const name = document.createElement('span');
  name.textContent = label;
  const slider = Object.assign(document.createElement('input'), { type: 'range', min, max, step, value: 0 });
  const shown = document.createElement('output');
  const show = () => { shown.textContent = Number(slider.value).toFixed(2); };
  slider.addEventListener('input', () => {
    show();
    document.getElementById('preset').value = '';
    analyse();
  });
  slider.addEventListener('show', show);
  show();
  row.append(name, slider, shown);
  container.append(row);
  return slider;
}

function download(blob, name) {
  const link = Object.assign(document.createElement('a'), { href: URL.createObjectURL(blob), download: name });
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The phoneme text when one is given, else the vowel of the sliders.
function sayRequest() {
  const text = document.getElementById('text').value.trim();
  if (text) return { phonemes: text, speaker: page.speaker };
  return { shapes: [currentShape()], vowel_ms: 600, speaker: page.speaker };
}

async function fetchSound() {
  const response = await post('/api/say', sayRequest());
  page.wav = await response.blob();
  return page.wav;
}

async function play() {
  const status = document.getElementById('sound-status');
  status.textContent = 'synthesising…';
  try {
    const bytes = await (await fetchSound()).arrayBuffer();
    const context = new AudioContext();
    const sound = await context.decodeAudioData(bytes);
    const source = context.createBufferSource();
    source.buffer = sound;
    source.connect(context.destination);
    source.start();
    status.textContent = `playing ${sound.duration.toFixed(2)} s`;
    status.dataset.decodedSeconds = String(sound.duration);
  } catch (error) {
    status.textContent = '';
    document.getElementById('error').textContent = error.message;
  }
}

async function start() {
  const sliders = document.getElementById('sliders');
  parameterNames.forEach((name, k) => page.sliders.push(makeSlider(sliders, `P${k + 1} ${name}`, -3, 3, 0.01)));
  page.sliders.push(makeSlider(sliders, 'Nasal area, cm²', 0, 2, 0.01));

  const menu = document.getElementById('preset');
  const speakerMenu = document.getElementById('speaker');
  try {
    const speakers = await (await fetch('/api/speakers')).json();
    for (const speaker of speakers) speakerMenu.append(new Option(speaker.name, speaker.name));
    document.getElementById('speaker-row').hidden = speakers.length < 2;
  } catch (error) {
    document.getElementById('error').textContent = `/api/speakers: ${error.message}`;
  }
  speakerMenu.addEventListener('change', () => chooseSpeaker(speakerMenu.value));
  menu.addEventListener('change', () => {
    const preset = page.presets.find((p) => p.name === menu.value);
    if (preset) setShape(preset.p3cfg);
  });

  document.getElementById('play').addEventListener('click', play);
  document.getElementById('download-wav').addEventListener('click', async () => {
    download(page.wav ?? await fetchSound(), 'tractus.wav');
  });
  document.getElementById('download-score').addEventListener('click', async () => {
    download(await (await post('/api/score', sayRequest())).blob(), 'tractus_score.json');
  });
  document.getElementById('download-analysis').addEventListener('click', () => {
    download(new Blob([page.analysisText], { type: 'application/json' }), 'tractus_analysis.json');
  });

  // The neutral shape first.
  await chooseSpeaker('male', 'neutral');
  window.tractusPage = page;  // for the browser test and the curious
}

// The speaker's presets fill the menu; its preset of the name shown (the
// neutral at first) sets the sliders, else the sliders stay as they are.
async function chooseSpeaker(name, presetName = document.getElementById('preset').value) {
  page.speaker = name;
  page.wav = null;
  page.outlineBounds = null;  // another tract, drawn to its own scale
  const menu = document.getElementById('preset');
  try {
    const response = await fetch(`/api/presets?speaker=${encodeURIComponent(name)}`);
    page.presets = response.ok ? await response.json() : [];
    if (!response.ok) throw new Error((await response.json()).error);
  } catch (error) {
    document.getElementById('error').textContent = `/api/presets: ${error.message}`;
  }
  menu.replaceChildren(new Option('(none)', ''));
  for (const preset of page.presets) menu.append(new Option(preset.name, preset.name));
  const preset = page.presets.find((p) => p.name === presetName);
  if (preset) { menu.value = preset.name; setShape(preset.p3cfg); } else { analyse(); }
}

start();
