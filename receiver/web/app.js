'use strict';
(() => {
  const $ = (q) => document.querySelector(q);
  const $$ = (q) => Array.from(document.querySelectorAll(q));
  const canvas = $('#screen');
  const ctx = canvas.getContext('2d');

  // Buttons of the remote by key name; the receiver's /status gives each
  // name its code, and a button whose name it does not know stays disabled.
  const keyButtons = new Map();
  const codeToName = new Map();
  const knownKeys = new Set();
  for (const b of $$('.remote .key')) {
    keyButtons.set(b.dataset.key, b);
    b.innerHTML = '<span class="name"></span><kbd></kbd>';
    b.querySelector('.name').textContent = b.dataset.key;
    b.querySelector('kbd').textContent = b.dataset.kbd;
    b.disabled = true;
  }

  // Keyboard shortcuts: key value -> key name. The arrows repeat while held.
  const shortcuts = {
    ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right',
    Enter: 'ok', Escape: 'exit',
    t: 'ticker', i: 'info', m: 'menu',
    n: 'volup', '+': 'volup', p: 'voldown', '-': 'voldown',
    u: 'pageup', PageUp: 'pageup', d: 'pagedown', PageDown: 'pagedown',
    r: 'rewind', f: 'forward',
  };
  const repeating = new Set(['up', 'down', 'left', 'right']);

  function post(path) {
    return fetch(path, { method: 'POST', headers: { 'X-NOVTI-Action': '1' } })
      .then((r) => { if (!r.ok) throw new Error(r.status + ' ' + r.statusText); })
      .catch((e) => addJournal([{ t: clock(), s: 'page: ' + path + ' failed (' + e.message + ')' }]));
  }

  function press(name) {
    if (!knownKeys.has(name)) return;
    const b = keyButtons.get(name);
    if (b) {
      b.classList.add('pressed');
      setTimeout(() => b.classList.remove('pressed'), 140);
    }
    post('/key?name=' + encodeURIComponent(name));
  }

  for (const [name, b] of keyButtons) {
    b.addEventListener('click', () => { press(name); b.blur(); });
  }

  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.target.closest && e.target.closest('input, textarea, select')) return;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    const name = shortcuts[key];
    if (name === undefined) return;
    e.preventDefault();
    if (!e.repeat || repeating.has(name)) press(name);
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
      for (const k of s.keys) {
        codeToName.set(k.code, k.name);
        knownKeys.add(k.name);
      }
      for (const [name, b] of keyButtons) b.disabled = !knownKeys.has(name);
      applyStatus(s);
      connect();
    })
    .catch(() => { setPill('#link-pill', 'bad', 'receiver not reachable'); setTimeout(() => location.reload(), 5000); });
})();
