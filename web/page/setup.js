// The set-up form and the settings panel: read into the settings, filled
// from them, and the level chooser as the engine offers it.
import { BOARD_SCHEMES, PIECE_SETS } from './board.js';
import { saveSettings } from './settings.js';
import { setMuted } from './sound.js';

const $ = (id) => document.getElementById(id);

export function readSetup(settings) {
  settings.mode = $('mode').value;
  settings.side = $('side').value;
  settings.level = $('level').value;
  settings.elo = Number($('elo').value) || settings.elo;
  settings.skill = Math.max(0, Math.min(20, Math.round(Number($('skill').value))));
  settings.timeKind = $('time-kind').value;
  settings.moveSeconds = Number($('move-seconds').value) || 1;
  settings.clockMinutes = Number($('clock-minutes').value) || 5;
  settings.clockIncrement = Math.max(0, Number($('clock-increment').value) || 0);
  saveSettings(settings);
  showSetupKind();
}

export function showSetupKind() {
  document.body.dataset.mode = $('mode').value;
  document.body.dataset.time = $('time-kind').value;
  document.body.dataset.level = $('level').value;
}

export function fillControls(settings) {
  const values = { mode: settings.mode, side: settings.side, level: settings.level, elo: settings.elo, skill: settings.skill,
    'time-kind': settings.timeKind, 'move-seconds': settings.moveSeconds, 'clock-minutes': settings.clockMinutes,
    'clock-increment': settings.clockIncrement, 'line-count': settings.lines, theme: settings.theme, 'review-depth': settings.reviewDepth };
  for (const [name, names] of [['board-scheme', BOARD_SCHEMES], ['piece-set', PIECE_SETS]])
    $(name).replaceChildren(...Object.entries(names).map(([value, text]) => new Option(text, value)));
  values['board-scheme'] = settings.boardScheme;
  values['piece-set'] = settings.pieceSet;
  for (const [id, value] of Object.entries(values)) $(id).value = String(value);
  $('sound').checked = settings.sound;
  $('engine-on').checked = settings.engineOn;
  setMuted(!settings.sound);
  showSetupKind();
}

// The level chooser as the engine offers it: its Elo range, or a note that
// this build has no levels and plays at full strength.
export function showLevelOffer(engine, settings) {
  const elo = engine.options.UCI_Elo;
  const skill = engine.options['Skill Level'];
  if (elo) {
    $('elo').min = elo.min;
    $('elo').max = elo.max;
    $('elo').closest('label').firstChild.textContent = `Elo (${elo.min}-${elo.max})`;
  }
  $('level').querySelector('[value=elo]').disabled = !elo;
  $('level').querySelector('[value=skill]').disabled = !skill;
  $('level-note').textContent = elo || skill ? '' : 'This build of tenby has no levels: it plays at full strength.';
  if ((settings.level === 'elo' && !elo) || (settings.level === 'skill' && !skill)) {
    settings.level = $('level').value = 'full';
    showSetupKind();
  }
}
