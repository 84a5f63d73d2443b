// web_page.cpp - the live receiver's web page: the screen framed as a
// television, the remote control beside it, the host-menu launcher, the
// firmware state, the language and the journal. The page asks the server
// for the screen whenever the event stream announces a new frame.
//
// Index:
//   [SECTION] HTML
//   [SECTION] CSS
//   [SECTION] JavaScript
//   [SECTION] Icon
#include "receiver/web_page.h"

namespace rx::web {

// [SECTION] HTML
//
// The remote's buttons name their key by code; the script labels them with
// the receiver's key names and sends those names.
const char kPageHtml[] = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>NOVTI &middot; live receiver</title>
<link rel="icon" href="/favicon.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
</head>
<body>
<header class="top">
  <div class="brand">
    <span class="logo">NOVTI</span>
    <span class="tagline">news ticker &middot; live receiver</span>
  </div>
  <div class="pills">
    <span class="pill" id="tap-pill"><span class="dot"></span><span class="text">TAP loading</span></span>
    <span class="pill" id="link-pill"><span class="dot"></span><span class="text">connecting</span></span>
    <span class="pill mono" id="frame-pill">frame &ndash;</span>
  </div>
</header>

<main class="stage">
  <section class="tv-column" aria-label="Television">
    <div class="tv">
      <div class="bezel">
        <canvas id="screen" width="720" height="576" data-frame="0"
                aria-label="The receiver's screen, 720 by 576 pixels"></canvas>
      </div>
      <div class="chin">
        <span class="wordmark">NOVTI</span>
        <span class="led" id="led" title="TAP status"></span>
      </div>
    </div>
    <div class="stand"><div class="neck"></div><div class="foot"></div></div>
  </section>

  <section class="remote" aria-label="Remote control">
    <div class="ir"></div>
    <div class="row">
      <button class="key pill-key accent" data-code="0x10021" data-kbd="T"
              title="Show or hide the ticker"></button>
    </div>
    <div class="row two">
      <button class="key pill-key" data-code="0x10014" data-kbd="I"
              title="Open or close the info window"></button>
      <button class="key pill-key" data-code="0x1001C" data-kbd="M"
              title="Open or close the settings menu"></button>
    </div>
    <div class="dpad">
      <button class="key arrow up" data-code="0x10045" data-kbd="&uarr;" title="Row up"></button>
      <button class="key arrow left" data-code="0x10048" data-kbd="&larr;"
              title="Decrease the value"></button>
      <button class="key ok" data-code="0x1001E" data-kbd="Enter"
              title="Confirm; next info page"></button>
      <button class="key arrow right" data-code="0x10047" data-kbd="&rarr;"
              title="Increase the value"></button>
      <button class="key arrow down" data-code="0x10046" data-kbd="&darr;" title="Row down"></button>
    </div>
    <div class="row">
      <button class="key pill-key" data-code="0x10017" data-kbd="Esc"
              title="Close the info window or the ticker"></button>
    </div>
    <div class="row two">
      <button class="key pill-key" data-code="0x10015" data-kbd="N"
              title="Next item; increase the value"></button>
      <button class="key pill-key" data-code="0x1000F" data-kbd="P"
              title="Previous item; decrease the value"></button>
    </div>
    <div class="caption">next &middot; previous item</div>
    <div class="row two">
      <button class="key pill-key" data-code="0x10012" data-kbd="U"
              title="Previous info page; row up"></button>
      <button class="key pill-key" data-code="0x1001D" data-kbd="D"
              title="Next info page; row down"></button>
    </div>
    <div class="caption">info page</div>
    <div class="row two">
      <button class="key pill-key" data-code="0x10041" data-kbd="R"
              title="First item of this or the previous feed"></button>
      <button class="key pill-key" data-code="0x10043" data-kbd="F"
              title="First item of the next feed"></button>
    </div>
    <div class="caption">previous &middot; next feed</div>
    <div class="remote-brand">NOVTI</div>
  </section>

  <aside class="panel">
    <div class="card">
      <h2>Host menu</h2>
      <div class="buttons">
        <button class="btn" data-launcher="2">Open settings</button>
        <button class="btn danger" data-launcher="1">End TAP</button>
      </div>
      <p class="hint">What the receiver's plug-in launcher sends: sub-command 2 opens the
        settings, 1 ends the TAP.</p>
    </div>
    <div class="card">
      <h2>Firmware</h2>
      <div class="seg" role="group" aria-label="Firmware state">
        <button data-state="tv" aria-pressed="true">Watching TV</button>
        <button data-state="menu" aria-pressed="false">Firmware menu</button>
      </div>
      <p class="hint">While the firmware's own menu is open, the ticker keeps out of the way
        unless it is already on screen.</p>
    </div>
    <div class="card">
      <h2>On-screen language</h2>
      <div class="seg" role="group" aria-label="On-screen language">
        <button data-lang="en" aria-pressed="true">English</button>
        <button data-lang="de" aria-pressed="false">Deutsch</button>
      </div>
      <button class="btn wide" id="reload">Reload TAP</button>
      <p class="hint" id="lang-hint">The language takes effect when the TAP is loaded again.</p>
    </div>
    <div class="card journal-card">
      <h2>Journal <span class="count" id="journal-count"></span></h2>
      <ol id="journal" aria-live="polite"></ol>
    </div>
  </aside>
</main>

<footer class="keys-help">
  <span><kbd>T</kbd> ticker</span><span><kbd>I</kbd> info</span><span><kbd>M</kbd> menu</span>
  <span><kbd>&uarr;</kbd><kbd>&darr;</kbd><kbd>&larr;</kbd><kbd>&rarr;</kbd> arrows</span>
  <span><kbd>Enter</kbd> OK</span><span><kbd>Esc</kbd> exit</span>
  <span><kbd>N</kbd><kbd>P</kbd> next / previous item</span>
  <span><kbd>U</kbd><kbd>D</kbd> page up / down</span>
  <span><kbd>R</kbd><kbd>F</kbd> previous / next feed</span>
</footer>
<script src="/app.js"></script>
</body>
</html>
)HTML";

// [SECTION] CSS

const char kPageCss[] = R"CSS(:root {
  --bg: #0b0e13;
  --card: #141922;
  --card-edge: #222a37;
  --text: #e7e9ee;
  --muted: #8a93a4;
  --accent: #e89211;
  --accent-soft: rgba(232, 146, 17, 0.16);
  --ok: #3ecf72;
  --warn: #f2b340;
  --bad: #ef5350;
  --key: #2b313c;
  --key-top: #39414e;
}
* { box-sizing: border-box; }
html, body { margin: 0; }
body {
  background: radial-gradient(1200px 700px at 30% -10%, #1b2230 0%, var(--bg) 60%) fixed;
  color: var(--text);
  font: 14px/1.45 system-ui, "DejaVu Sans", sans-serif;
  min-height: 100vh;
}
button { font: inherit; color: inherit; cursor: pointer; }
kbd {
  font: 600 10px/1 ui-monospace, "DejaVu Sans Mono", monospace;
  padding: 2px 4px; border-radius: 4px;
  background: rgba(255, 255, 255, 0.08); border: 1px solid rgba(255, 255, 255, 0.12);
  color: var(--muted);
}

/* Header */
.top {
  display: flex; align-items: center; justify-content: space-between;
  padding: 16px 28px; border-bottom: 1px solid #1a202b;
  background: rgba(10, 13, 18, 0.6); backdrop-filter: blur(6px);
}
.brand { display: flex; align-items: baseline; gap: 14px; }
.logo {
  font-weight: 800; font-size: 24px; letter-spacing: 0.12em;
  background: linear-gradient(90deg, #ffb443, var(--accent));
  -webkit-background-clip: text; background-clip: text; color: transparent;
}
.tagline { color: var(--muted); letter-spacing: 0.04em; }
.pills { display: flex; gap: 10px; }
.pill {
  display: inline-flex; align-items: center; gap: 8px;
  padding: 5px 12px; border-radius: 999px; font-size: 12.5px;
  background: var(--card); border: 1px solid var(--card-edge); color: var(--muted);
}
.pill.mono { font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.pill .dot { width: 8px; height: 8px; border-radius: 50%; background: var(--muted); }
.pill.good { color: var(--text); } .pill.good .dot { background: var(--ok); box-shadow: 0 0 8px var(--ok); }
.pill.warn .dot { background: var(--warn); } .pill.bad .dot { background: var(--bad); }

/* Layout */
.stage {
  display: flex; flex-wrap: wrap; justify-content: center; align-items: flex-start;
  gap: 28px; padding: 28px 28px 12px;
}

/* Television: the screen at its own 720 x 576 pixels */
.tv-column { display: flex; flex-direction: column; align-items: center; }
.tv {
  padding: 20px 20px 0; border-radius: 18px;
  background: linear-gradient(160deg, #23272e 0%, #0d0f12 45%, #060708 100%);
  box-shadow: 0 30px 60px rgba(0, 0, 0, 0.55), inset 0 1px 0 rgba(255, 255, 255, 0.08);
}
.bezel {
  padding: 3px; background: #000; border-radius: 4px;
  box-shadow: inset 0 0 0 1px #1c1f25, 0 0 0 1px #000;
}
#screen { display: block; width: 720px; height: 576px; background: #000; }
.chin {
  position: relative; height: 34px; display: flex; align-items: center; justify-content: center;
}
.wordmark { font-size: 11px; font-weight: 700; letter-spacing: 0.4em; color: #5b6170; }
.led {
  position: absolute; right: 10px; top: 13px; width: 7px; height: 7px; border-radius: 50%;
  background: #3a2a10; transition: background 0.3s, box-shadow 0.3s;
}
.led.on { background: var(--ok); box-shadow: 0 0 8px var(--ok); }
.led.off { background: var(--bad); box-shadow: 0 0 6px var(--bad); }
.stand { display: flex; flex-direction: column; align-items: center; }
.neck { width: 90px; height: 26px; background: linear-gradient(#15181d, #0b0c0f); }
.foot {
  width: 300px; height: 10px; border-radius: 50% 50% 6px 6px / 100% 100% 6px 6px;
  background: linear-gradient(#20242b, #0c0d10); box-shadow: 0 12px 20px rgba(0, 0, 0, 0.5);
}

/* Remote control */
.remote {
  width: 208px; padding: 22px 18px 24px; border-radius: 44px 44px 56px 56px;
  background: linear-gradient(165deg, #343a45 0%, #1d2129 40%, #14171c 100%);
  box-shadow: 0 26px 50px rgba(0, 0, 0, 0.55), inset 0 1px 0 rgba(255, 255, 255, 0.1),
    inset 0 -2px 0 rgba(0, 0, 0, 0.4);
  display: flex; flex-direction: column; align-items: center; gap: 14px;
}
.ir { width: 36px; height: 8px; border-radius: 8px; background: #0a0a0c; box-shadow: inset 0 0 4px #401010; }
.row { display: flex; justify-content: center; gap: 12px; width: 100%; }
.key {
  position: relative; border: none; outline: none;
  background: linear-gradient(var(--key-top), var(--key));
  box-shadow: 0 3px 0 #0d0f13, 0 4px 8px rgba(0, 0, 0, 0.45), inset 0 1px 0 rgba(255, 255, 255, 0.12);
  transition: transform 0.05s, box-shadow 0.05s, filter 0.15s;
  display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 3px;
}
.key .name {
  font-size: 11px; font-weight: 700; letter-spacing: 0.08em; text-transform: uppercase;
}
.key kbd { font-size: 9px; padding: 1px 3px; }
.key:hover { filter: brightness(1.15); }
.key:focus-visible { box-shadow: 0 0 0 2px var(--accent), 0 3px 0 #0d0f13; }
.key:active, .key.pressed {
  transform: translateY(2px);
  box-shadow: 0 1px 0 #0d0f13, 0 1px 3px rgba(0, 0, 0, 0.5), inset 0 1px 0 rgba(255, 255, 255, 0.08);
  filter: brightness(1.3);
}
.key:disabled { opacity: 0.35; cursor: not-allowed; }
.pill-key { width: 78px; height: 42px; border-radius: 21px; }
.row:not(.two) .pill-key { width: 120px; }
.pill-key.accent { background: linear-gradient(#f5a52b, #c97a06); color: #1b1206; }
.pill-key.accent kbd { color: #3b2603; background: rgba(255, 255, 255, 0.25); }
.dpad {
  position: relative; width: 170px; height: 170px; border-radius: 50%;
  background: radial-gradient(circle at 50% 40%, #2d333d, #171a20);
  box-shadow: inset 0 2px 6px rgba(0, 0, 0, 0.6), 0 1px 0 rgba(255, 255, 255, 0.06);
}
.dpad .arrow { position: absolute; width: 52px; height: 44px; border-radius: 12px; }
.dpad .up { left: 59px; top: 6px; }
.dpad .down { left: 59px; bottom: 6px; }
.dpad .left { left: 4px; top: 63px; width: 48px; }
.dpad .right { right: 4px; top: 63px; width: 48px; }
.dpad .ok {
  position: absolute; left: 52px; top: 52px; width: 66px; height: 66px; border-radius: 50%;
  background: linear-gradient(#4a5260, #303641);
}
.caption {
  margin-top: -9px; font-size: 9.5px; letter-spacing: 0.08em; text-transform: uppercase;
  color: #6b7383;
}
.remote-brand { margin-top: 6px; font-size: 10px; font-weight: 700; letter-spacing: 0.4em; color: #5b6170; }

/* Side panel */
.panel { width: 340px; display: flex; flex-direction: column; gap: 14px; align-self: stretch; }
.card {
  background: linear-gradient(180deg, #171d27, var(--card));
  border: 1px solid var(--card-edge); border-radius: 14px; padding: 14px 16px;
}
.card h2 {
  margin: 0 0 10px; font-size: 12px; font-weight: 700; letter-spacing: 0.12em;
  text-transform: uppercase; color: var(--muted);
}
.hint { margin: 10px 0 0; color: var(--muted); font-size: 12.5px; }
.buttons { display: flex; gap: 10px; }
.btn {
  flex: 1; padding: 9px 12px; border-radius: 10px; border: 1px solid #2e3746;
  background: #1e2531; font-weight: 600; transition: background 0.15s, border-color 0.15s;
}
.btn:hover { background: #263042; border-color: #3a4659; }
.btn:active { transform: translateY(1px); }
.btn.danger { color: #ffb4b0; border-color: #5a2a2a; background: #2a1a1c; }
.btn.danger:hover { background: #3a2023; }
.btn.wide { width: 100%; margin-top: 10px; }
.btn.attention { border-color: var(--accent); background: var(--accent-soft); color: #ffd08a; }
.seg { display: flex; padding: 3px; border-radius: 11px; background: #0f131a; border: 1px solid #232b38; }
.seg button {
  flex: 1; padding: 7px 10px; border: none; border-radius: 8px; background: transparent;
  color: var(--muted); font-weight: 600;
}
.seg button[aria-pressed="true"] { background: #273041; color: var(--text); box-shadow: 0 1px 3px rgba(0, 0, 0, 0.4); }
.journal-card { display: flex; flex-direction: column; flex: 1 1 0; min-height: 220px; }
.count { float: right; font-weight: 500; letter-spacing: 0; text-transform: none; }
#journal {
  list-style: none; margin: 0; padding: 0; flex: 1 1 0; min-height: 0; overflow-y: auto;
  font: 12px/1.5 ui-monospace, "DejaVu Sans Mono", monospace;
}
#journal li {
  display: flex; gap: 8px; padding: 3px 4px; border-bottom: 1px solid #1b212c;
  word-break: break-word;
}
#journal .time { color: #566074; flex: none; }
#journal .j-notice { color: #ffcf7a; }
#journal .j-key { color: #8fc3ff; }
#journal .j-process { color: #b7e4c7; }
#journal .j-failed { color: #ff9f9a; }
#journal .j-tap { color: #e0b3ff; }
#journal .j-warn { color: #ff9f9a; }

/* Keyboard help */
.keys-help {
  display: flex; flex-wrap: wrap; justify-content: center; gap: 8px 22px;
  padding: 6px 28px 26px; color: var(--muted); font-size: 12.5px;
}
.keys-help kbd { margin-right: 3px; }
)CSS";

// [SECTION] JavaScript

const char kPageJs[] = R"JS('use strict';
(() => {
  const $ = (q) => document.querySelector(q);
  const $$ = (q) => Array.from(document.querySelectorAll(q));
  const canvas = $('#screen');
  const ctx = canvas.getContext('2d');

  // Buttons of the remote by key code; names come from the receiver.
  const keyButtons = new Map();
  const codeToName = new Map();
  for (const b of $$('.remote .key')) {
    const code = Number(b.dataset.code);
    keyButtons.set(code, b);
    b.innerHTML = '<span class="name"></span><kbd></kbd>';
    b.querySelector('kbd').textContent = b.dataset.kbd;
    b.disabled = true;
  }

  // Keyboard shortcuts: key value -> key code.
  const shortcuts = {
    ArrowUp: 0x10045, ArrowDown: 0x10046, ArrowLeft: 0x10048, ArrowRight: 0x10047,
    Enter: 0x1001E, Escape: 0x10017,
    t: 0x10021, i: 0x10014, m: 0x1001C,
    n: 0x10015, '+': 0x10015, p: 0x1000F, '-': 0x1000F,
    u: 0x10012, PageUp: 0x10012, d: 0x1001D, PageDown: 0x1001D,
    r: 0x10041, f: 0x10043,
  };

  function post(path) {
    return fetch(path, { method: 'POST', headers: { 'X-NOVTI-Action': '1' } })
      .then((r) => { if (!r.ok) throw new Error(r.status + ' ' + r.statusText); })
      .catch((e) => addJournal([{ t: clock(), s: 'page: ' + path + ' failed (' + e.message + ')' }]));
  }

  function press(code) {
    const name = codeToName.get(code);
    if (!name) return;
    const b = keyButtons.get(code);
    if (b) {
      b.classList.add('pressed');
      setTimeout(() => b.classList.remove('pressed'), 140);
    }
    post('/key?name=' + encodeURIComponent(name));
  }

  for (const [code, b] of keyButtons) {
    b.addEventListener('click', (e) => { press(code); b.blur(); });
  }

  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    const code = shortcuts[key];
    if (code === undefined) return;
    e.preventDefault();
    if (!e.repeat || code >= 0x10045) press(code);
  });

  for (const b of $$('[data-launcher]')) {
    b.addEventListener('click', () => { post('/launcher?command=' + b.dataset.launcher); b.blur(); });
  }
  for (const b of $$('[data-state]')) {
    b.addEventListener('click', () => { post('/state?name=' + b.dataset.state); b.blur(); });
  }

  // Language: chosen here, applied by reloading the TAP.
  let runningLang = 'en';
  let chosenLang = null;
  const langNames = { en: 'English', de: 'Deutsch' };
  function showLang() {
    const lang = chosenLang || runningLang;
    for (const b of $$('[data-lang]')) b.setAttribute('aria-pressed', String(b.dataset.lang === lang));
    const differs = lang !== runningLang;
    $('#reload').classList.toggle('attention', differs);
    $('#lang-hint').textContent = differs
      ? 'The TAP runs in ' + langNames[runningLang] + '. Reload it to switch to ' + langNames[lang] + '.'
      : 'The TAP runs in ' + langNames[runningLang] + '. A new language takes effect when the TAP is loaded again.';
  }
  for (const b of $$('[data-lang]')) {
    b.addEventListener('click', () => { chosenLang = b.dataset.lang; showLang(); b.blur(); });
  }
  $('#reload').addEventListener('click', (e) => {
    post('/reload?lang=' + (chosenLang || runningLang));
    chosenLang = null;
    e.currentTarget.blur();
  });

  // Status of the TAP and the firmware.
  function setPill(id, cls, text) {
    const p = $(id);
    p.className = 'pill ' + cls;
    p.querySelector('.text').textContent = text;
  }
  function applyStatus(s) {
    const tap = { loading: ['warn', 'TAP loading'], running: ['good', 'TAP running'], ended: ['bad', 'TAP ended'] }[s.tap] || ['', s.tap];
    setPill('#tap-pill', tap[0], tap[1]);
    $('#led').className = 'led ' + (s.tap === 'running' ? 'on' : s.tap === 'ended' ? 'off' : '');
    for (const b of $$('[data-state]')) b.setAttribute('aria-pressed', String(b.dataset.state === s.state));
    runningLang = s.lang;
    showLang();
  }

  // Journal.
  const journal = $('#journal');
  let journalTotal = 0;
  function clock() { return new Date().toTimeString().slice(0, 8); }
  function kind(s) {
    if (s.startsWith('notice')) return 'j-notice';
    if (s.startsWith('key to firmware')) return 'j-key';
    if (/^(TAP|loaded|launcher|loader|install)/.test(s)) return 'j-tap';
    if (/^(leak|memory|page:)/.test(s)) return 'j-warn';
    if (s.includes(' -> ')) return /-> (exit )?0$/.test(s) ? 'j-process' : 'j-failed';
    return '';
  }
  // Journal lines in words a viewer reads at a glance; the line as the
  // receiver wrote it stays in the tooltip.
  function friendly(s) {
    let m = /^process (\S+) .* (\S+) -> (.+)$/.exec(s);
    if (m) return m[1] + ' ' + m[2].replace(/^.*\//, '') + ' \u2192 ' + m[3];
    m = /^key to firmware (0x[0-9A-Fa-f]+)$/.exec(s);
    if (m) return 'key ' + (codeToName.get(Number(m[1])) || m[1]) + ' handed to the firmware';
    m = /^launcher (\d+) -> (\S+)$/.exec(s);
    if (m) return 'host menu ' + m[1] + ' answered ' + m[2];
    m = /^notice (.*)$/.exec(s);
    if (m) return 'notice: ' + m[1];
    return s;
  }
  function addJournal(lines) {
    const stick = journal.scrollTop + journal.clientHeight >= journal.scrollHeight - 8;
    for (const l of lines) {
      const li = document.createElement('li');
      li.title = l.s;
      const t = document.createElement('span');
      t.className = 'time';
      t.textContent = l.t;
      const s = document.createElement('span');
      s.className = kind(l.s);
      s.textContent = friendly(l.s);
      li.append(t, s);
      journal.append(li);
      journalTotal++;
    }
    while (journal.children.length > 400) journal.firstChild.remove();
    $('#journal-count').textContent = journalTotal + (journalTotal === 1 ? ' line' : ' lines');
    if (stick) journal.scrollTop = journal.scrollHeight;
  }

  // Screen: fetch the newest frame whenever the stream announces one; at
  // most one fetch at a time, so a slow link skips frames instead of
  // queueing them.
  let wanted = 0;
  let shown = 0;
  let fetching = false;
  async function pump() {
    if (fetching || wanted <= shown) return;
    fetching = true;
    const n = wanted;
    try {
      const r = await fetch('/screen.png?n=' + n, { cache: 'no-store' });
      const got = Number(r.headers.get('X-Frame-Number')) || n;
      const bitmap = await createImageBitmap(await r.blob());
      ctx.drawImage(bitmap, 0, 0);
      bitmap.close();
      shown = Math.max(got, n);
      canvas.dataset.frame = String(shown);
      $('#frame-pill').textContent = 'frame ' + shown;
    } catch (e) {
      shown = n;  // try again with the next announced frame
    } finally {
      fetching = false;
      if (wanted > shown) pump();
    }
  }

  // The event stream: status, journal lines, frame numbers.
  let stream = null;
  function connect() {
    stream = new EventSource('/events');
    stream.onopen = () => setPill('#link-pill', 'good', 'live');
    stream.onerror = () => {
      if (stream.readyState === EventSource.CLOSED) {
        setPill('#link-pill', 'bad', 'receiver busy, retrying');
        setTimeout(connect, 5000);
      } else {
        setPill('#link-pill', 'warn', 'reconnecting');
      }
    };
    stream.addEventListener('status', (e) => applyStatus(JSON.parse(e.data)));
    stream.addEventListener('journal', (e) => addJournal(JSON.parse(e.data)));
    stream.addEventListener('frame', (e) => {
      wanted = Math.max(wanted, Number(e.data));
      pump();
    });
  }

  fetch('/status', { cache: 'no-store' })
    .then((r) => r.json())
    .then((s) => {
      for (const k of s.keys) codeToName.set(k.code, k.name);
      for (const [code, b] of keyButtons) {
        const name = codeToName.get(code);
        b.querySelector('.name').textContent = name || '?';
        b.dataset.key = name || '';
        b.disabled = !name;
      }
      applyStatus(s);
      connect();
    })
    .catch(() => { setPill('#link-pill', 'bad', 'receiver not reachable'); setTimeout(() => location.reload(), 5000); });
})();
)JS";

// [SECTION] Icon

const char kFaviconSvg[] = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
<rect x="4" y="10" width="56" height="40" rx="6" fill="#14171c" stroke="#e89211" stroke-width="4"/>
<rect x="12" y="36" width="40" height="6" rx="2" fill="#e89211"/>
<rect x="22" y="54" width="20" height="4" rx="2" fill="#5b6170"/>
</svg>
)SVG";

}  // namespace rx::web
