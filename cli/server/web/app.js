// The page of tractus: the articulators on sliders and on the outline
// itself, the four drawings of their analysis, the live voice of the shape
// as it moves, the sound of the shape, of a phoneme string or of English
// text, and the copy of a recording (recording_copy.js). With the core in
// the browser (analysis_source.js) each move is analysed and drawn within
// the animation frame, and the live voice (live_sound.js) sounds it; without
// it every move goes to `tractus serve`. Play, the downloads and the copy
// come from the server, which the page may lack when it is served as static
// files.
import { getJson, loadBrowserCore, post, serverSource } from './analysis_source.js';
import { drawAreaFunction, drawOutline, drawTransferFunction, drawVowelChart, holdInChart,
  vowelChartRanges } from './drawings.js';
import { LiveVoice, PitchKeys } from './live_sound.js';
import { OutlineDrag } from './outline_drag.js';
import { disableCopy, setUpCopy } from './recording_copy.js';

const parameterNames = ['Jaw (+ open)', 'Tongue body (+ back)', 'Tongue shape (+ arched)',
  'Tongue tip (+ raised)', 'Lip height (+ open)', 'Lip protrusion (+ out)', 'Larynx height (+ up)'];
// The voices of the phoneme table, for a server that does not list them.
const knownVoices = ['modal', 'breathy', 'pressed'];
const defaultVoice = 'modal';
// The rates a WAV may have; the server's own rate unless one is chosen.
const soundRates = [10000, 16000, 22050, 44100, 48000];
const vowelMs = 600;

const page = {
  sliders: [],           // the seven parameters, then the nasal coupling area
  speaker: 'male',       // whose model, presets and voice every request uses
  speakers: [],          // [{name, size, voice, voices?}]
  presets: [],           // [{name, p3cfg, formants_hz}] of the speaker
  chartRanges: null,     // the vowel chart's F1 and F2 ranges for the speaker
  analysis: null,        // the last analysis drawn, in the form of /api/analyse's answer
  outlineBounds: null,   // grows to hold every outline drawn, so shapes compare
  outlineMap: null,      // model units to the outline drawing and back
  core: null,            // the core in the browser, when the page has it
  source: null,          // where analyses come from: the core, or the server
  server: false,         // whether `tractus serve` answers (sound, scores)
  live: null,            // the live voice, with the core in the browser
  pitchKeys: null,       // F0 from the keyboard and MIDI
  voiceLatched: false,   // the button turned the live voice on
  midiAsked: false,      // Web MIDI is asked for once, when the voice first starts
  framePending: false,
  requestInFlight: false,
  requestWaiting: false,
  wav: null,             // the last sound, for the download
  messages: new Map(),   // what went wrong, by act; a later success of the act clears it
  // Timings: server round trips, answer to drawn, the drawing itself, and
  // the analyses made in the browser.
  timings: { roundTripMs: [], answerToDrawMs: [], drawMs: [], browserAnalysisMs: [] },
  framesDrawn: 0,
};

const byId = (id) => document.getElementById(id);

// ---- Messages ---------------------------------------------------------------

function showMessages() {
  byId('error').textContent = [...page.messages.values()].join('\n');
}

function report(act, error) {
  page.messages.set(act, error instanceof Error ? error.message : String(error));
  showMessages();
}

function succeeded(act) {
  if (page.messages.delete(act)) showMessages();
}

// ---- The shape and its analysis ----------------------------------------------

// The nasal branch is switched on while the coupling area is above zero.
function shapeOf(p3cfg) {
  return { p3cfg, tractcfg: [1, 1, p3cfg[7] > 0 ? 1 : 0, 0] };
}

const currentP3cfg = () => page.sliders.map((slider) => Number(slider.value));

function draw(analysis, answeredAt) {
  const started = performance.now();
  page.analysis = analysis;
  page.outlineBounds ??= { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
  page.outlineMap = drawOutline(byId('outline-plot'), analysis, page.outlineBounds);
  drawAreaFunction(byId('area-plot'), analysis);
  drawTransferFunction(byId('transfer-plot'), analysis);
  const [f1, f2] = analysis.formants.frequencies_hz;
  page.chartRanges = holdInChart(page.chartRanges ?? vowelChartRanges(page.presets), f1, f2);
  drawVowelChart(byId('vowel-chart'), analysis, page.presets, page.chartRanges);
  showFormants(analysis);
  const drawn = performance.now();
  page.timings.drawMs.push(drawn - started);
  page.timings.answerToDrawMs.push(drawn - answeredAt);
  page.framesDrawn += 1;
  document.body.dataset.shown = JSON.stringify(analysis.p3cfg);
  document.body.dataset.speaker = page.speaker;
  document.body.dataset.state = 'ready';
}

function showFormants(analysis) {
  const rows = analysis.formants.frequencies_hz.map((f, k) => {
    const row = document.createElement('tr');
    row.innerHTML = `<th>F${k + 1}</th><td data-formant="${k + 1}">${Math.round(f)}</td>` +
      `<td>${Math.round(analysis.formants.bandwidths_hz[k])}</td>`;
    return row;
  });
  byId('formants').querySelector('tbody').replaceChildren(...rows);
}

// With the core in the browser: the shape of the sliders analysed and drawn
// in the next animation frame, however many moves came before it.
function analyseInFrame() {
  if (page.framePending) return;
  page.framePending = true;
  requestAnimationFrame(() => {
    page.framePending = false;
    analyseAndDraw();
  });
}

function analyseAndDraw() {
  const started = performance.now();
  try {
    const analysis = page.core.analyse(page.speaker, shapeOf(currentP3cfg()));
    page.timings.browserAnalysisMs.push(performance.now() - started);
    succeeded('analysis');
    draw(analysis, started);
  } catch (error) {
    report('analysis', error);
    document.body.dataset.state = 'error';
  }
}

// Through the server: one request at a time; moves made meanwhile are sent
// as one when it returns, so the drawing follows without a queue building up.
async function analyseOnServer() {
  if (page.requestInFlight) { page.requestWaiting = true; return; }
  page.requestInFlight = true;
  document.body.dataset.state = 'busy';
  try {
    const sentAt = performance.now();
    const analysis = await serverSource.analyse(page.speaker, shapeOf(currentP3cfg()));
    const answeredAt = performance.now();
    page.timings.roundTripMs.push(answeredAt - sentAt);
    succeeded('analysis');
    requestAnimationFrame(() => draw(analysis, answeredAt));
  } catch (error) {
    report('analysis', error);
    document.body.dataset.state = 'error';
  } finally {
    page.requestInFlight = false;
    if (page.requestWaiting) { page.requestWaiting = false; analyseOnServer(); }
  }
}

function shapeChanged() {
  page.wav = null;
  sendLive({ p3cfg: currentP3cfg() });
  if (page.source === page.core && page.core) analyseInFrame(); else if (page.source) analyseOnServer();
}

function setSliders(p3cfg) {
  page.sliders.forEach((slider, k) => {
    if (p3cfg[k] === undefined) return;
    slider.value = p3cfg[k];
    slider.dispatchEvent(new Event('show'));
  });
}

function setShape(p3cfg) {
  setSliders(p3cfg);
  shapeChanged();
}

function makeSlider(container, label, min, max, step, onInput) {
  const row = document.createElement('label');
  row.className = 'row';
  const name = document.createElement('span');
  name.textContent = label;
  const slider = Object.assign(document.createElement('input'), { type: 'range', min, max, step, value: 0 });
  const shown = document.createElement('output');
  const show = () => { shown.textContent = Number(slider.value).toFixed(step < 1 ? 2 : 0); };
  slider.addEventListener('input', () => { show(); onInput(); });
  slider.addEventListener('show', show);
  show();
  row.append(name, slider, shown);
  container.append(row);
  return slider;
}

// ---- Speakers and presets ----------------------------------------------------------

// The speaker's presets fill the menu and set the vowel chart's ranges; its
// preset of the name shown (the neutral at first) sets the sliders, else
// the sliders stay as they are.
async function chooseSpeaker(name, presetName = byId('preset').value) {
  page.speaker = name;
  page.wav = null;
  page.outlineBounds = null;  // another tract, drawn to its own scale
  page.chartRanges = null;
  const menu = byId('preset');
  try {
    page.presets = await page.source.presets(name);
    succeeded('presets');
  } catch (error) {
    page.presets = [];
    report('presets', error);
  }
  menu.replaceChildren(new Option('(none)', ''));
  for (const preset of page.presets) menu.append(new Option(preset.name, preset.name));
  const speaker = page.speakers.find((s) => s.name === name);
  fillVoiceMenu(speaker);
  setDefaultF0(speaker);
  const preset = page.presets.find((p) => p.name === presetName);
  speakLive(speaker, preset?.p3cfg ?? currentP3cfg());
  if (preset) { menu.value = preset.name; setShape(preset.p3cfg); } else { shapeChanged(); }
}

function fillVoiceMenu(speaker) {
  const menu = byId('voice');
  const chosen = menu.value || defaultVoice;
  const voices = speaker?.voices ?? knownVoices;
  menu.replaceChildren(...voices.map((voice) => new Option(voice, voice)));
  menu.value = voices.includes(chosen) ? chosen : defaultVoice;
}

// Without a fixed F0 the speaker's own intonation is used; the slider then
// starts from its first F0.
function setDefaultF0(speaker) {
  if (byId('fixed-f0').checked || !speaker?.voice) return;
  const slider = byId('f0');
  slider.value = Math.round(speaker.voice.f0_start_hz);
  slider.dispatchEvent(new Event('show'));
}

// ---- The live voice ---------------------------------------------------------------

const liveF0 = () => Number(byId('live-f0').value);

function sendLive(changes) {
  if (page.live?.started) page.live.send(changes);
}

// The live F0 follows the speaker's first F0, and the keys its octave.
function speakLive(speaker, p3cfg) {
  const f0 = Math.round(speaker?.voice?.f0_start_hz ?? liveF0());
  setLiveF0(f0, false);
  page.pitchKeys?.useSpeaker(f0);
  sendLive({ speaker: page.speaker, p3cfg, f0 });
}

function setLiveF0(hz, send = true) {
  const slider = byId('live-f0');
  slider.value = Math.round(hz);
  byId('live-f0-shown').textContent = slider.value;
  if (send) sendLive({ f0: hz });
}

function showLiveState(state, reason) {
  const button = byId('live-voice');
  const on = state === 'on';
  button.setAttribute('aria-pressed', String(on));
  button.textContent = on ? 'Voice off' : 'Voice on';
  const words = { starting: 'starting…', on: `sounding at ${page.live?.context?.sampleRate} Hz`, off: 'silent' };
  byId('live-status').textContent = words[state] ?? '';
  document.body.dataset.live = state;
  if (state === 'failed' || state === 'refused') report('live', reason); else succeeded('live');
}

// The voice on or off; the first time, from the user's gesture, the sound
// starts.
async function voiceOn(on) {
  const live = page.live;
  if (!live) return;
  live.voicing = on;
  if (!live.started) {
    try {
      await live.start({ speaker: page.speaker, p3cfg: currentP3cfg(), voice: byId('voice').value,
        f0: liveF0(), voicing: on });
    } catch {
      return;  // shown by showLiveState
    }
  }
  if (!page.midiAsked) {
    page.midiAsked = true;
    listenToMidi();
  }
  live.setVoicing(on);
}

async function listenToMidi() {
  const inputs = await page.pitchKeys.listenToMidi();
  if (inputs === null) return;
  byId('live-note').dataset.midiInputs = String(inputs);
  byId('live-note').append(` MIDI: ${inputs} input${inputs === 1 ? '' : 's'} heard.`);
}

// Pitch keys act wherever typing does not: not in the phoneme box, nor in a
// menu, whose letters choose.
function pitchKeyTarget(event) {
  const target = event.target;
  return !(target instanceof HTMLSelectElement || (target instanceof HTMLInputElement && target.type === 'text') ||
    target instanceof HTMLTextAreaElement);
}

function buildLiveControls() {
  page.pitchKeys = new PitchKeys({
    setF0: (hz) => setLiveF0(hz),
    // A held key sounds the voice while the button has not turned it on.
    gate: (on) => { if (!page.voiceLatched) voiceOn(on); },
  });
  byId('live-voice').addEventListener('click', () => {
    page.voiceLatched = !page.voiceLatched;
    voiceOn(page.voiceLatched);
  });
  byId('live-f0').addEventListener('input', () => setLiveF0(liveF0()));
  byId('voice').addEventListener('change', () => sendLive({ voice: byId('voice').value }));
  document.addEventListener('keydown', (event) => {
    if (!page.live || !pitchKeyTarget(event)) return;
    if (page.pitchKeys.keyDown(event)) event.preventDefault();
  });
  document.addEventListener('keyup', (event) => page.pitchKeys.keyUp(event));
}

// ---- Sound ----------------------------------------------------------------------

// What the text box holds: 'phonemes' (ARPAbet) or 'text' (English), the
// key /api/say takes it under.
function textKind() {
  return byId('kind-text').checked ? 'text' : 'phonemes';
}

// The box's label and example follow what it holds.
function showTextKind() {
  const english = textKind() === 'text';
  byId('text-label').textContent = english ? 'English text (empty: the vowel of the sliders)'
    : 'Phonemes (empty: the vowel of the sliders)';
  byId('text').placeholder = english ? 'e.g. Hello, world.' : 'e.g. HH AH0 L OW1';
  byId('text').spellcheck = english;
  page.wav = null;
}

// What /api/say and /api/score get: the phonemes or the English text when
// there is some, with only what the user chose of the voice, F0, tempo and
// rate; else the vowel of the sliders, which the server holds in its own
// voice at its own rate and refuses those keys for.
function sayRequest() {
  const text = byId('text').value.trim();
  if (!text) return { shapes: [serverShape(currentP3cfg())], vowel_ms: vowelMs, speaker: page.speaker };
  const body = { [textKind()]: text, speaker: page.speaker };
  const voice = byId('voice').value;
  if (voice && voice !== defaultVoice) body.voice = voice;
  if (byId('fixed-f0').checked) body.f0 = [[0, Number(byId('f0').value)]];
  const tempo = Number(byId('tempo').value);
  if (tempo !== 1) body.tempo = tempo;
  const rate = byId('rate').value;
  if (rate) body.rate = Number(rate);
  return body;
}

function serverShape(p3cfg) {
  const { tractcfg } = shapeOf(p3cfg);
  return { parameters: p3cfg.slice(0, 7), nasal_area: p3cfg[7], tractcfg };
}

async function fetchSound() {
  const response = await post('api/say', sayRequest());
  page.wav = await response.blob();
  return page.wav;
}

async function play() {
  const status = byId('sound-status');
  status.textContent = 'synthesising…';
  delete status.dataset.decodedSeconds;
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
    succeeded('sound');
  } catch (error) {
    status.textContent = '';
    report('sound', error);
  }
}

function download(blob, name) {
  const link = Object.assign(document.createElement('a'), { href: URL.createObjectURL(blob), download: name });
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function downloading(act, work) {
  try {
    await work();
    succeeded(act);
  } catch (error) {
    report(act, error);
  }
}

// ---- Start ----------------------------------------------------------------------

function buildControls() {
  buildLiveControls();
  const sliders = byId('sliders');
  parameterNames.forEach((name, k) => page.sliders.push(makeSlider(sliders, `P${k + 1} ${name}`, -3, 3, 0.01, () => {
    byId('preset').value = '';
    shapeChanged();
  })));
  page.sliders.push(makeSlider(sliders, 'Nasal area, cm²', 0, 2, 0.01, () => {
    byId('preset').value = '';
    shapeChanged();
  }));

  const rateMenu = byId('rate');
  rateMenu.append(new Option("the server's", ''), ...soundRates.map((rate) => new Option(`${rate} Hz`, String(rate))));
  const f0 = byId('f0');
  const showF0 = () => { byId('f0-shown').textContent = f0.value; };
  f0.addEventListener('input', showF0);
  f0.addEventListener('show', showF0);
  byId('fixed-f0').addEventListener('change', (event) => {
    f0.disabled = !event.target.checked;
    if (!event.target.checked) setDefaultF0(page.speakers.find((s) => s.name === page.speaker));
  });
  const tempo = byId('tempo');
  tempo.addEventListener('input', () => { byId('tempo-shown').textContent = Number(tempo.value).toFixed(2); });
  for (const id of ['voice', 'fixed-f0', 'f0', 'tempo', 'rate', 'text']) {
    byId(id).addEventListener('input', () => { page.wav = null; });
  }

  for (const id of ['kind-phonemes', 'kind-text']) byId(id).addEventListener('change', showTextKind);
  byId('speaker').addEventListener('change', (event) => chooseSpeaker(event.target.value));
  byId('preset').addEventListener('change', (event) => {
    const preset = page.presets.find((p) => p.name === event.target.value);
    if (preset) setShape(preset.p3cfg);
  });
  byId('play').addEventListener('click', play);
  byId('download-wav').addEventListener('click', () => downloading('download', async () => {
    download(page.wav ?? await fetchSound(), 'tractus.wav');
  }));
  byId('download-score').addEventListener('click', () => downloading('download', async () => {
    download(await (await post('api/score', sayRequest())).blob(), 'tractus_score.json');
  }));
  byId('download-analysis').addEventListener('click', () => {
    download(new Blob([JSON.stringify(page.analysis)], { type: 'application/json' }), 'tractus_analysis.json');
  });
}

// The core in the browser analyses when its data are the server's (the
// server may read another model folder, --data); else the server does.
async function chooseSource() {
  if (!page.core) return page.server ? serverSource : null;
  if (!page.server) return page.core;
  try {
    const [inBrowser, onServer] = [page.core.presets('male'), await getJson('api/presets')];
    if (JSON.stringify(inBrowser) === JSON.stringify(onServer)) return page.core;
    byId('source-note').textContent = "The server's model differs from the page's, so the server analyses.";
  } catch (error) {
    report('core', error);
  }
  return serverSource;
}

function describeLiveVoice() {
  if (page.core?.wasmModule && window.AudioWorkletNode) {
    page.live = new LiveVoice(page.core.wasmModule, showLiveState);
    document.body.dataset.live = 'off';
    return;
  }
  byId('live-voice').disabled = true;
  byId('live-f0').disabled = true;
  byId('live-note').textContent = window.AudioWorkletNode
    ? 'The live voice needs the core in the browser (tractus_core.wasm beside the page).'
    : 'The live voice needs a browser with AudioWorklet.';
  document.body.dataset.live = 'none';
}

function describeSource() {
  const where = { wasm: 'in the browser (WebAssembly)', server: 'by tractus serve' }[page.source?.kind];
  byId('source').textContent = where ? `Analysis ${where}.` : 'No analysis: the page needs its core or tractus serve.';
  document.body.dataset.core = page.source?.kind ?? 'none';
  document.body.dataset.server = page.server ? 'yes' : 'no';
  const sound = byId('sound');
  sound.disabled = !page.server;
  if (!page.server) {
    byId('sound-note').textContent = 'Play, WAV and Score come from tractus serve, which this page lacks; ' +
      'the live voice sounds without it.';
    disableCopy('A copy comes from tractus serve, which this page lacks.');
  }
}

async function start() {
  buildControls();
  setUpCopy({ succeeded, failed: report });
  try {
    page.core = await loadBrowserCore();
  } catch (error) {
    report('core', error);
  }
  let serverSpeakers = null;
  try {
    serverSpeakers = await serverSource.speakers();
    page.server = true;
  } catch {
    page.server = false;  // served as static files
  }
  page.source = await chooseSource();
  describeSource();
  describeLiveVoice();
  if (!page.source) {
    report('core', 'Neither the core (tractus_core.js) nor tractus serve answers.');
    document.body.dataset.state = 'error';
    return;
  }
  page.speakers = page.source === page.core ? page.core.speakers() : serverSpeakers;
  const speakerMenu = byId('speaker');
  for (const speaker of page.speakers) speakerMenu.append(new Option(speaker.name, speaker.name));
  byId('speaker-row').hidden = page.speakers.length < 2;

  new OutlineDrag(byId('outline-plot'), {
    analysis: () => page.analysis,
    map: () => page.outlineMap,
    p3cfg: currentP3cfg,
    analyse: (p3cfg) => page.source.analyse(page.speaker, shapeOf(p3cfg)),
    inBrowser: () => page.source === page.core,
    // The drag runs in an animation frame: with the core in the browser
    // the new shape is drawn in the same frame.
    setParameters: (p3cfg) => {
      byId('preset').value = '';
      setSliders(p3cfg);
      page.wav = null;
      sendLive({ p3cfg });
      if (page.source === page.core) analyseAndDraw(); else analyseOnServer();
    },
  });

  // The neutral shape first.
  await chooseSpeaker('male', 'neutral');
  window.tractusPage = page;  // for the browser test and the curious
}

start();
