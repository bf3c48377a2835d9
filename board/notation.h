// Reading and writing what the engine and its GUIs say to each other: words
// and figures of a command line, squares and moves in coordinate text,
// promotion letters, the board's geometry and mates counted in moves.
#pragma once
#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------------------
// The mailbox's geometry: files a..h are columns 1..8, ranks 8..1 rows 2..9.

constexpr int BOARD_COLUMNS = 10;

// File and rank counted 1..8.
constexpr int squareAt(int file, int rank) { return BOARD_COLUMNS * (10 - rank) + file; }
constexpr int fileOf(int square) { return square % BOARD_COLUMNS; }
constexpr int rankOf(int square) { return 10 - square / BOARD_COLUMNS; }
// Rank 8 or rank 1: where a pawn promotes.
constexpr bool isBackRank(int square) { return square < SQ_A8 + 8 || square >= SQ_A1; }

// ---------------------------------------------------------------------------
// Words and figures.

// Blank, tab, line end or another white-space character, as scanf skips them.
bool isBlank(char c);
const char* skipBlanks(const char* text);

// A word of a line: where it starts and how long it is.
struct Word {
    const char* text;
    int length;
};

// The first word of `text` (length 0 when there is none); returns what follows it.
const char* firstWord(const char* text, Word& word);
// The words of `line` into `words`; -1 when it holds more than `most`.
int splitWords(const char* line, Word* words, int most);
bool wordIs(const Word& word, const char* text);
// Whether two texts are the same but for the case of their letters.
bool sameNameIgnoringCase(const char* a, const char* b);
// The line's first word copied into `text` (`size` bytes); a word that does
// not fit is none (it matches no command).
void commandWord(const char* line, char* text, int size);

// A decimal int at `*text` as scanf's %d reads it, white space first; a
// figure beyond int saturates. Moves `text` past it; false when none stands there.
bool readNumber(const char*& text, int& value);
// A whole word as a decimal figure with an optional sign, held within `most`
// in size; false when the word is anything else.
bool readFigure(const Word& word, int64_t most, int64_t& value);
// A non-negative figure with an optional fraction ("1.5"), in units of `unit`
// (a second of microseconds, say); false when none stands at `*text`.
bool readDecimal(const char*& text, int64_t unit, int64_t& value);

// ---------------------------------------------------------------------------
// Squares and moves.

bool isFileLetter(char c);
bool isRankDigit(char c);
// The square of a file letter and rank digit, both checked already.
int squareNamed(char file, char rank);
// "e4": two characters, no terminator.
void writeSquare(int square, char* text);
// Whether `text` begins with four characters of a coordinate move, e2e4.
bool startsWithMove(const char* text);
// The promotion field a letter names (n, b, r, q in either case), or -1.
int promotionFieldOf(char letter);
char promotionLetter(int field);

// Room for a move's text with its promotion letter and the terminator.
constexpr int MOVE_TEXT = 6;

// ---------------------------------------------------------------------------
// Mates.

// Whether a score stands for a mate, and in how many moves: N when mating in
// N, -N when mated in N (0 when mated already).
bool isMateScore(int score);
int mateInMoves(int score);
