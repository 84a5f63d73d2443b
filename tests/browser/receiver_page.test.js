'use strict';
// The live receiver's page in chromium, driven as a person would: start a
// demo receiver, open its page, wait for the ticker to show a headline,
// open the info window, open the settings menu, raise the scroll speed, close
// the menu, and find the new value in NOVTI.ini on the demo disk. Then, in the
// Feeds panel, check the demo site's address, see the headline of the feed it
// announces, add it, switch the other feeds off, and see that headline on the
// ticker; a change made with novti-feeds beside the page loads the TAP again,
// and a list that cannot be read is named on the page.
//
// Usage: node receiver_page.test.js BUILD_DIR
// NOVTI_SCREENSHOTS=DIR also saves the page with the ticker and with the menu.

const { chromium } = require('playwright-core');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const buildDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build'));
const shots = process.env.NOVTI_SCREENSHOTS || '';

// Screen areas (x0, y0, x1, y1 exclusive).
const BAR = [0, 500, 720, 550];
const BAR_TEXT = [100, 500, 620, 550];
const INFO = [90, 70, 630, 430];
const WHOLE = [0, 0, 720, 576];
const FEED_NAME_ORANGE = [0xe8, 0x92, 0x11];

function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) { /* next */ }
    }
  }
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, timeoutMs, check, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last) return last;
    await sleep(everyMs);
  }
  throw new Error('timed out after ' + timeoutMs + ' ms waiting for ' + what);
}

function startReceiver(disk, port) {
  const exe = path.join(buildDir, 'novti-receiver');
  if (!fs.existsSync(exe)) throw new Error('no ' + exe + ' (build the receiver first)');
  const proc = spawn(exe, ['--demo', '--disk', disk, '--port', String(port)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  proc.output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('receiver did not start:\n' + proc.output)), 30000);
    const take = (data) => {
      proc.output += data;
      const feeds = /sample feeds on http:\/\/127\.0\.0\.1:(\d+)\//.exec(proc.output);
      if (feeds) proc.feedsPort = Number(feeds[1]);
      if (proc.output.includes('Open http://')) {
        clearTimeout(timer);
        resolve(proc);
      }
    };
    proc.stdout.on('data', take);
    proc.stderr.on('data', take);
    proc.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error('receiver exited with ' + code + ':\n' + proc.output));
    });
  });
}

async function stopReceiver(proc) {
  if (!proc || proc.exitCode !== null) return;
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  proc.kill('SIGTERM');
  const timer = setTimeout(() => proc.kill('SIGKILL'), 15000);
  await exited;
  clearTimeout(timer);
}

// [SECTION] Looking at the page's screen (the canvas the page draws into)

const frameShown = (page) => page.evaluate(() => Number(document.getElementById('screen').dataset.frame));

// Keeps a copy of an area under `name` in the page.
function snap(page, name, area) {
  return page.evaluate(([name, [x0, y0, x1, y1]]) => {
    const ctx = document.getElementById('screen').getContext('2d');
    window.__snaps = window.__snaps || {};
    window.__snaps[name] = ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
  }, [name, area]);
}

// Fraction of the pixels of `area` that differ from snapshot `name`.
function changed(page, name, area) {
  return page.evaluate(([name, [x0, y0, x1, y1]]) => {
    const ctx = document.getElementById('screen').getContext('2d');
    const now = ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    const then = window.__snaps[name];
    let differ = 0;
    for (let i = 0; i < now.length; i += 4) {
      if (now[i] !== then[i] || now[i + 1] !== then[i + 1] || now[i + 2] !== then[i + 2]) differ++;
    }
    return differ / (now.length / 4);
  }, [name, area]);
}

// Pixels of exactly colour `rgb` in `area`.
function countColour(page, area, rgb) {
  return page.evaluate(([[x0, y0, x1, y1], [r, g, b]]) => {
    const ctx = document.getElementById('screen').getContext('2d');
    const d = ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] === r && d[i + 1] === g && d[i + 2] === b) n++;
    return n;
  }, [area, rgb]);
}

// Waits until the screen has settled: no new frame for `quietMs`.
async function settle(page, quietMs = 400, timeoutMs = 10000) {
  let last = await frameShown(page);
  let since = Date.now();
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    await sleep(50);
    const now = await frameShown(page);
    if (now !== last) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) {
      return;
    }
  }
}

// Presses a key and waits until the page has drawn a newer frame.
async function pressAndWait(page, press, what) {
  const before = await frameShown(page);
  await press();
  await waitFor('a new frame after ' + what, 10000, async () => (await frameShown(page)) > before);
}

function optionsByte(disk, offset) {
  const file = path.join(disk, 'ProgramFiles', 'Settings', 'NOVTI', 'NOVTI.ini');
  const bytes = fs.readFileSync(file);
  if (bytes.length !== 128) throw new Error('NOVTI.ini has ' + bytes.length + ' bytes, not 128');
  return bytes[offset];
}

// [SECTION] The test

async function testPage(browser, disk, port, feedsPort) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto('http://127.0.0.1:' + port + '/');

  await waitFor('the first frame on the page', 15000, async () => (await frameShown(page)) > 0);
  const speed = await waitFor('NOVTI.ini', 15000, async () => {
    try { return optionsByte(disk, 3) + 1; } catch (e) { return 0; }
  }) - 1;
  console.log('# scroll speed in NOVTI.ini at the start: ' + speed);

  // A headline: the feed name is drawn in its orange over the bar.
  await waitFor('a feed name on the ticker bar', 45000,
    async () => (await countColour(page, BAR_TEXT, FEED_NAME_ORANGE)) > 20);
  console.log('ok - the ticker bar shows a headline');
  // The page follows the receiver: the next item rolls in by itself.
  await settle(page);
  await snap(page, 'bar', BAR);
  await waitFor('the ticker to step to the next item', 20000,
    async () => (await changed(page, 'bar', BAR)) > 0.01);
  await settle(page);
  console.log('ok - the bar changes when the ticker steps');
  if (shots) await page.screenshot({ path: path.join(shots, 'page-ticker.png') });

  await snap(page, 'info', INFO);
  const pressed = Date.now();
  await page.click('.remote [data-key="info"]');
  await waitFor('the info window', 10000, async () => (await changed(page, 'info', INFO)) > 0.5, 10);
  // Key, TAP, sync, encoding and the page's fetch together; the delay is
  // reported, not judged (the machine's load decides it).
  const latency = Date.now() - pressed;
  console.log('# the info window was on the page ' + latency + ' ms after the click');
  console.log('ok - the info key opens the info window');
  await settle(page);
  if (shots) await page.screenshot({ path: path.join(shots, 'page-info.png') });

  await snap(page, 'whole', WHOLE);
  await pressAndWait(page, () => page.click('.remote [data-key="menu"]'), 'the menu key');
  await waitFor('the settings menu', 10000, async () => (await changed(page, 'whole', WHOLE)) > 0.6);
  console.log('ok - the menu key opens the settings menu');

  // Row 3 is the scroll speed: three rows down, one step up with the arrow.
  for (let i = 0; i < 3; i++) {
    await pressAndWait(page, () => page.keyboard.press('ArrowDown'), 'arrow down');
  }
  await settle(page, 200);
  await pressAndWait(page, () => page.keyboard.press('ArrowRight'), 'arrow right');
  await settle(page, 200);
  if (shots) await page.screenshot({ path: path.join(shots, 'page-menu.png') });
  console.log('ok - arrow keys move to the scroll speed and raise it');

  await snap(page, 'menu', WHOLE);
  await pressAndWait(page, () => page.keyboard.press('m'), 'the menu key (keyboard)');
  await waitFor('the menu to close', 10000, async () => (await changed(page, 'menu', WHOLE)) > 0.6);
  const expected = Math.min(speed + 1, 9);
  await waitFor('scroll speed ' + expected + ' in NOVTI.ini', 10000,
    async () => optionsByte(disk, 3) === expected);
  console.log('ok - closing the menu saved scroll speed ' + expected + ' to NOVTI.ini');

  await testFeeds(page, disk, feedsPort);

  if (pageErrors.length) throw new Error('script errors on the page: ' + pageErrors.join('; '));
  await page.close();
}

function feedList(disk) {
  return fs.readFileSync(path.join(disk, 'ProgramFiles', 'Settings', 'NOVTI', 'feed.lst'), 'latin1');
}

// The texts on the receiver's screen, as its /texts route tells them.
const screenTexts = (page) => page.evaluate(() => fetch('/texts', { cache: 'no-store' }).then((r) => r.json()));

async function testFeeds(page, disk, feedsPort) {
  const site = 'http://127.0.0.1:' + feedsPort + '/site/';
  const feed = 'http://127.0.0.1:' + feedsPort + '/feeds/gazette.rss';
  await waitFor('the feed list on the page', 10000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 4);
  await page.fill('#feed-address', site);
  await page.click('#feed-check');
  const headline = await waitFor('the check of the site', 30000, async () => {
    const h = page.locator('#feed-result .headline');
    return (await h.count()) ? h.textContent() : '';
  });
  const said = await page.textContent('#feed-result');
  if (!said.includes('would add ' + feed + ' (announced by ' + site + ')')) {
    throw new Error('the check said: ' + said);
  }
  if (feedList(disk).includes('gazette')) throw new Error('the check alone saved the feed');
  console.log('ok - the check of the site shows its feed\'s first headline: ' + headline);
  if (shots) await page.screenshot({ path: path.join(shots, 'page-feed-check.png') });

  await page.click('#feed-add');
  await waitFor('the fifth feed in the list', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 5);
  if (!feedList(disk).endsWith('\n' + feed + ';1')) throw new Error('feed.lst: ' + feedList(disk));
  console.log('ok - Add saved the announced feed as the fifth');

  // The other four off, one switch after the other.
  for (let n = 1; n <= 4; n++) {
    await page.click('#feed-list li[data-n="' + n + '"] .switch');
    await waitFor('feed ' + n + ' switched off', 30000,
      async () => (await page.locator('#feed-list li.off').count()) === n);
  }
  const lines = feedList(disk).split('\n');
  if (lines.length !== 5 || lines.slice(0, 4).some((l) => !l.endsWith(';0')) || !lines[4].endsWith(';1')) {
    throw new Error('feed.lst after the switches: ' + lines.join(' | '));
  }
  console.log('ok - the switches turned the demo feeds off');

  // The TAP was loaded again: its ticker runs through the new feed alone.
  await waitFor('the checked headline on the ticker', 60000, async () => {
    const texts = await screenTexts(page);
    return texts.some((t) => t.x === 100 && t.y === 26 && t.text === headline);
  }, 200);
  console.log('ok - the ticker shows the added feed\'s headline');
  if (shots) await page.screenshot({ path: path.join(shots, 'page-feeds.png') });

  // Remove the first feed, and take it back from an OPML file: checked
  // first, saved by the Import button.
  const world = feedList(disk).split('\n')[0].replace(/;0$/, '');
  await page.click('#feed-list li[data-n="1"] .remove');
  await waitFor('four feeds after the remove', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 4);
  const opml = '<?xml version="1.0"?><opml version="2.0"><head><title>mine</title></head><body>' +
    '<outline text="World" xmlUrl="' + world + '"/></body></opml>';
  await page.setInputFiles('#feed-import', { name: 'mine.opml', mimeType: 'text/x-opml', buffer: Buffer.from(opml) });
  await page.waitForSelector('#feed-import-save', { timeout: 30000 });
  if (feedList(disk).includes(world)) throw new Error('the import\'s check alone saved the feed');
  await page.click('#feed-import-save');
  await waitFor('the imported feed in the list', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 5);
  if (!feedList(disk).endsWith('\n' + world + ';1')) throw new Error('feed.lst: ' + feedList(disk));
  console.log('ok - remove and OPML import change the list');

  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 60000 }),
    page.click('#feed-export'),
  ]);
  const exported = fs.readFileSync(await download.path(), 'utf8');
  for (const line of feedList(disk).split('\n')) {
    const url = line.replace(/;[01]$/, '');
    if (!exported.includes('xmlUrl="' + url + '"')) throw new Error('the export lacks ' + url + ':\n' + exported);
  }
  console.log('ok - the export downloads every feed as OPML');

  // A change made with novti-feeds beside the page reaches the TAP: the
  // receiver notices it and loads the TAP again by itself.
  const journalHas = (part) => page.evaluate(
    (p) => Array.from(document.querySelectorAll('#journal li')).some((li) => li.title.includes(p)), part);
  execFileSync(path.join(buildDir, 'novti-feeds'), ['--disk', disk, 'off', '5']);
  await waitFor('the TAP loaded again after a change made on the command line', 30000,
    () => journalHas('reload: /ProgramFiles/Settings/NOVTI/feed.lst changed on the disk'));
  console.log('ok - a change made with novti-feeds loads the TAP again');

  // A list that is there but cannot be read is named, not shown as empty.
  const list = path.join(disk, 'ProgramFiles', 'Settings', 'NOVTI', 'feed.lst');
  const kept = fs.readFileSync(list);
  fs.rmSync(list);
  fs.mkdirSync(list);
  try {
    await page.reload();
    const said = await waitFor('the panel to say why the list cannot be read', 15000, async () => {
      const text = await page.textContent('#feed-list');
      return text.includes('cannot be read') ? text : '';
    });
    if (said.includes('No feeds yet') || !said.includes('not a plain file')) {
      throw new Error('the panel said: ' + said);
    }
  } finally {
    fs.rmdirSync(list);
    fs.writeFileSync(list, kept);
  }
  console.log('ok - a list that cannot be read is named, not shown as empty');
}

async function main() {
  const exe = findOnPath(['chromium', 'chromium-browser']);
  if (!exe) throw new Error('no chromium on PATH (apt-get install chromium)');
  const disk = fs.mkdtempSync(path.join(os.tmpdir(), 'novti-browser-'));
  let receiver = null;
  let browser = null;
  try {
    const port = await freePort();
    receiver = await startReceiver(disk, port);
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await chromium.launch({ executablePath: exe, args, headless: true });
    await testPage(browser, disk, port, receiver.feedsPort);
  } catch (e) {
    if (receiver) console.log('# receiver output:\n' + receiver.output.replace(/^/gm, '#   '));
    throw e;
  } finally {
    if (browser) await browser.close();
    await stopReceiver(receiver);
    fs.rmSync(disk, { recursive: true, force: true });
  }
}

main().then(
  () => {
    console.log('1 passed, 0 failed');
  },
  (e) => {
    console.log('not ok - ' + e.message);
    console.log('0 passed, 1 failed');
    process.exitCode = 1;
  },
);
