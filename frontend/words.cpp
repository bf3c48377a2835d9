/*
 * Picks the first word and decimal figures out of a command line, keeping no state between calls.
 */
#include "frontend/words.h"

#include <climits>

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void commandWord(const char* line, char* word, int size) {
    while (isBlank(*line)) line++;
    int length = 0;
    while (*line && !isBlank(*line) && length < size - 1) word[length++] = *line++;
    if (*line && !isBlank(*line)) length = 0;  // longer than any command: matches none
    word[length] = '\0';
}

bool readNumber(const char*& text, int& value) {
    const char* p = text;
    while (isBlank(*p)) p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (*p < '0' || *p > '9') return false;
    long long figure = 0;
    // Once past INT_MAX, further digits are consumed but not added, so the figure stays below 22
    // billion and cannot overflow.
    for (; *p >= '0' && *p <= '9'; p++)
        if (figure <= INT_MAX) figure = figure * 10 + (*p - '0');
    if (negative) figure = -figure;
    value = figure > INT_MAX ? INT_MAX : figure < INT_MIN ? INT_MIN : static_cast<int>(figure);
    // A failed read returns earlier, leaving both `text` and `value` untouched.
    text = p;
    return true;
}
