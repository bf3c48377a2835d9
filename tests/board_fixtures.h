// Helpers shared by the board, move generation, perft, key and game tests:
// positions from FEN or from a move list, square and move text, a tree walk
// over the legal moves, and a field-by-field comparison of positions.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/fen.h"
#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "board/keys.h"
#include "board/random.h"

#include "fen_fixtures.h"

// A namespace of their own keeps these helpers apart from other test files'.
namespace boardtests {

// "e4" -> 65.
inline int squareOf(const std::string& name) {
    return (name[0] - 'a' + 1) + 10 * (10 - (name[1] - '0'));
}

inline bool isPlayable(int square) {
    return square >= 21 && square <= 98 && square % 10 >= 1 && square % 10 <= 8;
}

// The four-letter text of a move's squares.
inline std::string moveText(Move move) {
    char text[5];
    formatMove(move, text);
    return text;
}

inline Move moveOf(const std::string& text) {
    Move move = 0;
    EXPECT_TRUE(parseMove(text.c_str(), move)) << text;
    return move;
}

inline std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The start position, or a FEN position, with the tables that making moves
// needs built as for a new game.
inline Position fromFen(const std::string& fen) {
    Position position;
    resetGame(position);
    if (fen.empty()) return position;
    FenCounters counters;
    if (const char* fault = parseFen(position, counters, fen.c_str()))
        ADD_FAILURE() << fen << ": " << fault;
    return position;
}

// A position reached by making each move of `moves` (coordinate text) on
// `start`, without touching the game record or the key history.
inline Position afterMoves(const std::string& moves, const std::string& fen = "") {
    Position position = fromFen(fen);
    for (const std::string& text : words(moves)) makeMove(position, moveOf(text));
    return position;
}

// The keys exactly as the engine has them at start-up: the generator
// starts as if seeded with 1.
inline void startUpKeys() {
    seedRandom(1);
    initKeys();
}

// Turns the game log off for the life of a test that plays moves into a game.
struct LogOff {
    bool saved = logEnabled;
    LogOff() { logEnabled = false; }
    ~LogOff() { logEnabled = saved; }
};

// Every field of two positions, with the first difference named.
inline ::testing::AssertionResult samePosition(const Position& a, const Position& b) {
    for (int square = 0; square < BOARD_SIZE; square++)
        if (a.board[square] != b.board[square])
            return ::testing::AssertionFailure()
                   << "board[" << square << "] " << int(a.board[square]) << " vs "
                   << int(b.board[square]);
    const struct {
        const char* name;
        int a, b;
    } fields[] = {
        {"sideToMove", a.sideToMove, b.sideToMove},
        {"pcsqScore", a.pcsqScore, b.pcsqScore},
        {"epSquare", a.epSquare, b.epSquare},
        {"castleLost", a.castleLost, b.castleLost},
        {"whiteKingSquare", a.whiteKingSquare, b.whiteKingSquare},
        {"blackKingSquare", a.blackKingSquare, b.blackKingSquare},
        {"whitePieceMaterial", a.whitePieceMaterial, b.whitePieceMaterial},
        {"blackPieceMaterial", a.blackPieceMaterial, b.blackPieceMaterial},
        {"gamePly", a.gamePly, b.gamePly},
    };
    for (const auto& field : fields)
        if (field.a != field.b)
            return ::testing::AssertionFailure()
                   << field.name << " " << field.a << " vs " << field.b;
    return ::testing::AssertionSuccess();
}

// The incremental fields against a full scan of the board.
// The position's square sets against its bytes, read square by square here.
inline ::testing::AssertionResult squareSetsMatchBoard(const Position& position) {
    SquareSets expected = {0, 0, 0, 0};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) {
            const int byte = position.board[SQ_A8 + 10 * rank + file];
            const uint64_t bit = 1ull << (8 * rank + file);
            if (byte != EMPTY) expected.occupied |= bit;
            if (byte & WHITE) expected.white |= bit;
            if (byte & BLACK) expected.black |= bit;
            if (byte == WHITE + PAWN || byte == BLACK + PAWN) expected.pawns |= bit;
        }
    const SquareSets& kept = position.sets;
    if (kept.occupied != expected.occupied || kept.white != expected.white ||
        kept.black != expected.black || kept.pawns != expected.pawns)
        return ::testing::AssertionFailure()
               << std::hex << "kept sets " << kept.occupied << " " << kept.white << " "
               << kept.black << " " << kept.pawns << "; the board's " << expected.occupied << " "
               << expected.white << " " << expected.black << " " << expected.pawns;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult fieldsMatchScan(const Position& position) {
    if (auto sets = squareSetsMatchBoard(position); !sets) return sets;
    int pcsq, whiteKing, blackKing, whiteMaterial, blackMaterial;
    scanFields(position, pcsq, whiteKing, blackKing, whiteMaterial, blackMaterial);
    if (pcsq != position.pcsqScore || whiteKing != position.whiteKingSquare ||
        blackKing != position.blackKingSquare || whiteMaterial != position.whitePieceMaterial ||
        blackMaterial != position.blackPieceMaterial)
        return ::testing::AssertionFailure()
               << "kept pcsq " << position.pcsqScore << " kings " << position.whiteKingSquare << ","
               << position.blackKingSquare << " material " << position.whitePieceMaterial << ","
               << position.blackPieceMaterial << "; scan pcsq " << pcsq << " kings " << whiteKing
               << "," << blackKing << " material " << whiteMaterial << "," << blackMaterial;
    return ::testing::AssertionSuccess();
}

inline std::vector<Move> generated(const Position& position, int capturesOnly = 0) {
    MoveList list;
    generateMoves(list, position, capturesOnly);
    return std::vector<Move>(list.moves, list.moves + list.count);
}

// Visits every pseudo-legal move of every position of the legal-move tree down
// to `depth`: visit(parent, move, child, legal). Only legal children are
// walked further.
template <class Visit>
void walkTree(const Position& position, int depth, Visit&& visit) {
    if (depth == 0) return;
    MoveList list;
    generateMoves(list, position, 0);
    for (int i = 0; i < list.count; i++) {
        Move move = list.moves[i];
        Position child = position;
        makeMove(child, move);
        bool legal = !kingInCheck(child, position.sideToMove);
        visit(position, move, child, legal);
        if (legal) walkTree(child, depth - 1, visit);
    }
}

// Leaves of the legal-move tree, the way the search sees it: every generated
// move made on a copy, dropped when it leaves the mover in check.
inline int64_t perft(const Position& position, int depth) {
    if (depth == 0) return 1;
    MoveList list;
    generateMoves(list, position, 0);
    int64_t leaves = 0;
    for (int i = 0; i < list.count; i++) {
        Position child = position;
        makeMove(child, list.moves[i]);
        if (!kingInCheck(child, position.sideToMove)) leaves += perft(child, depth - 1);
    }
    return leaves;
}

}  // namespace boardtests
