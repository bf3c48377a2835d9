// tenby-perft DEPTH [--hash MB] [--make] [MOVE ...] | DEPTH [options] --fen "FEN"
// Counts the leaves of the legal-move tree exactly as the search sees it:
// a generated move is legal when, made on a copy, it leaves the mover's king
// unattacked. At the last ply the legal moves are counted without making
// them: with the king out of check, only king moves, en passant, castling and
// moves of pinned pieces can be illegal, and those are decided one by one.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Own pieces that stand alone between the king and an enemy slider striking
// along that line: their squares and the step from the king towards them.
struct Pins {
    int square[8];
    int step[8];
    int count;
};

static void findPins(const Position& position, int king, Pins& pins) {
    const uint8_t* board = position.board;
    const int side = position.sideToMove, enemy = side ^ COLOUR_SWAP;
    pins.count = 0;
    for (int step : queenSteps) {
        int own = king + step;
        while (board[own] == EMPTY) own += step;
        if ((board[own] ^ side) > KING) continue;
        int beyond = own + step;
        while (board[beyond] == EMPTY) beyond += step;
        const int slider = enemy + (isStraight(step) ? ROOK : BISHOP);
        if (board[beyond] == slider || board[beyond] == enemy + QUEEN) {
            pins.square[pins.count] = own;
            pins.step[pins.count++] = step;
        }
    }
}

// Whether a pinned piece's move to `to` keeps it on its line from the king:
// onto the squares up to the pinner, the pinner included.
static bool staysOnLine(const uint8_t* board, int king, int step, int to) {
    const int enemy = (board[king] & COLOUR_SWAP) ^ COLOUR_SWAP;
    for (int s = king + step;; s += step) {
        if (s == to) return true;
        if ((board[s] & enemy) || board[s] == OFFBOARD) return false;
    }
}

static int countLegalMoves(const Position& position) {
    MoveList list;
    generateMoves(list, position, 0);
    const int side = position.sideToMove, enemy = side ^ COLOUR_SWAP;
    const int king = side == WHITE ? position.whiteKingSquare : position.blackKingSquare;
    if (makeLeaves || position.board[king] != side + KING || squareAttacked(position, king, enemy))
        return countByMaking(position, list);
    Pins pins;
    findPins(position, king, pins);
    // With the king out of check no slider's ray runs through its square, so
    // a king step is judged on the board as it stands.
    int legal = 0;
    for (int i = 0; i < list.count; i++) {
        const Move move = list.moves[i];
        const int from = moveFrom(move), to = moveTo(move);
        if (from == king) {
            const bool castling = to == from + 2 || to == from - 2;
            legal += castling ? leavesKingSafe(position, move) : !squareAttacked(position, to, enemy);
            continue;
        }
        if (to == position.epSquare && (position.board[from] & 7) == PAWN) {
            legal += leavesKingSafe(position, move);
            continue;
        }
        bool ok = true;
        for (int p = 0; p < pins.count; p++)
            if (pins.square[p] == from) ok = staysOnLine(position.board, king, pins.step[p], to);
        legal += ok;
    }
    return legal;
}

static int64_t perft(const Position& position, int depth) {
    if (depth == 0) return 1;
    if (depth == 1) return countLegalMoves(position);
    MoveList list;
    generateMoves(list, position, 0);
    const bool inCheck = kingInCheck(position, position.sideToMove);
    int64_t leaves = 0;
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = position;
        makeMove(child, list.moves[i]);
        if (moveLeavesKingAttacked(position, child, list.moves[i], inCheck)) continue;
        leaves += perft(child, depth - 1);
    }
    return leaves;
}

// The subtree-count table. A position's key covers the board and the side to
// move; the castling rights and the en-passant square, which change what
// follows, get keys of their own here.
struct CountEntry {
    uint64_t key;
    uint64_t leavesAndDepth;  // the count above 8 bits of depth
};

static std::vector<CountEntry> countTable;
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
    countTable.assign(entries, CountEntry{0, 0});
    uint64_t state = 1;
    for (uint64_t& key : castlingKeys) key = nextRandom(state);
    for (uint64_t& key : enPassantKeys) key = nextRandom(state);
}

static uint64_t countKey(uint64_t boardKey, int castleLost, int epSquare, int depth) {
    return boardKey ^ castlingKeys[castleLost & 15] ^ enPassantKeys[epSquare] ^
           static_cast<uint64_t>(depth);
}

static CountEntry& countEntryOf(uint64_t key) { return countTable[key & (countTable.size() - 1)]; }

// The count key of the child that `move` leads to, without making it.
static uint64_t childCountKey(const Position& position, uint64_t childBoardKey, Move move,
                              int childDepth) {
    const int from = moveFrom(move), to = moveTo(move);
    const int castleLost = position.castleLost | castleMask[from] | castleMask[to];
    const bool doublePush = (position.board[from] & 7) == PAWN && (to - from == 20 || from - to == 20);
    return countKey(childBoardKey, castleLost, doublePush ? (from + to) / 2 : 0, childDepth);
}

static int64_t hashedPerft(const Position& position, uint64_t boardKey, int depth) {
    if (depth == 0) return 1;
    const uint64_t key = countKey(boardKey, position.castleLost, position.epSquare, depth);
    CountEntry& entry = countEntryOf(key);
    const uint64_t depthBits = static_cast<uint64_t>(depth);
    if (entry.key == key && (entry.leavesAndDepth & 255) == depthBits)
        return static_cast<int64_t>(entry.leavesAndDepth >> 8);
    int64_t leaves = 0;
    if (depth == 1) {
        leaves = countLegalMoves(position);
    } else {
        MoveList list;
        generateMoves(list, position, 0);
        // Every child's entry is on its way from memory before the first is read.
        uint64_t childKeys[MAX_MOVES];
        for (int i = 0; i < list.count; i++) {
            childKeys[i] = keyAfterMove(boardKey, position, list.moves[i]);
            __builtin_prefetch(&countEntryOf(childCountKey(position, childKeys[i], list.moves[i],
                                                           depth - 1)));
        }
        const bool inCheck = kingInCheck(position, position.sideToMove);
        Position child;
        for (int i = 0; i < list.count; i++) {
            child = position;
            makeMove(child, list.moves[i]);
            if (moveLeavesKingAttacked(position, child, list.moves[i], inCheck)) continue;
            leaves += hashedPerft(child, childKeys[i], depth - 1);
        }
    }
    entry = {key, static_cast<uint64_t>(leaves) << 8 | depthBits};
    return leaves;
}

static int64_t subtree(const Position& position, int depth) {
    if (countTable.empty() || depth < 1) return perft(position, depth);
    return hashedPerft(position, positionKey(position), depth);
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
