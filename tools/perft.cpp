// tenby-perft DEPTH [--hash MB] [--make] [MOVE ...] | DEPTH [options] --fen "FEN"
// Counts the leaves of the legal-move tree exactly as the search sees it:
// a generated move is legal when, made on a copy, it leaves the mover's king
// unattacked. Out of check, most moves are judged before they are made; at
// the last ply the legal moves are counted without making or writing them:
// with the king out of check, only king moves, en passant, castling and moves
// of pinned pieces can be illegal, and those are decided one by one.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "board/attack.h"
#include "board/fen.h"
#include "board/game.h"
#include "board/keys.h"
#include "board/legalmove.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "search/search.h"

static const char* const USAGE =
    "usage: tenby-perft DEPTH [--hash MB] [--make] [MOVE ...]\n"
    "       tenby-perft DEPTH [--hash MB] [--make] --fen \"FEN\"\n"
    "Leaf count of the legal-move tree DEPTH plies deep, per root move and in\n"
    "total, from the start position after the MOVEs given or from FEN.\n"
    "  --hash MB  keep subtree counts in a table of MB megabytes, keyed by the\n"
    "             position's 64-bit key with castling rights, en-passant square\n"
    "             and depth, each entry checked against the whole key. Faster,\n"
    "             but two positions whose keys collide in all 64 bits would be\n"
    "             taken for each other and the count could in principle be wrong.\n"
    "  --make     make every move down to the leaves instead of counting the\n"
    "             last ply (the slow, plain way, for cross-checks).\n";

static bool makeLeaves = false;

static int countByMaking(const Position& position, const MoveList& list) {
    int legal = 0;
    for (int i = 0; i < list.count; i++) legal += leavesKingSafe(position, list.moves[i]);
    return legal;
}

// The legal moves of a position whose side to move is in check or not as
// `inCheck` says, counted without making them where the pins decide.
static int countLegal(const Position& position, bool inCheck) {
    if (!makeLeaves && !inCheck) {
        const int legal = countLegalMoves(position);
        if (legal >= 0) return legal;
    }
    MoveList list;
    generateMoves(list, position, 0);
    return countByMaking(position, list);
}

// A legal child of `position` by `move`, made into `child`; false for an
// illegal move. `childInCheck` then says whether it gives check. Out of
// check, a plain move is judged before it is made.
static bool legalChild(const Position& position, Move move, bool inCheck, bool otherKingSafe,
                       const CheckInfo& checks, Position& child, bool& childInCheck) {
    if (inCheck && !moveMayAnswerCheck(position, move, checks)) return false;
    const bool plain = !inCheck && otherKingSafe && isPlainMove(position, move);
    if (plain && plainMoveExposesKing(position, move)) return false;
    child = position;
    makeMove(child, move);
    if (!plain && (inCheck ? checkAnswerLeavesKingAttacked(position, child, move, checks)
                           : moveLeavesKingAttacked(position, child, move, false)))
        return false;
    childInCheck = plain           ? plainMoveGivesCheck(position, move)
                   : otherKingSafe ? moveGivesCheck(position, child, move)
                                   : kingInCheck(child, child.sideToMove);
    return true;
}

// The checkers of a side in check, for judging its moves.
static CheckInfo checkersOf(const Position& position, bool inCheck) {
    CheckInfo checks = {0, 0, 0};
    if (inCheck) findChecks(position, checks);
    return checks;
}

static int64_t perft(const Position& position, int depth, bool inCheck, bool otherKingSafe) {
    if (depth == 0) return 1;
    if (depth == 1) return countLegal(position, inCheck);
    MoveList list;
    generateMoves(list, position, 0);
    const CheckInfo checks = checkersOf(position, inCheck);
    int64_t leaves = 0;
    Position child;
    bool childInCheck = false;
    for (int i = 0; i < list.count; i++)
        if (legalChild(position, list.moves[i], inCheck, otherKingSafe, checks, child,
                       childInCheck))
            leaves += perft(child, depth - 1, childInCheck, true);
    return leaves;
}

// The subtree-count table. A position's key covers the board and the side to
// move; the castling rights and the en-passant square, which change what
// follows, get keys of their own here.
struct CountEntry {
    uint64_t key;
    uint64_t leavesAndDepth;  // the count above 8 bits of depth
};

// The table lives in pages of its own, huge ones where the system grants them:
// its entries are read in no order, and each small page would cost an address
// translation of its own.
static CountEntry* countTable;
static size_t countEntries;
static const size_t HUGE_PAGE = 2u << 20;
static uint64_t castlingKeys[16];
static uint64_t enPassantKeys[BOARD_SIZE];

static uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static void setUpCountTable(int megabytes) {
    size_t entries = 1;
    while (entries * 2 * sizeof(CountEntry) <= static_cast<size_t>(megabytes) << 20) entries *= 2;
    const size_t bytes = (entries * sizeof(CountEntry) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    countTable = static_cast<CountEntry*>(aligned_alloc(HUGE_PAGE, bytes));
    if (!countTable) {
        fprintf(stderr, "tenby-perft: no memory for a table of %d MB\n", megabytes);
        exit(2);
    }
#ifdef MADV_HUGEPAGE
    madvise(countTable, bytes, MADV_HUGEPAGE);
#endif
    memset(static_cast<void*>(countTable), 0, bytes);
    countEntries = entries;
    uint64_t state = 1;
    for (uint64_t& key : castlingKeys) key = nextRandom(state);
    for (uint64_t& key : enPassantKeys) key = nextRandom(state);
}

static uint64_t countKey(uint64_t boardKey, int castleLost, int epSquare, int depth) {
    return boardKey ^ castlingKeys[castleLost & 15] ^ enPassantKeys[epSquare] ^
           static_cast<uint64_t>(depth);
}

static CountEntry& countEntryOf(uint64_t key) { return countTable[key & (countEntries - 1)]; }

// The count key of the child that `move` leads to, without making it.
static uint64_t childCountKey(const Position& position, uint64_t childBoardKey, Move move,
                              int childDepth) {
    const int from = moveFrom(move), to = moveTo(move);
    const int castleLost = position.castleLost | castleMask[from] | castleMask[to];
    const bool doublePush =
        (position.board[from] & 7) == PAWN && (to - from == 20 || from - to == 20);
    return countKey(childBoardKey, castleLost, doublePush ? (from + to) / 2 : 0, childDepth);
}

static int64_t hashedPerft(const Position& position, uint64_t boardKey, int depth, bool inCheck,
                           bool otherKingSafe) {
    if (depth == 0) return 1;
    const uint64_t key = countKey(boardKey, position.castleLost, position.epSquare, depth);
    CountEntry& entry = countEntryOf(key);
    const uint64_t depthBits = static_cast<uint64_t>(depth);
    if (entry.key == key && (entry.leavesAndDepth & 255) == depthBits)
        return static_cast<int64_t>(entry.leavesAndDepth >> 8);
    int64_t leaves = 0;
    if (depth == 1) {
        leaves = countLegal(position, inCheck);
    } else {
        MoveList list;
        generateMoves(list, position, 0);
        // Every child's entry is on its way from memory before the first is read.
        uint64_t childKeys[MAX_MOVES];
        for (int i = 0; i < list.count; i++) {
            childKeys[i] = keyAfterMove(boardKey, position, list.moves[i]);
            __builtin_prefetch(
                &countEntryOf(childCountKey(position, childKeys[i], list.moves[i], depth - 1)));
        }
        const CheckInfo checks = checkersOf(position, inCheck);
        Position child;
        bool childInCheck = false;
        for (int i = 0; i < list.count; i++)
            if (legalChild(position, list.moves[i], inCheck, otherKingSafe, checks, child,
                           childInCheck))
                leaves += hashedPerft(child, childKeys[i], depth - 1, childInCheck, true);
    }
    entry = {key, static_cast<uint64_t>(leaves) << 8 | depthBits};
    return leaves;
}

// The leaves below a root child, which the root's legality test let through.
static int64_t subtree(const Position& position, int depth) {
    const bool inCheck = kingInCheck(position, position.sideToMove);
    if (!countTable || depth < 1) return perft(position, depth, inCheck, true);
    return hashedPerft(position, positionKey(position), depth, inCheck, true);
}

static int64_t divide(const Position& position, int depth) {
    MoveList list;
    generateMoves(list, position, 0);
    int64_t total = 0;
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = position;
        makeMove(child, list.moves[i]);
        if (kingInCheck(child, position.sideToMove)) continue;
        int64_t leaves = subtree(child, depth - 1);
        char text[5];
        formatMove(list.moves[i], text);
        printf("%s: %" PRId64 "\n", text, leaves);
        total += leaves;
    }
    return total;
}

// Options first, then the moves or the FEN.
static bool setUp(Position& position, int argc, char** argv) {
    int i = 2;
    resetGame(position);
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
        if (!strcmp(argv[i], "--make")) {
            makeLeaves = true;
        } else if (!strcmp(argv[i], "--hash") && i + 1 < argc && atoi(argv[i + 1]) > 0) {
            setUpCountTable(atoi(argv[++i]));
        } else if (!strcmp(argv[i], "--fen") && i + 1 == argc - 1) {
            FenCounters counters;
            const char* fault = parseFen(position, counters, argv[i + 1]);
            if (fault) fprintf(stderr, "bad FEN: %s\n", fault);
            return !fault;
        } else {
            fputs(USAGE, stderr);
            return false;
        }
    }
    for (; i < argc; i++) {
        Move move;
        if (!parseMove(argv[i], move) || !playMove(position, move)) {
            fprintf(stderr, "not a move: %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2 || atoi(argv[1]) < 1) {
        fputs(USAGE, stderr);
        return 2;
    }
    logEnabled = false;
    initKeys();
    Position position;
    if (!setUp(position, argc, argv)) return 2;
    int64_t start = cpuClock();
    int64_t nodes = divide(position, atoi(argv[1]));
    int64_t elapsed = cpuClock() - start;
    printf("nodes %" PRId64 "\n", nodes);
    printf("nps %" PRId64 "\n", elapsed > 0 ? nodes * 1000000 / elapsed : 0);
    return 0;
}
