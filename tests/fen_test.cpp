// Positions from FEN and back, and moves judged legal from their text. The
// perft cases (perft_test.cpp) run from FEN too, through the same parser.
#include "board/fen.h"
#include "board/legalmove.h"
#include "board_fixtures.h"
#include "rules_check.h"

namespace {

using namespace boardtests;

std::string formatted(const Position& position, const FenCounters& counters) {
    char text[128];
    formatFen(position, counters, text, sizeof text);
    return text;
}

// The referee's reading of the same text: men, side, rights, en passant.
::testing::AssertionResult sameAsReferee(const Position& position, const std::string& fen) {
    rules::Board board;
    if (!rules::fromFen(board, fen)) return ::testing::AssertionFailure() << "referee refused it";
    for (int rank = 1; rank <= 8; rank++)
        for (int file = 1; file <= 8; file++) {
            int piece = position.board[10 * (10 - rank) + file];
            int expected = piece == EMPTY ? 0 : ((piece & 7) + 1) * (piece & WHITE ? 1 : -1);
            if (board.square[(rank - 1) * 8 + file - 1] != expected)
                return ::testing::AssertionFailure() << "file " << file << " rank " << rank;
        }
    const int lostBits[4] = {CASTLE_WHITE_KINGSIDE, CASTLE_WHITE_QUEENSIDE, CASTLE_BLACK_KINGSIDE,
                             CASTLE_BLACK_QUEENSIDE};
    for (int i = 0; i < 4; i++)
        if (board.castling[i] == bool(position.castleLost & lostBits[i]))
            return ::testing::AssertionFailure() << "castling right " << i;
    int ep = position.epSquare ? (9 - position.epSquare / 10) * 8 + position.epSquare % 10 - 1 : -1;
    if (board.whiteToMove != (position.sideToMove == WHITE) || board.epTarget != ep)
        return ::testing::AssertionFailure() << "side or en passant";
    return ::testing::AssertionSuccess();
}

// Read and written back: the same text, or the canonical one given. Every
// field agrees with a full scan and with the referee's reading.
TEST(Fen, GoodTextsComeBackAsTheyWereRead) {
    const struct {
        const char* text;
        const char* canonical;
    } cases[] = {
        {fens::START, nullptr},
        {fens::PERFT_POSITION_2, nullptr},
        {fens::PERFT_POSITION_3, nullptr},
        {fens::PERFT_POSITION_4, nullptr},
        {fens::PERFT_POSITION_4_MIRRORED, nullptr},
        {fens::PERFT_POSITION_5, nullptr},
        {fens::PERFT_POSITION_6, nullptr},
        {fens::EN_PASSANT_C6, nullptr},
        {fens::BLACK_MATED, nullptr},
        {fens::ONE_LEGAL_MOVE, nullptr},  // the side to move may be in check
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 99 250", nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", nullptr},
        {" \t"
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w   KQkq -\n",
         fens::START},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 1"},
        {"rnbqkbnr/pppppppp/44/8/8/71/PPPPPPPP/RNBQKBNR w qkQK - 0 1", fens::START},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Position position;
        FenCounters counters;
        ASSERT_EQ(parseFen(position, counters, c.text), nullptr);
        EXPECT_EQ(formatted(position, counters), c.canonical ? c.canonical : c.text);
        EXPECT_TRUE(fieldsMatchScan(position));
        EXPECT_TRUE(sameAsReferee(position, c.canonical ? c.canonical : c.text));
        EXPECT_EQ(position.gamePly, 0);
    }
    // A short buffer takes what fits and its terminator.
    Position start = fromFen("");
    char text[9];
    formatFen(start, FenCounters{0, 1}, text, sizeof text);
    EXPECT_STREQ(text, "rnbqkbnr");
}

// Each kind of fault, refused with its reason; the position and the counters
// are left as they were, byte for byte.
TEST(Fen, BadTextsAreRefusedWithTheirReasonAndChangeNothing) {
    const std::string men = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR";
    const char* const noEight = "the board holds fewer than eight ranks";
    const char* const castling = "castling right without king and rook on their squares";
    const char* const noPassedPawn =
        "en-passant square without a pawn that has just moved two squares";
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "no board"},
        {"  \n", "no board"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP", noEight},
        {men + "/8 w - - 0 1", "the board holds more than eight ranks"},
        {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
         "rank 7 does not hold eight squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP/RNBQKBNR w - - 0 1",
         "rank 2 does not hold eight squares"},
        {"rnbqkbnr/pppppppp/8/8/8/54/PPPPPPPP/RNBQKBNR w - - 0 1",
         "rank 3 does not hold eight squares"},
        {"rnbqkbnr/pppppppp/8/8/4x3/8/PPPPPPPP/RNBQKBNR w - - 0 1",
         "unknown piece letter on the board"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1", "white has no king"},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "black has no king"},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "more than one white king"},
        {"k3k3/8/8/8/8/8/8/4K3 w - - 0 1", "more than one black king"},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "pawn on the first or last rank"},
        {"4k3/8/8/8/8/8/8/4K2p w - - 0 1", "pawn on the first or last rank"},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "pawn on the first or last rank"},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "pawn on the first or last rank"},
        {men, "no side to move"},
        {men + " W KQkq - 0 1", "side to move is neither w nor b"},
        {men + " white KQkq - 0 1", "side to move is neither w nor b"},
        {men + " w", "no castling field"},
        {men + " w KQxq - 0 1", "castling field is neither - nor letters from KQkq"},
        {men + " w KQkqK - 0 1", "castling letter given twice"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1", castling},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w Q - 0 1", castling},
        {"1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w q - 0 1", castling},
        {men + " w KQkq", "no en-passant field"},
        {afterE4 + " b KQkq e9 0 1", "en-passant field is neither - nor a square"},
        {afterE4 + " b KQkq e3e 0 1", "en-passant field is neither - nor a square"},
        // The square passed over on the wrong rank, for the wrong side, with
        // no pawn in front, with a man on it or on the pawn's start square.
        {afterE4 + " b KQkq e4 0 1", noPassedPawn},
        {afterE4 + " w KQkq e3 0 1", noPassedPawn},
        {afterE4 + " b KQkq d3 0 1", noPassedPawn},
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", noPassedPawn},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPBPPP/RNBQK1NR b KQkq e3 0 1", noPassedPawn},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", nullptr},  // black's: good
        {"rnbqkbnr/pppppppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", noPassedPawn},
        {men + " w KQkq - x 1", "counters are not numbers"},
        {men + " w KQkq - 0 1x", "counters are not numbers"},
        {men + " w KQkq - - 1", "counters are not numbers"},
        {men + " w KQkq - -3 1", "a counter is negative"},
        {men + " w KQkq - 0 1234567890", "a counter is too large"},
        {men + " w KQkq - 0 0", "full-move number below 1"},
        {men + " w KQkq - 0 1 e2e4", "unexpected text after the counters"},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "the side not to move is in check"},
        {"8/8/8/8/8/8/4k3/4K3 b - - 0 1", "the side not to move is in check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Position position = fromFen(fens::PERFT_POSITION_2), before = position;
        FenCounters counters{7, 42}, countersBefore = counters;
        EXPECT_STREQ(parseFen(position, counters, c.text.c_str()), c.reason);
        if (!c.reason) continue;
        EXPECT_EQ(memcmp(&position, &before, sizeof position), 0);
        EXPECT_EQ(memcmp(&counters, &countersBefore, sizeof counters), 0);
    }
    Position position = fromFen(""), before = position;
    FenCounters counters{3, 4};
    EXPECT_STREQ(parseFen(position, counters, nullptr), "no board");
    EXPECT_EQ(memcmp(&position, &before, sizeof position), 0);
}

// Every position along game trees, written out and read back, is the same
// position: the en-passant square the engine keeps after every double push
// and the rights it keeps both read back as they were.
TEST(Fen, PositionsAlongTreesSurviveTheRoundTrip) {
    for (const auto& s : fens::TREE_STARTS) {
        Position root = fromFen(s.fen);
        walkTree(root, s.depth, [&](const Position&, Move move, const Position& child, bool legal) {
            if (!legal || ::testing::Test::HasFailure()) return;
            const FenCounters counters{12, 34};
            const std::string text = formatted(child, counters);
            Position read;
            FenCounters readCounters;
            const char* reason = parseFen(read, readCounters, text.c_str());
            ASSERT_EQ(reason, nullptr) << text << ": " << reason;
            read.gamePly = child.gamePly;
            ASSERT_TRUE(samePosition(read, child)) << moveText(move) << ": " << text;
            ASSERT_EQ(readCounters.halfmoveClock, 12);
            ASSERT_EQ(readCounters.fullmoveNumber, 34);
        });
    }
}

// The word for a move text as the game record takes it: from, to and the
// promotion field (a queen's when no piece is named).
Move wordOf(const std::string& text) {
    int field = PROMOTE_QUEEN;
    if (text.size() > 4) field = std::string("nbrq").find(text[4] | 32);
    return makeMoveWord(squareOf(text.substr(0, 2)), squareOf(text.substr(2, 2)), field);
}

// Whether the referee can read the text as the engine does: four squares'
// characters and a lower-case promotion letter, nothing else.
bool refereeReads(const std::string& text) {
    if (text.size() != 4 && (text.size() != 5 || !strchr("nbrq", text[4]))) return false;
    return text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8' && text[2] >= 'a' &&
           text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
}

TEST(LegalMove, FromText) {
    const char* const promotion = "3r4/4P3/8/8/8/8/8/K6k w - - 0 1";
    const char* const blackPromotion = "k7/8/8/8/8/8/3p4/K7 b - - 0 1";
    const char* const pinned = "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1";
    const char* const enPassantPinned = "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1";
    const struct {
        const char* fen;
        const char* text;
        const char* legal;
    } cases[] = {
        // Ordinary moves, and moves that are not the side to move's or
        // not moves at all; what ends the token.
        {"", "e2e4", "e2e4"},
        {"", "g1f3", "g1f3"},
        {"", "e2e4 and more", "e2e4"},
        {"", "e2e4\n", "e2e4"},
        {"", "e2e4\r\n", "e2e4"},
        {"", "e2e5", ""},
        {"", "e7e5", ""},
        {"", "e2e2", ""},
        {"", "e3e4", ""},
        {"", "e2e4x", ""},
        {"", "e2e4q", ""},  // a promotion letter on a move that promotes nothing
        {"", "e2e4n", ""},
        {"", "e1g1", ""},
        // Unreadable text.
        {"", "", ""},
        {"", "e2e", ""},
        {"", "E2E4", ""},
        {"", "e2-e4", ""},
        {"", "i2i4", ""},
        {"", "e0e4", ""},
        {"", " e2e4", ""},
        // Promotions: a queen without a letter, each piece by its letter in
        // either case, nothing else.
        {promotion, "e7e8", "e7e8q"},
        {promotion, "e7e8q", "e7e8q"},
        {promotion, "e7e8Q", "e7e8q"},
        {promotion, "e7e8n", "e7e8n"},
        {promotion, "e7e8N", "e7e8n"},
        {promotion, "e7e8b", "e7e8b"},
        {promotion, "e7e8r", "e7e8r"},
        {promotion, "e7d8n", "e7d8n"},
        {promotion, "e7e8k", ""},
        {promotion, "e7e8p", ""},
        {promotion, "e7e8qq", ""},
        {promotion, "e7f8n", ""},
        {blackPromotion, "d2d1r", "d2d1r"},
        {blackPromotion, "d2d1", "d2d1q"},
        // Castling: the king's two-square move, not through or into check,
        // not out of it.
        {fens::ROOKS_AT_HOME, "e1g1", "e1g1"},
        {fens::ROOKS_AT_HOME, "e1c1", "e1c1"},
        {fens::ROOKS_AT_HOME, "e1h1", ""},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", ""},  // through f1
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1c1", "e1c1"},
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", "e1g1", ""},      // into check on g1
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "e1c1", "e1c1"},  // b1 may be attacked
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", "e1c1", ""},      // out of check
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1c1", ""},         // the right is gone
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8"},
        // En passant, and one that would uncover the king.
        {fens::EN_PASSANT_C6, "d5c6", "d5c6"},
        {fens::EN_PASSANT_C6, "d5e6", ""},
        {enPassantPinned, "e5d6", ""},
        {enPassantPinned, "e5e6", "e5e6"},
        // A pinned piece moves along its pin only; a king in check must
        // get out of it.
        {pinned, "e2d3", ""},
        {pinned, "e1d1", "e1d1"},
        {"4k3/4r3/8/8/8/8/4Q3/4K3 w - - 0 1", "e2e7", "e2e7"},
        {"4k3/4r3/8/8/8/8/4Q3/4K3 w - - 0 1", "e2d2", ""},
        {fens::ONE_LEGAL_MOVE, "a1b2", "a1b2"},
        {fens::ONE_LEGAL_MOVE, "a1b1", ""},
        {fens::ONE_LEGAL_MOVE, "a1a2", ""},
        {fens::BLACK_MATED, "h8g8", ""},
        {fens::BLACK_MATED, "h8g7", ""},
    };
    for (const auto& c : cases) {
        const std::string fen = *c.fen ? c.fen : fens::START;
        SCOPED_TRACE(fen + " " + c.text);
        Position position = fromFen(fen), before = position;
        Move move = legalMoveFromText(position, c.text);
        EXPECT_EQ(move, *c.legal ? wordOf(c.legal) : 0);
        EXPECT_EQ(memcmp(&position, &before, sizeof position), 0);
        if (!refereeReads(c.text)) continue;
        rules::Board board;
        ASSERT_TRUE(rules::fromFen(board, fen));
        rules::Move found;
        EXPECT_EQ(rules::findMove(board, c.text, found), *c.legal != 0);
    }
    EXPECT_EQ(legalMoveFromText(fromFen(""), nullptr), 0);
}

// Along game trees, the moves the referee finds legal are exactly those
// that the text of each names: every one is read as its own word, and there
// are as many legal moves as the referee finds, under-promotions included.
TEST(LegalMove, AgreesWithTheRefereeAlongTrees) {
    std::vector<fens::TreeStart> starts(std::begin(fens::TREE_STARTS), std::end(fens::TREE_STARTS));
    starts.push_back({fens::BLACK_MATED, 1});
    starts.push_back({fens::BLACK_STALEMATED, 1});
    for (const auto& s : starts) {
        Position root = fromFen(s.fen);
        auto check = [&](const Position& position) {
            const std::string text = formatted(position, FenCounters{0, 1});
            rules::Board board;
            ASSERT_TRUE(rules::fromFen(board, text));
            const std::vector<rules::Move> legal = rules::legalMoves(board);
            ASSERT_EQ(legalMoveCount(position), static_cast<int>(legal.size())) << text;
            for (const rules::Move& m : legal) {
                const std::string name = rules::moveText(m);
                ASSERT_EQ(legalMoveFromText(position, name.c_str()), wordOf(name))
                    << text << " " << name;
            }
        };
        check(root);
        walkTree(root, s.depth - 1, [&](const Position&, Move, const Position& child, bool legal) {
            if (legal && !::testing::Test::HasFailure()) check(child);
        });
    }
    EXPECT_EQ(legalMoveCount(fromFen(fens::BLACK_MATED)), 0);
    EXPECT_EQ(legalMoveCount(fromFen(fens::BLACK_STALEMATED)), 0);
}

}  // namespace
