// The copy of a recording on the page: a file dropped or chosen, or the
// microphone where the browser allows it, sent to `tractus serve`
// (/api/copy), and the recording and its copy played. A WAV file goes as it
// is; any other sound the browser can decode (a microphone's recording, an
// MP3) is mixed down and sent as a 16-bit WAV at the rate the browser
// decodes it to (its audio output's).

// The server's limits (web_api.hpp): a minute of recording, 32 MB of body.
const longestSeconds = 60;
const largestBytes = 32 * 1024 * 1024;

const byId = (id) => document.getElementById(id);

const state = {
  original: null,   // the recording's WAV bytes, as sent
  copy: null,       // the copy's WAV bytes
  score: null,      // the copy's score, as the server answered it
  recorder: null,   // the MediaRecorder while it records
  context: null,    // one AudioContext for decoding and playing
};

function audioContext() {
  state.context ??= new AudioContext();
  return state.context;
}

function isWav(bytes) {
  const text = (from, to) => String.fromCharCode(...new Uint8Array(bytes.slice(from, to)));
  return bytes.byteLength >= 12 && text(0, 4) === 'RIFF' && text(8, 12) === 'WAVE';
}

// A decoded sound as a 16-bit mono WAV at its rate, its channels averaged.
export function wavOf(buffer) {
  const count = buffer.length;
  const bytes = new ArrayBuffer(44 + 2 * count);
  const view = new DataView(bytes);
  const write = (at, text) => [...text].forEach((c, k) => view.setUint8(at + k, c.charCodeAt(0)));
  write(0, 'RIFF');
  view.setUint32(4, 36 + 2 * count, true);
  write(8, 'WAVE');
  write(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);  // PCM
  view.setUint16(22, 1, true);  // one channel
  view.setUint32(24, buffer.sampleRate, true);
  view.setUint32(28, 2 * buffer.sampleRate, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  write(36, 'data');
  view.setUint32(40, 2 * count, true);
  const channels = [...Array(buffer.numberOfChannels).keys()].map((c) => buffer.getChannelData(c));
  for (let k = 0; k < count; k++) {
    let sum = 0;
    for (const channel of channels) sum += channel[k];
    const sample = Math.max(-1, Math.min(1, sum / channels.length));
    view.setInt16(44 + 2 * k, Math.round(sample * 32767), true);
  }
  return bytes;
}

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let k = 0; k < binary.length; k++) bytes[k] = binary.charCodeAt(k);
  return bytes.buffer;
}

function setStatus(text) {
  byId('copy-status').textContent = text;
}

function enableResults(enabled) {
  for (const id of ['play-original', 'play-copy', 'download-copy', 'download-copy-score']) {
    byId(id).disabled = !enabled;
  }
}

// The recording's bytes as the server takes them: a WAV as it is, any
// other sound decoded and made one.
async function wavBytesOf(bytes) {
  if (isWav(bytes)) return bytes;
  const decoded = await audioContext().decodeAudioData(bytes.slice(0));
  if (decoded.duration > longestSeconds) {
    throw new Error(`the recording lasts ${decoded.duration.toFixed(1)} s; at most ${longestSeconds} s are copied here`);
  }
  return wavOf(decoded);
}

async function copyRecording(bytes, report) {
  enableResults(false);
  state.copy = null;
  state.score = null;
  byId('copy-note').textContent = '';
  document.body.dataset.copy = 'busy';
  try {
    const wav = await wavBytesOf(bytes);
    if (wav.byteLength > largestBytes) throw new Error('the recording is larger than 32 MB');
    state.original = wav;
    setStatus('copying…');
    const speaker = byId('copy-speaker').value;
    const response = await fetch(`api/copy?speaker=${encodeURIComponent(speaker)}`, {
      method: 'POST', headers: { 'Content-Type': 'audio/wav' }, body: wav });
    const answer = await response.json().catch(() => ({ error: response.statusText }));
    if (!response.ok) throw new Error(`api/copy: ${answer.error}`);
    state.copy = base64Bytes(answer.wav_base64);
    state.score = answer.score;
    setStatus(`copied ${answer.duration_s.toFixed(2)} s: ${answer.speaker} speaker, size ${answer.size.toFixed(2)}`);
    byId('copy-note').textContent = answer.warnings.join('\n');
    document.body.dataset.copySpeaker = answer.speaker;
    document.body.dataset.copyRate = String(answer.rate_hz);
    document.body.dataset.copy = 'done';
    enableResults(true);
    report.succeeded('copy');
  } catch (error) {
    setStatus('');
    document.body.dataset.copy = 'refused';
    report.failed('copy', error);
  }
}

async function play(bytes, button, report) {
  try {
    const context = audioContext();
    await context.resume();
    const sound = await context.decodeAudioData(bytes.slice(0));
    const source = context.createBufferSource();
    source.buffer = sound;
    source.connect(context.destination);
    source.start();
    button.dataset.decodedSeconds = String(sound.duration);
    report.succeeded('copy');
  } catch (error) {
    report.failed('copy', error);
  }
}

function download(bytes, type, name) {
  const link = Object.assign(document.createElement('a'),
    { href: URL.createObjectURL(new Blob([bytes], { type })), download: name });
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Recording from the microphone: where the browser has no recorder, or
// refuses the microphone outside a secure page, the button stays hidden.
function microphoneOffered() {
  return Boolean(window.isSecureContext && navigator.mediaDevices?.getUserMedia && window.MediaRecorder);
}

async function toggleRecording(report) {
  const button = byId('copy-record');
  if (state.recorder) {
    state.recorder.stop();
    return;
  }
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    const recorder = new MediaRecorder(stream);
    const pieces = [];
    recorder.addEventListener('dataavailable', (event) => pieces.push(event.data));
    recorder.addEventListener('stop', async () => {
      stream.getTracks().forEach((track) => track.stop());
      state.recorder = null;
      button.textContent = 'Record';
      const blob = new Blob(pieces, { type: recorder.mimeType });
      await copyRecording(await blob.arrayBuffer(), report);
    });
    state.recorder = recorder;
    recorder.start();
    button.textContent = 'Stop';
    setStatus('recording…');
    // A recording longer than the server takes is stopped at its limit.
    setTimeout(() => { if (state.recorder === recorder) recorder.stop(); }, longestSeconds * 1000);
  } catch (error) {
    report.failed('copy', error);
  }
}

// Wires the copy's controls; `report` shows and clears the page's messages.
export function setUpCopy(report) {
  const drop = byId('copy-drop');
  const take = async (file) => {
    if (!file) return;
    setStatus(`reading ${file.name}…`);
    await copyRecording(await file.arrayBuffer(), report);
  };
  byId('copy-file').addEventListener('change', (event) => take(event.target.files[0]));
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    take(event.dataTransfer.files[0]);
  });
  const record = byId('copy-record');
  record.hidden = !microphoneOffered();
  record.addEventListener('click', () => toggleRecording(report));
  byId('play-original').addEventListener('click', (event) => play(state.original, event.target, report));
  byId('play-copy').addEventListener('click', (event) => play(state.copy, event.target, report));
  byId('download-copy').addEventListener('click', () => download(state.copy, 'audio/wav', 'tractus_copy.wav'));
  byId('download-copy-score').addEventListener('click', () =>
    download(JSON.stringify(state.score), 'application/json', 'tractus_copy_score.json'));
  enableResults(false);
}

// Without the server there is nothing to copy with.
export function disableCopy(note) {
  byId('copy').disabled = true;
  byId('copy-note').textContent = note;
}
