// Input pushed from outside the process, as a page's worker or the node
// launcher gives it: cut into lines as a pipe's bytes are, whatever the pieces.
#include <gtest/gtest.h>

#include <string>

#include "frontend/input.h"

namespace {

static void push(const std::string& text) { pushInput(text.data(), static_cast<int>(text.size())); }

TEST(PushedInput, LinesWholeOrInPiecesThenTheEnd) {
    push("uci\nis");  // pushed before the start: still taken
    startInput(nullptr);
    push("ready\n");
    push("go infinite\nst");
    char line[LINE_BUFFER];
    ASSERT_TRUE(takeLine(line));
    EXPECT_STREQ(line, "uci\n");
    ASSERT_EQ(peekWholeLine(0, line, sizeof line), 1);
    EXPECT_STREQ(line, "isready\n");
    dropPieces(0, 1);
    ASSERT_TRUE(takeLine(line));
    EXPECT_STREQ(line, "go infinite\n");
    EXPECT_EQ(peekWholeLine(0, line, sizeof line), 0);  // "st" waits for the rest of its line
    EXPECT_FALSE(inputEnded());
    push("op");
    endPushedInput();  // the unfinished last line still comes
    ASSERT_TRUE(takeLine(line));
    EXPECT_STREQ(line, "stop");
    EXPECT_TRUE(inputEnded());
    EXPECT_FALSE(takeLine(line));
}

}  // namespace
