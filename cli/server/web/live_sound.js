// The live voice of the page: the core's live synthesis in an AudioWorklet
// (live_worklet.js), sounding while the tract moves. The page's changes go
// to the worklet as messages, which it takes at its next render quantum
// (2.9 ms at 44100 Hz), each control moving to its new value over that
// quantum. F0 comes from a slider, from the keyboard (two rows of keys, an
// octave each, as on a piano) and from MIDI keyboards where the browser
// offers Web MIDI.

// The rates the synthesis offers; a context at another rate is made anew at
// 48000 Hz, which the browser resamples for the device.
const offeredRates = [10000, 16000, 22050, 44100, 48000];
const fallbackRate = 48000;
// The synthesis' output is a pressure in its own units: a male's modal AA
// peaks near 2.3. This gain brings the loudest vowels below full scale.
const outputGain = 0.3;
const sections = 17;

// The keys of the lower row from the note C of the speaker's octave, and
// of the upper row an octave above: a piano's white and black keys.
const lowerRow = ['z', 's', 'x', 'd', 'c', 'v', 'g', 'b', 'h', 'n', 'j', 'm', ','];
const upperRow = ['q', '2', 'w', '3', 'e', 'r', '5', 't', '6', 'y', '7', 'u', 'i'];
const semitoneOf = new Map([...lowerRow.map((key, k) => [key, k]), ...upperRow.map((key, k) => [key, 12 + k])]);

export const midiNoteHz = (note) => 440 * 2 ** ((note - 69) / 12);

// The note C at or below the note nearest an F0, as a MIDI note number.
function octaveStart(hz) {
  const note = Math.round(69 + 12 * Math.log2(hz / 440));
  return note - (((note % 12) + 12) % 12);
}

export class LiveVoice {
  // module: the core's compiled WebAssembly.Module. onState(state) hears
  // 'starting', 'on', 'off' and, with a reason, 'failed'.
  constructor(module, onState) {
    this.module = module;
    this.onState = onState;
    this.context = null;
    this.node = null;
    this.ready = null;
    this.voicing = false;
    this.nextId = 1;
    this.answers = new Map();   // id -> resolve of a request
    this.controls = null;       // what the worklet was last told
  }

  get started() { return this.node !== null; }

  // Starts the sound; call it from the user's gesture (a click or a key),
  // which the browser needs before it lets a page sound.
  start(controls) {
    if (this.context) return this.ready;
    this.context = new AudioContext({ latencyHint: 'interactive' });
    if (!offeredRates.includes(this.context.sampleRate)) {
      this.context.close();
      this.context = new AudioContext({ latencyHint: 'interactive', sampleRate: fallbackRate });
    }
    this.controls = { ...controls };
    this.onState('starting');
    this.ready = this.connect(this.context, controls).then((node) => {
      this.node = node;
      const gain = new GainNode(this.context, { gain: outputGain });
      node.connect(gain).connect(this.context.destination);
      this.onState(this.voicing ? 'on' : 'off');
    }, (error) => {
      this.onState('failed', error.message);
      throw error;
    });
    return this.ready;
  }

  // A worklet node of `context` with the controls at its start; resolves
  // once the core in it sounds. Also used for an OfflineAudioContext.
  async connect(context, controls) {
    await context.audioWorklet.addModule('live_worklet.js');
    const node = new AudioWorkletNode(context, 'tractus-live', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { module: this.module, sections, ...controls },
    });
    await new Promise((resolve, reject) => {
      node.port.onmessage = (event) => {
        const answer = event.data;
        if (answer.ready) resolve();
        else if (answer.problem) reject(new Error(answer.problem));
        this.hear(answer);
      };
    });
    return node;
  }

  hear(answer) {
    const id = answer.id;
    if (answer.refused) this.onState('refused', answer.refused);
    const resolve = this.answers.get(id);
    if (!resolve) return;
    this.answers.delete(id);
    resolve(answer);
  }

  // Sends changes ({p3cfg, f0, voice, voicing, speaker}); the worklet takes
  // them at its next quantum.
  send(changes) {
    Object.assign(this.controls ?? {}, changes);
    if (this.node) this.node.port.postMessage(changes);
  }

  // The same, answered when the worklet has taken them, at the quantum
  // that follows or at the sample `frame` of the context: {applied, frame,
  // controls} (the controls then in force), or {refused}. {ping: true} is
  // answered at once, after every message sent before it. For the tests and
  // for measuring the delay; `node` may be one of another context.
  request(changes, node = this.node, frame = undefined) {
    const id = this.nextId++;
    const answered = new Promise((resolve) => this.answers.set(id, resolve));
    node.port.postMessage(frame === undefined ? { ...changes, id } : { ...changes, id, frame });
    return answered;
  }

  setVoicing(on) {
    this.voicing = on;
    this.send({ voicing: on });
    if (this.node) this.onState(on ? 'on' : 'off');
  }
}

// Keys and MIDI notes that set F0: `setF0(hz)` moves the slider and the
// voice; `gate(on)` sounds the voice while a key is held, when it is not on
// already.
export class PitchKeys {
  constructor({ setF0, gate, baseHz = 120 }) {
    this.setF0 = setF0;
    this.gate = gate;
    this.baseHz = baseHz;
    this.held = [];          // keys or notes held, the latest last
    this.bend = 0;           // MIDI pitch bend, semitones
  }

  // The speaker's first F0 sets the octaves of the rows.
  useSpeaker(hz) { this.baseHz = hz; }

  // The lower row starts at the C nearest a fifth below the speaker's first
  // F0: C2 (65 Hz) for the male, C3 for the female and the child.
  keyHz(key) {
    const semitone = semitoneOf.get(key);
    if (semitone === undefined) return null;
    return midiNoteHz(octaveStart(this.baseHz / 1.5) + semitone);
  }

  // A key of the page; true when it was a pitch key (and so used).
  keyDown(event) {
    const key = event.key.toLowerCase();
    const hz = this.keyHz(key);
    if (hz === null || event.ctrlKey || event.metaKey || event.altKey) return false;
    if (!event.repeat) this.press(key, hz);
    return true;
  }

  keyUp(event) { this.release(event.key.toLowerCase()); }

  press(name, hz) {
    this.held = this.held.filter((held) => held.name !== name);
    this.held.push({ name, hz });
    this.setF0(hz * 2 ** (this.bend / 12));
    if (this.held.length === 1) this.gate(true);
  }

  release(name) {
    const before = this.held.length;
    this.held = this.held.filter((held) => held.name !== name);
    if (this.held.length === before) return;
    if (this.held.length) this.setF0(this.held.at(-1).hz * 2 ** (this.bend / 12));
    else this.gate(false);
  }

  // One MIDI message: note on and off (any channel), pitch bend of two
  // semitones either way.
  midi([status, first, second]) {
    const kind = status & 0xf0;
    if (kind === 0x90 && second > 0) this.press(`note ${first}`, midiNoteHz(first));
    else if (kind === 0x80 || (kind === 0x90 && second === 0)) this.release(`note ${first}`);
    else if (kind === 0xe0) {
      this.bend = ((((second << 7) | first) - 8192) / 8192) * 2;
      if (this.held.length) this.setF0(this.held.at(-1).hz * 2 ** (this.bend / 12));
    }
  }

  // Listens to every MIDI input the browser offers, now and later; resolves
  // to the number of inputs, or null where there is no Web MIDI or the
  // user refused it.
  async listenToMidi() {
    if (!navigator.requestMIDIAccess) return null;
    let access;
    try {
      access = await navigator.requestMIDIAccess();
    } catch {
      return null;
    }
    const listen = () => {
      for (const input of access.inputs.values()) input.onmidimessage = (event) => this.midi(event.data);
    };
    access.onstatechange = listen;
    listen();
    return access.inputs.size;
  }
}
