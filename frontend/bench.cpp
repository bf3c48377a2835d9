#include "frontend/bench.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <memory>

#include "board/fen.h"
#include "board/game.h"
#include "board/keys.h"
#include "frontend/commandloop.h"
#include "frontend/freshengine.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "search/search.h"
#include "search/think.h"

// Every FEN carries a move number above 1 or black to move: a game without a
// move yet gets the random opening move instead of a search.
const BenchPosition benchPositions[] = {
    // Openings, from the start position.
    {"after_e4", "e2e4", nullptr},
    {"queens_gambit_declined", "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6", nullptr},
    {"sicilian_najdorf", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", nullptr},
    {"ruy_lopez_closed", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7", nullptr},
    {"english_reversed", "c2c4 e7e5 b1c3 g8f6 g2g3", nullptr},
    {"kings_gambit", "e2e4 e7e5 f2f4", nullptr},
    {"en_passant_f6", "e2e4 d7d5 e4e5 f7f5", nullptr},
    {"scandinavian_queen", "e2e4 d7d5 e4d5 d8d5 b1c3", nullptr},
    {"two_knights_castling", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6", nullptr},
    {"fried_liver_king_walk",
     "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5 f6d5 g5f7 e8f7 d1f3 f7e6", nullptr},
    {"check_on_e8", "e2e4 d7d6 f1b5", nullptr},
    {"black_may_castle", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d4", nullptr},
    // Middlegames.
    {"kiwipete", nullptr, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10"},
    {"promotions_and_checks", nullptr,
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 10"},
    {"pawn_on_d7", nullptr, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {"symmetric_pins", nullptr,
     "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"dragon_opposite_castling", nullptr,
     "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11"},
    {"scholars_mate_threat", nullptr,
     "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"},
    {"isolated_queen_pawn", nullptr,
     "r1bq1rk1/pp2bppp/2n1pn2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10"},
    {"black_in_check_middlegame", nullptr,
     "r1bqk2r/pppp1Bpp/2n2n2/2b1p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 0 4"},
    // Endgames.
    {"rook_and_pawns", nullptr, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 40"},
    {"king_and_pawn", nullptr, "8/8/8/4k3/8/8/4P3/4K3 w - - 0 50"},
    {"lucena", nullptr, "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 60"},
    // Black's king walked into the queen's check, as only an unvalidated move
    // can.
    {"queen_mates_king", "c3d3", "8/8/8/8/8/2k5/8/1Q2K3 b - - 0 69"},
    {"rook_endgame", nullptr, "8/5pk1/6p1/8/1r6/6P1/5PK1/R7 w - - 0 40"},
    {"promotion_race", nullptr, "8/2P5/8/8/8/7k/6p1/K7 b - - 0 60"},
    {"bishop_against_knight", nullptr, "8/3k4/2p1p3/1pPnP3/1P1B4/3K4/8/8 w - - 0 45"},
    {"lone_knight", nullptr, "8/8/4k3/8/2N5/4K3/5P2/8 w - - 0 50"},
    {"queen_against_rook", nullptr, "8/8/3k4/8/3r4/8/4Q3/4K3 w - - 0 70"},
    {"passed_pawns", nullptr, "8/pp3k2/8/2P5/1P6/8/5K2/8 w - - 0 40"},
};

const int BENCH_POSITION_COUNT = sizeof benchPositions / sizeof benchPositions[0];

static bool playMoves(Position& game, const char* moves) {
    for (const char* p = moves; *p;) {
        while (*p == ' ') p++;
        if (!*p) break;
        Move move;
        if (!parseMove(p, move) || !playMove(game, move)) return false;
        while (*p && *p != ' ') p++;
    }
    return true;
}

bool setUpBenchPosition(Position& game, SearchContext& search, const BenchPosition& position) {
    startFreshEngine();
    clearSearchContext(search);
    resetGame(game);
    if (position.fen) {
        FenCounters counters;
        if (parseFen(game, counters, position.fen)) return false;
        // The figures were taken with the ply counted from the full-move
        // number, as if the game had been played from the start; the ply picks
        // the key history's slots, so it stays counted that way.
        game.gamePly = 2 * (counters.fullmoveNumber - 1) + (game.sideToMove == BLACK ? 1 : 0);
        // The move that reached the root would have recorded its key; a FEN
        // with moves after it had none recorded when the figures were taken.
        if (!position.moves) hashHistory[game.gamePly] = positionKey(game);
    }
    return playMoves(game, position.moves ? position.moves : "");
}

ThinkLimits benchLimits(int depth) {
    ThinkLimits limits = clockLimits(INT_MAX);
    limits.lastDepth = depth;
    return limits;
}

// The think of a fresh engine, in CPU microseconds.
static ThinkResult benchThink(SearchContext& search, const Position& game, int depth,
                              int64_t& ticks) {
    int64_t start = cpuClock();
    ThinkResult result = think(search, gameRecord, game, benchLimits(depth));
    ticks = cpuClock() - start;
    return result;
}

int runBench(const char* command, int depth) {
    if (depth < FIRST_DEPTH || depth > LAST_DEPTH) {
        fprintf(stderr, "usage: %s [DEPTH]   (DEPTH %d..%d, default %d)\n", command, FIRST_DEPTH,
                LAST_DEPTH, BENCH_DEFAULT_DEPTH);
        return 2;
    }
    logEnabled = false;
    initKeys();
    int64_t totalNodes = 0, totalTicks = 0;
    std::unique_ptr<SearchContext> search(new SearchContext{});
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        const BenchPosition& position = benchPositions[i];
        Position game;
        if (!setUpBenchPosition(game, *search, position)) {
            fprintf(stderr, "cannot set up %s\n", position.name);
            return 2;
        }
        int64_t ticks;
        ThinkResult result = benchThink(*search, game, depth, ticks);
        char text[5] = "none";
        if (result.move) formatMove(result.move, text);
        printf("%-26s depth %2d  score %6d  nodes %10" PRId64 "  move %s\n", position.name,
               result.depth, result.score, result.nodes, text);
        totalNodes += result.nodes;
        totalTicks += ticks;
    }
    printf("nodes %" PRId64 "\n", totalNodes);
    printf("nps %" PRId64 "\n", totalTicks > 0 ? totalNodes * 1000000 / totalTicks : 0);
    fflush(stdout);
    return 0;
}
