'use strict';
(() => {
  const $ = (q) => document.querySelector(q);
  const $$ = (q) => Array.from(document.querySelectorAll(q));
  const canvas = $('#screen');
  const ctx = canvas.getContext('2d');

  // Buttons of the remote by key name; the receiver's /status gives each
  // name its code, and a button whose name it does not know stays disabled.
  // A button's text is its key's plain name, which is what a screen reader
  // says; the shortcut hint beside it is for the eye.
  const keyButtons = new Map();
  const codeToName = new Map();
  const knownKeys = new Set();
  for (const b of $$('.remote .key')) {
    keyButtons.set(b.dataset.key, b);
    const label = document.createElement('span');
    label.className = 'name';
    label.textContent = b.textContent.trim();
    const hint = document.createElement('kbd');
    hint.textContent = b.dataset.kbd;
    hint.setAttribute('aria-hidden', 'true');
    b.replaceChildren(label, hint);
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
  // The same shortcuts for screen readers; "+" and "-" cannot be written
  // there, since "+" joins the keys of one shortcut.
  for (const [key, name] of Object.entries(shortcuts)) {
    const b = keyButtons.get(name);
    if (!b || key === '+' || key === '-') continue;
    const k = key.length === 1 ? key.toUpperCase() : key;
    const list = b.getAttribute('aria-keyshortcuts');
    b.setAttribute('aria-keyshortcuts', list ? list + ' ' + k : k);
  }

  // A mouse click gives the focus back, so that Enter and the arrows reach
  // the receiver as shortcuts again; a button worked from the keyboard
  // (a click without a pointer, detail 0) keeps the focus where it was.
  function blurAfterPointer(e) {
    if (e.detail) e.currentTarget.blur();
  }

  function post(path) {
    return fetch(path, { method: 'POST', headers: { 'X-NOVTI-Action': '1' } })
      .then((r) => { if (!r.ok) throw new Error(r.status + ' ' + r.statusText); })
      .catch((e) => addJournal([{ t: clock(), s: 'page: ' + path + ' failed (' + e.message + ')' }]));
  }

  // A disabled button is a key the receiver does not know, or one of a
  // remote that is off because no TAP runs: its shortcut does nothing either.
  function press(name) {
    const b = keyButtons.get(name);
    if (!b || b.disabled) return;
    b.classList.add('pressed');
    setTimeout(() => b.classList.remove('pressed'), 140);
    post('/key?name=' + encodeURIComponent(name));
  }

  for (const [name, b] of keyButtons) {
    b.addEventListener('click', (e) => { press(name); blurAfterPointer(e); });
  }

  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.target.closest && e.target.closest('input, textarea, select')) return;
    // Enter on a focused button works that button, not the OK key.
    if (e.key === 'Enter' && e.target.closest && e.target.closest('button')) return;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    const name = shortcuts[key];
    if (name === undefined) return;
    e.preventDefault();
    if (!e.repeat || repeating.has(name)) press(name);
  });

  for (const b of $$('[data-launcher]')) {
    b.addEventListener('click', (e) => { post('/launcher?command=' + b.dataset.launcher); blurAfterPointer(e); });
  }
  for (const b of $$('[data-state]')) {
    b.addEventListener('click', (e) => { post('/state?name=' + b.dataset.state); blurAfterPointer(e); });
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
    b.addEventListener('click', (e) => { chosenLang = b.dataset.lang; showLang(); blurAfterPointer(e); });
  }
  $('#reload').addEventListener('click', (e) => {
    post('/reload?lang=' + (chosenLang || runningLang));
    chosenLang = null;
    blurAfterPointer(e);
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
    // Without a TAP no key has anyone to go to: the remote is off, and says so.
    const ended = s.tap === 'ended';
    $('#remote').classList.toggle('off', ended);
    $('#remote-note').textContent = ended ? 'The TAP has ended: the remote is off until Reload TAP.' : '';
    for (const [name, b] of keyButtons) b.disabled = ended || !knownKeys.has(name);
    runningLang = s.lang;
    showLang();
  }

  // Journal.
  const journal = $('#journal');
  let journalTotal = 0;
  function clock() { return new Date().toTimeString().slice(0, 8); }
  // Each record comes with its kind ("k") and fields ("f"); its line ("s")
  // is what the receiver wrote, shown in the tooltip.
  const tapKinds = new Set(['tap-loaded', 'tap-refused', 'tap-ended', 'tap-unloaded',
    'launcher', 'install']);
  function kind(l) {
    if (l.k === 'notice') return 'j-notice';
    if (l.k === 'key-to-firmware') return 'j-key';
    if (tapKinds.has(l.k)) return 'j-tap';
    if (l.k === 'leak' || l.k === 'memory') return 'j-warn';
    if (l.k === 'process') return l.f && l.f.ok === '1' ? 'j-process' : 'j-failed';
    return '';
  }
  // Journal records in words a viewer reads at a glance.
  function friendly(l) {
    const f = l.f || {};
    const file = (address) => address.replace(/^.*\//, '');
    switch (l.k) {
      case 'process':
        if (!f.program) return l.s;
        return f.program + (f.last ? ' ' + file(f.last) : '') + ' \u2192 ' + f.result;
      case 'key-to-firmware':
        return 'key ' + (codeToName.get(Number(f.code)) || f.code) + ' handed to the firmware';
      case 'launcher':
        return 'host menu ' + f.command + ' answered ' + f.answer;
      case 'notice':
        return 'notice: ' + f.text;
      case 'feed':
        return 'feed ' + f.n + ' ' + file(f.address) + ': ' + f.result;
      default:
        return l.s;
    }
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
      s.className = kind(l);
      s.textContent = friendly(l);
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
      describeScreen();
    } catch (e) {
      shown = n;  // try again with the next announced frame
    } finally {
      fetching = false;
      if (wanted > shown) pump();
    }
  }

  // The screen in words, for those who cannot see the picture: the texts on
  // screen at the last sync, in reading order. The texts are asked for a
  // moment after a frame, one request at a time, so a roll-in of many
  // frames costs a request or two; a frame that came during the request
  // asks again.
  let described = 0;
  let describing = false;
  function describeScreen() {
    if (describing || shown <= described) return;
    describing = true;
    setTimeout(async () => {
      described = shown;
      try {
        const r = await fetch('/texts', { cache: 'no-store' });
        if (r.ok) canvas.setAttribute('aria-label', screenWords(await r.json()));
      } catch (e) {
        // the next frame asks again
      } finally {
        describing = false;
        if (shown > described) describeScreen();
      }
    }, 250);
  }
  // The texts of one screen as one line: by region, then top to bottom and
  // left to right; a text drawn twice (its shadow) is said once.
  function screenWords(texts) {
    const sorted = texts.filter((t) => t && t.text && t.text.trim())
      .sort((a, b) => a.region - b.region || a.y - b.y || a.x - b.x);
    const said = [];
    for (const t of sorted) if (!said.includes(t.text.trim())) said.push(t.text.trim());
    return said.length ? 'TV screen: ' + said.join('; ') : 'TV screen: the picture, no text';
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
    stream.addEventListener('feed', (e) => takeFeedRecords(JSON.parse(e.data)));
    // The feed list changed: by this page, another one, the TAP's menu or
    // novti-feeds.
    stream.addEventListener('list', () => refreshFeeds());
    stream.addEventListener('frame', (e) => {
      wanted = Math.max(wanted, Number(e.data));
      pump();
    });
  }

  // Feeds: the disk's feed list, changed through the receiver's feed tool.
  // An address is checked first and its result shown; only "Add" saves it.
  // Each change makes the receiver load the TAP again. Runs of several
  // pages wait for their turn at the receiver; each page polls its own.
  const feedList = $('#feed-list');
  const feedResult = $('#feed-result');
  const feedUndo = $('#feed-undo');
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // While a run goes on, Cancel ends it: the tool stops its checks and
  // saves nothing.
  const feedCancel = $('#feed-cancel');
  let runningId = 0;
  let feedsBusyNow = false;
  function feedsBusy(busy) {
    feedsBusyNow = busy;
    for (const e of $$('#feeds button, #feeds input')) e.disabled = busy;
    feedCancel.disabled = false;
  }
  feedCancel.addEventListener('click', () => {
    if (runningId) post('/feeds/cancel?id=' + runningId);
  });
  // Starts a run of the tool and waits for its end; its result.
  async function runFeeds(path, body) {
    const headers = { 'X-NOVTI-Action': '1' };
    if (body !== undefined) headers['Content-Type'] = 'application/xml';
    const r = await fetch(path, { method: 'POST', headers, body });
    if (r.status !== 202) throw new Error((await r.text()).trim() || r.status + ' ' + r.statusText);
    const { id } = await r.json();
    runningId = id;
    feedCancel.hidden = false;
    try {
      for (let said = false; ;) {
        await sleep(250);
        const s = await fetch('/feeds/run?id=' + id, { cache: 'no-store' });
        if (!s.ok) throw new Error('the run was lost (' + s.status + ')');
        const run = await s.json();
        if (run.done) return run;
        // Another page's run goes first: say so rather than look stuck.
        if (run.waiting && !said) {
          said = true;
          showResult({ status: 0, lines: [], error: '', note: 'Waiting: another change of the feed list goes first.' });
        }
      }
    } finally {
      runningId = 0;
      feedCancel.hidden = true;
    }
  }
  function describe(line) {
    const feed = line.feed + (line.page ? ' (announced by ' + line.address + ')' : '');
    switch (line.result) {
      case 'skipped': return ['skipped: ' + line.reason];
      case 'restored': return ['restored ' + line.n + ' ' + line.address + (line.on === false ? ' (off)' : '')];
      case 'added': case 'would add': {
        const off = line.on === false ? ' (switched off)' : '';
        return line.items === undefined
          ? [line.result + ' ' + feed + off + ' although its check failed: ' + line.reason]
          : [line.result + ' ' + feed + off + ': ' + line.items + (line.items === 1 ? ' item' : ' items') +
             ', first headline: ', line.headline];
      }
      case 'already there': return ['already there: ' + feed];
      case 'no room': return ['no room for ' + line.address + ': the list holds 10 feeds'];
      case 'refused': return ['refused ' + (line.page ? feed : line.address) + ': ' + line.reason];
      case 'not checked': return ['not checked ' + line.address + ': ' + line.reason];
      default: return [line.result + ' ' + (line.n ? line.n + ' ' : '') + line.address];
    }
  }
  // A line of an import starts with its outline: the folder it stands in
  // as a label, and its title.
  function lineElement(line, tag) {
    const e = document.createElement(tag);
    const [text, headline] = describe(line);
    if (line.folder) {
      const folder = document.createElement('span');
      folder.className = 'folder';
      folder.textContent = line.folder;
      e.append(folder);
    }
    if (line.outline) {
      const outline = document.createElement('span');
      outline.className = 'outline';
      outline.textContent = line.outline;
      e.append(outline, ': ');
    }
    e.append(text);
    if (headline !== undefined) {
      const h = document.createElement('span');
      h.className = 'headline';
      h.textContent = headline;
      e.append(h);
    }
    return e;
  }
  // How a run went: good, bad, or, for an import that takes some of its
  // feeds and not others, partly; an import is bad only when it takes none.
  function verdict(run) {
    const lines = run.lines || [];
    if (run.list === 'not saved' || run.status === 2 || run.status < 0) return 'bad';
    if (run.command !== 'import') return run.status === 0 ? 'good' : 'bad';
    const feeds = lines.filter((l) => l.result !== 'skipped');
    const taken = feeds.filter((l) => l.result === 'added' || l.result === 'would add').length;
    return !taken ? 'bad' : taken === feeds.length ? 'good' : 'partly';
  }
  function showResult(run, extra) {
    feedResult.hidden = false;
    feedResult.replaceChildren();
    const lines = run.lines || [];
    feedResult.className = 'feed-result ' + (run.note ? 'waiting' : verdict(run));
    if (run.note) feedResult.append(run.note);
    if (lines.length === 1) feedResult.append(lineElement(lines[0], 'div'));
    else if (lines.length > 1) {
      const ul = document.createElement('ul');
      for (const l of lines) ul.append(lineElement(l, 'li'));
      feedResult.append(ul);
    }
    // A change that could not be saved says why, whatever its lines said;
    // so does a file with nothing to import.
    const feedLines = lines.filter((l) => l.result !== 'skipped').length;
    if (!run.note && (!feedLines || run.status === 2 || run.list === 'not saved')) {
      const d = document.createElement('div');
      d.textContent = (run.error || 'the feed tool gave no answer').trim().replace(/^novti-feeds: /, '');
      feedResult.append(d);
    }
    if (extra) feedResult.append(extra);
  }
  function showError(e) {
    showResult({ status: 2, error: 'page: ' + e.message });
  }
  async function feedsAction(path, body) {
    feedsBusy(true);
    try {
      const run = await runFeeds(path, body);
      showResult(run);
      await refreshFeeds();
      return run;
    } catch (e) {
      showError(e);
    } finally {
      feedsBusy(false);
    }
  }
  // The feed as its switch and its remove button name it.
  function feedName(f) {
    return f.address;
  }
  // Each feed's health: the TAP's last report of its address (name, items
  // the last search took, result), from the list and then from the stream.
  const feedHealth = new Map();
  let feedsShown = [];
  function feedRow(f) {
    const health = feedHealth.get(f.address);
    const failed = f.on && health && !health.ok;
    const li = document.createElement('li');
    li.className = (f.on ? 'on' : 'off') + (failed ? ' failed' : '');
    li.dataset.n = String(f.n);
    const n = document.createElement('span');
    n.className = 'n';
    n.textContent = f.n;
    const sw = document.createElement('button');
    sw.className = 'switch';
    sw.type = 'button';
    sw.disabled = feedsBusyNow;
    sw.setAttribute('role', 'switch');
    sw.setAttribute('aria-checked', String(f.on));
    sw.title = (failed ? 'On, but its last search failed: ' + health.result + '. Switch it off'
      : f.on ? 'On: switch this feed off' : 'Off: switch this feed on');
    sw.setAttribute('aria-label', 'Feed ' + f.n + ': ' + feedName(f));
    // The address goes with the number: a list that changed meanwhile (on
    // another page) leaves the feed that took this place alone.
    const which = '?n=' + f.n + '&address=' + encodeURIComponent(f.address);
    sw.addEventListener('click', () => feedsAction('/feeds/' + (f.on ? 'off' : 'on') + which));
    const text = document.createElement('span');
    text.className = 'feed';
    if (health && health.name) {
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = health.name;
      text.append(name);
    }
    // Addresses of one site share their start: the end shows, the start
    // gives way to the ellipsis.
    const address = document.createElement('span');
    address.className = 'address';
    const bdi = document.createElement('bdi');
    bdi.textContent = f.address;
    address.append(bdi);
    address.title = f.address;
    text.append(address);
    if (health) {
      const said = document.createElement('span');
      said.className = 'health ' + (health.ok ? 'good' : 'bad');
      said.textContent = (health.ok ? '' : '\u26a0 ') + health.result;
      said.title = 'The last search of this feed' + (health.http ? ': the server said ' + health.http : '');
      text.append(said);
    }
    const remove = document.createElement('button');
    remove.className = 'remove';
    remove.type = 'button';
    remove.disabled = feedsBusyNow;
    remove.textContent = '\u00d7';
    remove.title = 'Remove this feed';
    remove.setAttribute('aria-label', 'Remove feed ' + f.n + ': ' + feedName(f));
    remove.addEventListener('click', async () => {
      const run = await feedsAction('/feeds/remove' + which);
      const line = run && run.list === 'saved' && (run.lines || []).find((l) => l.result === 'removed');
      if (line) offerUndo(line, health && health.name);
    });
    li.append(n, sw, text, remove);
    return li;
  }
  function renderFeeds(feeds) {
    feedsShown = feeds;
    for (const f of feeds) if (f.health) feedHealth.set(f.address, f.health);
    feedList.replaceChildren();
    $('#feeds-count').textContent = feeds.length + ' of 10';
    if (!feeds.length) {
      const li = document.createElement('li');
      li.className = 'empty';
      li.textContent = 'No feeds yet: add one below.';
      feedList.append(li);
    }
    for (const f of feeds) feedList.append(feedRow(f));
  }
  // Undo of a remove, for some seconds: the feed goes back between the
  // feeds it stood between, with its switch as it was; when both are gone
  // meanwhile, at the end. The tool never adds it twice.
  const UNDO_SECONDS = 10;
  let undoTimer = 0;
  function hideUndo() {
    clearInterval(undoTimer);
    undoTimer = 0;
    feedUndo.hidden = true;
    feedUndo.replaceChildren();
  }
  function offerUndo(line, name) {
    hideUndo();
    const text = document.createElement('span');
    text.textContent = 'Removed ' + (name || line.address) + '.';
    const undo = document.createElement('button');
    undo.className = 'btn';
    undo.id = 'feed-undo-button';
    undo.type = 'button';
    undo.textContent = 'Undo';
    undo.setAttribute('aria-label', 'Undo: put ' + (name || line.address) + ' back');
    // The seconds left are for the eye; a screen reader hears the offer once.
    const count = document.createElement('span');
    count.className = 'left';
    count.setAttribute('aria-hidden', 'true');
    let left = UNDO_SECONDS;
    const label = () => { count.textContent = left + ' s'; };
    label();
    undo.addEventListener('click', () => {
      hideUndo();
      const place = (line.after ? '&after=' + encodeURIComponent(line.after) : '&first=1') +
        (line.before ? '&before=' + encodeURIComponent(line.before) : '');
      feedsAction('/feeds/restore?address=' + encodeURIComponent(line.address) +
        '&on=' + (line.on === false ? '0' : '1') + place);
    });
    feedUndo.append(text, count, undo);
    feedUndo.hidden = false;
    undoTimer = setInterval(() => {
      left -= 1;
      if (left <= 0) hideUndo();
      else label();
    }, 1000);
  }
  // Feed reports as the TAP makes them: the row of that address shows the
  // new health; a report of an address the list lacks means the list has
  // changed, and it is read again.
  function takeFeedRecords(records) {
    let unknown = false;
    for (const r of records) {
      feedHealth.set(r.address, r);
      const i = feedsShown.findIndex((f) => f.address === r.address);
      if (i < 0) { unknown = true; continue; }
      const row = feedList.querySelector('li[data-n="' + feedsShown[i].n + '"]');
      if (row) row.replaceWith(feedRow(feedsShown[i]));
    }
    if (unknown && !feedsBusyNow) refreshFeeds();
  }
  // One reading of the list at a time; a change announced meanwhile reads
  // it once more afterwards.
  let loading = null;
  let loadAgain = false;
  function refreshFeeds() {
    if (loading) {
      loadAgain = true;
      return loading;
    }
    loading = loadFeeds().catch(() => {}).finally(() => {
      loading = null;
      if (loadAgain) {
        loadAgain = false;
        refreshFeeds();
      }
    });
    return loading;
  }
  // A list that is there but cannot be read is not an empty one: the panel
  // says why (the tool's words) instead of "No feeds yet".
  async function loadFeeds() {
    const r = await fetch('/feeds', { cache: 'no-store' });
    if (!r.ok) {
      $('#feeds').classList.add('unavailable');
      const why = await r.json().then((j) => (j.error || '').trim(), () => '');
      feedList.replaceChildren();
      const li = document.createElement('li');
      li.className = 'empty';
      li.textContent = why ? 'The feed list cannot be read: ' + why.replace(/^novti-feeds: /, '')
        : 'The feed list is not available here.';
      feedList.append(li);
      $('#feeds-count').textContent = '';
      return;
    }
    $('#feeds').classList.remove('unavailable');
    renderFeeds((await r.json()).feeds);
  }
  $('#feed-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    const address = $('#feed-address').value.trim();
    if (!address) return;
    feedsBusy(true);
    try {
      const run = await runFeeds('/feeds/check?address=' + encodeURIComponent(address));
      const line = (run.lines || [])[0];
      let extra;
      if (line && line.result === 'would add') {
        extra = document.createElement('div');
        extra.className = 'buttons';
        const add = document.createElement('button');
        add.className = 'btn';
        add.id = 'feed-add';
        add.type = 'button';
        add.textContent = 'Add';
        add.addEventListener('click', async () => {
          const done = await feedsAction('/feeds/add?address=' + encodeURIComponent(line.feed));
          if (done && done.status === 0) $('#feed-address').value = '';
        });
        const cancel = document.createElement('button');
        cancel.className = 'btn';
        cancel.type = 'button';
        cancel.textContent = 'Cancel';
        cancel.addEventListener('click', () => { feedResult.hidden = true; });
        extra.append(add, cancel);
      }
      showResult(run, extra);
    } catch (err) {
      showError(err);
    } finally {
      feedsBusy(false);
    }
  });
  $('#feed-import-button').addEventListener('click', () => $('#feed-import').click());
  $('#feed-import').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    if (file.size > 256 * 1024) {
      showResult({ status: 2, error: file.name + ' is larger than 256 KiB: not a feed list' });
      return;
    }
    // Every outline is checked first; "Import" then saves those that work.
    const text = await file.text();
    feedsBusy(true);
    try {
      // The receiver keeps the upload in a file of its own; the tool's
      // messages name the user's file.
      const named = '&name=' + encodeURIComponent(file.name);
      const run = await runFeeds('/feeds/import?check=1' + named, text);
      const good = (run.lines || []).filter((l) => l.result === 'would add').length;
      let extra;
      if (good) {
        extra = document.createElement('div');
        extra.className = 'buttons';
        const save = document.createElement('button');
        save.className = 'btn';
        save.id = 'feed-import-save';
        save.type = 'button';
        save.textContent = 'Import ' + good + (good === 1 ? ' feed' : ' feeds');
        save.addEventListener('click', () => feedsAction('/feeds/import?' + named.slice(1), text));
        const cancel = document.createElement('button');
        cancel.className = 'btn';
        cancel.type = 'button';
        cancel.textContent = 'Cancel';
        cancel.addEventListener('click', () => { feedResult.hidden = true; });
        extra.append(save, cancel);
      }
      showResult(run, extra);
    } catch (err) {
      showError(err);
    } finally {
      feedsBusy(false);
    }
  });
  $('#feed-export').addEventListener('click', async () => {
    feedsBusy(true);
    try {
      const run = await runFeeds('/feeds/export');
      if (run.status !== 0) return showResult(run);
      const url = URL.createObjectURL(new Blob([run.opml], { type: 'text/x-opml' }));
      const a = document.createElement('a');
      a.href = url;
      a.download = 'novti-feeds.opml';
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 1000);
    } catch (err) {
      showError(err);
    } finally {
      feedsBusy(false);
    }
  });
  refreshFeeds();

  fetch('/status', { cache: 'no-store' })
    .then((r) => r.json())
    .then((s) => {
      for (const k of s.keys) {
        codeToName.set(k.code, k.name);
        knownKeys.add(k.name);
      }
      applyStatus(s);
      connect();
    })
    .catch(() => { setPill('#link-pill', 'bad', 'receiver not reachable'); setTimeout(() => location.reload(), 5000); });
})();
