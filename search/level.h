// Playing levels: the engine held to a weaker player's strength. A level
// searches within a budget of its own, looks at several root lines and picks
// among those close to the best with noise from the engine's generator, so
// that it drops material under pressure and misses deep tactics without
// playing random moves. Analysis (an infinite think) is always full strength.
#pragma once
#include <cstdint>

#include "search/context.h"

// The scale of the UCI_Elo option: its least value is the weakest level the
// matches support, its greatest the engine's own full strength.
constexpr int LEVEL_LEAST_ELO = 600;
constexpr int LEVEL_FULL_ELO = 1850;
constexpr int LEVEL_DEFAULT_ELO = 1400;
// "Skill Level": 0 to 20, 20 full strength.
constexpr int SKILL_LEVELS = 20;

// The Elo of a skill level: 0 the weakest level, 10 the middle one, 20 full strength.
int skillElo(int skill);

// The level that the options ask for, as a think's limits take it: UCI_Elo
// counts while UCI_LimitStrength is on, a skill below 20 counts on its own,
// and the weaker of the two wins. 0: full strength.
int levelOf(bool limitStrength, int elo, int skill);

// How a level searches: its deepest iteration, its node budget (a new
// iteration starts only below it, and one past it is cut), the root lines it
// looks at (at most MAX_LEVEL_LINES), and the noise in centipawns that it
// adds to each line's score.
struct LevelPlay {
    int lastDepth;
    int64_t nodes;
    int lines;
    int noise;
};
LevelPlay levelPlay(int elo);

// Of a finished iteration's lines, best first, the one the level plays: each
// line's score with a draw of noise added, the highest taken. A mate found is
// always played.
int levelChoice(const RootLine* lines, int count, int elo);

// The share of its time budget that a level's move takes at least, in
// hundredths, so that it neither moves at once nor thinks as long as it may.
constexpr int LEVEL_TIME_SHARE = 30;
