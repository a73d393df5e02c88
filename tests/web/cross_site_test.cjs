// Another site's page in the system's headless Chromium tries what a hostile
// page can against `tractus serve`: a form or a script POST of text/plain to
// the API (which needs no permission from the server), a JSON POST (which
// does), a plain GET of the API, an image of a path that is not UTF-8; and a
// page that rebinds a name of its own to this machine opens the server
// under that name. Each is refused, the server goes on, and its own page
// still works, under 127.0.0.1, localhost, and a name let in by
// --allow-host.
//
//   node cross_site_test.cjs --tool TRACTUS --chromium CHROMIUM --data FOLDER
'use strict';

const assert = require('node:assert/strict');
const http = require('node:http');
const { readOptions, startServer, launchBrowser, runTest } = require('./browser.cjs');

const options = readOptions(['tool', 'chromium', 'data']);

// The browser resolves these names to the loopback, as DNS would for a
// site that points its name at this machine.
const attackerName = 'attacker.test';
const reboundName = 'rebind.test';

// The other site: one empty page.
function startAttackerSite() {
  const site = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end('<!DOCTYPE html><title>another site</title><iframe name="sink"></iframe>');
  });
  return new Promise((resolve) => site.listen(0, '127.0.0.1', () => resolve(site)));
}

// Asks the server directly (not through the browser) whether it still answers.
function stillServes(port) {
  return new Promise((resolve) => {
    http.get({ host: '127.0.0.1', port, path: '/api/speakers' }, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode === 200));
    }).on('error', () => resolve(false));
  });
}

// Statuses as the browser's network layer receives them, before it hides
// another origin's answer from the page that asked: answered(method, url)
// is the status of the next answer to that request.
async function watchAnswers(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const requests = new Map();
  const statuses = new Map();
  const waiting = [];
  const settle = (id) => {
    const request = requests.get(id);
    const status = statuses.get(id);
    if (!request || status === undefined) return;
    const found = waiting.findIndex((wait) => wait.method === request.method && wait.url === request.url);
    if (found >= 0) waiting.splice(found, 1)[0].resolve(status);
  };
  cdp.on('Network.requestWillBeSent', (event) => {
    requests.set(event.requestId, { method: event.request.method, url: event.request.url });
    settle(event.requestId);
  });
  cdp.on('Network.responseReceivedExtraInfo', (event) => {
    statuses.set(event.requestId, event.statusCode);
    settle(event.requestId);
  });
  return (method, url) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no answer to ${method} ${url}`)), 10000);
    waiting.push({ method, url, resolve: (status) => { clearTimeout(timer); resolve(status); } });
  });
}

async function waitForReadyPage(page) {
  await page.waitForFunction(() => document.body && document.body.dataset.state === 'ready' &&
    document.body.dataset.shown, { timeout: 10000 });
}

async function main() {
  const server = await startServer(options);
  const tool = server.origin;
  const port = Number(new URL(tool).port);
  const site = await startAttackerSite();
  const siteOrigin = `http://${attackerName}:${site.address().port}`;
  let allowing;
  const chromium = await launchBrowser(options, undefined,
    [`--host-resolver-rules=MAP ${attackerName} 127.0.0.1, MAP ${reboundName} 127.0.0.1`]);
  try {
    const page = await chromium.browser.newPage();
    const answered = await watchAnswers(page);
    await page.goto(siteOrigin + '/', { waitUntil: 'load' });
    const fitBody = '{"formants": [700, 1200, 2600], "starts": 1}';

    // A script's POST that needs no preflight: text/plain, its answer
    // unreadable but its work done, if the server did it.
    const scripted = answered('POST', `${tool}/api/fit`);
    await page.evaluate((url, body) => fetch(url, { method: 'POST', mode: 'no-cors',
      headers: { 'Content-Type': 'text/plain' }, body }).catch(() => {}), `${tool}/api/fit`, fitBody);
    assert.equal(await scripted, 403, 'a text/plain POST from another site is refused');
    console.log('text/plain fetch from another site: 403');

    // A form, which any page can submit to any address.
    const formed = answered('POST', `${tool}/api/fit`);
    await page.evaluate((url, body) => {
      const form = document.createElement('form');
      Object.assign(form, { method: 'POST', action: url, enctype: 'text/plain', target: 'sink' });
      const field = document.createElement('input');
      Object.assign(field, { type: 'hidden', name: body.slice(0, 10), value: body.slice(11) });
      form.appendChild(field);
      document.body.appendChild(form);
      form.submit();
    }, `${tool}/api/fit`, fitBody);
    assert.equal(await formed, 403, 'a form POST from another site is refused');
    console.log('form POST from another site: 403');

    // JSON needs the server's leave, asked for in a preflight it never gives.
    const preflight = answered('OPTIONS', `${tool}/api/analyse`);
    const jsonOutcome = await page.evaluate((url) => fetch(url, { method: 'POST',
      headers: { 'Content-Type': 'application/json' }, body: '{"preset": "AA"}' })
      .then((response) => `answered ${response.status}`, (error) => `failed: ${error.name}`), `${tool}/api/analyse`);
    assert.equal(await preflight, 403, 'the preflight is refused');
    assert.equal(jsonOutcome, 'failed: TypeError', 'a JSON POST from another site never reaches the API');
    console.log(`JSON fetch from another site: preflight 403, the fetch ${jsonOutcome}`);

    // Reading the API, with or without CORS.
    for (const mode of ['no-cors', 'cors']) {
      const read = answered('GET', `${tool}/api/speakers`);
      const readOutcome = await page.evaluate((url, fetchMode) => fetch(url, { mode: fetchMode })
        .then((response) => `${response.type} ${response.status}`, (error) => `failed: ${error.name}`),
      `${tool}/api/speakers`, mode);
      assert.equal(await read, 403, `a ${mode} GET of the API from another site is refused`);
      console.log(`${mode} GET of /api/speakers from another site: 403 (the page saw: ${readOutcome})`);
    }

    // A path that is not UTF-8, as an image.
    const image = answered('GET', `${tool}/%ff`);
    await page.evaluate((url) => { const img = new Image(); img.src = url; document.body.appendChild(img); },
      `${tool}/%ff`);
    assert.equal(await image, 404, 'an image of a path that is not UTF-8 is not found');
    assert.ok(await stillServes(port), 'the server still answers');
    console.log('image of /%ff: 404, the server goes on');

    // A name rebound to this machine: the page opens under it, but is refused.
    const rebound = await page.goto(`http://${reboundName}:${port}/`, { waitUntil: 'load' });
    assert.equal(rebound.status(), 403, 'the page under a rebound name is refused');
    const reboundRead = await page.evaluate(() => fetch('/api/speakers').then((response) => response.status));
    assert.equal(reboundRead, 403, 'the API under a rebound name is refused');
    console.log(`page and API under ${reboundName}: 403, 403`);

    // The server's own page still works, by address and by name.
    for (const origin of [tool, `http://localhost:${port}`]) {
      const own = await page.goto(origin + '/', { waitUntil: 'load' });
      assert.equal(own.status(), 200);
      await waitForReadyPage(page);
      const analysed = await page.evaluate(() => fetch('/api/analyse', { method: 'POST',
        headers: { 'Content-Type': 'application/json' }, body: '{"preset": "AA"}' }).then((response) => response.status));
      assert.equal(analysed, 200, `the page at ${origin} uses the API`);
      console.log(`own page at ${origin}: drawn, its analysis 200`);
    }

    // --allow-host lets a name in.
    allowing = await startServer(options, '--allow-host', reboundName);
    const allowingPort = new URL(allowing.origin).port;
    const allowed = await page.goto(`http://${reboundName}:${allowingPort}/`, { waitUntil: 'load' });
    assert.equal(allowed.status(), 200, 'a name given by --allow-host is answered');
    await waitForReadyPage(page);
    console.log(`own page at http://${reboundName}:${allowingPort}/ with --allow-host: drawn`);
  } finally {
    await chromium.close();
    server.stop();
    if (allowing) allowing.stop();
    site.close();
  }
}

runTest('cross-site test', 120, main);
