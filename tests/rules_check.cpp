/*
 * Works out legal chess moves the slow, plain way: it generates every move by the way the men
 * move, plays each on a copy of the board and keeps those that leave the mover's king unattacked.
 * Attack tests look outward from the square in question, and serve check, castling and that final
 * filter alike. Text lookup, repetition keys and perft all build on the resulting legal list. No
 * state is kept between calls; a position lives wholly in the Board passed in, and only fromFen
 * and makeMove change one.
 */
#include "rules_check.h"

#include <cstdlib>
#include <cstring>

#include "fen_fixtures.h"

namespace rules {

namespace {

int fileOf(int square) { return square % 8; }
int rankOf(int square) { return square / 8; }
// Offsets are applied to file and rank apart and tested here, since a bare square number would
// wrap: one step right of h4 (31) is 32, which is a5.
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
int sign(bool white) { return white ? 1 : -1; }

const int knightJumps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                               {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
const int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
const int straightLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int diagonalLines[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// The piece of colour `white` and kind `kind` stands at (file, rank).
bool holds(const Board& board, int file, int rank, bool white, int kind) {
    return onBoard(file, rank) && board.square[rank * 8 + file] == sign(white) * kind;
}

bool lineReaches(const Board& board, int file, int rank, const int (*lines)[2], bool white,
                 int slider) {
    // From the square, each line is followed over empty squares to the first man or the edge. Only
    // that first man can attack along it; holds answers false when the walk has left the board.
    for (int i = 0; i < 4; i++) {
        int f = file + lines[i][0], r = rank + lines[i][1];
        while (onBoard(f, r) && board.square[r * 8 + f] == 0) f += lines[i][0], r += lines[i][1];
        if (holds(board, f, r, white, slider) || holds(board, f, r, white, QUEEN)) return true;
    }
    return false;
}

// Whether a man of the colour `white` attacks the square.
bool attackedBy(const Board& board, int square, bool white) {
    int file = fileOf(square), rank = rankOf(square);
    for (auto& j : knightJumps)
        if (holds(board, file + j[0], rank + j[1], white, KNIGHT)) return true;
    for (auto& s : kingSteps)
        if (holds(board, file + s[0], rank + s[1], white, KING)) return true;
    int pawnRank = rank - sign(white);  // a white pawn strikes upwards, so it stands below
    // The pawn test runs backwards from the target: for e6 (file 4, rank 5) and White, pawnRank is
    // 4, so the pawns looked for stand on d5 and f5.
    if (holds(board, file - 1, pawnRank, white, PAWN) ||
        holds(board, file + 1, pawnRank, white, PAWN))
        return true;
    return lineReaches(board, file, rank, straightLines, white, ROOK) ||
           lineReaches(board, file, rank, diagonalLines, white, BISHOP);
}

int kingSquare(const Board& board, bool white) {
    for (int s = 0; s < 64; s++)
        if (board.square[s] == sign(white) * KING) return s;
    // A board without that king gives -1, which callers must test before using it as a square.
    return -1;
}

void addPawnMove(std::vector<Move>& moves, int from, int to) {
    if (rankOf(to) == 0 || rankOf(to) == 7) {
        // Both end ranks are tested without regard to colour, because a pawn moves one way only
        // and can arrive at no last rank but its own.
        for (int kind : {QUEEN, ROOK, BISHOP, KNIGHT}) moves.push_back({from, to, kind});
    } else {
        moves.push_back({from, to, 0});
    }
}

void pawnMoves(const Board& board, int from, std::vector<Move>& moves) {
    bool white = board.whiteToMove;
    int file = fileOf(from), rank = rankOf(from), ahead = rank + sign(white);
    if (!onBoard(file, ahead)) return;
    if (board.square[ahead * 8 + file] == 0) {
        addPawnMove(moves, from, ahead * 8 + file);
        // Nested in the test of the square ahead, so a pawn cannot jump over a man. The rank is
        // compared first, which keeps twoAhead on the board when the square is read.
        int home = white ? 1 : 6, twoAhead = ahead + sign(white);
        if (rank == home && board.square[twoAhead * 8 + file] == 0)
            moves.push_back({from, twoAhead * 8 + file, 0});
    }
    for (int df : {-1, 1}) {
        if (!onBoard(file + df, ahead)) continue;
        int to = ahead * 8 + file + df;
        int target = board.square[to];
        // The en-passant square is itself empty, so the test for an enemy man would miss it. With
        // no target, epTarget is -1 and matches no square.
        if ((target != 0 && (target > 0) != white) || to == board.epTarget)
            addPawnMove(moves, from, to);
    }
}

void stepMoves(const Board& board, int from, const int (*steps)[2], int count, bool slide,
               std::vector<Move>& moves) {
    bool white = board.whiteToMove;
    for (int i = 0; i < count; i++) {
        int f = fileOf(from) + steps[i][0], r = rankOf(from) + steps[i][1];
        while (onBoard(f, r)) {
            int target = board.square[r * 8 + f];
            // An own man blocks before the move is recorded, an enemy man only after it, so
            // captures are kept and nothing beyond them is reached.
            if (target != 0 && (target > 0) == white) break;
            moves.push_back({from, r * 8 + f, 0});
            if (target != 0 || !slide) break;
            f += steps[i][0], r += steps[i][1];
        }
    }
}

// Castling: rights kept, squares between king and rook empty, and the king
// neither in check nor passing over or landing on an attacked square.
void castlingMoves(const Board& board, std::vector<Move>& moves) {
    bool white = board.whiteToMove;
    int home = white ? 4 : 60;
    if (board.square[home] != sign(white) * KING || attackedBy(board, home, !white)) return;
    int kingSide = white ? 0 : 2, queenSide = kingSide + 1;
    const int8_t* sq = board.square;
    if (board.castling[kingSide] && sq[home + 3] == sign(white) * ROOK && sq[home + 1] == 0 &&
        sq[home + 2] == 0 && !attackedBy(board, home + 1, !white) &&
        !attackedBy(board, home + 2, !white))
        moves.push_back({home, home + 2, 0});
    // The b-file square must be empty for the rook to pass, but it may be attacked, since the king
    // does not cross it.
    if (board.castling[queenSide] && sq[home - 4] == sign(white) * ROOK && sq[home - 1] == 0 &&
        sq[home - 2] == 0 && sq[home - 3] == 0 && !attackedBy(board, home - 1, !white) &&
        !attackedBy(board, home - 2, !white))
        moves.push_back({home, home - 2, 0});
}

// These moves may still leave the mover's own king attacked; legalMoves sorts those out.
std::vector<Move> pseudoLegalMoves(const Board& board) {
    std::vector<Move> moves;
    bool white = board.whiteToMove;
    for (int from = 0; from < 64; from++) {
        int piece = board.square[from];
        if (piece == 0 || (piece > 0) != white) continue;
        switch (std::abs(piece)) {
        case PAWN: pawnMoves(board, from, moves); break;
        case KNIGHT: stepMoves(board, from, knightJumps, 8, false, moves); break;
        case BISHOP: stepMoves(board, from, diagonalLines, 4, true, moves); break;
        case ROOK: stepMoves(board, from, straightLines, 4, true, moves); break;
        case QUEEN:
            stepMoves(board, from, straightLines, 4, true, moves);
            stepMoves(board, from, diagonalLines, 4, true, moves);
            break;
        case KING: stepMoves(board, from, kingSteps, 8, false, moves); break;
        }
    }
    castlingMoves(board, moves);
    return moves;
}

// Called for both ends of a move: the start square covers a king or rook leaving home, the target
// square a rook captured there. Rights are only ever cleared.
void loseRightsAt(Board& board, int square) {
    if (square == 4) board.castling[0] = board.castling[1] = false;
    if (square == 7) board.castling[0] = false;
    if (square == 0) board.castling[1] = false;
    if (square == 60) board.castling[2] = board.castling[3] = false;
    if (square == 63) board.castling[2] = false;
    if (square == 56) board.castling[3] = false;
}

int pieceOfLetter(char c) {
    const char* letters = "pnbrqk";
    const char* hit = c ? strchr(letters, c | 32) : nullptr;
    if (!hit) return 0;
    // The letters stand in the order of Piece, so the index plus one is the kind: 'N' gives 2, 'n'
    // gives -2.
    int kind = static_cast<int>(hit - letters) + 1;
    return c >= 'a' ? -kind : kind;
}

std::string squareText(int square) {
    return {static_cast<char>('a' + fileOf(square)), static_cast<char>('1' + rankOf(square))};
}

}  // namespace

Board startBoard() {
    Board board;
    fromFen(board, fens::START);
    return board;
}

bool fromFen(Board& board, const std::string& fen) {
    // The board is overwritten from the start, so after a false return it holds only what was read
    // up to the fault.
    memset(&board, 0, sizeof board);
    board.epTarget = -1;
    size_t i = 0;
    int rank = 7, file = 0;
    for (; i < fen.size() && fen[i] != ' '; i++) {
        char c = fen[i];
        if (c == '/') {
            rank--, file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            int piece = pieceOfLetter(c);
            if (!piece || !onBoard(file, rank)) return false;
            board.square[rank * 8 + file++] = static_cast<int8_t>(piece);
        }
    }
    if (rank != 0 || i + 1 >= fen.size()) return false;
    board.whiteToMove = fen[++i] == 'w';
    i += 2;
    for (; i < fen.size() && fen[i] != ' '; i++) {
        const char* hit = strchr("KQkq", fen[i]);
        if (hit && fen[i]) board.castling[hit - "KQkq"] = true;
    }
    // A dash fails the letter test and leaves -1. "e3" gives (3 - 1) * 8 + 4 = 20.
    if (i + 2 < fen.size() && fen[i + 1] >= 'a' && fen[i + 1] <= 'h')
        board.epTarget = (fen[i + 2] - '1') * 8 + (fen[i + 1] - 'a');
    return true;
}

bool inCheck(const Board& board) {
    int king = kingSquare(board, board.whiteToMove);
    return king >= 0 && attackedBy(board, king, !board.whiteToMove);
}

void makeMove(Board& board, const Move& move) {
    int piece = board.square[move.from];
    bool white = piece > 0;
    int kind = std::abs(piece);
    // The captured pawn stands beside the mover, not on the target: e5 to d6 clears d5. This has
    // to come before epTarget is replaced below.
    if (kind == PAWN && move.to == board.epTarget)
        board.square[rankOf(move.from) * 8 + fileOf(move.to)] = 0;
    if (kind == KING && std::abs(move.to - move.from) == 2) {
        bool kingSide = move.to > move.from;
        int rookFrom = kingSide ? move.from + 3 : move.from - 4;
        int rookTo = kingSide ? move.from + 1 : move.from - 1;
        board.square[rookTo] = board.square[rookFrom];
        board.square[rookFrom] = 0;
    }
    board.square[move.to] =
        static_cast<int8_t>(move.promotion ? sign(white) * move.promotion : piece);
    board.square[move.from] = 0;
    loseRightsAt(board, move.from);
    loseRightsAt(board, move.to);
    // The midpoint of a double step: e2e4 goes from 12 to 28 and gives 20, e3. It is set whether
    // or not a pawn can capture there.
    board.epTarget =
        kind == PAWN && std::abs(move.to - move.from) == 16 ? (move.from + move.to) / 2 : -1;
    board.whiteToMove = !board.whiteToMove;
}

std::vector<Move> legalMoves(const Board& board) {
    std::vector<Move> legal;
    for (const Move& move : pseudoLegalMoves(board)) {
        Board after = board;
        makeMove(after, move);
        // makeMove has passed the turn in the copy, so the mover's colour is taken from the
        // untouched board. Without a king no move counts as legal.
        int king = kingSquare(after, board.whiteToMove);
        if (king >= 0 && !attackedBy(after, king, !board.whiteToMove)) legal.push_back(move);
    }
    return legal;
}

std::string moveText(const Move& move) {
    std::string text = squareText(move.from) + squareText(move.to);
    if (move.promotion) text += " nbrq"[move.promotion - 1];
    return text;
}

bool findMove(const Board& board, const std::string& text, Move& move) {
    if (text.size() < 4) return false;
    std::string wanted = text;
    for (const Move& m : legalMoves(board)) {
        std::string name = moveText(m);
        // "e7e8" finds the queen promotion "e7e8q", while a knight has to be asked for as "e7e8n".
        if (name == wanted ||
            (wanted.size() == 4 && m.promotion == QUEEN && name.substr(0, 4) == wanted)) {
            move = m;
            return true;
        }
    }
    return false;
}

std::string repetitionKey(const Board& board) {
    std::string key(reinterpret_cast<const char*>(board.square), 64);
    key += board.whiteToMove ? 'w' : 'b';
    for (bool right : board.castling) key += right ? '1' : '0';
    int ep = -1;
    // After e2e4 from the start position epTarget is 20, but no black pawn can take there, so the
    // key ends in -1 and equals that of the same position reached without the double step.
    for (const Move& m : legalMoves(board))
        if (m.to == board.epTarget && std::abs(board.square[m.from]) == PAWN) ep = m.to;
    key += std::to_string(ep);
    return key;
}

uint64_t perft(const Board& board, int depth) {
    std::vector<Move> moves = legalMoves(board);
    // At depth 1 the legal moves are the leaves, so they are counted without being played; depth 0
    // counts the position itself as one.
    if (depth <= 1) return depth == 1 ? moves.size() : 1;
    uint64_t leaves = 0;
    for (const Move& move : moves) {
        Board after = board;
        makeMove(after, move);
        leaves += perft(after, depth - 1);
    }
    return leaves;
}

}  // namespace rules
