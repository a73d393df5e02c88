// The page's live sound: an AudioWorklet processor that plays a speaker of
// the core (tractus_core.js, compiled on the page and handed over as a
// WebAssembly.Module, since the worklet's scope has no fetch and no URL),
// one render quantum at a time, and takes the page's changes as they come.
//
// Options (processorOptions): module, speaker, sections, p3cfg, voice, f0,
// voicing. Messages from the page, each an object with any of
//   p3cfg: [8 values]   the shape (seven parameters, nasal coupling area)
//   f0: Hz              voice: 'modal' | 'breathy' | 'pressed'
//   voicing: boolean    speaker: 'male' | 'female' | 'child'
// and optionally `frame` (the sample of the context at which to take them;
// without it they are taken at the next quantum) and `id` (answered with
// {id, applied: true, frame, controls} when taken, `controls` those then in
// force, or {id, refused: reason}). {ping: true, id} is answered at once
// with {id, pong: true, frame}, after every message before it. The worklet
// says {ready: true, frame} once it sounds, {refused: reason} for a change
// the core refuses, and {problem: reason} if it cannot sound at all.
import createTractusCore from './tractus_core.js';

// How long a speaker that has been left keeps sounding while its voice
// fades: the onset time of the voicing and the ringing of its tract.
const fadeSeconds = 0.12;

class LiveProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.waiting = [];       // changes for a later frame, in order of frame
    this.immediate = [];     // changes for the next quantum
    this.sound = null;       // the speaker sounding now (a LiveSound of the core)
    this.fading = [];        // speakers left, sounding out: [{sound, frames}]
    this.controls = { ...options.processorOptions };
    delete this.controls.module;
    this.port.onmessage = (event) => this.receive(event.data);
    this.start(options.processorOptions.module);
  }

  // Instantiated synchronously from the module at hand, so that the core is
  // ready before the first quantum (an OfflineAudioContext renders at once).
  start(module) {
    createTractusCore({
      locateFile: (name) => name,
      instantiateWasm(imports, done) {
        done(new WebAssembly.Instance(module, imports));
        return {};
      },
    }).then((core) => {
      this.core = core;
      this.browserCore = new core.BrowserCore();
      this.sound = this.makeSound(this.controls.speaker);
      if (this.sound) this.port.postMessage({ ready: true, frame: currentFrame });
    }, (error) => this.port.postMessage({ problem: String(error) }));
  }

  // A speaker with the controls in force, or null after saying why.
  makeSound(speaker) {
    const { sections, p3cfg, voice, f0, voicing } = this.controls;
    const sound = new this.core.LiveSound(this.browserCore, speaker, sampleRate, sections, p3cfg, voice);
    const problem = sound.problem() || (f0 !== undefined ? sound.setF0(f0) : '');
    if (problem) {
      sound.delete();
      this.port.postMessage({ problem });
      return null;
    }
    if (voicing) sound.setVoicing(true);
    return sound;
  }

  receive(message) {
    if (message.ping) {
      this.port.postMessage({ id: message.id, pong: true, frame: currentFrame });
    } else if (message.frame === undefined) {
      this.immediate.push(message);
    } else {
      let at = this.waiting.length;
      while (at > 0 && this.waiting[at - 1].frame > message.frame) at--;
      this.waiting.splice(at, 0, message);
    }
  }

  // Takes the changes of `message` at `frame`; answers each of `ids`.
  apply(message, frame, ids = [message.id]) {
    const refusals = [];
    if (message.speaker !== undefined && message.speaker !== this.controls.speaker) {
      this.changeSpeaker(message);
    } else if (this.sound) {
      const setters = { p3cfg: (v) => this.sound.setShape(v), f0: (v) => this.sound.setF0(v),
        voice: (v) => this.sound.setVoice(v), voicing: (v) => { this.sound.setVoicing(Boolean(v)); return ''; } };
      for (const [key, set] of Object.entries(setters)) {
        if (message[key] === undefined) continue;
        const refusal = set(message[key]);
        if (refusal) refusals.push(refusal); else this.controls[key] = message[key];
      }
    }
    for (const id of ids.filter((id) => id !== undefined)) {
      this.port.postMessage(refusals.length ? { id, refused: refusals.join('; ') }
        : { id, applied: true, frame, controls: this.controls });
    }
    if (refusals.length && ids.every((id) => id === undefined)) this.port.postMessage({ refused: refusals.join('; ') });
  }

  // The speaker left fades out while the new one fades in with the
  // controls in force and those of the message.
  changeSpeaker(message) {
    for (const key of ['p3cfg', 'f0', 'voice', 'voicing']) {
      if (message[key] !== undefined) this.controls[key] = message[key];
    }
    const sound = this.makeSound(message.speaker);
    if (!sound) return;
    if (this.sound) {
      this.sound.setVoicing(false);
      this.fading.push({ sound: this.sound, frames: Math.round(fadeSeconds * sampleRate) });
    }
    this.controls.speaker = message.speaker;
    this.sound = sound;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.sound) {
      out.fill(0);
      return true;
    }
    const first = currentFrame;  // the context's sample of out[0]
    // The changes that came since the last quantum as one: the latest value
    // of each control counts.
    const immediate = this.immediate.splice(0);
    if (immediate.length) this.apply(Object.assign({}, ...immediate), first, immediate.map((m) => m.id));
    // The quantum in pieces, cut where a change is due.
    let start = 0;
    while (start < out.length) {
      if (this.waiting.length && this.waiting[0].frame <= first + start) {
        this.apply(this.waiting.shift(), first + start);
        continue;
      }
      const end = Math.min(out.length, this.waiting.length ? this.waiting[0].frame - first : out.length);
      out.set(this.sound.render(end - start), start);
      start = end;
    }
    this.fadeOut(out);
    return true;
  }

  fadeOut(out) {
    for (const fading of this.fading) {
      const block = fading.sound.render(out.length);
      for (let k = 0; k < out.length; k++) out[k] += block[k];
      fading.frames -= out.length;
      if (fading.frames <= 0) fading.sound.delete();
    }
    this.fading = this.fading.filter((fading) => fading.frames > 0);
  }
}

registerProcessor('tractus-live', LiveProcessor);
