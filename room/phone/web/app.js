// The room's phone page: search and order songs, browse the singers, and keep the queue in
// view. It talks only to the room that served it, through the API beside it (api/...).
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const POLL_MS = 1500;          // the queue is asked again this often (a change shows within 2 s)
  const TYPE_PAUSE_MS = 250;     // a search runs once typing pauses this long
  const SONG_PAGE = 20;
  const SINGER_PAGE = 12;

  let waiting = new Set();       // ids of songs that wait in the queue (shown red)
  let expired = false;

  // --- talking to the room ----------------------------------------------------------------
  class RoomError extends Error {
    constructor(status, message) { super(message); this.status = status; }
  }

  // The room's answer as JSON; null for 304 (what the page shows is still right).
  async function call(path, body, headers) {
    if (expired) throw new RoomError(403, 'expired');
    const options = body === undefined ? { cache: 'no-store', headers: headers || {} }
      : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
    const response = await fetch('api/' + path, options);
    if (response.status === 304) return null;
    let data = {};
    try { data = await response.json(); } catch (e) { /* an empty or non-JSON answer */ }
    if (response.status === 403) showExpired();
    if (!response.ok) throw new RoomError(response.status, data.message || data.error || response.statusText);
    // The answer's version, for If-None-Match next time (kept out of the data's own fields).
    Object.defineProperty(data, 'etag', { value: response.headers.get('ETag') });
    return data;
  }

  function showExpired() {
    expired = true;
    $('expired').hidden = false;
  }

  let toastTimer = 0;
  function toast(text) {
    const box = $('toast');
    box.textContent = text;
    box.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { box.hidden = true; }, 1800);
  }

  function complain(error) {
    if (error.status === 403) return;
    if (error.status === 429) toast('操作太频繁，请稍候');
    else if (error.status === 409 && /[^\x00-\x7f]/.test(error.message)) toast(error.message); // the room's own words
    else if (error.status === 409) toast('这首歌已经开始播放');
    else if (error.status === 404) toast('这首歌已不在列表中');
    else toast('出错了，请再试一次');
  }

  // --- rows ---------------------------------------------------------------------------------
  function element(tag, className, text) {
    const made = document.createElement(tag);
    made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function button(className, text, onClick) {
    const made = element('button', className, text);
    made.type = 'button';
    made.addEventListener('click', onClick);
    return made;
  }

  // The title above its singer, as song rows and queue rows show them.
  function songText(title, singer) {
    const text = element('div', 'text');
    text.append(element('span', 'title', title), element('span', 'singer', singer));
    return text;
  }

  function songRow(song) {
    const row = element('li', 'song');
    row.dataset.songId = song.id;
    const order = button('order', '点歌', () => orderSong(song, order));
    row.append(songText(song.title, song.singer), order);
    markRow(row, song.waiting || waiting.has(song.id));
    return row;
  }

  function markRow(row, isWaiting) {
    row.classList.toggle('waiting', isWaiting);
    row.querySelector('.order').textContent = isWaiting ? '已点' : '点歌';
  }

  function markAllRows() {
    for (const row of document.querySelectorAll('li.song[data-song-id]'))
      markRow(row, waiting.has(Number(row.dataset.songId)));
  }

  async function orderSong(song, button) {
    button.disabled = true;
    try {
      await call('order', { song: song.id });
      waiting.add(song.id);
      markAllRows();
      toast('已点：' + song.title);
      refreshQueue();
    } catch (error) {
      complain(error);
    } finally {
      button.disabled = false;
    }
  }

  // A list of songs read page by page; a newer request makes an older answer count for nothing.
  function songList(listId, emptyId, moreId) {
    let query = '';
    let page = 1;
    let generation = 0;
    async function load(append) {
      const mine = ++generation;
      try {
        const data = await call('songs?' + query + '&page=' + page + '&size=' + SONG_PAGE);
        if (mine !== generation) return;
        const list = $(listId);
        if (!append) list.replaceChildren();
        for (const song of data.songs) list.append(songRow(song));
        list.dataset.shown = query; // what the list shows now
        if (emptyId) $(emptyId).hidden = list.children.length > 0;
        $(moreId).hidden = !data.more;
      } catch (error) {
        complain(error);
      }
    }
    $(moreId).addEventListener('click', () => { page += 1; load(true); });
    return (newQuery) => { query = newQuery; page = 1; return load(false); };
  }

  // --- search -----------------------------------------------------------------------------
  const showResults = songList('results', 'results-empty', 'results-more');
  let typingTimer = 0;
  $('q').addEventListener('input', () => {
    clearTimeout(typingTimer);
    typingTimer = setTimeout(search, TYPE_PAUSE_MS);
  });
  $('q').addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { clearTimeout(typingTimer); search(); event.target.blur(); }
  });
  function search() {
    showResults('q=' + encodeURIComponent($('q').value.trim().slice(0, 64)));
  }

  // --- singers ----------------------------------------------------------------------------
  let kind = 1;
  let singerPage = 1;
  let singerPages = 0;
  const showSingerSongs = songList('singer-list', null, 'singer-more');

  async function loadSingers() {
    try {
      const data = await call('singers?kind=' + kind + '&page=' + singerPage + '&size=' + SINGER_PAGE);
      singerPage = data.page;
      singerPages = data.pages;
      const grid = $('singers');
      grid.replaceChildren();
      for (const singer of data.singers) grid.append(singerCard(singer));
      $('singers-empty').hidden = data.singers.length > 0;
      $('singers-page').textContent = singerPages > 0 ? singerPage + ' / ' + singerPages : '';
      $('singers-prev').disabled = singerPage <= 1;
      $('singers-next').disabled = singerPage >= singerPages;
    } catch (error) {
      complain(error);
    }
  }

  function singerCard(singer) {
    const card = document.createElement('button');
    card.type = 'button';
    card.className = 'singer-card';
    if (singer.picture) {
      const picture = document.createElement('img');
      picture.loading = 'lazy';
      picture.alt = '';
      picture.src = 'api/singers/' + singer.id + '/picture';
      card.append(picture);
    } else {
      const blank = document.createElement('div');
      blank.className = 'no-picture';
      blank.textContent = singer.name.slice(0, 1);
      card.append(blank);
    }
    const name = document.createElement('span');
    name.textContent = singer.name;
    card.append(name);
    card.addEventListener('click', () => {
      $('singer-name').textContent = singer.name;
      $('singer-wall').hidden = true;
      $('singer-songs').hidden = false;
      $('singer-list').replaceChildren();
      showSingerSongs('singer=' + singer.id);
      window.scrollTo(0, 0);
    });
    return card;
  }

  for (const button of document.querySelectorAll('.kinds button')) {
    button.addEventListener('click', () => {
      for (const other of document.querySelectorAll('.kinds button')) other.classList.toggle('active', other === button);
      kind = Number(button.dataset.kind);
      singerPage = 1;
      loadSingers();
    });
  }
  $('singers-prev').addEventListener('click', () => { if (singerPage > 1) { singerPage -= 1; loadSingers(); } });
  $('singers-next').addEventListener('click', () => { if (singerPage < singerPages) { singerPage += 1; loadSingers(); } });
  $('singer-back').addEventListener('click', () => {
    $('singer-songs').hidden = true;
    $('singer-wall').hidden = false;
  });

  // --- the queue --------------------------------------------------------------------------
  // Rows are kept by their queue entry: a poll that finds the queue unchanged (304) touches
  // nothing, and a change moves, adds or drops only the rows it concerns, so a finger on a
  // button is never pulled from under it.
  const UNDO_MS = 4000;          // a removal waits this long for 撤销 before it is sent
  let queueBusy = false;
  let queueTag = null;
  let polls = 0;
  const rows = new Map();        // entry id -> row element
  let pendingRemoval = null;     // { entry, timer } while 撤销 may still take it back

  async function refreshQueue() {
    if (queueBusy || expired) return;
    queueBusy = true;
    try {
      const data = await call('queue', undefined, queueTag ? { 'If-None-Match': queueTag } : {});
      if (data) {
        queueTag = data.etag;
        $('now').textContent = data.playing || '—';
        waiting = new Set(data.queue.map((entry) => entry.song));
        markAllRows();
        renderQueue(data.queue);
      }
      $('queue').dataset.polls = ++polls;
      if (polls % 2 === 0 && scoresShown()) loadScores(); // a song's score comes as it ends
    } catch (error) {
      if (error.status !== 429) complain(error);
    } finally {
      queueBusy = false;
    }
  }

  function setText(parent, selector, text) {
    const node = parent.querySelector(selector);
    if (node.textContent !== String(text)) node.textContent = text;
  }

  function queueRow(entry) {
    const row = element('li', 'entry');
    row.dataset.entryId = entry.entry;
    row.append(element('span', 'number'), songText(entry.title, entry.singer),
               button('front', '优先', () => act('front', row.entry, '已优先：')),
               button('remove', '删除', () => askRemoval(row)));
    return row;
  }

  function renderQueue(entries) {
    const list = $('queue');
    const present = new Set(entries.map((entry) => entry.entry));
    for (const [id, row] of rows) {
      if (!present.has(id)) { row.remove(); rows.delete(id); }
    }
    entries.forEach((entry, index) => {
      let row = rows.get(entry.entry);
      if (!row) { row = queueRow(entry); rows.set(entry.entry, row); }
      row.entry = entry;
      setText(row, '.number', index + 1);
      setText(row, '.title', entry.title);
      setText(row, '.singer', entry.singer);
      row.hidden = pendingRemoval !== null && pendingRemoval.entry.entry === entry.entry;
      if (list.children[index] !== row) list.insertBefore(row, list.children[index] || null);
    });
    updateCount();
  }

  async function act(what, entry, done) {
    try {
      await call(what, { entry: entry.entry });
      if (done) toast(done + entry.title);
    } catch (error) {
      complain(error);
    }
    refreshQueue();
  }

  // 删除 hides the row at once and offers 撤销 for a few seconds; only then is the song removed.
  function askRemoval(row) {
    sendPendingRemoval();
    const entry = row.entry;
    row.hidden = true;
    pendingRemoval = { entry, timer: setTimeout(sendPendingRemoval, UNDO_MS) };
    $('undo-text').textContent = '已删除：' + entry.title;
    $('undo').hidden = false;
    updateCount();
  }

  function sendPendingRemoval() {
    if (!pendingRemoval) return;
    const { entry, timer } = pendingRemoval;
    clearTimeout(timer);
    pendingRemoval = null;
    $('undo').hidden = true;
    act('remove', entry, null);
  }

  $('undo-button').addEventListener('click', () => {
    if (!pendingRemoval) return;
    clearTimeout(pendingRemoval.timer);
    const row = rows.get(pendingRemoval.entry.entry);
    pendingRemoval = null;
    $('undo').hidden = true;
    if (row) row.hidden = false;
    updateCount();
  });

  // A page closed while 撤销 is offered still removes the song.
  window.addEventListener('pagehide', () => {
    if (!pendingRemoval) return;
    clearTimeout(pendingRemoval.timer);
    fetch('api/remove', { method: 'POST', keepalive: true, headers: { 'Content-Type': 'application/json' },
                          body: JSON.stringify({ entry: pendingRemoval.entry.entry }) });
    pendingRemoval = null;
  });

  function updateCount() {
    const shown = [...rows.values()].filter((row) => !row.hidden).length;
    $('queue-empty').hidden = shown > 0;
    $('count').textContent = shown;
    $('count').hidden = shown === 0;
  }

  // --- scores and the pitch strip's switch ---------------------------------------------------
  // The group's songs with their scores (or why there is none), the latest first, under the
  // night's best; refreshed while the tab is open. The switch turns the room's pitch strip on
  // and off, as key P does.
  let pitchOn = true;

  function sungRow(sung) {
    const row = element('li', sung.score === null ? 'sung unscored' : 'sung');
    const said = sung.score === null ? (sung.reason || '不评分') : sung.word;
    row.append(element('span', 'points', sung.score === null ? '—' : String(sung.score)),
               songText(sung.title, [said, (sung.time || '').slice(11, 16)].filter(Boolean).join(' · ')));
    return row;
  }

  async function loadScores() {
    try {
      const data = await call('scores');
      $('scores').replaceChildren(...data.scores.map(sungRow));
      $('scores-empty').hidden = data.scores.length > 0;
      $('best').hidden = !data.best;
      if (data.best) {
        $('best-score').textContent = data.best.score + ' ' + data.best.word;
        $('best-title').textContent = data.best.title;
      }
    } catch (error) {
      if (error.status !== 429) complain(error);
    }
  }

  function showPitch(on) {
    pitchOn = on;
    $('pitch').textContent = on ? '开' : '关';
    $('pitch').classList.toggle('off', !on);
  }

  async function loadPitch() {
    try { showPitch((await call('pitch')).on); } catch (error) { complain(error); }
  }

  $('pitch').addEventListener('click', async () => {
    $('pitch').disabled = true;
    try {
      showPitch((await call('pitch', { on: !pitchOn })).on);
      toast(pitchOn ? '音高线已打开' : '音高线已关闭');
    } catch (error) {
      complain(error);
    } finally {
      $('pitch').disabled = false;
    }
  });

  function scoresShown() { return $('tab-scores').classList.contains('active'); }

  // --- atmosphere sounds: played in the room over whatever plays --------------------------------
  for (const button of document.querySelectorAll('.cheers button')) {
    button.addEventListener('click', async () => {
      try {
        await call('cheer', { sound: button.dataset.sound });
        toast(button.dataset.name + '！');
      } catch (error) {
        if (error.status === 429) toast('操作太频繁，请稍候');
        else if (error.status !== 403) toast('房间暂时不能播放音效');
      }
    });
  }

  // --- tabs and start -----------------------------------------------------------------------
  for (const button of document.querySelectorAll('.tabs button')) {
    button.addEventListener('click', () => {
      for (const other of document.querySelectorAll('.tabs button')) other.classList.toggle('active', other === button);
      for (const tab of document.querySelectorAll('.tab'))
        tab.classList.toggle('active', tab.id === 'tab-' + button.dataset.tab);
      if (button.dataset.tab === 'singers' && $('singers').children.length === 0) loadSingers();
      if (button.dataset.tab === 'queue') refreshQueue();
      if (button.dataset.tab === 'scores') { loadScores(); loadPitch(); }
    });
  }

  let poll = 0;
  function startPolling() {
    clearInterval(poll);
    poll = setInterval(refreshQueue, POLL_MS);
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) clearInterval(poll);
    else { refreshQueue(); startPolling(); }
  });

  refreshQueue();
  search();
  startPolling();
})();
