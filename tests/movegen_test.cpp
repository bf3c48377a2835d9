// Move generation (order, keys, castling conditions, captures-only mode,
// capacity) and the attack tests.
#include <algorithm>

#include "board/eval.h"
#include "board_fixtures.h"

namespace {

using namespace boardtests;

// "e2e4:200 ...": the generated moves of the side to move, in list order,
// with their ordering keys; only those from `from` when it is given.
std::string listed(const Position& position, int capturesOnly, const std::string& from = "") {
    std::string out;
    for (Move move : generated(position, capturesOnly)) {
        if (!from.empty() && moveFrom(move) != squareOf(from)) continue;
        if (!out.empty()) out += ' ';
        out += moveText(move) + ":" + std::to_string(move >> 16);
    }
    return out;
}

std::string quiet(const std::string& moves) {
    std::string out;
    for (const std::string& m : words(moves)) {
        if (!out.empty()) out += ' ';
        out += m + ":200";
    }
    return out;
}

TEST(GenerateMoves, StartPositionOrder) {
    Position start = fromFen("");
    EXPECT_EQ(listed(start, 0), quiet("a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 "
                                      "g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3"));
    for (Move move : generated(start)) EXPECT_EQ(movePromotion(move), PROMOTE_QUEEN);
    start.sideToMove = BLACK;
    EXPECT_EQ(listed(start, 0), quiet("b8a6 b8c6 g8f6 g8h6 a7a6 a7a5 b7b6 b7b5 c7c6 c7c5 d7d6 d7d5 "
                                      "e7e6 e7e5 f7f6 f7f5 g7g6 g7g5 h7h6 h7h5"));
    EXPECT_EQ(listed(start, 1), "");
}

struct GenerationCase {
    const char* name;
    const char* fen;
    const char* from;         // only this square's moves; empty: all
    std::string all;          // the full list
    std::string captures;     // the captures-only list
    const char* before = "";  // moves made first, to reach a position no FEN may give
};

const GenerationCase generationCases[] = {
    // Pawns: push, double push, first and second diagonal; promotion keys.
    {"promotionPushAndCaptures", "r1n5/1P6/8/8/8/8/8/K6k w - - 0 1", "b7",
     "b7b8:300 b7c8:528 b7a8:722", "b7b8:300 b7c8:528 b7a8:722"},
    {"promotionPushBlocked", "rnn5/1P6/8/8/8/8/8/K6k w - - 0 1", "b7", "b7c8:528 b7a8:722",
     "b7c8:528 b7a8:722"},
    {"blackPromotion", "k7/8/8/8/8/8/6p1/K4B1N b - - 0 1", "g2", "g2g1:300 g2f1:530 g2h1:528",
     "g2g1:300 g2f1:530 g2h1:528"},
    {"enPassantOnD6", "k7/8/8/3pPp2/8/8/8/K7 w - d6 0 1", "e5", "e5e6:200 e5d6:300", "e5d6:300"},
    {"enPassantOnF6", "k7/8/8/3pPp2/8/8/8/K7 w - f6 0 1", "e5", "e5e6:200 e5f6:300", "e5f6:300"},
    {"doublePush", "k7/8/8/8/8/8/4P3/K7 w - - 0 1", "e2", "e2e3:200 e2e4:200", ""},
    {"doublePushBlocked", "k7/8/8/8/4n3/8/4P3/K7 w - - 0 1", "e2", "e2e3:200", ""},
    {"pushBlocked", "k7/8/8/8/8/3pn3/4P3/K7 w - - 0 1", "e2", "e2d3:300", "e2d3:300"},
    {"blackPawn", "k7/4p3/3N1B2/8/8/8/8/K7 b - - 0 1", "e7", "e7e6:200 e7e5:200 e7d6:528 e7f6:530",
     "e7d6:528 e7f6:530"},
    // Pieces: table order of steps, nearest square first, the capture last.
    {"knight", "8/8/8/8/3N4/8/8/K6k w - - 0 1", "d4",
     quiet("d4c6 d4e6 d4b5 d4f5 d4b3 d4f3 d4c2 d4e2"), ""},
    {"bishop", "1K6/8/8/8/3B4/7k/8/8 w - - 0 1", "d4",
     quiet("d4c3 d4b2 d4a1 d4e5 d4f6 d4g7 d4h8 d4c5 d4b6 d4a7 d4e3 d4f2 d4g1"), ""},
    {"rook", "8/8/8/8/3R4/8/8/K6k w - - 0 1", "d4",
     quiet("d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 d4d5 d4d6 d4d7 d4d8 d4d3 d4d2 d4d1"), ""},
    {"queen", "8/8/8/8/3Q4/7k/8/7K w - - 0 1", "d4",
     quiet("d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 d4c3 d4b2 d4a1 d4e5 d4f6 d4g7 d4h8 d4d5 d4d6 d4d7 "
           "d4d8 d4d3 d4d2 d4d1 d4c5 d4b6 d4a7 d4e3 d4f2 d4g1"),
     ""},
    {"queenBlocked", "8/8/3P1p2/8/3Q4/7k/8/7K w - - 0 1", "d4",
     "d4e4:200 d4f4:200 d4g4:200 d4h4:200 d4c4:200 d4b4:200 d4a4:200 d4c3:200 d4b2:200 d4a1:200 "
     "d4e5:200 d4f6:300 d4d5:200 d4d3:200 d4d2:200 d4d1:200 d4c5:200 d4b6:200 d4a7:200 d4e3:200 "
     "d4f2:200 d4g1:200",
     "d4f6:300"},
    // Only an illegal move offers a king: black's walks into the knight.
    {"kingCaptureKey", "8/8/8/8/8/4k3/8/4N2K b - - 0 1", "e1",
     "e1d3:200 e1f3:5200 e1c2:200 e1g2:200", "e1f3:5200", "e3f3"},
    {"kingStepsThenCastling", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1",
     quiet("e1f1 e1d1 e1f2 e1e2 e1d2 e1c1 e1g1"), ""},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const GenerationCase& c, std::ostream* out) { *out << c.name; }

class Generation : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(Generation, OrderAndKeys) {
    const GenerationCase& c = GetParam();
    Position position = afterMoves(c.before, c.fen);
    EXPECT_EQ(listed(position, 0, c.from), c.all);
    EXPECT_EQ(listed(position, 1, c.from), c.captures);
}

INSTANTIATE_TEST_SUITE_P(Cases, Generation, ::testing::ValuesIn(generationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The castling moves generated, by what stands around the king.
TEST(GenerateMoves, CastlingConditions) {
    const struct {
        const char* fen;
        const char* castlings;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},
        {"4k3/8/b7/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},        // f1 attacked
        {"4k3/8/8/8/8/4n3/8/R3K2R w KQ - 0 1", ""},           // d1 and f1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},        // d1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},  // b1 may be attacked
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},  // so may c1 and g1:
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1 e1g1"},  // the legality test rejects them
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/Rn2K2R w KQ - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R1B1K2R w KQ - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R2QK2R w KQ - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", "e1c1"},
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1c1"},
        {"4rk2/8/8/8/8/8/8/R3K2R w KQ - 0 1", ""},  // in check
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", "e1g1"},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", ""},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8 e8g8"},
        {"r3k2r/2P5/8/8/8/8/8/4K3 b kq - 0 1", "e8g8"},  // d8 attacked by the pawn
        {"r3k2r/1N6/8/8/8/8/8/4K3 b kq - 0 1", "e8g8"},  // and by the knight
        {"r3k2r/6P1/8/8/8/8/8/4K3 b kq - 0 1", "e8c8"},  // f8 attacked
        {"r3k2r/4P3/8/8/8/8/8/4K3 b kq - 0 1", ""},      // d8 and f8 attacked, no check
        {"r3k2r/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQ - 0 1", ""},
    };
    for (const auto& c : cases) {
        Position position = fromFen(c.fen);
        std::string castlings;
        for (Move move : generated(position)) {
            int from = moveFrom(move), to = moveTo(move);
            if ((position.board[from] & 7) != KING || (to - from != 2 && from - to != 2)) continue;
            EXPECT_EQ(move >> 16, 200);
            if (!castlings.empty()) castlings += ' ';
            castlings += moveText(move);
        }
        EXPECT_EQ(castlings, c.castlings) << c.fen;
        for (Move move : generated(position, 1)) EXPECT_NE(move >> 16, 200) << c.fen;
    }
}

// Whether `attacker` attacks `target`, worked out from the geometry of every
// piece of that colour rather than by looking outward from the target.
bool attackedByScan(const Position& p, int target, int attacker) {
    const int tf = target % 10, tr = target / 10;
    for (int s = 21; s <= 98; s++) {
        const int piece = p.board[s];
        if (!isPlayable(s) || !(piece & attacker) || s == target) continue;
        const int df = tf - s % 10, dr = tr - s / 10;  // dr > 0: toward rank 1
        const int adf = std::abs(df), adr = std::abs(dr);
        const int kind = piece & 7;
        if (kind == PAWN) {
            if (adf == 1 && dr == (attacker == WHITE ? -1 : 1)) return true;
        } else if (kind == KNIGHT) {
            if (adf * adr == 2) return true;
        } else if (kind == KING) {
            if (std::max(adf, adr) == 1) return true;
        } else {
            const bool straight = df == 0 || dr == 0, diagonal = adf == adr;
            if (!(straight && kind != BISHOP) && !(diagonal && kind != ROOK)) continue;
            const int step = 10 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0));
            int x = s + step;
            while (x != target && p.board[x] == EMPTY) x += step;
            if (x == target) return true;
        }
    }
    return false;
}

// The search's scored list: each generated word with the move's piece-square
// gain for the mover added into its key, worked out here move by move.
std::vector<Move> scoredByHand(const Position& p, int capturesOnly) {
    std::vector<Move> moves = generated(p, capturesOnly);
    for (Move& move : moves) {
        const int piece = p.board[moveFrom(move)];
        const uint32_t term =
            static_cast<uint32_t>(pstEntry(piece, moveTo(move)) - pstEntry(piece, moveFrom(move)))
            << 16;
        const uint32_t word = static_cast<uint32_t>(move);
        move = static_cast<Move>(p.sideToMove == WHITE ? word + term : word - term);
    }
    return moves;
}

std::vector<Move> scoredGenerated(const Position& p, int capturesOnly) {
    MoveList list;
    generateScoredMoves(list, p, capturesOnly);
    return std::vector<Move>(list.moves, list.moves + list.count);
}

// The order in which the search tries a list: the highest ordering key
// first, the earliest on ties.
std::vector<Move> triedOrder(std::vector<Move> moves) {
    std::vector<Move> order;
    while (!moves.empty()) {
        auto best = moves.begin();
        for (auto m = moves.begin(); m != moves.end(); ++m)
            if (((*m >> 16) & 0x3FFF) > ((*best >> 16) & 0x3FFF)) best = m;
        order.push_back(*best);
        moves.erase(best);
    }
    return order;
}

// Along the legal-move trees of varied positions, a node that tries its
// captures first and generates its quiet moves after them tries every move
// in the order of the whole list, out of check and in it.
TEST(GenerateMoves, CapturesFirstKeepTheOrder) {
    for (const auto& s : fens::TREE_STARTS) {
        walkTree(fromFen(s.fen), s.depth,
                 [&](const Position&, Move, const Position& p, bool legal) {
                     if (!legal || ::testing::Test::HasFailure()) return;
                     MoveList list;
                     ASSERT_TRUE(generateScoredCapturesFirst(list, p));
                     std::vector<Move> split = triedOrder({list.moves, list.moves + list.count});
                     generateScoredQuiets(list, p, kingInCheck(p, p.sideToMove));
                     for (Move m : triedOrder({list.moves, list.moves + list.count}))
                         split.push_back(m);
                     ASSERT_EQ(split, triedOrder(scoredGenerated(p, 0))) << s.fen;
                     generateAllScoredMoves(list, p, kingInCheck(p, p.sideToMove));
                     ASSERT_EQ(std::vector<Move>(list.moves, list.moves + list.count),
                               scoredGenerated(p, 0));
                 });
    }
    MoveList list;
    Position ring = fromFen("QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/kQQQQQQK b - - 0 1");
    ring.sideToMove = WHITE;
    EXPECT_FALSE(generateScoredCapturesFirst(list, ring));
}

// Along the legal-move trees of varied positions: captures-only mode yields
// exactly the non-quiet moves of the full list in the same order, every word
// carries the queen field, the scored lists are the plain ones with the
// piece-square gain added, and the attack test agrees with the scan above on
// every square for both colours.
TEST(GenerateMoves, CapturesOnlyAndAttacksAlongTrees) {
    for (const auto& s : fens::TREE_STARTS) {
        walkTree(fromFen(s.fen), s.depth,
                 [&](const Position&, Move, const Position& p, bool legal) {
                     if (!legal || ::testing::Test::HasFailure()) return;
                     std::vector<Move> all = generated(p), captures = generated(p, 1), expected;
                     for (Move move : all) {
                         ASSERT_EQ(movePromotion(move), PROMOTE_QUEEN);
                         ASSERT_LE(p.board[moveFrom(move)] ^ p.sideToMove, KING);
                         if (move >> 16 != 200) expected.push_back(move);
                     }
                     ASSERT_EQ(captures, expected) << s.fen;
                     ASSERT_EQ(scoredGenerated(p, 0), scoredByHand(p, 0)) << s.fen;
                     ASSERT_EQ(scoredGenerated(p, 1), scoredByHand(p, 1)) << s.fen;
                     for (int square = 21; square <= 98; square++) {
                         if (!isPlayable(square)) continue;
                         for (int colour : {WHITE, BLACK})
                             ASSERT_EQ(squareAttacked(p, square, colour),
                                       attackedByScan(p, square, colour))
                                 << s.fen << " square " << square << " colour " << colour;
                     }
                 });
    }
}

// A ring of promoted queens offers 280 pseudo-legal moves: the list takes the
// first 256 in generation order and writes nothing past its end (the fields
// that follow the moves would show it). Black's king stands attacked, which
// only an illegal black move leaves: set up with black to move, then white
// is given the move.
TEST(GenerateMoves, MoreMovesThanTheListHolds) {
    Position ring = fromFen("QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/kQQQQQQK b - - 0 1");
    ring.sideToMove = WHITE;
    // Steps as (file, rank) changes, in the engine's table order.
    const int queen[8][2] = {{1, 0}, {-1, 0}, {-1, -1}, {1, 1}, {0, 1}, {0, -1}, {-1, 1}, {1, -1}};
    const int king[8][2] = {{1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    std::vector<Move> expected;
    for (int rank = 8; rank >= 1; rank--)
        for (int file = 1; file <= 8; file++) {
            int from = 10 * (10 - rank) + file, piece = ring.board[from];
            if (!(piece & WHITE)) continue;
            const int(*steps)[2] = piece == WHITE + QUEEN ? queen : king;
            for (int i = 0; i < 8; i++) {
                const int* d = steps[i];
                for (int f = file + d[0], r = rank + d[1]; f >= 1 && f <= 8 && r >= 1 && r <= 8;
                     f += d[0], r += d[1]) {
                    int to = 10 * (10 - r) + f, target = ring.board[to];
                    if (target & WHITE) break;
                    int key = target == EMPTY ? 200 : 200 + pieceValue[target & 7];
                    expected.push_back(makeMoveWord(from, to, PROMOTE_QUEEN) + (key << 16));
                    if (target != EMPTY || piece == WHITE + KING) break;
                }
            }
        }
    ASSERT_EQ(expected.size(), 280u);
    MoveList list;
    generateMoves(list, ring, 0);
    EXPECT_EQ(list.count, MAX_MOVES);
    EXPECT_EQ(list.capturesOnly, 0);
    EXPECT_EQ(list.sourcePosition, &ring);
    EXPECT_TRUE(std::equal(list.moves, list.moves + MAX_MOVES, expected.begin()));
}

// The attack test on the squares around a king, through blockers and at
// the edge of the board.
TEST(SquareAttacked, Cases) {
    // The black king walks next to the white one: each is in check from the
    // other, as only an illegal move leaves them.
    const char* const kingsApart = "8/8/8/8/8/3k4/8/4K3 b - - 0 1";
    const struct {
        const char* fen;
        const char* square;
        int attacker;
        bool attacked;
        const char* before = "";  // moves made first
    } cases[] = {
        {"4k3/8/8/8/8/3n4/8/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/8/8/2n5/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/8/8/6n1/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/8/4n3/8/4K3 w - - 0 1", "e1", BLACK, false},
        {"4k3/8/8/8/8/4n3/8/4K3 w - - 0 1", "d1", BLACK, true},
        {"4k3/8/8/8/8/4n3/8/4K3 w - - 0 1", "f1", BLACK, true},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1", BLACK, false},
        {"4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", "e8", WHITE, true},
        {"4k3/5P2/8/8/8/8/8/4K3 b - - 0 1", "e8", WHITE, true},
        {"4k3/4P3/8/8/8/8/8/4K3 b - - 0 1", "e8", WHITE, false},
        {"4k3/4P3/8/8/8/8/8/4K3 b - - 0 1", "d8", WHITE, true},
        {"4k3/4P3/8/8/8/8/8/4K3 b - - 0 1", "f8", WHITE, true},
        {"4r2k/8/8/8/8/8/8/4K3 w - - 0 1", "e1", BLACK, true},
        {"4r2k/8/8/4P3/8/8/8/4K3 w - - 0 1", "e1", BLACK, false},
        {"4r2k/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1", BLACK, false},
        {"4k3/8/8/8/7q/8/8/4K3 w - - 0 1", "e1", BLACK, true},
        {"4k3/8/8/8/7q/6P1/8/4K3 w - - 0 1", "e1", BLACK, false},
        {"4k3/8/8/8/7q/8/5p2/4K3 w - - 0 1", "e1", BLACK, true},  // the pawn itself attacks
        {"4k3/8/8/8/7q/8/5n2/4K3 w - - 0 1", "e1", BLACK, false},
        {kingsApart, "e1", BLACK, true, "d3e2"},
        {kingsApart, "e2", WHITE, true, "d3e2"},
        {"4k3/8/b7/8/8/8/8/4K3 w - - 0 1", "f1", BLACK, true},
        {"4k3/8/b7/8/2P5/8/8/4K3 w - - 0 1", "f1", BLACK, false},
        {"7k/2P5/8/8/8/8/8/K7 w - - 0 1", "b8", WHITE, true},
        {"7k/2P5/8/8/8/8/8/K7 w - - 0 1", "d8", WHITE, true},
        {"7k/2P5/8/8/8/8/8/K7 w - - 0 1", "c8", WHITE, false},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", "a8", WHITE, false},
        {"8/8/1N6/8/8/8/8/K6k w - - 0 1", "a8", WHITE, true},
        // Rays end at the border instead of running on to the far edge.
        {"7k/8/b7/8/8/r7/8/K7 w - - 0 1", "h4", BLACK, false},
        {"6k1/8/8/8/7R/8/8/K7 w - - 0 1", "a3", WHITE, false},
        {"7k/8/8/8/8/8/8/r6K w - - 0 1", "h1", BLACK, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(squareAttacked(afterMoves(c.before, c.fen), squareOf(c.square), c.attacker),
                  c.attacked)
            << c.fen << " " << c.before << " " << c.square;
    Position kings = afterMoves("d3e2", kingsApart);
    EXPECT_TRUE(kingInCheck(kings, WHITE));
    EXPECT_TRUE(kingInCheck(kings, BLACK));
    Position knight = fromFen("4k3/8/8/8/8/4n3/8/4K3 w - - 0 1");
    EXPECT_FALSE(kingInCheck(knight, WHITE));
}

}  // namespace
