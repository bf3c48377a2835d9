/*
 * Turns strength settings into a playing level and the level into search limits and a noisy choice
 * of move. skillElo and levelOf settle on one Elo, levelPlay interpolates the table of rows at
 * that Elo, and levelChoice asks levelPlay again for the noise it adds to finished lines.
 */
#include "search/level.h"

#include <algorithm>
#include <cmath>

#include "board/random.h"
#include "search/think.h"

// The levels the matches measured, weakest first; a level between two rows
// takes its depth, lines and noise in proportion, its nodes in ratio. The
// last row is full strength.
struct LevelRow {
    int elo;
    int lastDepth;
    int64_t nodes;
    int lines;
    int noise;
};

// Elo must rise strictly from row to row: levelPlay divides by the gap between neighbours.
static const LevelRow ROWS[] = {
    // Elo, deepest iteration, nodes, lines, noise
    {600, 2, 2000, 6, 600},    {800, 2, 2000, 5, 370},
    {1000, 2, 2000, 5, 150},   {1200, 3, 20000, 4, 190},
    {1400, 5, 22000, 3, 45},   {1600, 8, 300000, 2, 15},
    {1800, 12, 1600000, 1, 0}, {LEVEL_FULL_ELO, LAST_DEPTH, 3000000, 1, 0},
};
static const int ROW_COUNT = sizeof ROWS / sizeof ROWS[0];

// Two straight segments meet at the middle skill: 5 gives 600 + 800 * 5 / 10 = 1000, 15 gives 1400
// + 450 * 5 / 10 = 1625.
int skillElo(int skill) {
    const int middle = SKILL_LEVELS / 2;
    skill = std::clamp(skill, 0, SKILL_LEVELS);
    if (skill <= middle)
        return LEVEL_LEAST_ELO + (LEVEL_DEFAULT_ELO - LEVEL_LEAST_ELO) * skill / middle;
    return LEVEL_DEFAULT_ELO + (LEVEL_FULL_ELO - LEVEL_DEFAULT_ELO) * (skill - middle) / middle;
}

int levelOf(bool limitStrength, int elo, int skill) {
    int level = LEVEL_FULL_ELO;
    if (limitStrength) level = std::clamp(elo, LEVEL_LEAST_ELO, LEVEL_FULL_ELO);
    if (skill < SKILL_LEVELS) level = std::min(level, skillElo(skill));
    return level < LEVEL_FULL_ELO ? level : 0;
}

static int between(int low, int high, int part, int whole) {
    return low + ((high - low) * part + whole / 2) / whole;
}

// low * (high / low) ^ (part / whole): nodes buy strength by their ratio.
static int64_t ratioBetween(int64_t low, int64_t high, int part, int whole) {
    const double ratio = static_cast<double>(high) / static_cast<double>(low);
    return static_cast<int64_t>(static_cast<double>(low) *
                                std::pow(ratio, static_cast<double>(part) / whole));
}

// For 1500 the rows are 1400 and 1600, so part is 100 of 200 and the depth 5 + (3 * 100 + 100) /
// 200 = 7.
LevelPlay levelPlay(int elo) {
    elo = std::clamp(elo, ROWS[0].elo, ROWS[ROW_COUNT - 1].elo);
    int upper = 1;
    while (upper < ROW_COUNT - 1 && ROWS[upper].elo < elo) upper++;
    const LevelRow& low = ROWS[upper - 1];
    const LevelRow& high = ROWS[upper];
    const int part = elo - low.elo, whole = high.elo - low.elo;
    return {between(low.lastDepth, high.lastDepth, part, whole),
            ratioBetween(low.nodes, high.nodes, part, whole),
            between(low.lines, high.lines, part, whole),
            between(low.noise, high.noise, part, whole)};
}

int levelChoice(const RootLine* lines, int count, int elo) {
    // The count is tested first, so an empty list is never read.
    if (count <= 1 || lines[0].score > MATE_THRESHOLD) return 0;
    const int noise = levelPlay(elo).noise;
    int chosen = 0, best = 0;
    for (int i = 0; i < count; i++) {
        const int value = lines[i].score + drawRandom() % (noise + 1);
        // The first line is taken whatever its value, since all values may be below the initial 0;
        // a tie keeps the earlier line.
        if (i == 0 || value > best) {
            best = value;
            chosen = i;
        }
    }
    return chosen;
}
