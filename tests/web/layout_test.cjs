// The page of `tractus serve` as a user sees it, in the system's headless
// Chromium:
// - at 1400 and 700 px wide (screenshots of both into --screenshots), with
//   the child's presets: every text of a drawing lies inside its picture
//   (a tick beyond it is clipped), the child's vowels lie inside the vowel
//   chart, the phoneme box shows its whole placeholder, and at 700 px the
//   four drawings stack one a row at the full width instead of shrinking;
// - with the keyboard alone: Tab reaches every control in reading order,
//   each with a visible focus ring; sliders move by the arrows and are
//   drawn, a menu chooses by the arrows, a check box and the buttons answer
//   to Space and Enter;
// - its messages: a refused request is shown, and the next success of the
//   same act clears it.
//
//   node layout_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER --screenshots FOLDER
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { readOptions, toolAnalysis, toolShapeAnalysis, startServer, launchBrowser, watchProblems, refuseDownloads,
  shownFormants, sliderValues, waitForDrawing, runTest } = require('./browser.cjs');

const options = readOptions(['tool', 'chromium', 'data', 'screenshots']);

// Texts of the drawings that reach beyond their picture, by the boxes the
// browser lays out.
const textsOutsideTheirDrawing = (page) => page.$$eval('#plots svg', (svgs) => svgs.flatMap((svg) => {
  const frame = svg.getBoundingClientRect();
  return [...svg.querySelectorAll('text')].filter((text) => {
    const box = text.getBoundingClientRect();
    return box.left < frame.left - 0.5 || box.right > frame.right + 0.5 ||
      box.top < frame.top - 0.5 || box.bottom > frame.bottom + 0.5;
  }).map((text) => `${svg.id}: "${text.textContent}"`);
}));

// The vowel chart's preset points that are not well inside its plot box.
const pointsOutsideTheChart = (page) => page.$eval('#vowel-chart', (svg) => {
  const box = svg.querySelector('rect.axis').getBoundingClientRect();
  const margin = 3;
  return [...svg.querySelectorAll('circle.preset-point')].filter((point) => {
    const at = point.getBoundingClientRect();
    return at.left < box.left + margin || at.right > box.right - margin ||
      at.top < box.top + margin || at.bottom > box.bottom - margin;
  }).length;
});

// The width the placeholder needs beside the width the box gives it.
const placeholderRoom = (page) => page.$eval('#text', (input) => {
  const style = getComputedStyle(input);
  const context = document.createElement('canvas').getContext('2d');
  context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  return { needed: context.measureText(input.placeholder).width, room };
});

const figureBoxes = (page) => page.$$eval('#plots figure', (figures) => figures.map((figure) => {
  const box = figure.getBoundingClientRect();
  return { left: box.left, top: box.top, width: box.width };
}));

async function checkLayout(page, origin, width) {
  await page.setViewport({ width, height: 900 });
  await page.goto(origin + '/', { waitUntil: 'load' });
  await waitForDrawing(page);
  await page.select('#speaker', 'child');
  await page.waitForFunction(() => document.body.dataset.speaker === 'child', { timeout: 10000 });
  await page.select('#preset', 'AA');
  await waitForDrawing(page);

  const screenshot = path.join(options.screenshots, `page_${width}.png`);
  await page.screenshot({ path: screenshot, fullPage: true });
  console.log(`screenshot at ${width} px: ${screenshot}`);

  assert.deepEqual(await textsOutsideTheirDrawing(page), [], `at ${width} px no tick or label is clipped`);
  assert.equal(await pointsOutsideTheChart(page), 0, `at ${width} px the child's vowels lie inside the chart`);
  const { needed, room } = await placeholderRoom(page);
  assert.ok(needed <= room, `at ${width} px the placeholder fits (${needed.toFixed(0)} of ${room.toFixed(0)} px)`);

  const figures = await figureBoxes(page);
  const mainWidth = await page.$eval('#plots', (plots) => plots.getBoundingClientRect().width);
  if (width <= 700) {
    assert.ok(figures.every((f) => f.width >= 0.95 * mainWidth && Math.abs(f.left - figures[0].left) < 1),
      `at ${width} px the drawings stack at the full width: ${JSON.stringify(figures)}`);
    assert.ok(figures.every((f, k) => k === 0 || f.top > figures[k - 1].top), 'one drawing a row');
  } else {
    assert.equal(new Set(figures.map((f) => Math.round(f.left))).size, 2, `at ${width} px the drawings stand in two columns`);
  }
  assert.ok(figures.every((f) => f.width >= 320), `at ${width} px no drawing is a thumbnail: ${figures.map((f) => f.width)}`);
  console.log(`at ${width} px: drawings ${figures.map((f) => Math.round(f.width)).join(', ')} px wide`);
}

// What has the focus, as a test names it, and whether its ring shows.
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  const style = getComputedStyle(element);
  const ring = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
  const name = element.id || (element.closest('#sliders') ? `slider ${[...document.querySelectorAll('#sliders input')].indexOf(element)}` : element.tagName);
  return { name, ring };
});

async function checkKeyboard(page, origin) {
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(origin + '/', { waitUntil: 'load' });
  await waitForDrawing(page);

  // Tab from the top of the page through every control, in reading order.
  const order = [];
  for (let press = 0; press < 40; press++) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    if (now.name === 'BODY' || order.some((seen) => seen.name === now.name)) break;
    order.push(now);
  }
  const sliders = Array.from({ length: 8 }, (_, k) => `slider ${k}`);
  assert.deepEqual(order.map((o) => o.name), ['speaker', 'preset', ...sliders, 'live-voice', 'voice', 'live-f0',
    'fixed-f0', 'tempo', 'rate',
    'kind-phonemes', 'text', 'play', 'download-wav', 'download-score', 'copy-file', 'copy-speaker',
    'copy-record', 'download-analysis'], 'Tab reaches every control in order');
  assert.deepEqual(order.filter((o) => !o.ring).map((o) => o.name), [], 'every control shows its focus');
  console.log(`Tab order: ${order.map((o) => o.name).join(', ')}`);

  // A slider by the arrows (the tongue body, P2), drawn like a drag.
  const tongue = (await page.$$('#sliders input[type=range]'))[1];
  await tongue.focus();
  for (let press = 0; press < 10; press++) await page.keyboard.press('ArrowRight');
  await waitForDrawing(page);
  const moved = await sliderValues(page);
  assert.ok(Math.abs(moved[1] - 0.1) < 1e-9, `ArrowRight moved the tongue body to 0.1 (${moved[1]})`);
  assert.deepEqual(await shownFormants(page), toolShapeAnalysis(options, moved).formants.frequencies_hz.map(Math.round),
    'and the formants shown follow');

  // The preset menu by the arrows: from "(none)", which the moved slider
  // left, past the neutral to IY, whose values the sliders take.
  await page.focus('#preset');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await waitForDrawing(page);
  assert.equal(await page.$eval('#preset', (menu) => menu.value), 'IY', 'ArrowDown chose the presets in turn');
  assert.deepEqual(await sliderValues(page), toolAnalysis(options, '--preset', 'IY').p3cfg, 'and set the sliders');

  // The fixed F0 by Space, then its slider by the arrows; Enter and Space
  // press Play, which then asks for the phonemes at that F0.
  await page.type('#text', 'AA IY');
  await page.focus('#fixed-f0');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#fixed-f0', (box) => box.checked), true, 'Space checked the box');
  await page.focus('#f0');
  const f0 = Number(await page.$eval('#f0', (slider) => slider.value));
  await page.keyboard.press('ArrowUp');
  assert.equal(Number(await page.$eval('#f0', (slider) => slider.value)), f0 + 1, 'ArrowUp raised F0 by 1 Hz');
  for (const key of ['Enter', 'Space']) {
    await page.focus('#play');
    const asked = page.waitForRequest((request) => request.url() === `${origin}/api/say`);
    await page.keyboard.press(key);
    const body = JSON.parse((await asked).postData());
    assert.deepEqual(body.f0, [[0, f0 + 1]], `${key} on Play asked for the sound at the F0 chosen`);
    await page.waitForFunction(() => document.getElementById('sound-status').textContent !== 'synthesising…');
    assert.equal(await page.$eval('#error', (message) => message.textContent), '', `${key} on Play was answered`);
  }
  await page.focus('#fixed-f0');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#f0', (slider) => slider.disabled), true, 'unchecked, the F0 slider rests');
}

async function checkMessages(page, origin) {
  await page.goto(origin + '/', { waitUntil: 'load' });
  await waitForDrawing(page);
  const play = async (text) => {
    await page.$eval('#text', (box) => { box.value = ''; });
    await page.type('#text', text);
    const answered = page.waitForResponse((response) => response.url() === `${origin}/api/say`);
    await page.click('#play');
    await answered;
    await page.waitForFunction(() => document.getElementById('sound-status').textContent !== 'synthesising…');
  };
  await play('AA XX');
  const shown = await page.$eval('#error', (message) => message.textContent);
  assert.match(shown, /XX/, `the refusal is shown (${shown})`);
  await play('AA');
  await page.waitForSelector('#sound-status[data-decoded-seconds]', { timeout: 20000 });
  assert.equal(await page.$eval('#error', (message) => message.textContent), '', 'the next success clears it');
  console.log(`a refusal shown ("${shown}") and cleared by the next success`);
}

async function main() {
  fs.mkdirSync(options.screenshots, { recursive: true });
  const server = await startServer(options);
  const browser = await launchBrowser(options);
  try {
    const page = await browser.browser.newPage();
    await refuseDownloads(page);
    // The refusals this test asks for show as failed loads.
    const problems = watchProblems(page, server.origin, [/status of 400/]);
    for (const width of [1400, 700]) await checkLayout(page, server.origin, width);
    await checkKeyboard(page, server.origin);
    await checkMessages(page, server.origin);
    assert.deepEqual(problems, [], 'no errors and no requests beyond the tool');
  } finally {
    await browser.close();
    server.stop();
  }
}

runTest('layout test', 150, main);
