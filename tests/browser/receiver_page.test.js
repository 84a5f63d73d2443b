'use strict';
// The live receiver's page in chromium, driven as a person would: start a
// demo receiver, open its page, wait for the ticker to show a headline,
// open the info window, open the settings menu, raise the scroll speed, close
// the menu, and find the new value in NOVTI.ini on the demo disk. Then, in the
// Feeds panel, check the demo site's address typed without http://, see the
// headline of the feed it announces, add it and see it on the ticker at once
// (the seconds it took are printed); remove a feed and undo it, also after
// another change of the list; import an OPML file whose trial shows each
// outline's title and folder and what it skips, see the imported feed on the
// ticker at once, and a file without feeds named; switch feeds off; each feed
// shows its name and the items the TAP took from it; a change made with
// novti-feeds beside the page loads the TAP again, a list that cannot be read
// is named on the page, and a feed that fails is marked with the server's
// answer; two pages acting at once each get their answer and both lists
// follow. Then the page at every width (400, 800 and 1440 pixels, with nine
// feeds), its names for keyboard and screen-reader users, an accessibility
// check with axe-core, and the remote after "End TAP".
//
// Usage: node receiver_page.test.js BUILD_DIR
// The page at each width is saved as BUILD_DIR/screenshots/page-WIDTH-after.png,
// and with the stylesheet it had before it scaled as page-WIDTH-before.png.
// NOVTI_SCREENSHOTS=DIR also saves the page with the ticker and with the menu.

const { chromium } = require('playwright-core');
const axe = require('axe-core');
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
  await testJournal(page);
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
  await testTwoPages(browser, page, port);
  await testNames(page, disk);
  await addFeeds(page, disk, feedsPort, 9);
  await testLayouts(browser, port, disk);
  await testEndTap(page);

  if (pageErrors.length) throw new Error('script errors on the page: ' + pageErrors.join('; '));
  await page.close();
}

// The journal tells the TAP's start in words, each record by its kind:
// the load, the downloads as runs of wget that ended well, the feeds'
// reports; the line as the receiver wrote it is each entry's tooltip.
async function testJournal(page) {
  const entries = () => page.$$eval('#journal li', (items) => items.map((li) => ({
    kind: li.lastElementChild.className, text: li.lastElementChild.textContent, line: li.title })));
  const seen = await waitFor('the first search in the journal', 15000, async () => {
    const all = await entries();
    const loaded = all.find((e) => e.kind === 'j-tap' && /^loaded NOVTI /.test(e.text));
    const run = all.find((e) => e.kind === 'j-process' &&
      /^wget world\.rss \u2192 exit 0( \(.*\))?$/.test(e.text) && /^process wget .* -> exit 0/.test(e.line));
    const feed = all.find((e) => e.kind === '' && /^feed 1 world\.rss: \d+ items$/.test(e.text) &&
      e.line.startsWith('feed 1 http://127.0.0.1:'));
    return loaded && run && feed ? [loaded, run, feed] : null;
  });
  console.log('ok - the journal shows the start in words: ' + seen.map((e) => '"' + e.text + '"').join(', '));
}

function feedList(disk) {
  return fs.readFileSync(path.join(disk, 'ProgramFiles', 'Settings', 'NOVTI', 'feed.lst'), 'latin1');
}

// The texts on the receiver's screen, as its /texts route tells them.
const screenTexts = (page) => page.evaluate(() => fetch('/texts', { cache: 'no-store' }).then((r) => r.json()));

// Picks an OPML file as a keyboard user does: Tab from the address field to
// "Import OPML", Enter, and the file in the browser's file chooser.
async function importByKeyboard(page, file) {
  // Waiting for the chooser first lets the browser take it over in time.
  const chooser = page.waitForEvent('filechooser', { timeout: 10000 });
  chooser.catch(() => {});  // a failed Tab below is the error to report
  await page.focus('#feed-address');
  let focused = '';
  for (let i = 0; i < 4 && focused !== 'Import OPML'; i++) {
    await page.keyboard.press('Tab');
    focused = await page.evaluate(() => document.activeElement.textContent.trim());
  }
  if (focused !== 'Import OPML') throw new Error('Tab from the address field stops at "' + focused + '", not at Import OPML');
  await page.keyboard.press('Enter');
  await (await chooser).setFiles(file);
}

// The health the Feeds panel shows for each feed: its name and what the
// TAP's last search took from it or why it failed.
const rowHealth = (page) => page.$$eval('#feed-list li[data-n]', (rows) => rows.map((li) => ({
  n: Number(li.dataset.n),
  failed: li.classList.contains('failed'),
  name: (li.querySelector('.name') || {}).textContent || '',
  health: (li.querySelector('.health') || {}).textContent || '',
})));

// The time a change of the list takes to reach the ticker: from the click
// until the bar's top line names the new feed. The guard is far below the
// time the ticker would take to step there from its first feed by itself
// (every item of the feeds before it, five seconds each).
const NEW_FEED_GUARD_MS = 30000;
async function newFeedOnTheBar(page, name, since) {
  const title = await waitFor(name + ' on the ticker bar', NEW_FEED_GUARD_MS, async () => {
    const texts = await screenTexts(page);
    if (!texts.some((t) => t.y === 2 && t.text === name)) return '';
    const line = texts.find((t) => t.x === 100 && t.y === 26);
    return line ? line.text : '';
  }, 50);
  return { seconds: (Date.now() - since) / 1000, title };
}

// The feed.lst lines without their flags.
const addresses = (disk) => feedList(disk).split('\n').map((l) => l.replace(/;[01]?$/, ''));

async function testFeeds(page, disk, feedsPort) {
  const site = 'http://127.0.0.1:' + feedsPort + '/site/';
  const feed = 'http://127.0.0.1:' + feedsPort + '/feeds/gazette.rss';
  const tool = path.join(buildDir, 'novti-feeds');
  await waitFor('the feed list on the page', 10000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 4);
  // The TAP's searches report every feed: each row has its channel's name
  // and the items the last search took, and none is marked as failed.
  const healthy = await waitFor('the name and items of every demo feed', 60000, async () => {
    const rows = await rowHealth(page);
    const good = rows.every((r) => r.name && /^(\d+ (new )?items?|no new items)$/.test(r.health) && !r.failed);
    return rows.length === 4 && good ? rows : null;
  }, 250);
  console.log('ok - the Feeds panel shows each feed\'s name and items: ' +
    healthy.map((r) => r.name + ' (' + r.health + ')').join(', '));
  const worldName = healthy[0].name;

  // The site as people type it, without its scheme: tried as https:// (the
  // demo serves no TLS) and then as http://.
  await page.fill('#feed-address', site.replace(/^http:\/\//, ''));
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
  console.log('ok - the check of the site typed without http:// shows its feed\'s first headline: ' + headline);
  if (shots) await page.screenshot({ path: path.join(shots, 'page-feed-check.png') });

  // Added as the fifth feed, it is on the ticker at once: the receiver
  // presses the feed key past the four feeds before it.
  const added = Date.now();
  await page.click('#feed-add');
  const shown = await newFeedOnTheBar(page, 'Demo Harbour Gazette', added);
  if (!feedList(disk).endsWith('\n' + feed + ';1')) throw new Error('feed.lst: ' + feedList(disk));
  await waitFor('the fifth feed in the list', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 5);
  console.log('# the added fifth feed was on the ticker bar ' + shown.seconds.toFixed(1) +
    ' s after the click on Add (its item: ' + shown.title + ')');
  console.log('ok - Add saved the announced feed as the fifth, and the ticker shows it at once');

  await testUndo(page, disk, tool);

  // Remove the first feed, and take it back from an OPML file: checked
  // first, saved by the Import button. The Undo is offered for a while
  // only.
  const world = addresses(disk)[0];
  await page.click('#feed-list li[data-n="1"] .remove');
  await waitFor('four feeds after the remove', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 4);
  await page.waitForSelector('#feed-undo-button', { timeout: 10000 });
  await waitFor('the Undo to go', 20000, async () => !(await page.isVisible('#feed-undo-button')), 250);
  console.log('ok - the Undo of a remove is offered for some seconds, then goes');
  await testImport(page, disk, feedsPort, world, worldName);

  // Three of them off, one switch after the other; the ticker then runs
  // through the two that are on, the added feed first.
  for (let n = 1; n <= 3; n++) {
    await page.click('#feed-list li[data-n="' + n + '"] .switch');
    await waitFor('feed ' + n + ' switched off', 30000,
      async () => (await page.locator('#feed-list li.off').count()) === n);
  }
  const lines = feedList(disk).split('\n');
  if (lines.length !== 5 || lines.slice(0, 3).some((l) => !l.endsWith(';0')) || lines.slice(3).some((l) => !l.endsWith(';1'))) {
    throw new Error('feed.lst after the switches: ' + lines.join(' | '));
  }
  console.log('ok - the switches turned three demo feeds off');
  await waitFor('the checked headline on the ticker', 60000, async () => {
    const texts = await screenTexts(page);
    return texts.some((t) => t.x === 100 && t.y === 26 && t.text === headline);
  }, 200);
  console.log('ok - the ticker shows the added feed\'s headline');
  if (shots) await page.screenshot({ path: path.join(shots, 'page-feeds.png') });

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
  await page.reload();
  await waitFor('the feed list shown again', 15000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === feedList(disk).split('\n').length);

  await testFailedFeed(page, disk, feedsPort);
}

// Remove has an undo: the feed goes back where it was, with its switch as
// it was; when the list changed meanwhile (here on the command line), it
// goes back before the feed that followed it.
async function testUndo(page, disk, tool) {
  const before = feedList(disk);
  const [w, n, t, k, g] = addresses(disk);
  const rows = () => page.locator('#feed-list li[data-n]').count();
  await page.click('#feed-list li[data-n="3"] .switch');
  await waitFor('feed 3 switched off', 30000, async () => (await page.locator('#feed-list li.off').count()) === 1);
  const off = feedList(disk);
  await page.click('#feed-list li[data-n="3"] .remove');
  await page.waitForSelector('#feed-undo-button', { timeout: 30000 });
  if (addresses(disk).includes(t)) throw new Error('feed.lst after the remove: ' + feedList(disk));
  await page.click('#feed-undo-button');
  await waitFor('the feed back at its place', 30000, async () => feedList(disk) === off && (await rows()) === 5);
  if ((await page.locator('#feed-list li[data-n="3"].off').count()) !== 1) throw new Error('the page does not show feed 3 off');
  console.log('ok - Undo puts a removed feed back at its place, switched off as it was');

  await page.click('#feed-list li[data-n="3"] .remove');
  await page.waitForSelector('#feed-undo-button', { timeout: 30000 });
  execFileSync(tool, ['--disk', disk, 'remove', '2']);
  await page.click('#feed-undo-button');
  await waitFor('the feed back before the one that followed it', 30000,
    async () => addresses(disk).join(' ') === [w, t, k, g].join(' ') && (await rows()) === 4);
  if (!feedList(disk).split('\n')[1].endsWith(';0')) throw new Error('feed.lst after the undo: ' + feedList(disk));
  console.log('ok - Undo after another change of the list puts the feed before the one that followed it');

  execFileSync(tool, ['--disk', disk, 'restore', '--after', w, n]);
  await waitFor('the page to show the feed put back on the command line', 30000, async () => (await rows()) === 5);
  await page.click('#feed-list li[data-n="3"] .switch');
  await waitFor('the list as it was', 30000, async () => feedList(disk) === before &&
    (await page.locator('#feed-list li.off').count()) === 0);
}

// An import's trial shows each outline with its title and its folder, the
// outlines it skips with the reason, and is red only when nothing can be
// imported. The imported feed is on the ticker at once.
async function testImport(page, disk, feedsPort, world, worldName) {
  const missing = 'http://127.0.0.1:' + feedsPort + '/feeds/missing.rss';
  // url= in place of xmlUrl, as some readers write it.
  const opml = '<?xml version="1.0"?><opml version="2.0"><head><title>mine</title></head><body>' +
    '<outline text="Demo"><outline text="World" type="rss" url="' + world + '"/>' +
    '<outline text="Gone" xmlUrl="' + missing + '"/></outline>' +
    '<outline text="Bookmarks"/></body></opml>';
  await importByKeyboard(page, { name: 'mine.opml', mimeType: 'text/x-opml', buffer: Buffer.from(opml) });
  await page.waitForSelector('#feed-import-save', { timeout: 30000 });
  const box = await page.$eval('#feed-result', (e) => ({
    className: e.className,
    lines: Array.from(e.querySelectorAll('li')).map((li) => ({
      folder: (li.querySelector('.folder') || {}).textContent || '',
      outline: (li.querySelector('.outline') || {}).textContent || '',
      text: li.textContent,
    })),
  }));
  const expected = [
    { folder: 'Demo', outline: 'World', says: 'would add ' + world + ': ' },
    { folder: 'Demo', outline: 'Gone', says: 'refused ' + missing + ': 404 Not Found' },
    { folder: '', outline: 'Bookmarks', says: 'skipped: no address' },
  ];
  const fits = box.lines.length === expected.length && expected.every((x, i) => box.lines[i].folder === x.folder &&
    box.lines[i].outline === x.outline && box.lines[i].text.includes(x.says));
  if (!fits || box.className.includes('bad')) throw new Error('the trial shows: ' + JSON.stringify(box));
  if (feedList(disk).includes(world)) throw new Error('the import\'s check alone saved the feed');
  console.log('ok - the import\'s trial shows each outline\'s title and folder, the skipped one, and is ' +
    box.className.replace('feed-result ', '') + ', not red');

  const clicked = Date.now();
  await page.click('#feed-import-save');
  const shown = await newFeedOnTheBar(page, worldName, clicked);
  await waitFor('the imported feed in the list', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === 5);
  if (!feedList(disk).endsWith('\n' + world + ';1')) throw new Error('feed.lst: ' + feedList(disk));
  console.log('# the imported fifth feed was on the ticker bar ' + shown.seconds.toFixed(1) +
    ' s after the click on Import (its item: ' + shown.title + ')');
  console.log('ok - Import saved the feed that works, and the ticker shows it at once');

  const empty = '<?xml version="1.0"?><opml version="2.0"><head><title>none</title></head><body/></opml>';
  await importByKeyboard(page, { name: 'empty.opml', mimeType: 'text/x-opml', buffer: Buffer.from(empty) });
  const nothing = await waitFor('the trial of a file without feeds', 30000, async () => {
    const e = await page.$eval('#feed-result', (r) => ({ text: r.textContent, className: r.className }));
    return e.text.includes('empty.opml') ? e : null;
  }, 250);
  if (!nothing.text.includes('empty.opml: no feeds in this file') || !nothing.className.includes('bad') ||
      await page.isVisible('#feed-import-save')) {
    throw new Error('a file without feeds shows: ' + JSON.stringify(nothing));
  }
  console.log('ok - a file without feeds says so: ' + nothing.text);
}

// Two pages at once: a change asked for on one page while the other's
// check runs waits for its turn, each page gets its own answer, and the
// lists of both pages follow every change.
async function testTwoPages(browser, page, port) {
  // A server that takes the connection and never answers: the check of its
  // address runs for the download's whole time limit.
  const silent = net.createServer((socket) => socket.on('error', () => {}));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const other = await browser.newPage({ viewport: { width: 1440, height: 1000 } });
  const errors = [];
  other.on('pageerror', (e) => errors.push(e.message));
  const feedOn = (p) => p.locator('#feed-list li[data-n="1"].on').count();
  try {
    await other.goto('http://127.0.0.1:' + port + '/');
    const rows = await page.locator('#feed-list li[data-n]').count();
    await waitFor('the list on the second page', 15000,
      async () => (await other.locator('#feed-list li[data-n]').count()) === rows);
    if ((await feedOn(page)) !== 0) throw new Error('feed 1 is on already');
    await page.fill('#feed-address', 'http://127.0.0.1:' + silent.address().port + '/feed.xml');
    await page.click('#feed-check');
    await waitFor('the check to run', 10000, async () => page.isVisible('#feed-cancel'));
    await other.click('#feed-list li[data-n="1"] .switch');
    await waitFor('the second page to say that its change waits', 10000,
      async () => (await other.textContent('#feed-result')).includes('Waiting'), 100);
    const said = await waitFor('the first page\'s answer', 60000, async () => {
      const text = await page.textContent('#feed-result');
      return text.includes('refused') ? text : '';
    }, 250);
    if (!said.includes('no answer in')) throw new Error('the first page says: ' + said);
    await waitFor('feed 1 on, on both pages', 30000, async () => (await feedOn(page)) === 1 && (await feedOn(other)) === 1);
    const otherSaid = await other.textContent('#feed-result');
    if (!otherSaid.includes('on 1 ')) throw new Error('the second page says: ' + otherSaid);
    console.log('ok - two pages: a change waits for the other page\'s check, each page has its answer ("' +
      said.trim() + '", "' + otherSaid.trim() + '"), and both lists show it');
    await page.click('#feed-list li[data-n="1"] .switch');
    await waitFor('feed 1 off, on both pages', 30000, async () => (await feedOn(page)) === 0 && (await feedOn(other)) === 0);
    console.log('ok - a change on the first page reaches the second page\'s list');
    if (errors.length) throw new Error('script errors on the second page: ' + errors.join('; '));
  } finally {
    await other.close();
    silent.close();
  }
}

// A switched-on feed whose download fails is marked, with the server's
// answer in plain words. It is added with novti-feeds itself (the page adds
// only what works) and the TAP loaded again from the page.
async function testFailedFeed(page, disk, feedsPort) {
  const missing = 'http://127.0.0.1:' + feedsPort + '/feeds/missing.rss';
  const before = await page.locator('#feed-list li[data-n]').count();
  await new Promise((resolve, reject) => {
    const tool = spawn(path.join(buildDir, 'novti-feeds'), ['--disk', disk, 'add', '--force', missing],
      { stdio: 'ignore' });
    tool.on('exit', (code) => (code === 0 ? resolve() : reject(new Error('novti-feeds add --force: ' + code))));
  });
  await page.click('#reload');
  const row = await waitFor('the failed feed marked in the list', 60000, async () => {
    const rows = await rowHealth(page);
    return rows.length === before + 1 ? rows.find((r) => r.n === before + 1 && r.failed) : null;
  }, 250);
  if (!row.health.includes('404 Not Found')) throw new Error('the failed feed says: ' + row.health);
  const marked = (await rowHealth(page)).filter((r) => r.failed).length;
  if (marked !== 1) throw new Error(marked + ' feeds are marked as failed');
  console.log('ok - a switched-on feed that fails is marked: ' + row.health);
  if (shots) await page.screenshot({ path: path.join(shots, 'page-feed-health.png') });
}

// [SECTION] Names for keyboard and screen-reader users

// The remote's keys by the names a screen reader says.
const KEY_NAMES = ['Ticker', 'Info', 'Menu', 'Up', 'Left', 'OK', 'Right', 'Down', 'Exit',
  'Volume up', 'Volume down', 'Page up', 'Page down', 'Rewind', 'Forward'];

async function testNames(page, disk) {
  // Each switch and each remove button says which feed it is for; the
  // switch says whether that feed is on.
  const lines = feedList(disk).split('\n');
  for (const [i, line] of lines.entries()) {
    const address = line.replace(/;[01]$/, '');
    const sw = page.getByRole('switch', { name: 'Feed ' + (i + 1) + ': ' + address, exact: true });
    const remove = page.getByRole('button', { name: 'Remove feed ' + (i + 1) + ': ' + address, exact: true });
    if ((await sw.count()) !== 1 || (await remove.count()) !== 1) {
      throw new Error('no switch and remove button named after feed ' + (i + 1) + ' (' + address + '):\n' +
        await page.locator('#feed-list').ariaSnapshot());
    }
    if ((await sw.isChecked()) !== line.endsWith(';1')) throw new Error('the switch of ' + address + ' shows the wrong state');
  }
  console.log('ok - the switches and remove buttons are named after their feeds');

  const remote = page.getByRole('region', { name: 'Remote control' });
  for (const name of KEY_NAMES) {
    if ((await remote.getByRole('button', { name, exact: true }).count()) !== 1) {
      throw new Error('no remote key named "' + name + '":\n' + await remote.ariaSnapshot());
    }
  }
  console.log('ok - the remote\'s keys have plain names');

  // The TV's text alternative is what the screen says: the headline that
  // /texts reports is in the name of the TV's picture.
  const said = await waitFor('the headline in the TV\'s text alternative', 20000, async () => {
    const title = (await screenTexts(page)).find((t) => t.x === 100 && t.y === 26);
    if (!title) return '';
    return (await page.getByRole('img', { name: title.text }).count()) === 1 ? title.text : '';
  }, 200);
  console.log('ok - the TV\'s text alternative says the headline on screen: ' + said);
}

// Imports feeds of the demo server until the list holds `total`; the same
// feed with a query of its own is another address to the feed list.
async function addFeeds(page, disk, feedsPort, total) {
  const have = feedList(disk).split('\n').length;
  let outlines = '';
  for (let n = have + 1; n <= total; n++) {
    outlines += '<outline text="Copy ' + n + '" xmlUrl="http://127.0.0.1:' + feedsPort + '/feeds/tech.rdf?copy=' + n + '"/>';
  }
  const opml = '<?xml version="1.0"?><opml version="2.0"><body>' + outlines + '</body></opml>';
  await importByKeyboard(page, { name: 'more.opml', mimeType: 'text/x-opml', buffer: Buffer.from(opml) });
  await page.click('#feed-import-save', { timeout: 30000 });
  await waitFor(total + ' feeds in the list', 30000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === total);
}

// Runs axe-core over the page; a serious or critical finding fails, the
// others are reported.
async function checkAccessibility(page, when) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axe.source });
  const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  for (const v of violations) {
    console.log('# axe, ' + when + ': ' + v.impact + ' ' + v.id + ' at ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
  }
  const bad = violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  if (bad.length) {
    throw new Error('axe-core, ' + when + ': ' + bad.map((v) => v.impact + ' ' + v.id + ': ' + v.help +
      ' (' + v.nodes.map((n) => n.target.join(' ')).join(', ') + ')').join('; '));
  }
}

// [SECTION] The page at every width

// Reads back a PNG that the browser made: its size, the mean brightness of
// its pixels (the largest of red, green and blue, 0 to 255), and the first
// row from the top whose leftmost four pixels are not dark (-1 for none).
function pngFacts(page, png) {
  return page.evaluate(async (b64) => {
    const img = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
    const ctx = new OffscreenCanvas(img.width, img.height).getContext('2d');
    ctx.drawImage(img, 0, 0);
    const d = ctx.getImageData(0, 0, img.width, img.height).data;
    let sum = 0;
    let lightRow = -1;
    for (let y = 0; y < img.height; y++) {
      for (let x = 0; x < img.width; x++) {
        const i = (y * img.width + x) * 4;
        const v = Math.max(d[i], d[i + 1], d[i + 2]);
        sum += v;
        if (x < 4 && lightRow < 0 && v > 0x50) lightRow = y;
      }
    }
    return { width: img.width, height: img.height, mean: sum / (img.width * img.height), lightRow };
  }, png.toString('base64'));
}

// The boxes that decide the layout, and every shown element that reaches
// beyond the window's left or right edge. Elements inside a box that clips
// its content (a feed's address gives way to an ellipsis) do not count.
function measure(page) {
  return page.evaluate(() => {
    const box = (q) => {
      const r = document.querySelector(q).getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
    };
    const width = document.documentElement.clientWidth;
    const outside = [];
    for (const e of document.body.querySelectorAll('*')) {
      const r = e.getBoundingClientRect();
      if (!r.width && !r.height) continue;
      let clipped = false;
      for (let a = e.parentElement; a && a !== document.body && !clipped; a = a.parentElement) {
        clipped = getComputedStyle(a).overflowX !== 'visible';
      }
      if (clipped || (r.left >= -0.5 && r.right <= width + 0.5)) continue;
      const name = e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.className ? '.' + String(e.className).split(' ').join('.') : '');
      outside.push(name + ' [' + Math.round(r.left) + ', ' + Math.round(r.right) + ']');
    }
    return {
      width, height: innerHeight, scrollWidth: document.documentElement.scrollWidth,
      pageHeight: document.documentElement.scrollHeight,
      tv: box('.tv'), screen: box('#screen'), remote: box('#remote'), outside,
    };
  });
}

// beside: the TV and the remote side by side, both whole in the window.
// full: the TV takes the width and the remote is below it. sharp: the
// screen at its own 720 x 576 pixels.
const LAYOUTS = [
  { width: 400, height: 800, full: true },
  { width: 800, height: 900, beside: true },
  { width: 1440, height: 900, beside: true, sharp: true },
];
const BEFORE_CSS = path.join(__dirname, 'style-before-widths.css');

async function testLayouts(browser, port, disk) {
  const dir = path.join(buildDir, 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  const feeds = feedList(disk).split('\n').length;
  for (const layout of LAYOUTS) {
    const at = layout.width + 'x' + layout.height;
    const shown = await showLayout(browser, port, layout, feeds, null);
    const { page, m, facts } = shown;
    const faults = layoutFaults(layout, m, facts);
    if (faults.length) throw new Error(at + ': ' + faults.join('; ') + '\n' + JSON.stringify(m));
    console.log('ok - ' + at + ': nothing beyond the edges, the screen ' + Math.round(m.screen.width) + ' px wide' +
      (layout.beside ? ' beside the remote' : '') + (layout.full ? ' above the remote' : '') +
      ', the background down the whole ' + facts.height + ' px page (' + shown.shot + ')');

    await checkAccessibility(page, at);
    console.log('ok - ' + at + ': axe-core finds nothing serious or critical');
    if (shown.errors.length) throw new Error('script errors on the page at ' + at + ': ' + shown.errors.join('; '));
    await page.close();

    // The same page with the stylesheet it had before: the checks above
    // find its faults, so they are what tells the two apart.
    const before = await showLayout(browser, port, layout, feeds, BEFORE_CSS);
    const old = layoutFaults(layout, before.m, before.facts);
    if (!old.length) throw new Error(at + ': the checks find no fault in the page as it was before');
    const brief = old.map((f) => (f.length > 90 ? f.slice(0, 90) + '...' : f));
    console.log('ok - ' + at + ', as before: ' + brief.join('; ') + ' (' + before.shot + ')');
    await before.page.close();
  }
}

// The page at one of the LAYOUTS, settled with its feed list; with `css`,
// the page's stylesheet is that file instead. Saved as
// screenshots/page-WIDTH-after.png, or -before.png with `css`.
async function showLayout(browser, port, layout, feeds, css) {
  const at = layout.width + 'x' + layout.height;
  const page = await browser.newPage({ viewport: { width: layout.width, height: layout.height } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (css) await page.route('**/style.css', (route) => route.fulfill({ path: css, contentType: 'text/css' }));
  await page.goto('http://127.0.0.1:' + port + '/');
  await waitFor('the first frame at ' + at, 15000, async () => (await frameShown(page)) > 0);
  await waitFor('the feed list at ' + at, 10000,
    async () => (await page.locator('#feed-list li[data-n]').count()) === feeds);
  await settle(page);
  const m = await measure(page);
  const shot = path.join(buildDir, 'screenshots', 'page-' + layout.width + (css ? '-before' : '-after') + '.png');
  const png = await page.screenshot({ path: shot, fullPage: true });
  const facts = await pngFacts(page, png);
  return { page, m, facts, shot, errors };
}

// What is wrong with the page at `layout`, from its boxes `m` and the
// facts of its whole-page picture: nothing for a page that fits.
function layoutFaults(layout, m, facts) {
  const faults = [];
  if (m.outside.length) faults.push('beyond the window\'s edges: ' + m.outside.join(', '));
  if (m.scrollWidth > m.width) faults.push('the page scrolls sideways (' + m.scrollWidth + ' px wide)');
  if (m.screen.width > 720.5 || Math.abs(m.screen.height - m.screen.width * 576 / 720) > 1) {
    faults.push('the screen is ' + m.screen.width + ' x ' + m.screen.height + ', not 720 x 576 scaled evenly');
  }
  if (layout.sharp && (m.screen.width !== 720 || m.screen.height !== 576)) faults.push('the screen is not at its own pixels');
  if (layout.beside) {
    const whole = (b) => b.left >= 0 && b.top >= 0 && b.right <= m.width && b.bottom <= m.height;
    const overlap = m.tv.top < m.remote.bottom && m.remote.top < m.tv.bottom;
    if (!(m.tv.right <= m.remote.left && overlap)) faults.push('the TV and the remote are not side by side');
    if (!whole(m.tv) || !whole(m.remote)) faults.push('the TV and the remote do not both fit in the window');
  }
  if (layout.full && !(m.screen.width >= 0.8 * m.width && m.remote.top >= m.tv.bottom)) {
    faults.push('the TV does not take the width with the remote below it');
  }
  if (facts.height <= layout.height) faults.push('the page is not taller than the window, so its ground is not tested');
  if (facts.lightRow >= 0) faults.push('the dark background stops at row ' + facts.lightRow + ' of ' + facts.height);
  return faults;
}

// [SECTION] The remote without a TAP

async function testEndTap(page) {
  const keys = page.locator('#remote .key');
  const lit = await pngFacts(page, await page.locator('#remote').screenshot());
  const keyRequests = [];
  page.on('request', (r) => { if (new URL(r.url()).pathname === '/key') keyRequests.push(r.url()); });

  await page.click('[data-launcher="1"]');
  await waitFor('the TAP to end', 15000, async () => (await page.textContent('#tap-pill')).includes('TAP ended'));
  for (let i = 0; i < (await keys.count()); i++) {
    if (!(await keys.nth(i).isDisabled())) throw new Error('remote key ' + (await keys.nth(i).textContent()) + ' is still enabled');
  }
  if (!(await page.locator('#remote-note').isVisible()) || !(await page.textContent('#remote-note')).includes('ended')) {
    throw new Error('the remote does not say that the TAP has ended');
  }
  const off = await pngFacts(page, await page.locator('#remote').screenshot());
  if (!(off.mean < 0.75 * lit.mean)) {
    throw new Error('the remote does not look off: brightness ' + lit.mean.toFixed(1) + ' before, ' + off.mean.toFixed(1) + ' after');
  }
  // The shortcuts are off too: no key reaches the receiver before a request
  // that the page makes after them.
  await page.keyboard.press('i');
  await page.keyboard.press('ArrowDown');
  await Promise.all([
    page.waitForRequest((r) => r.url().endsWith('/status?after-keys')),
    page.evaluate(() => fetch('/status?after-keys', { cache: 'no-store' })),
  ]);
  if (keyRequests.length) throw new Error('keys went to the receiver without a TAP: ' + keyRequests.join(', '));
  console.log('ok - after End TAP the remote is greyed (brightness ' + lit.mean.toFixed(1) + ' -> ' +
    off.mean.toFixed(1) + '), its keys and shortcuts disabled');
  await checkAccessibility(page, 'the remote off');
  console.log('ok - the remote off: axe-core finds nothing serious or critical');

  await page.click('#reload');
  await waitFor('the TAP to run again', 30000, async () => (await page.textContent('#tap-pill')).includes('TAP running'));
  if (await keys.first().isDisabled() || await page.locator('#remote-note').isVisible()) {
    throw new Error('the remote stays off after the TAP was loaded again');
  }
  console.log('ok - Reload TAP turns the remote on again');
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
