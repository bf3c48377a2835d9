#include "frontend/input.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// A piece of a line, and whether the line ends with it.
struct Piece {
    std::string text;
    bool endsLine;
};

// The process's one input. Its queue is shared with the reader thread, which
// may still wait in read() while the process exits: made once and never
// destroyed.
struct InputReader {
    FILE* source;
    bool threaded;
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Piece> waiting;
    bool ended = false;
    std::string pushedPending;  // bytes pushed from outside, not yet a whole piece
    std::string wholeLine;      // the last line taken whole
};
static InputReader& reader = *new InputReader;

static void push(const std::string& text, bool endsLine) {
    std::lock_guard<std::mutex> hold(reader.lock);
    reader.waiting.push_back({text, endsLine});
    reader.arrived.notify_one();
}

// Cuts the bytes read into pieces: a newline ends one, and so does the read
// limit, so a longer line comes out in pieces, as fgets gives it.
static void cutLines(std::string& pending, const char* bytes, ssize_t count) {
    for (ssize_t i = 0; i < count; i++) {
        pending.push_back(bytes[i]);
        if (bytes[i] == '\n' || static_cast<int>(pending.size()) == LINE_BUFFER - 1) {
            push(pending, bytes[i] == '\n');
            pending.clear();
        }
    }
}

// The last, unfinished line, which ends there, then the end of input.
static void endLines(std::string& pending) {
    std::lock_guard<std::mutex> hold(reader.lock);
    if (!pending.empty()) reader.waiting.push_back({pending, true});
    if (!reader.waiting.empty()) reader.waiting.back().endsLine = true;
    pending.clear();
    reader.ended = true;
    reader.arrived.notify_one();
}

// Reads the descriptor itself, not through stdio, so that no stdio lock is
// held while it waits and the process can exit around it.
static void readLines(int descriptor) {
    std::string pending;
    char bytes[4096];
    for (;;) {
        ssize_t got = read(descriptor, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        cutLines(pending, bytes, got);
    }
    endLines(pending);
}

void startInput(FILE* input) {
    reader.source = input;
    if (!input) {  // lines come through pushInput, perhaps some already
        reader.threaded = true;
        return;
    }
    reader.waiting.clear();
    reader.ended = false;
    int descriptor = fileno(input);
    reader.threaded = descriptor >= 0;
    if (reader.threaded) std::thread(readLines, descriptor).detach();
}

// A memory stream's next piece, read now; false at its end.
static bool readNow() {
    char line[LINE_BUFFER];
    if (reader.ended || !fgets(line, sizeof line, reader.source)) {
        reader.ended = true;
        return false;
    }
    // fgets stops at the buffer's end or a newline; a NUL inside ends the text.
    size_t length = strlen(line);
    bool full = length == static_cast<size_t>(LINE_BUFFER - 1) && line[length - 1] != '\n';
    reader.waiting.push_back({line, !full});
    return true;
}

static void copyOut(const std::string& text, char* line) {
    size_t length = strnlen(text.c_str(), LINE_BUFFER - 1);
    memcpy(line, text.c_str(), length);
    line[length] = '\0';
}

bool takeLine(char* line) {
    std::unique_lock<std::mutex> hold(reader.lock);
    if (reader.threaded)
        reader.arrived.wait(hold, [] { return !reader.waiting.empty() || reader.ended; });
    else if (reader.waiting.empty())
        readNow();
    if (reader.waiting.empty()) return false;
    copyOut(reader.waiting.front().text, line);
    reader.waiting.pop_front();
    return true;
}

// Whether a piece waits, reading a memory stream on to it; false at the end
// of input.
static bool pieceComes(std::unique_lock<std::mutex>& hold) {
    if (reader.threaded)
        reader.arrived.wait(hold, [] { return !reader.waiting.empty() || reader.ended; });
    else if (reader.waiting.empty())
        readNow();
    return !reader.waiting.empty();
}

// Each piece is taken as it comes, so that a line of any length holds no
// more than its first LONGEST_LINE - 1 characters; the input's end ends an
// unfinished line.
const char* takeWholeLine(bool& cut) {
    std::unique_lock<std::mutex> hold(reader.lock);
    std::string& line = reader.wholeLine;
    line.clear();
    cut = false;
    for (bool begun = false;; begun = true) {
        if (!pieceComes(hold)) return begun ? line.c_str() : nullptr;
        const Piece& piece = reader.waiting.front();
        size_t length = strnlen(piece.text.c_str(), LINE_BUFFER - 1);
        size_t room = LONGEST_LINE - 1 - line.size();
        cut = cut || length > room;
        line.append(piece.text.c_str(), length < room ? length : room);
        bool ends = piece.endsLine;
        reader.waiting.pop_front();
        if (ends) return line.c_str();
    }
}

// Whether the piece at `index` is there, reading a memory stream on to it.
static bool pieceWaits(size_t index) {
    while (!reader.threaded && reader.waiting.size() <= index)
        if (!readNow()) break;
    return index < reader.waiting.size();
}

int peekWholeLine(int index, char* text, int size) {
    std::lock_guard<std::mutex> hold(reader.lock);
    int length = 0;
    for (size_t i = index; pieceWaits(i); i++) {
        const Piece& piece = reader.waiting[i];
        size_t room = static_cast<size_t>(size - 1 - length);
        size_t part = strnlen(piece.text.c_str(), room);
        memcpy(text + length, piece.text.c_str(), part);
        length += static_cast<int>(part);
        text[length] = '\0';
        // A memory stream's last piece ends its line even without a line end.
        if (piece.endsLine || (!reader.threaded && reader.ended && i + 1 == reader.waiting.size() &&
                               !pieceWaits(i + 1)))
            return static_cast<int>(i - index + 1);
    }
    return 0;
}

void dropPieces(int index, int pieces) {
    std::lock_guard<std::mutex> hold(reader.lock);
    if (index < 0 || static_cast<size_t>(index) >= reader.waiting.size()) return;
    auto first = reader.waiting.begin() + index;
    size_t count = reader.waiting.size() - index < static_cast<size_t>(pieces)
                       ? reader.waiting.size() - index
                       : pieces;
    reader.waiting.erase(first, first + count);
}

bool inputEnded() {
    std::lock_guard<std::mutex> hold(reader.lock);
    if (reader.waiting.empty() && !reader.threaded && !readNow()) return true;
    return reader.waiting.empty() && reader.ended;
}

bool inputClosed() {
    std::lock_guard<std::mutex> hold(reader.lock);
    return reader.ended;
}

// Bytes pushed from outside, cut into lines as the reader thread cuts them.
void pushInput(const char* bytes, int count) { cutLines(reader.pushedPending, bytes, count); }

void endPushedInput() { endLines(reader.pushedPending); }
