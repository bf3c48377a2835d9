// The clocks of a game against tenby: a fixed time a move, or minutes for
// the game with an increment, each side's clock running on its own turn.
const $ = (id) => document.getElementById(id);
const SIDE = { w: 'White', b: 'Black' };

const time = {
  kind: 'move', moveMillis: 1000, increment: 0,
  clock: { w: 0, b: 0 },
  running: null,   // the side whose clock runs
  startedAt: 0,
  left: (side) => (time.running === side ? time.clock[side] - (performance.now() - time.startedAt) : time.clock[side]),
};

// The time control from the set-up; `reset` fills both clocks anew.
export function readClockSetup(reset = false) {
  if (reset) {
    time.kind = $('time-kind').value;
    time.moveMillis = Math.max(50, (Number($('move-seconds').value) || 1) * 1000);
    const minutes = Math.max(0.1, Number($('clock-minutes').value) || 5);
    time.clock = { w: minutes * 60000, b: minutes * 60000 };
    time.increment = Math.max(0, Number($('clock-increment').value) || 0) * 1000;
    time.running = null;
  }
  return time;
}

export function startClock(side) {
  time.running = side;
  time.startedAt = performance.now();
}

// The side that has just moved pays for its thinking and earns its increment.
export function chargeClock(side) {
  if (time.kind !== 'clock' || time.running !== side) return;
  time.clock[side] = time.left(side) + time.increment;
  time.running = null;
}

export function stopClocks() {
  if (time.running) time.clock[time.running] = time.left(time.running);
  time.running = null;
}

export function clocksRunning() { return time.kind === 'clock' && time.running !== null; }

function clockText(millis) {
  const tenths = Math.max(0, Math.ceil(millis / 100));
  const minutes = Math.floor(tenths / 600);
  const seconds = Math.floor((tenths % 600) / 10);
  return `${minutes}:${String(seconds).padStart(2, '0')}` + (tenths < 600 ? `.${tenths % 10}` : '');
}

// Draws both clocks; returns the side whose time has run out, if any.
export function showClocks(active, orientation = 'w') {
  const clocked = active !== false && time.kind === 'clock';
  const bottom = orientation === 'b' ? 'b' : 'w';
  const top = bottom === 'w' ? 'b' : 'w';
  for (const [id, side] of [['clock-top', top], ['clock-bottom', bottom]]) {
    const element = $(id);
    element.textContent = clocked ? `${SIDE[side]} ${clockText(time.left(side))}` : '';
    element.classList.toggle('running', clocked && time.running === side);
  }
  if (clocked && time.running && time.left(time.running) <= 0) {
    time.clock[time.running] = 0;
    const flagged = time.running;
    return flagged;
  }
  return null;
}
