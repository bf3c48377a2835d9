/*
 * Turns clock readings into a move's budget in microseconds, working in 64 bits and narrowing to
 * int last. sessionBudget chooses between the fixed-time and clock rules, and chargeSessionClock
 * updates the account that the next choice reads.
 */
#include "search/timeman.h"

#include <climits>

#include "search/seams.h"

static const int CLOCK_SHARE = 30;  // a move gets a thirtieth of the clock

static int heldToInt(int64_t micros) {
    return micros > INT_MAX ? INT_MAX : micros < INT_MIN ? INT_MIN : static_cast<int>(micros);
}

int versionOneBudget(int clockCentiseconds, int incrementSeconds) {
    // Dividing before scaling drops the remainder: 100 centiseconds give 3, so 30000 microseconds.
    const int budget = heldToInt(static_cast<int64_t>(incrementSeconds) * 1000000 +
                                 static_cast<int64_t>(clockCentiseconds / CLOCK_SHARE) * 10000);
    return engineSeams().holdMoveBudget ? engineSeams().holdMoveBudget(budget) : budget;
}

int clockBudget(int64_t clockMicros, int64_t incrementMicros) {
    if (clockMicros < 0) clockMicros = 0;
    if (incrementMicros < 0) incrementMicros = 0;
    int64_t budget = clockMicros / CLOCK_SHARE + incrementMicros;
    // With 1000000 left and an increment of 2000000, the share of 2033333 is cut to 475000. Below
    // the reserve this is negative, so the floor must come after the cap.
    int64_t allowed = (clockMicros - CLOCK_RESERVE_MICROS) / 2;
    if (budget > allowed) budget = allowed;
    if (budget < SHORTEST_BUDGET_MICROS) budget = SHORTEST_BUDGET_MICROS;
    return heldToInt(budget);
}

int fixedTimeBudget(int64_t moveMicros, int64_t reserveMicros) {
    int64_t budget = moveMicros - reserveMicros;
    return heldToInt(budget < SHORTEST_BUDGET_MICROS ? SHORTEST_BUDGET_MICROS : budget);
}

int sessionBudget(const SessionClock& clock) {
    if (clock.moveMicros > 0) return fixedTimeBudget(clock.moveMicros, CLOCK_RESERVE_MICROS);
    return clockBudget(clock.clockKnown ? clock.clockMicros : UNKNOWN_CLOCK_MICROS,
                       clock.incrementMicros);
}

void chargeSessionClock(SessionClock& clock, int64_t usedMicros) {
    // This may go below zero; clockBudget counts that as an empty clock.
    clock.clockMicros += clock.incrementMicros - usedMicros;
    if (clock.movesPerSession > 0 && ++clock.movesThisSession >= clock.movesPerSession) {
        clock.movesThisSession = 0;
        // Added, not assigned, so unused time carries over.
        clock.clockMicros += clock.sessionMicros;
    }
}
