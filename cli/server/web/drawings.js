// The four drawings of an analysis, as plain SVG: a few drawing helpers of
// our own are smaller than any plotting library and need nothing from the
// network. Every drawing keeps its tick labels inside its picture: the plot
// box leaves room for the widest label at each side.

const svgNamespace = 'http://www.w3.org/2000/svg';
export const plotBox = { left: 50, right: 378, top: 12, bottom: 262 };

export function element(tag, attributes = {}, text = '') {
  const node = document.createElementNS(svgNamespace, tag);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  if (text) node.textContent = text;
  return node;
}

// A linear map from [from0, from1] onto [to0, to1].
function scale(from0, from1, to0, to1) {
  return (value) => to0 + ((value - from0) / (from1 - from0)) * (to1 - to0);
}

function niceStep(span, count) {
  const rough = span / count;
  const power = 10 ** Math.floor(Math.log10(rough));
  return [1, 2, 2.5, 5, 10].map((m) => m * power).find((s) => s >= rough);
}

function niceTicks(low, high, count) {
  const step = niceStep(high - low, count);
  const ticks = [];
  for (let t = Math.ceil(low / step - 1e-9) * step; t <= high + 1e-9; t += step) ticks.push(+t.toFixed(6));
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
    svg.append(element('text', { class: 'tick', x: x(t), y: plotBox.bottom + 13, 'text-anchor': 'middle' }, String(t)));
  }
  for (const t of niceTicks(low(yRange), high(yRange), 5)) {
    svg.append(element('line', { class: 'grid', x1: plotBox.left, x2: plotBox.right, y1: y(t), y2: y(t) }));
    svg.append(element('text', { class: 'tick', x: plotBox.left - 4, y: y(t) + 3.5, 'text-anchor': 'end' }, String(t)));
  }
  svg.append(element('rect', { class: 'axis', x: plotBox.left, y: plotBox.top,
    width: plotBox.right - plotBox.left, height: plotBox.bottom - plotBox.top }));
  svg.append(element('text', { class: 'label', x: (plotBox.left + plotBox.right) / 2, y: 292, 'text-anchor': 'middle' }, xLabel));
  svg.append(element('text', { class: 'label', transform: `translate(13 ${(plotBox.top + plotBox.bottom) / 2}) rotate(-90)`,
    'text-anchor': 'middle' }, yLabel));
  return { x, y };
}

function polyline(points, className) {
  return element('polyline', { class: className, points: points.map((p) => p.join(',')).join(' ') });
}

// The outline with equal units on both axes, centred in the box. `bounds`
// grows to hold every outline drawn, so that shapes compare; the map from
// model units to the picture and back is returned for the pointer.
export function drawOutline(svg, analysis, bounds) {
  svg.replaceChildren();
  const { inner, outer } = analysis.outline;
  for (const [px, py] of inner.concat(outer)) {
    bounds.x0 = Math.min(bounds.x0, px); bounds.x1 = Math.max(bounds.x1, px);
    bounds.y0 = Math.min(bounds.y0, py); bounds.y1 = Math.max(bounds.y1, py);
  }
  const width = plotBox.right - plotBox.left;
  const height = plotBox.bottom - plotBox.top;
  const unit = Math.min(width / (bounds.x1 - bounds.x0), height / (bounds.y1 - bounds.y0)) * 0.9;
  const cx = (bounds.x0 + bounds.x1) / 2;
  const cy = (bounds.y0 + bounds.y1) / 2;
  const middleX = (plotBox.left + plotBox.right) / 2;
  const middleY = (plotBox.top + plotBox.bottom) / 2;
  const toPicture = ([px, py]) => [middleX + (px - cx) * unit, middleY - (py - cy) * unit];
  const toModel = ([sx, sy]) => [cx + (sx - middleX) / unit, cy - (sy - middleY) / unit];
  svg.append(element('rect', { class: 'axis', x: plotBox.left, y: plotBox.top, width, height }));
  svg.append(polyline(outer.map(toPicture), 'outer'));
  svg.append(polyline(inner.map(toPicture), 'inner'));
  svg.append(element('text', { class: 'label', x: middleX, y: 292, 'text-anchor': 'middle' },
    'model units (5.5 mm); drag the red tongue and lips'));
  return { toPicture, toModel, unit };
}

export function drawAreaFunction(svg, analysis) {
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

export function drawTransferFunction(svg, analysis) {
  svg.replaceChildren();
  const { frequencies_hz: frequencies, levels_db: levels } = analysis.transfer_function;
  const top = Math.ceil(Math.max(...levels) / 10) * 10 + 10;
  const { x, y } = axes(svg, [0, 5000], [top - 70, top], 'frequency, Hz', 'level, dB');
  const clip = (level) => Math.max(top - 70, level);
  svg.append(polyline(frequencies.map((f, k) => [x(f), y(clip(levels[k]))]), 'trace'));
  analysis.formants.frequencies_hz.forEach((f, k) => {
    svg.append(element('line', { class: 'formant-mark', x1: x(f), x2: x(f), y1: plotBox.top, y2: plotBox.bottom }));
    // The label sits left of a mark near the right edge, so it stays inside.
    const right = x(f) > plotBox.right - 20;
    svg.append(element('text', { class: 'formant-label', x: right ? x(f) - 2 : x(f) + 2, y: plotBox.top + 11,
      'text-anchor': right ? 'end' : 'start' }, `F${k + 1}`));
  });
}

// The ranges of the vowel chart for a speaker: its presets' F1 and F2 with
// a margin, rounded outward to 100 Hz (F1) and 250 Hz (F2), so that a
// child's vowels sit as well inside as an adult's.
export function vowelChartRanges(presets) {
  const f1 = presets.map((p) => p.formants_hz[0]).filter(Number.isFinite);
  const f2 = presets.map((p) => p.formants_hz[1]).filter(Number.isFinite);
  if (!f1.length || !f2.length) return { f1: [200, 1000], f2: [500, 3000] };
  const padded = (values, margin, step) => {
    const low = Math.min(...values);
    const high = Math.max(...values);
    const pad = Math.max((high - low) * margin, step / 2);
    return [Math.max(0, Math.floor((low - pad) / step) * step), Math.ceil((high + pad) / step) * step];
  };
  return { f1: padded(f1, 0.1, 100), f2: padded(f2, 0.08, 250) };
}

// The ranges grown, when needed, to hold a point at F1, F2.
export function holdInChart(ranges, f1, f2) {
  if (!Number.isFinite(f1) || !Number.isFinite(f2)) return ranges;
  return {
    f1: [Math.min(ranges.f1[0], Math.floor((f1 - 50) / 100) * 100), Math.max(ranges.f1[1], Math.ceil((f1 + 50) / 100) * 100)],
    f2: [Math.min(ranges.f2[0], Math.floor((f2 - 125) / 250) * 250), Math.max(ranges.f2[1], Math.ceil((f2 + 125) / 250) * 250)],
  };
}

// F2 falls to the right and F1 grows downward, as vowel charts are drawn.
export function drawVowelChart(svg, analysis, presets, ranges) {
  svg.replaceChildren();
  const { x, y } = axes(svg, [ranges.f2[1], ranges.f2[0]], [ranges.f1[1], ranges.f1[0]], 'F2, Hz', 'F1, Hz');
  for (const preset of presets) {
    const [f1, f2] = preset.formants_hz;
    if (f2 === undefined) continue;
    svg.append(element('circle', { class: 'preset-point', cx: x(f2), cy: y(f1), r: 3 }));
    // Labels go left of points near the right edge.
    const right = x(f2) > plotBox.right - 30;
    svg.append(element('text', { class: 'preset-label', x: right ? x(f2) - 4 : x(f2) + 4, y: y(f1) - 3,
      'text-anchor': right ? 'end' : 'start' }, preset.name));
  }
  const [f1, f2] = analysis.formants.frequencies_hz;
  if (f2 !== undefined) svg.append(element('circle', { class: 'current-point', cx: x(f2), cy: y(f1), r: 5 }));
}
