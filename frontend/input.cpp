#include "frontend/input.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

static FILE* source;
static bool threaded;

// Shared with the reader thread, which may still wait in read() while the
// process exits: made once and never destroyed.
struct LineQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
};
static LineQueue& queue = *new LineQueue;
static std::mutex& queueLock = queue.lock;
static std::deque<std::string>& waiting = queue.lines;

static void push(std::string line) {
    std::lock_guard<std::mutex> hold(queueLock);
    waiting.push_back(std::move(line));
    queue.arrived.notify_one();
}

// Cuts the bytes read into lines: a newline ends one, and so does the read
// limit, so a longer line comes out in pieces, as fgets gives it.
static void cutLines(std::string& pending, const char* bytes, ssize_t count) {
    for (ssize_t i = 0; i < count; i++) {
        pending.push_back(bytes[i]);
        if (bytes[i] == '\n' || static_cast<int>(pending.size()) == LINE_BUFFER - 1) {
            push(pending);
            pending.clear();
        }
    }
}

// The last, unfinished line, then the end of input.
static void endLines(std::string& pending) {
    if (!pending.empty()) push(pending);
    pending.clear();
    std::lock_guard<std::mutex> hold(queueLock);
    queue.ended = true;
    queue.arrived.notify_one();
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
    source = input;
    if (!input) {  // lines come through pushInput, perhaps some already
        threaded = true;
        return;
    }
    waiting.clear();
    queue.ended = false;
    int descriptor = fileno(input);
    threaded = descriptor >= 0;
    if (threaded) std::thread(readLines, descriptor).detach();
}

// A memory stream's next line, read now; false at its end.
static bool readNow() {
    char line[LINE_BUFFER];
    if (!fgets(line, sizeof line, source)) return false;
    // fgets stops at the buffer's end or a newline; a NUL inside ends the text.
    waiting.push_back(line);
    return true;
}

static void copyOut(const std::string& text, char* line) {
    size_t length = strnlen(text.c_str(), LINE_BUFFER - 1);
    memcpy(line, text.c_str(), length);
    line[length] = '\0';
}

bool takeLine(char* line) {
    std::unique_lock<std::mutex> hold(queueLock);
    if (threaded)
        queue.arrived.wait(hold, [] { return !waiting.empty() || queue.ended; });
    else if (waiting.empty())
        readNow();
    if (waiting.empty()) return false;
    copyOut(waiting.front(), line);
    waiting.pop_front();
    return true;
}

bool peekLine(char* line) {
    std::lock_guard<std::mutex> hold(queueLock);
    if (waiting.empty() && !threaded) readNow();
    if (waiting.empty()) return false;
    copyOut(waiting.front(), line);
    return true;
}

void dropLine() {
    std::lock_guard<std::mutex> hold(queueLock);
    if (!waiting.empty()) waiting.pop_front();
}

bool inputEnded() {
    std::lock_guard<std::mutex> hold(queueLock);
    if (waiting.empty() && !threaded && !readNow()) return true;
    return waiting.empty() && queue.ended;
}

// Bytes pushed from outside, cut into lines as the reader thread cuts them.
static std::string pushedPending;

void pushInput(const char* bytes, int count) { cutLines(pushedPending, bytes, count); }

void endPushedInput() { endLines(pushedPending); }
