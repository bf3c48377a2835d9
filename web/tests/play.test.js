// Play against tenby in headless Chromium, driven as a user drives it: moves
// by click and drag on the board and in the move box, the controls, what
// shows. chess.js judges every move here, apart from the page's own copy.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { TEST_LIMIT, launch, serveSite, openPage: open, waitForState, pageFen, squareCentre, userMove, newGame,
  shot, noProblems } = require('./browser.js');

let chess;  // chess.js, an ES module
let site;
let browser;
const problems = [];

test.before(async () => {
  chess = await import('chess.js');
  site = await serveSite();
  browser = await launch();
});

test.after(async () => {
  await browser?.close();
  site?.server.close();
});

test.afterEach(() => noProblems(problems));

async function openPage(viewport = { width: 1200, height: 800 }) {
  return open(await browser.newContext({ viewport }), site.url, problems);
}

// Deterministic choices for the user's moves (a small linear congruential generator).
function chooser(seed) {
  let state = seed;
  return (count) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % count;
  };
}

const VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };

// The material of the side that has just moved, less the other side's.
function material(position, side) {
  let sum = 0;
  for (const row of position.board())
    for (const piece of row) if (piece) sum += (piece.color === side ? 1 : -1) * VALUE[piece.type];
  return sum;
}

// The user: a two-ply material player, at random among its best moves, so
// that the game lasts long enough to see captures, checks and promotions,
// and still ends.
function userChoice(position, pick) {
  const side = position.turn();
  let best = -Infinity;
  let choices = [];
  for (const move of position.moves({ verbose: true })) {
    const after = new chess.Chess(move.after);
    let worst = Infinity;
    if (after.isCheckmate()) worst = 100;
    else if (after.isGameOver()) worst = 0;
    for (const reply of after.isGameOver() ? [] : after.moves({ verbose: true })) {
      const answered = new chess.Chess(reply.after);
      worst = Math.min(worst, answered.isCheckmate() ? -100 : material(answered, side));
    }
    if (worst > best) [best, choices] = [worst, [move]];
    else if (worst === best) choices.push(move);
  }
  return choices[pick(choices.length)];
}

test('a whole game against tenby, a tenth of a second a move, legal moves only', TEST_LIMIT, async () => {
  const page = await openPage();
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.1' });
  await waitForState(page, ['human']);
  const pick = chooser(20261224);
  const judge = new chess.Chess();
  let plies = 0;
  for (;;) {
    const state = await waitForState(page, ['human', 'over'], 30000);
    if ((await state.getAttribute('data-state')) === 'over') break;
    // tenby's reply, judged here before the user moves again.
    const fen = await pageFen(page);
    const history = judge.history({ verbose: true });
    if (judge.fen() !== fen) {
      const moves = judge.moves({ verbose: true });
      const reply = moves.find((move) => new chess.Chess(move.after).fen() === fen);
      assert.ok(reply, `tenby's move from ${judge.fen()} to ${fen} is legal`);
      judge.move(reply);
      plies++;
    }
    if (plies === 20) await shot(page, 'play');
    const move = userChoice(judge, pick);
    await userMove(page, move, history.length === 0);  // the first move dragged, the rest clicked
    judge.move(move);
    plies++;
  }
  // The game over on the board the page shows, and its record the same game.
  const fen = await pageFen(page);
  if (judge.fen() !== fen) {
    const reply = judge.moves({ verbose: true }).find((move) => new chess.Chess(move.after).fen() === fen);
    assert.ok(reply, 'tenby\'s last move is legal');
    judge.move(reply);
  }
  assert.ok(judge.isGameOver(), `the game is over in ${fen}`);
  const replayed = new chess.Chess();
  replayed.loadPgn(await page.inputValue('#pgn'));
  assert.strictEqual(replayed.fen(), judge.fen(), 'the PGN is the game played');
  const result = judge.isCheckmate() ? (judge.turn() === 'w' ? '0-1' : '1-0') : '1/2-1/2';
  assert.match(await page.inputValue('#pgn'), new RegExp(`\\[Result "${result}"\\]`));
  assert.match(await page.textContent('#status'), new RegExp(result));
  console.log(`# whole game: ${judge.history().length} plies, ${await page.textContent('#status')}`);
  await page.close();
});

test('a FEN set-up with an underpromotion, a cancelled promotion, take back, flip', TEST_LIMIT, async () => {
  const page = await openPage();
  const start = '4k3/P7/8/8/8/8/7P/4K3 w - - 0 1';
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.2', fen: start });
  await waitForState(page, ['human']);
  assert.strictEqual(await pageFen(page), start);
  // The chooser cancelled: the pawn stays on a7, and the user may move again.
  const { clickMove } = require('./browser.js');
  await clickMove(page, 'a7', 'a8');
  await page.waitForSelector('#promotion:not([hidden])');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#promotion', { state: 'hidden' });
  assert.strictEqual(await pageFen(page), start, 'Escape puts the pawn back');
  await clickMove(page, 'a7', 'a8');
  await page.click('#promotion button.cancel');
  assert.strictEqual(await pageFen(page), start, 'the cancel button puts the pawn back');
  await waitForState(page, ['human']);
  await userMove(page, { from: 'a7', to: 'a8', promotion: 'n' });
  await waitForState(page, ['human']);  // tenby has answered
  assert.strictEqual(await page.getAttribute('#board g[data-square="a8"]', 'data-piece'), 'wn');
  const pgn = await page.inputValue('#pgn');
  assert.ok(pgn.includes(`[FEN "${start}"]`), pgn);
  assert.match(pgn, /1\. a8=N\+? K\w\d/);
  await page.click('#take-back');
  await waitForState(page, ['human']);
  assert.strictEqual(await pageFen(page), start, 'take back undoes tenby\'s reply and the user\'s move');
  // Flipped, the a-file runs down the right of the board.
  const before = await squareCentre(page, 'a1');
  await page.click('#flip');
  await page.waitForTimeout(400);
  const after = await squareCentre(page, 'a1');
  assert.ok(after.x > before.x && after.y < before.y, 'a1 is at the top right');
  await page.close();
});

test('a game on the clock: tenby answers within its time, both clocks run, a flag falls', TEST_LIMIT, async () => {
  const page = await openPage();
  await newGame(page, { side: 'b', 'time-kind': 'clock', 'clock-minutes': '0.2', 'clock-increment': '0' });
  await waitForState(page, ['human']);
  assert.match(await page.textContent('#clock-bottom'), /^Black 0:1\d/);
  const white = await page.textContent('#clock-top');
  assert.match(white, /^White 0:1\d/);
  await userMove(page, { from: 'e7', to: 'e5' });
  await waitForState(page, ['human']);
  assert.notStrictEqual(await page.textContent('#clock-top'), white, 'tenby\'s clock ran');
  assert.strictEqual(new chess.Chess(await pageFen(page)).turn(), 'b');
  // The user's clock left to run out: the game is lost on time.
  await waitForState(page, ['over'], 40000);
  assert.match(await page.textContent('#status'), /Black lost on time\. 1-0/);
  assert.match(await page.textContent('#clock-bottom'), /^Black 0:00\.0$/);
  await page.close();
});

// FENs as the page takes them: four fields completed, positions that cannot
// arise refused with their reason before the engine hears them, and no game
// left waiting. The first is the position that once hung the page as Black.
const FENS = [
  { fen: '4k3/8/8/8/8/8/4R3/4K3 w - - 0 1', side: 'b', refused: /Black is not to move but is in check/ },
  { fen: '4k3/8/8/8/8/8/4R3/4K3 w - - 0 1', side: 'w', refused: /Black is not to move but is in check/ },
  { fen: '8/8/8/8/8/8/8/8 w - - 0 1', side: 'w', refused: /White has no king/ },
  { fen: 'Pk6/8/8/8/8/8/8/K7 w - - 0 1', side: 'w', refused: /pawn stands on the first or last rank/ },
  { fen: '4k3/8/8/8/8/8/8/4K3 w K - 0 1', side: 'w', refused: /castling right K/ },
  { fen: '4k3/8/8/8/8/8/8/4K3 w - e6 0 1', side: 'w', refused: /en-passant square e6/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3', side: 'w', taken: 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1' },
];

test('FENs: four fields taken, impossible positions refused with their reason, no game hangs', TEST_LIMIT, async () => {
  const page = await openPage();
  const before = await pageFen(page);
  for (const { fen, side, refused, taken } of FENS) {
    await newGame(page, { side, 'time-kind': 'move', 'move-seconds': '0.1', fen });
    if (refused) {
      await page.waitForFunction(() => /refused/.test(document.getElementById('status').textContent));
      assert.match(await page.textContent('#status'), refused, fen);
      assert.strictEqual(await pageFen(page), before, `the game stays as it was after ${fen}`);
      assert.strictEqual(await page.getAttribute('body', 'data-state'), 'human');
    } else {
      // White to play, tenby (White) answers within its tenth of a second.
      await waitForState(page, ['human'], 5000);
      const fenNow = await pageFen(page);
      const judge = new chess.Chess(taken);
      assert.ok(judge.moves({ verbose: true }).some((move) => move.after === fenNow), `tenby moved from ${taken}`);
    }
  }
  await shot(page, 'fen-refused');
  await page.close();
});

test('hint, a draw offer judged by the engine\'s evaluation, resignation, sounds and mute', TEST_LIMIT, async () => {
  const page = await openPage();
  // White (the user) a queen down: tenby (Black) declines; then a queen up:
  // tenby accepts.
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.1', fen: '3qk3/8/8/8/8/8/8/4K3 w - - 0 1' });
  await waitForState(page, ['human']);
  await page.click('#hint');
  await page.waitForFunction(() => document.body.dataset.hint);
  const hint = await page.getAttribute('body', 'data-hint');
  assert.ok(new chess.Chess('3qk3/8/8/8/8/8/8/4K3 w - - 0 1').move(hint), `the hint ${hint} is legal`);
  assert.strictEqual(await page.locator('#board .arrow').count(), 1, 'the hint shows as an arrow');
  await page.click('#draw');
  await page.waitForFunction(() => /declines/.test(document.getElementById('status').textContent), null, { timeout: 5000 });
  await newGame(page, { side: 'w', fen: '4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1' });
  await waitForState(page, ['human']);
  await page.click('#draw');
  await waitForState(page, ['over'], 5000);
  assert.match(await page.textContent('#status'), /Draw agreed\. 1\/2-1\/2/);
  assert.match(await page.inputValue('#pgn'), /\[Result "1\/2-1\/2"\]/);
  // Level (pawns against pawns, mirrored): taken too.
  await newGame(page, { side: 'w', fen: '4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1' });
  await waitForState(page, ['human']);
  await page.click('#draw');
  await waitForState(page, ['over'], 5000);
  assert.match(await page.textContent('#status'), /Draw agreed/);
  // A move sounds; muted, none does.
  await newGame(page, { side: 'w', fen: '' });
  await waitForState(page, ['human']);
  await userMove(page, { from: 'e2', to: 'e4' });
  await waitForState(page, ['human']);
  assert.ok(['move', 'capture', 'check'].includes(await page.getAttribute('body', 'data-sound')));
  await page.click('#settings-box summary');
  await page.uncheck('#sound');
  await page.evaluate(() => delete document.body.dataset.sound);
  await userMove(page, { from: 'd2', to: 'd3' });
  await waitForState(page, ['human']);
  assert.strictEqual(await page.getAttribute('body', 'data-sound'), null, 'muted: no sound');
  await page.click('#resign');
  await waitForState(page, ['over']);
  assert.match(await page.textContent('#status'), /White resigns\. 0-1/);
  await page.close();
});

test('the level chooser sends the engine\'s strength options as it offers them', TEST_LIMIT, async () => {
  const page = await openPage();
  const offered = await page.evaluate(() => Object.keys(window.tenbyEngine.options));
  const levels = offered.includes('UCI_Elo');
  // Every line the page sends from now on.
  await page.evaluate(() => {
    const engine = window.tenbyEngine;
    window.sent = [];
    const send = engine.send;
    engine.send = (line) => { window.sent.push(line); send(line); };
  });
  if (levels) {
    await newGame(page, { side: 'b', level: 'elo', elo: '1200', 'time-kind': 'move', 'move-seconds': '0.1' });
  } else {
    assert.strictEqual(await page.isDisabled('#level option[value=elo]'), true, 'no Elo choice without the option');
    assert.match(await page.textContent('#level-note'), /no levels/);
    await newGame(page, { side: 'b', 'time-kind': 'move', 'move-seconds': '0.1' });
  }
  await waitForState(page, ['human']);
  const sent = await page.evaluate(() => window.sent);
  const unknown = sent.filter((line) => line.startsWith('setoption') &&
    !offered.some((name) => line.startsWith(`setoption name ${name} value`)));
  assert.deepStrictEqual(unknown, [], 'only options the engine offers');
  if (levels) {
    assert.ok(sent.includes('setoption name UCI_LimitStrength value true'), sent.join('\n'));
    assert.ok(sent.includes('setoption name UCI_Elo value 1200'));
    assert.match(await page.inputValue('#pgn'), /\[WhiteElo "1200"\]/);
    assert.match(await page.inputValue('#pgn'), /\[EngineLevel "Elo 1200"\]/);
    await page.evaluate(() => { window.sent.length = 0; });
    await newGame(page, { side: 'b', level: 'skill', skill: '5' });
    await waitForState(page, ['human']);
    const skill = await page.evaluate(() => window.sent);
    assert.ok(skill.includes('setoption name UCI_LimitStrength value false'), skill.join('\n'));
    assert.ok(skill.includes('setoption name Skill Level value 5'));
    assert.match(await page.inputValue('#pgn'), /\[EngineLevel "Skill Level 5"\]/);
  } else {
    assert.match(await page.inputValue('#pgn'), /\[EngineLevel "full strength"\]/);
  }
  console.log(`# levels offered by this build: ${levels}`);
  await page.close();
});

test('stepping back through the game while tenby thinks: its move still comes', TEST_LIMIT, async () => {
  const page = await openPage();
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '1' });
  await waitForState(page, ['human']);
  await userMove(page, { from: 'e2', to: 'e4' });
  await waitForState(page, ['engine']);
  await page.click('#board');  // the page, not a text field, has the keys
  await page.keyboard.press('Home');
  assert.strictEqual(await page.getAttribute('body', 'data-ply'), '0');
  await waitForState(page, ['human'], 5000);
  assert.strictEqual(await page.getAttribute('body', 'data-ply'), '2', 'back at the game, tenby\'s reply on the board');
  await page.keyboard.press('ArrowLeft');
  assert.strictEqual(await page.getAttribute('body', 'data-ply'), '1');
  await page.keyboard.press('End');
  await waitForState(page, ['human']);
  await userMove(page, { from: 'd2', to: 'd4' });
  await waitForState(page, ['human'], 5000);
  assert.strictEqual(await page.getAttribute('body', 'data-ply'), '4');
  await page.close();
});

test('an engine answer that is not legal in the page\'s position is reported, and the game goes on', TEST_LIMIT, async () => {
  const page = await openPage();
  await newGame(page, { side: 'w', 'time-kind': 'move', 'move-seconds': '0.1' });
  await waitForState(page, ['human']);
  // The engine is handed another position than the page's: its move is White's.
  await page.evaluate(() => {
    const engine = window.tenbyEngine;
    const send = engine.send;
    engine.send = (line) => send(line.startsWith('position') ? 'position startpos' : line);
  });
  await userMove(page, { from: 'e2', to: 'e4' });
  await page.waitForFunction(() => /not a legal move here/.test(document.getElementById('status').textContent));
  await waitForState(page, ['human'], 2000);
  await page.fill('#move-box', 'e5');
  await page.press('#move-box', 'Enter');
  assert.match(await page.textContent('#status'), /Not your move/, 'tenby\'s side is not the user\'s to move');
  await page.click('#take-back');
  await waitForState(page, ['human']);
  assert.strictEqual(await page.getAttribute('body', 'data-ply'), '0', 'take back works from there');
  await page.close();
});
