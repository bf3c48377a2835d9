// A referee for the tests: the laws of chess on a plain 8 x 8 board, written
// apart from the engine's own generator so that each can check the other.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rules {

// Pieces: positive white, negative black; 0 is an empty square.
enum Piece : int8_t { PAWN = 1, KNIGHT, BISHOP, ROOK, QUEEN, KING };

struct Board {
    int8_t square[64];  // rank * 8 + file, rank 0 = rank 1, file 0 = a
    bool whiteToMove;
    bool castling[4];  // white king side, white queen side, black king side, black queen side
    int epTarget;      // the square a pawn just passed over with a double step, or -1
};

struct Move {
    int from, to;
    int promotion;  // the promoted kind (KNIGHT .. QUEEN), 0 when none
};

Board startBoard();
// False when the text is not a position in Forsyth-Edwards notation.
bool fromFen(Board& board, const std::string& fen);

std::vector<Move> legalMoves(const Board& board);
bool inCheck(const Board& board);
// Makes a move known to be legal.
void makeMove(Board& board, const Move& move);

// Coordinate text: e2e4, e7e8q, e7e8n.
std::string moveText(const Move& move);
// The legal move that the text names, a pawn reaching the last rank without
// a letter being a queen. False when the text names no legal move.
bool findMove(const Board& board, const std::string& text, Move& move);

// What the repetition rule compares: men, side to move, castling rights and
// an en-passant capture that can really be made.
std::string repetitionKey(const Board& board);

uint64_t perft(const Board& board, int depth);

}  // namespace rules
