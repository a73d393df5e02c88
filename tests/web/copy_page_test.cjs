// The copy of a recording on the page of `tractus serve`, in the system's
// headless Chromium: a WAV chosen in the file input goes to /api/copy as it
// is, and the copy that comes back is the one `tractus copy` writes; a
// sound of another kind (FLAC, where sox can write one) is decoded by the
// browser and sent as a WAV; the recording and its copy play; and, with a
// fake microphone, a recording made on the page is sent as a WAV too.
//
//   node copy_page_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { readOptions, startServer, launchBrowser, watchProblems, waitForDrawing, runTest } =
  require('./browser.cjs');

const options = readOptions(['tool', 'chromium', 'data']);

// The samples of a 16-bit WAV: the bytes of its data chunk.
function pcmData(bytes) {
  let at = 12;
  while (bytes.toString('latin1', at, at + 4) !== 'data') at += 8 + bytes.readUInt32LE(at + 4);
  return bytes.subarray(at + 8, at + 8 + bytes.readUInt32LE(at + 4));
}

function tool(...words) {
  return execFileSync(options.tool, ['--data', options.data, ...words], { encoding: 'utf8' });
}

// Chooses `file` in the page's input and waits for the copy to end.
async function copyFile(page, file) {
  await page.evaluate(() => { delete document.body.dataset.copy; });
  const input = await page.$('#copy-file');
  await input.uploadFile(file);
  await page.waitForFunction(() => ['done', 'refused'].includes(document.body.dataset.copy),
    { timeout: 60000 });
  return page.evaluate(() => document.body.dataset.copy);
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tractus-copy-page-'));
  const server = await startServer(options);
  const { origin } = server;
  const browser = await launchBrowser(options, undefined,
    ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream']);
  try {
    const recording = path.join(folder, 'said.wav');
    tool('say', 'HH AW1 AA1 R Y UW1', '--rate', '16000', '-o', recording, '--quiet');
    const expected = path.join(folder, 'copy.wav');
    tool('copy', recording, '-o', expected, '--quiet');

    const page = await browser.browser.newPage();
    // A copy the server refuses (the fake microphone's beeps) shows in the
    // console as a failed load.
    const problems = watchProblems(page, origin, [/Failed to load resource: the server responded with a status of 422/]);
    const copies = [];
    page.on('response', async (response) => {
      if (response.url().startsWith(`${origin}/api/copy`)) {
        copies.push({ type: response.request().headers()['content-type'], status: response.status(),
          answer: response.ok() ? await response.json() : null });
      }
    });
    await page.goto(origin + '/', { waitUntil: 'load' });
    await waitForDrawing(page);

    // A WAV goes as it is; the copy that comes back is the command line's.
    assert.equal(await copyFile(page, recording), 'done', 'the WAV was copied');
    assert.equal(copies.length, 1);
    assert.equal(copies[0].type, 'audio/wav', 'the recording is sent as a WAV body');
    const answer = copies[0].answer;
    assert.equal(answer.speaker, 'male');
    assert.equal(answer.rate_hz, 16000);
    assert.deepEqual(pcmData(Buffer.from(answer.wav_base64, 'base64')), pcmData(fs.readFileSync(expected)),
      'the copy is the one tractus copy writes');
    assert.match(await page.$eval('#copy-status', (status) => status.textContent),
      /^copied \d\.\d\d s: male speaker, size \d\.\d\d$/);
    console.log(`copy of a WAV: ${answer.duration_s.toFixed(2)} s, ${answer.speaker} speaker, size ${answer.size.toFixed(3)}`);

    // Both play; the copy lasts as long as the recording.
    for (const id of ['play-original', 'play-copy']) {
      await page.click(`#${id}`);
      await page.waitForSelector(`#${id}[data-decoded-seconds]`, { timeout: 20000 });
      const seconds = Number(await page.$eval(`#${id}`, (button) => button.dataset.decodedSeconds));
      assert.ok(Math.abs(seconds - answer.duration_s) < 0.01, `${id} decoded ${seconds} s`);
    }

    // Another kind of sound is decoded by the browser and sent as a WAV.
    const flac = path.join(folder, 'said.flac');
    try {
      execFileSync('sox', [recording, flac]);
    } catch {
      console.log('sox cannot write FLAC here: the decoded upload is left out');
    }
    if (fs.existsSync(flac)) {
      assert.equal(await copyFile(page, flac), 'done', 'the FLAC was copied');
      const decoded = copies.at(-1);
      assert.equal(decoded.type, 'audio/wav');
      assert.equal(decoded.answer.speaker, 'male');
      assert.ok(Math.abs(decoded.answer.duration_s - answer.duration_s) < 0.002,
        `the decoded FLAC lasts ${decoded.answer.duration_s} s`);
      console.log(`copy of a FLAC decoded in the page: ${decoded.answer.duration_s.toFixed(2)} s at ${decoded.answer.rate_hz} Hz`);
    }

    // The microphone (a fake one, which beeps) records, and the recording
    // is sent as a WAV; the server copies it or says why it cannot.
    const offered = await page.$eval('#copy-record', (button) => !button.hidden);
    assert.ok(offered, 'the page on the loopback offers the microphone');
    const before = copies.length;
    await page.evaluate(() => { delete document.body.dataset.copy; });
    await page.click('#copy-record');
    await page.waitForFunction(() => document.getElementById('copy-record').textContent === 'Stop', { timeout: 10000 });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await page.click('#copy-record');
    await page.waitForFunction(() => ['done', 'refused'].includes(document.body.dataset.copy), { timeout: 60000 });
    assert.equal(copies.length, before + 1, 'the recording was sent');
    assert.equal(copies.at(-1).type, 'audio/wav');
    const outcome = await page.evaluate(() => document.body.dataset.copy);
    const shown = await page.$eval('#error', (error) => error.textContent);
    if (outcome === 'refused') assert.match(shown, /api\/copy: copy refused: /, 'the refusal is shown');
    console.log(`the fake microphone's recording: ${outcome === 'done' ? 'copied' : shown}`);

    assert.deepEqual(problems, [], 'no errors and no requests beyond the tool');
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

runTest('copy page test', 150, main);
