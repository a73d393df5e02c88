// A test's AudioWorklet processor: the core, compiled once on the main
// thread and handed over as a WebAssembly.Module, instantiated inside the
// AudioWorkletGlobalScope (which has no fetch), analyses a shape there and
// posts its formants back. The live synthesis runs in the same scope in the
// same way.
import createTractusCore from './tractus_core.js';

class CoreProbe extends AudioWorkletProcessor {
  constructor(options) {
    super();
    try {
      this.start(options);
    } catch (error) {
      this.port.postMessage({ refusal: String(error) });
    }
  }

  start(options) {
    const { module, speaker, p3cfg } = options.processorOptions;
    createTractusCore({
      // The module is at hand, so the glue needs no URL of it (the scope
      // has no URL either).
      locateFile: (name) => name,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(module, imports).then((instance) => done(instance));
        return {};
      },
    }).then((core) => {
      const browserCore = new core.BrowserCore();
      const refusal = browserCore.analyse(speaker, [1, 1, 0, 0], p3cfg);
      this.port.postMessage(refusal ? { refusal } : { formants: Array.from(browserCore.result().formants) });
    }, (error) => this.port.postMessage({ refusal: String(error) }));
  }

  process() { return true; }
}

registerProcessor('tractus-core-probe', CoreProbe);
