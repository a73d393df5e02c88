// The outline as an instrument: the pointer grabs the nearest point of the
// outline that the articulators move, and the parameters that move that
// point most follow the pointer. Which parameters those are comes from the
// model itself: how far each point moves for a small change of each
// parameter (the Jacobian, from seven extra analyses), so the tongue tip
// answers to the tongue tip and the jaw, the lower lip to the lips and the
// jaw, the larynx to the larynx height, for any speaker.

const parameterCount = 7;
const parameterLimit = 3;       // the sliders' range, ± standard deviations
const difference = 0.05;        // parameter step of the derivatives
const movableAtLeast = 0.05;    // model units per unit parameter: a point the articulators move
const shareOfStrongest = 0.3;   // a parameter moves the point at least this share of the strongest
const grabRadiusPixels = 24;    // in the drawing's own units (its viewBox)
const largestStep = 0.5;        // of one parameter in one correction
const correctionsPerFrame = 3;  // with the core in the browser; one through the server

const pointsOf = (analysis) => analysis.outline.inner.concat(analysis.outline.outer);

// d(point)/d(parameter) for every point of the outline, as [dx, dy] per
// parameter, at the shape `p3cfg`.
async function outlineDerivatives(analyse, p3cfg, base) {
  const origin = pointsOf(base);
  const derivatives = origin.map(() => []);
  for (let j = 0; j < parameterCount; j++) {
    const moved = [...p3cfg];
    const step = moved[j] + difference > parameterLimit ? -difference : difference;
    moved[j] += step;
    const points = pointsOf(await analyse(moved));
    points.forEach(([x, y], k) => {
      derivatives[k].push([(x - origin[k][0]) / step, (y - origin[k][1]) / step]);
    });
  }
  return derivatives;
}

// The parameters that move a point, strongest first.
function movingParameters(columns) {
  const strength = columns.map(([dx, dy]) => Math.hypot(dx, dy));
  const strongest = Math.max(...strength);
  if (strongest < movableAtLeast) return [];
  return strength.map((s, j) => [s, j]).filter(([s]) => s >= shareOfStrongest * strongest)
    .sort((a, b) => b[0] - a[0]).map(([, j]) => j);
}

// The smallest change of the chosen parameters that moves the point by
// `delta` (damped least squares: J' (J J' + lambda I)^-1 delta).
function parameterChange(columns, chosen, delta) {
  let a = 0; let b = 0; let d = 0;  // J J' = [a b; b d]
  for (const j of chosen) {
    const [dx, dy] = columns[j];
    a += dx * dx; b += dx * dy; d += dy * dy;
  }
  const lambda = 0.01 * (a + d) + 1e-6;
  a += lambda; d += lambda;
  const determinant = a * d - b * b;
  const u = (d * delta[0] - b * delta[1]) / determinant;
  const v = (a * delta[1] - b * delta[0]) / determinant;
  const change = new Array(parameterCount).fill(0);
  for (const j of chosen) {
    const [dx, dy] = columns[j];
    change[j] = Math.max(-largestStep, Math.min(largestStep, dx * u + dy * v));
  }
  return change;
}

export class OutlineDrag {
  // svg: the outline drawing. page: { analysis(), map(), p3cfg(),
  // setParameters(p), analyse(p) -> analysis or promise, inBrowser() }.
  constructor(svg, page) {
    this.svg = svg;
    this.page = page;
    this.grab = null;      // { index, parameters, offset, derivatives }
    this.target = null;    // where the pointer holds the grabbed point, model units
    this.stepping = false;
    svg.addEventListener('pointerdown', (event) => this.down(event));
    svg.addEventListener('pointermove', (event) => this.move(event));
    svg.addEventListener('pointerup', (event) => this.up(event));
    svg.addEventListener('pointercancel', (event) => this.up(event));
  }

  // The pointer in the drawing's own units, then in model units.
  pointerAt(event) {
    const point = new DOMPoint(event.clientX, event.clientY).matrixTransform(this.svg.getScreenCTM().inverse());
    return { picture: [point.x, point.y], model: this.page.map().toModel([point.x, point.y]) };
  }

  async down(event) {
    const analysis = this.page.analysis();
    if (!analysis || !this.page.map() || event.button !== 0) return;
    const at = this.pointerAt(event);
    const p3cfg = this.page.p3cfg();
    this.svg.setPointerCapture(event.pointerId);
    this.svg.classList.add('dragging');
    const pending = { pointer: at.model };
    this.grab = pending;
    const derivatives = await outlineDerivatives((p) => this.page.analyse(p), p3cfg, analysis);
    if (this.grab !== pending) return;  // released meanwhile
    const { toPicture } = this.page.map();
    let best = null;
    pointsOf(analysis).forEach((point, index) => {
      const parameters = movingParameters(derivatives[index]);
      if (!parameters.length) return;
      const [sx, sy] = toPicture(point);
      const distance = Math.hypot(sx - at.picture[0], sy - at.picture[1]);
      if (distance <= grabRadiusPixels && (!best || distance < best.distance)) {
        best = { index, parameters, distance, offset: [point[0] - at.model[0], point[1] - at.model[1]] };
      }
    });
    if (!best) { this.release(event.pointerId); return; }
    this.grab = { ...best, derivatives };
    this.svg.dataset.grabbed = String(best.index);
    this.svg.dataset.moves = best.parameters.map((j) => `P${j + 1}`).join(' ');
    this.target = [at.model[0] + best.offset[0], at.model[1] + best.offset[1]];
  }

  move(event) {
    if (!this.grab || !this.grab.derivatives) return;
    const { model } = this.pointerAt(event);
    this.target = [model[0] + this.grab.offset[0], model[1] + this.grab.offset[1]];
    if (!this.stepping) {
      this.stepping = true;
      requestAnimationFrame(() => this.follow());
    }
  }

  // Moves the parameters so that the grabbed point follows the pointer:
  // a few corrections a frame with the core in the browser, each with the
  // derivatives at the new shape; one through the server.
  async follow() {
    try {
      const corrections = this.page.inBrowser() ? correctionsPerFrame : 1;
      for (let k = 0; k < corrections && this.grab; k++) {
        const p3cfg = this.page.p3cfg();
        const analysis = await this.page.analyse(p3cfg);
        const point = pointsOf(analysis)[this.grab.index];
        const delta = [this.target[0] - point[0], this.target[1] - point[1]];
        if (Math.hypot(...delta) < 0.02) break;
        if (k > 0 || this.page.inBrowser()) {
          this.grab.derivatives = await outlineDerivatives((p) => this.page.analyse(p), p3cfg, analysis);
        }
        const change = parameterChange(this.grab.derivatives[this.grab.index], this.grab.parameters, delta);
        const next = [...p3cfg];
        for (let j = 0; j < parameterCount; j++) {
          next[j] = Math.max(-parameterLimit, Math.min(parameterLimit, +(p3cfg[j] + change[j]).toFixed(2)));
        }
        this.page.setParameters(next);
      }
    } finally {
      this.stepping = false;
    }
  }

  up(event) {
    if (this.grab) this.release(event.pointerId);
  }

  release(pointerId) {
    this.grab = null;
    this.svg.classList.remove('dragging');
    if (this.svg.hasPointerCapture(pointerId)) this.svg.releasePointerCapture(pointerId);
  }
}
