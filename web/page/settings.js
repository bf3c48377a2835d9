// What the user chose, and the game in progress, kept in the browser's local
// storage across reloads. Storage that is full or turned off loses nothing
// but the keeping.
const SETTINGS = 'tenby.settings';
const GAME = 'tenby.game';

export const DEFAULTS = {
  theme: 'auto',          // auto (the system's), light or dark
  boardScheme: 'default', // a cm-chessboard colour scheme
  pieceSet: 'standard',   // standard or staunty
  sound: true,
  mode: 'play',
  side: 'w',
  level: 'full',          // full, elo or skill
  elo: 1500,
  skill: 10,
  timeKind: 'move',
  moveSeconds: 1,
  clockMinutes: 5,
  clockIncrement: 2,
  lines: 1,               // engine lines in analysis
  engineOn: true,         // the analysis engine switch
  reviewDepth: 9,
};

function read(key) {
  try {
    return JSON.parse(localStorage.getItem(key) || 'null');
  } catch {
    return null;
  }
}

function write(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // no storage here: the page works on without keeping anything
  }
}

export function loadSettings() { return { ...DEFAULTS, ...(read(SETTINGS) || {}) }; }
export function saveSettings(settings) { write(SETTINGS, settings); }
export function loadGame() { return read(GAME); }
export function saveGame(saved) { write(GAME, saved); }

// The page's look from the settings: theme on the root element.
export function applyTheme(settings) {
  const dark = settings.theme === 'dark' ||
    (settings.theme === 'auto' && matchMedia('(prefers-color-scheme: dark)').matches);
  document.documentElement.dataset.theme = dark ? 'dark' : 'light';
}
