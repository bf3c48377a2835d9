/*
 * Turns command text into words, numbers and squares, and squares, promotion fields and mate
 * scores back into what a GUI expects. The word functions build on firstWord, which yields
 * pointers into the caller's line rather than copies, so that line must outlive its words. The
 * number readers report failure by returning false and leave the output value untouched; those
 * taking a text cursor move it only on success.
 */
#include "board/notation.h"

#include <climits>
#include <cstring>

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Stops at the terminator too, since isBlank does not count it as blank.
const char* skipBlanks(const char* text) {
    while (isBlank(*text)) text++;
    return text;
}

const char* firstWord(const char* text, Word& word) {
    const char* p = skipBlanks(text);
    word.text = p;
    while (*p && !isBlank(*p)) p++;
    word.length = static_cast<int>(p - word.text);
    return p;
}

int splitWords(const char* line, Word* words, int most) {
    int count = 0;
    Word word;
    for (const char* p = firstWord(line, word); word.length > 0; p = firstWord(p, word)) {
        // Fails only once a further word is found, so exactly `most` words still succeed; by then
        // the array is already full.
        if (count == most) return -1;
        words[count++] = word;
    }
    return count;
}

bool wordIs(const Word& word, const char* text) {
    return static_cast<size_t>(word.length) == strlen(text) &&
           memcmp(word.text, text, word.length) == 0;
}

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    // Equal only if both texts ended together; a mere prefix fails here.
    return *a == *b;
}

void commandWord(const char* line, char* text, int size) {
    Word word;
    firstWord(line, word);
    // Strictly less than `size`, which leaves a byte for the terminator.
    int length = word.length < size ? word.length : 0;
    memcpy(text, word.text, length);
    text[length] = '\0';
}

bool readNumber(const char*& text, int& value) {
    const char* p = skipBlanks(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (*p < '0' || *p > '9') return false;
    long long figure = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (figure <= INT_MAX) figure = figure * 10 + (*p - '0');
    if (negative) figure = -figure;
    value = figure > INT_MAX ? INT_MAX : figure < INT_MIN ? INT_MIN : static_cast<int>(figure);
    text = p;
    return true;
}

bool readFigure(const Word& word, int64_t most, int64_t& value) {
    const char* p = word.text;
    const char* end = p + word.length;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) p++;
    if (p == end) return false;
    int64_t figure = 0;
    for (; p < end; p++) {
        if (*p < '0' || *p > '9') return false;
        // With `most` 100, "250" grows 2, 25, 250 and is then cut to 100.
        if (figure < most) figure = figure * 10 + (*p - '0');
    }
    if (figure > most) figure = most;
    value = negative ? -figure : figure;
    return true;
}

// For "1.5" and a unit of 1000000, whole is 1, fraction 5 and scale 10, giving 1500000. Digits on
// either side of the point suffice, so ".5" and "5." pass but "." does not.
bool readDecimal(const char*& text, int64_t unit, int64_t& value) {
    const int64_t FINEST = 1000000;  // digits past a millionth of the unit are dropped
    const char* p = skipBlanks(text);
    int64_t whole = 0, fraction = 0, scale = 1;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; p++, digits = true)
        if (whole < INT_MAX) whole = whole * 10 + (*p - '0');
    if (*p == '.') {
        for (p++; *p >= '0' && *p <= '9'; p++, digits = true)
            if (scale < FINEST) fraction = fraction * 10 + (*p - '0'), scale *= 10;
    }
    if (!digits) return false;
    value = whole * unit + fraction * unit / scale;
    text = p;
    return true;
}

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }
int squareNamed(char file, char rank) { return squareAt(file - 'a' + 1, rank - '0'); }

void writeSquare(int square, char* text) {
    text[0] = static_cast<char>('a' + fileOf(square) - 1);
    text[1] = static_cast<char>('0' + rankOf(square));
}

bool startsWithMove(const char* text) {
    // The checks run left to right and stop at the first mismatch, so a short text is not read
    // past its terminator.
    return isFileLetter(text[0]) && isRankDigit(text[1]) && isFileLetter(text[2]) &&
           isRankDigit(text[3]);
}

int promotionFieldOf(char letter) {
    // Setting bit 32 folds capitals onto small letters.
    switch (letter | 32) {
    case 'n': return 0;
    case 'b': return 1;
    case 'r': return 2;
    case 'q': return PROMOTE_QUEEN;
    default: return -1;
    }
}

char promotionLetter(int field) { return "nbrq"[field & 3]; }

bool isMateScore(int score) { return score > MATE_THRESHOLD || score < -MATE_THRESHOLD; }

int mateInMoves(int score) {
    // Plies become moves, rounded up: 19997 is 3 plies away, so (3 + 1) / 2 = 2; -19998 gives -1.
    return score > 0 ? (MATE_SCORE - score + 1) / 2 : -((MATE_SCORE + score + 1) / 2);
}
