/*
 * Turns FEN text into a Position and back. Reading splits the text into words and passes them
 * field by field through readers that return nullptr or a fixed fault text, and the first fault
 * ends the work. The order matters: castling and en passant are checked against the board already
 * placed, and en passant also against the side to move. The derived fields are computed last, from
 * the finished board. Writing goes through the same six fields and the same table of castling
 * rights.
 */
#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/attack.h"
#include "board/eval.h"
#include "board/notation.h"

constexpr int FEN_FIELDS = 6;

// The text's words, at most one beyond the six: enough to tell that there is
// text after the counters.
static int splitFields(const char* text, Word fields[FEN_FIELDS + 1]) {
    // A negative count becomes seven, the same as one word too many, so readFields still reports a
    // fault in the first six fields before it complains of extra text.
    int count = splitWords(text, fields, FEN_FIELDS + 1);
    return count < 0 ? FEN_FIELDS + 1 : count;
}

static int pieceByteOf(char c) {
    static const char whites[] = "PNBRQK";
    static const char blacks[] = "pnbrqk";
    // strchr also finds a string's closing zero, which would otherwise pass as a piece of kind 6.
    if (!c) return -1;
    // The offset in the string is the kind, so the letters must stay in the order of the kind
    // constants: N is at offset 1 and gives WHITE + 1.
    if (const char* hit = strchr(whites, c)) return WHITE + static_cast<int>(hit - whites);
    if (const char* hit = strchr(blacks, c)) return BLACK + static_cast<int>(hit - blacks);
    return -1;
}

static char letterOf(int piece) {
    int kind = piece & 7;
    // The mask lets kinds up to 7 through, but the strings have letters for 0 to 5 only.
    if (kind > KING) return '?';
    return (piece & WHITE ? "PNBRQK" : "pnbrqk")[kind];
}

static const char* rankFault(int rank) {
    // The empty entry at 0 lets the rank serve as the index. Static strings let the caller keep
    // the returned pointer.
    static const char* const faults[9] = {"",
                                          "rank 1 does not hold eight squares",
                                          "rank 2 does not hold eight squares",
                                          "rank 3 does not hold eight squares",
                                          "rank 4 does not hold eight squares",
                                          "rank 5 does not hold eight squares",
                                          "rank 6 does not hold eight squares",
                                          "rank 7 does not hold eight squares",
                                          "rank 8 does not hold eight squares"};
    return faults[rank];
}

// The board field, rank 8 first, on a board whose playable squares are empty.
static const char* placePieces(Position& position, const Word& field) {
    int rank = 8, file = 1;  // the square the next letter fills
    // A full rank leaves file at 9. For "4P3" it goes from 1 to 5, the pawn fills file 5 and moves
    // it to 6, and the 3 brings it to 9.
    for (int i = 0; i < field.length; i++) {
        char c = field.text[i];
        if (c == '/') {
            if (file != 9) return rankFault(rank);
            if (rank == 1) return "the board holds more than eight ranks";
            rank--;
            file = 1;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 9) return rankFault(rank);
        } else {
            int piece = pieceByteOf(c);
            if (piece < 0) return "unknown piece letter on the board";
            // Checked before the write, so that a ninth piece never lands beside the board.
            if (file > 8) return rankFault(rank);
            position.board[squareAt(file++, rank)] = static_cast<uint8_t>(piece);
        }
    }
    // No slash follows the last rank, so its width is checked here.
    if (file != 9) return rankFault(rank);
    if (rank != 1) return "the board holds fewer than eight ranks";
    return nullptr;
}

// One king a side, and no pawn where no pawn can stand.
static const char* checkMen(const Position& position) {
    // Exactly one king a side is required because Position has a single king square for each, and
    // scanFields would keep the last king it met.
    int whiteKings = 0, blackKings = 0;
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++) {
        int piece = position.board[square];
        if (piece == WHITE + KING) whiteKings++;
        if (piece == BLACK + KING) blackKings++;
        if ((piece == WHITE + PAWN || piece == BLACK + PAWN) && isBackRank(square))
            return "pawn on the first or last rank";
    }
    if (whiteKings == 0) return "white has no king";
    if (blackKings == 0) return "black has no king";
    if (whiteKings > 1) return "more than one white king";
    if (blackKings > 1) return "more than one black king";
    return nullptr;
}

// One castling right: its letter, the castleLost bit that is set when it is gone, and the men that
// must stand at home for it. Reading and writing share the table, whose order is the order of the
// letters written.
struct CastleRight {
    char letter;
    int lostBit;
    int king, kingSquare;
    int rook, rookSquare;
};

// In the order the castling field names them.
static const CastleRight castleRights[4] = {
    {'K', CASTLE_WHITE_KINGSIDE, WHITE + KING, SQ_E1, WHITE + ROOK, SQ_H1},
    {'Q', CASTLE_WHITE_QUEENSIDE, WHITE + KING, SQ_E1, WHITE + ROOK, SQ_A1},
    {'k', CASTLE_BLACK_KINGSIDE, BLACK + KING, SQ_E8, BLACK + ROOK, SQ_H8},
    {'q', CASTLE_BLACK_QUEENSIDE, BLACK + KING, SQ_E8, BLACK + ROOK, SQ_A8},
};

static const CastleRight* castleRightOf(char letter) {
    for (const CastleRight& right : castleRights)
        if (right.letter == letter) return &right;
    return nullptr;
}

static const char* readCastling(Position& position, const Word& field) {
    // Start with every right lost and let each letter clear its bit. A bit found clear therefore
    // means that the letter came before.
    position.castleLost = CASTLE_ALL_LOST;
    if (wordIs(field, "-")) return nullptr;
    for (int i = 0; i < field.length; i++) {
        const CastleRight* right = castleRightOf(field.text[i]);
        if (!right) return "castling field is neither - nor letters from KQkq";
        if (!(position.castleLost & right->lostBit)) return "castling letter given twice";
        if (position.board[right->kingSquare] != right->king ||
            position.board[right->rookSquare] != right->rook)
            return "castling right without king and rook on their squares";
        position.castleLost &= ~right->lostBit;
    }
    return nullptr;
}

// The square passed over stands behind the pawn of the side not to move, on
// its third rank, and it and the pawn's start square are empty.
static const char* readEnPassant(Position& position, const Word& field) {
    position.epSquare = 0;
    if (wordIs(field, "-")) return nullptr;
    if (field.length != 2 || !isFileLetter(field.text[0]) || !isRankDigit(field.text[1]))
        return "en-passant field is neither - nor a square";
    int square = squareNamed(field.text[0], field.text[1]);
    int rank = rankOf(square);
    bool whiteMoved = position.sideToMove == BLACK;
    // After e2-e4 black is to move and the field names e3, square 75: the pawn is at 75 - 10 = 65
    // (e4) and its start square at 75 + 10 = 85 (e2).
    int forward = whiteMoved ? -10 : 10;  // from the square passed over to the pawn
    int pawn = whiteMoved ? WHITE + PAWN : BLACK + PAWN;
    // The rank is tested first, which keeps both neighbours ten away on playable squares.
    if (rank != (whiteMoved ? 3 : 6) || position.board[square] != EMPTY ||
        position.board[square - forward] != EMPTY || position.board[square + forward] != pawn)
        return "en-passant square without a pawn that has just moved two squares";
    position.epSquare = square;
    return nullptr;
}

// A missing counter takes `missing`.
static const char* readCounter(const Word* field, int missing, int& value) {
    value = missing;
    if (!field) return nullptr;
    const char* digits = field->text;
    int length = field->length;
    bool negative = digits[0] == '-';
    // The sign is set aside until the digits are checked, so "-5" is reported as negative but "-"
    // and "-x" as no numbers.
    if (negative) digits++, length--;
    if (length == 0) return "counters are not numbers";
    for (int i = 0; i < length; i++)
        if (digits[i] < '0' || digits[i] > '9') return "counters are not numbers";
    if (negative) return "a counter is negative";
    // Nine digits reach 999999999, which fits a 32-bit int; ten might overflow it. Leading zeros
    // count towards the length.
    if (length > 9) return "a counter is too large";
    value = 0;
    for (int i = 0; i < length; i++) value = 10 * value + (digits[i] - '0');
    return nullptr;
}

static const char* readCounters(FenCounters& counters, const Word fields[], int count) {
    // The count decides which words exist: with four fields both counters take their defaults,
    // with five only the full-move number does.
    const char* fault = readCounter(count > 4 ? &fields[4] : nullptr, 0, counters.halfmoveClock);
    if (!fault) fault = readCounter(count > 5 ? &fields[5] : nullptr, 1, counters.fullmoveNumber);
    if (!fault && counters.fullmoveNumber < 1) fault = "full-move number below 1";
    return fault;
}

static void clearBoard(Position& position) {
    // The copy supplies the border squares that board walks rely on; the loop then empties just
    // the playable ones.
    memcpy(position.board, initialBoard, sizeof position.board);
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++)
        if (position.board[square] != OFFBOARD) position.board[square] = EMPTY;
}

static const char* readFields(Position& position, FenCounters& counters, const Word fields[],
                              int count) {
    if (count < 1) return "no board";
    if (const char* fault = placePieces(position, fields[0])) return fault;
    if (const char* fault = checkMen(position)) return fault;
    if (count < 2) return "no side to move";
    if (wordIs(fields[1], "w"))
        position.sideToMove = WHITE;
    else if (wordIs(fields[1], "b"))
        position.sideToMove = BLACK;
    else
        return "side to move is neither w nor b";
    if (count < 3) return "no castling field";
    if (const char* fault = readCastling(position, fields[2])) return fault;
    if (count < 4) return "no en-passant field";
    if (const char* fault = readEnPassant(position, fields[3])) return fault;
    if (const char* fault = readCounters(counters, fields, count)) return fault;
    if (count > FEN_FIELDS) return "unexpected text after the counters";
    // The check test below starts from the king squares set here and finds sliders through the
    // square sets, so both steps must come before it. pcsqScore needs the piece-square table,
    // which parseFen has built by now.
    scanFields(position, position.pcsqScore, position.whiteKingSquare, position.blackKingSquare,
               position.whitePieceMaterial, position.blackPieceMaterial);
    fillSquareSets(position);
    if (kingInCheck(position, position.sideToMove ^ COLOUR_SWAP))
        return "the side not to move is in check";
    return nullptr;
}

// All reading is done on local copies, and the caller's objects are assigned only after the last
// check. The table is built even when the text is then refused, and a null text is read as an
// empty one.
const char* parseFen(Position& position, FenCounters& counters, const char* text) {
    buildPieceSquareTable();
    Word fields[FEN_FIELDS + 1];
    int count = splitFields(text ? text : "", fields);
    Position parsed{};
    FenCounters parsedCounters{};
    clearBoard(parsed);
    if (const char* fault = readFields(parsed, parsedCounters, fields, count)) return fault;
    position = parsed;
    counters = parsedCounters;
    return nullptr;
}

// Only the board is read, so the outputs may be fields of the same position, as in readFields. The
// score is from white's side, leaves out the phase rows of the kings, and a missing king gives
// square 0.
void scanFields(const Position& position, int& pcsqScore, int& whiteKing, int& blackKing,
                int& whiteMaterial, int& blackMaterial) {
    pcsqScore = whiteMaterial = blackMaterial = 0;
    whiteKing = blackKing = 0;
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++) {
        int piece = position.board[square];
        if (piece == EMPTY || piece == OFFBOARD) continue;
        pcsqScore += pstEntry(piece, square);
        if (piece & WHITE) whiteMaterial += pieceMaterial[piece & 7];
        if (piece & BLACK) blackMaterial += pieceMaterial[piece & 7];
        if (piece == WHITE + KING) whiteKing = square;
        if (piece == BLACK + KING) blackKing = square;
    }
}

// The board field: runs of empty squares as digits, rank 8 first.
static int formatBoard(const Position& position, char* text) {
    int length = 0;
    for (int rank = 8; rank >= 1; rank--) {
        int empty = 0;
        for (int file = 1; file <= 8; file++) {
            int piece = position.board[squareAt(file, rank)];
            if (piece == EMPTY) {
                empty++;
                continue;
            }
            if (empty) text[length++] = static_cast<char>('0' + empty);
            empty = 0;
            text[length++] = letterOf(piece);
        }
        // A run that reaches the h-file has no piece after it to write it out. An empty rank gives
        // "8".
        if (empty) text[length++] = static_cast<char>('0' + empty);
        if (rank > 1) text[length++] = '/';
    }
    // No closing zero is written here or by the next two helpers; formatFen goes on at the
    // returned length and its snprintf ends the string.
    return length;
}

static int formatCastling(const Position& position, char* text) {
    int length = 0;
    for (const CastleRight& right : castleRights)
        if (!(position.castleLost & right.lostBit)) text[length++] = right.letter;
    // The field may not be empty, or the words after it would shift by one when read.
    if (!length) text[length++] = '-';
    return length;
}

static int formatEnPassant(const Position& position, char* text) {
    if (!position.epSquare) {
        text[0] = '-';
        return 1;
    }
    writeSquare(position.epSquare, text);
    return 2;
}

void formatFen(const Position& position, const FenCounters& counters, char* text, int size) {
    if (size <= 0) return;
    char fen[128];  // board 71, other fields and two ten-digit counters well under the rest
    int length = formatBoard(position, fen);
    fen[length++] = ' ';
    fen[length++] = position.sideToMove == BLACK ? 'b' : 'w';
    fen[length++] = ' ';
    length += formatCastling(position, fen + length);
    fen[length++] = ' ';
    length += formatEnPassant(position, fen + length);
    snprintf(fen + length, sizeof fen - length, " %d %d", counters.halfmoveClock,
             counters.fullmoveNumber);
    // A short buffer gets a cut but still terminated text.
    snprintf(text, static_cast<size_t>(size), "%s", fen);
}
