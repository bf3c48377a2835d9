// How long a move may take: every budget rule of every protocol, in
// microseconds, each held within what an int holds.
#pragma once
#include <cstdint>

// Version 1, on the CPU clock: a thirtieth of the clock (centiseconds) plus
// the increment (seconds), as the GUI's "time" and "level" lines give them.
int versionOneBudget(int clockCentiseconds, int incrementSeconds);

// A GUI's wall clock: the same thirtieth plus the increment, but never more
// than half of what is left after a reserve for the GUI's and the pipe's
// delays, and never less than the shortest think.
int clockBudget(int64_t clockMicros, int64_t incrementMicros);
constexpr int64_t CLOCK_RESERVE_MICROS = 50000;
constexpr int64_t SHORTEST_BUDGET_MICROS = 1000;

// A fixed time a move, less what is kept back for delays, never less than
// the shortest think.
int fixedTimeBudget(int64_t moveMicros, int64_t reserveMicros);

// Protocol 2's clock as the GUI sets it with "level", "st" and "time", and
// the engine's own account of it between the GUI's "time" lines.
struct SessionClock {
    int movesPerSession;  // 0: the whole game is one session
    int64_t sessionMicros;
    int64_t incrementMicros;
    bool clockKnown;
    int64_t clockMicros;  // the engine's clock
    int movesThisSession;
    int64_t moveMicros;  // "st": this long for every move; 0 when not set
};

// A GUI that gives no clock gets moves as if five minutes were left.
constexpr int64_t UNKNOWN_CLOCK_MICROS = 300000000;

// The budget of the engine's next move, and whether it is a fixed time.
int sessionBudget(const SessionClock& clock);
// After a move that took `usedMicros`: the time used off, the increment on,
// and a new session's time once the session's moves are made.
void chargeSessionClock(SessionClock& clock, int64_t usedMicros);
