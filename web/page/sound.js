// Short tones for a move, a capture, a check and the end of the game, made
// on the spot (no sound files to fetch). Silent until the user's first
// gesture, as browsers require, and when muted.
let context = null;
let muted = false;

export function setMuted(value) { muted = value; }

export function unlockSound() {
  if (context || !window.AudioContext) return;
  try {
    context = new AudioContext();
  } catch {
    context = null;
  }
}

const TONES = {
  move: [[520, 0.05]],
  capture: [[300, 0.08]],
  check: [[660, 0.06], [880, 0.08]],
  end: [[440, 0.12], [550, 0.12], [660, 0.2]],
};

export function playSound(kind) {
  if (muted) return;
  document.body.dataset.sound = kind;  // what was heard, for a reader of the page's state
  if (!context || context.state !== 'running') return;
  let at = context.currentTime;
  for (const [frequency, length] of TONES[kind]) {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.frequency.value = frequency;
    gain.gain.setValueAtTime(0.15, at);
    gain.gain.exponentialRampToValueAtTime(0.001, at + length);
    oscillator.connect(gain).connect(context.destination);
    oscillator.start(at);
    oscillator.stop(at + length);
    at += length;
  }
}

// The sound for a move, from its SAN.
export function soundOfMove(san) {
  if (san.endsWith('#')) return 'end';
  if (san.endsWith('+')) return 'check';
  return san.includes('x') ? 'capture' : 'move';
}
