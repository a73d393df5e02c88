// Where the page's analyses come from. The core compiled to WebAssembly
// (tractus_core.js and .wasm beside the page) computes them in the browser,
// within the frame that draws them; a build without it leaves them to
// `tractus serve`. Both give an analysis in the form of the answer of
// POST /api/analyse, so the drawings never ask where it came from.

// The core in the browser, or null where the page has none beside it. The
// module is compiled here and kept, so that the live voice's worklet, which
// cannot fetch, instantiates the same one.
export async function loadBrowserCore() {
  let createTractusCore;
  try {
    ({ default: createTractusCore } = await import('./tractus_core.js'));
  } catch {
    return null;  // served without the core: the server analyses
  }
  if (!createTractusCore) return null;  // the tool's stand-in for a build without it
  const wasm = await compileCore();
  const module = await createTractusCore({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance));
      return {};
    },
  });
  return new BrowserCoreSource(module, wasm);
}

// Compiled while it downloads where the server gives it its type
// (application/wasm), else once downloaded.
async function compileCore() {
  const url = new URL('tractus_core.wasm', import.meta.url);
  try {
    return await WebAssembly.compileStreaming(fetch(url));
  } catch {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`tractus_core.wasm: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

// A shape as the page holds it: p3cfg (seven parameters, then the nasal
// coupling area in cm²) and the four switches of tractcfg.
class BrowserCoreSource {
  constructor(module, wasm) {
    this.kind = 'wasm';
    this.module = module;
    this.core = new module.BrowserCore();
    this.wasmModule = wasm;
  }

  speakers() { return JSON.parse(this.core.speakers()); }

  presets(speaker) {
    const answer = JSON.parse(this.core.presets(speaker));
    if (answer.error) throw new Error(answer.error);
    return answer;
  }

  // Synchronous: the analysis of the shape, or an Error with the core's
  // reason. The views into the module's memory are copied at once.
  analyse(speaker, shape) {
    const refusal = this.core.analyse(speaker, shape.tractcfg, shape.p3cfg);
    if (refusal) throw new Error(refusal);
    const views = this.core.result();
    const pairs = (view) => {
      const list = [];
      for (let k = 0; k + 1 < view.length; k += 2) list.push([view[k], view[k + 1]]);
      return list;
    };
    const sections = pairs(views.area_function);
    return {
      tractcfg: [...shape.tractcfg],
      phycons: Array.from(views.phycons),
      p3cfg: [...shape.p3cfg],
      area_function: { areas_cm2: sections.map((s) => s[0]), lengths_cm: sections.map((s) => s[1]) },
      transfer_function: { frequencies_hz: Array.from(views.transfer_frequencies),
        levels_db: Array.from(views.transfer_levels) },
      formants: { frequencies_hz: Array.from(views.formants), bandwidths_hz: Array.from(views.bandwidths),
        amplitudes_db: Array.from(views.amplitudes) },
      outline: { point_count: views.inner_outline.length / 2, inner: pairs(views.inner_outline),
        outer: pairs(views.outer_outline) },
      lips: { half_width: views.lips[0], half_height: views.lips[1] },
    };
  }
}

// The requests of the page to `tractus serve`: JSON in, with the content
// type the server asks of every POST; a refusal becomes an Error that names
// the route and gives the server's reason.
export async function post(path, body) {
  const response = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body) });
  if (!response.ok) {
    const refusal = await response.json().catch(() => ({ error: response.statusText }));
    const error = new Error(`${path}: ${refusal.error}`);
    error.status = response.status;
    error.reason = refusal.error ?? '';
    throw error;
  }
  return response;
}

export async function getJson(path) {
  const response = await fetch(path);
  if (!response.ok) {
    const refusal = await response.json().catch(() => ({ error: response.statusText }));
    throw new Error(`${path}: ${refusal.error}`);
  }
  return response.json();
}

// The server's analysis of the same shape (asynchronous).
export const serverSource = {
  kind: 'server',
  speakers: () => getJson('api/speakers'),
  presets: (speaker) => getJson(`api/presets?speaker=${encodeURIComponent(speaker)}`),
  async analyse(speaker, shape) {
    const response = await post('api/analyse', { parameters: shape.p3cfg.slice(0, 7),
      nasal_area: shape.p3cfg[7], tractcfg: shape.tractcfg, speaker });
    return response.json();
  },
};
