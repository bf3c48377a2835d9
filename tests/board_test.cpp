// The board, the piece-square tables and evaluation, and making moves.
#include <climits>

#include "board/eval.h"
#include "board/legalmove.h"
#include "board_fixtures.h"

namespace {

using namespace boardtests;

// An empty FEN string stands for the start position here and in the tables below. The literals pin
// the numbering: a square is 10 * (10 - rank) + file, so e1 is 95 and e8 is 25.
TEST(StartPosition, FieldsBoardAndScore) {
    Position start = fromFen("");
    EXPECT_EQ(start.sideToMove, WHITE);
    EXPECT_EQ(start.pcsqScore, 0);
    EXPECT_EQ(start.epSquare, 0);
    EXPECT_EQ(start.castleLost, 0);
    EXPECT_EQ(start.whiteKingSquare, 95);
    EXPECT_EQ(start.blackKingSquare, 25);
    // Material counts pieces without pawns and king: 2 * 328 for the knights, 2 * 330 for the
    // bishops, 2 * 522 for the rooks and 952 for the queen make 3312.
    EXPECT_EQ(start.whitePieceMaterial, 3312);
    EXPECT_EQ(start.blackPieceMaterial, 3312);
    // gamePly counts the moves made since the position was read, so it starts at 0.
    EXPECT_EQ(start.gamePly, 0);
    // The board image against the same position read from text, and the
    // kept fields against a scan (the table's colour symmetry makes it 0).
    EXPECT_TRUE(samePosition(start, fromFen(fens::START)));
    EXPECT_TRUE(fieldsMatchScan(start));
    EXPECT_EQ(whiteViewScore(start), 0);
    EXPECT_EQ(evaluate(start), 0);
    // evaluate() scores for the side to move, so handing the move to black only flips the sign. A
    // bonus for having the move would show up here as a value other than 0.
    start.sideToMove = BLACK;
    EXPECT_EQ(evaluate(start), 0);
}

// The border holds every step from a playable square inside the array, and
// is neither free nor of either colour.
TEST(StartPosition, BorderSurroundsTheBoard) {
    // A step onto the border must fail the test for an empty square as well as the tests for a
    // white or a black piece; then a bit test alone stops sliders, steps and captures at the edge.
    EXPECT_TRUE(OFFBOARD != EMPTY && (OFFBOARD & WHITE) == 0 && (OFFBOARD & BLACK) == 0);
    for (int square = 0; square < BOARD_SIZE; square++)
        EXPECT_EQ(initialBoard[square] == OFFBOARD, !isPlayable(square)) << square;
    const int* tables[] = {kingSteps, queenSteps, knightSteps, pawnSteps};
    // The range 21 to 98 runs from a8 to h1 but also crosses the border columns at both ends of
    // each row, which isPlayable() filters out.
    for (int square = 21; square <= 98; square++) {
        if (!isPlayable(square)) continue;
        for (const int* steps : tables)
            for (int i = 0; i < 8; i++) {
                // The longest steps decide how wide the border must be: a knight step of 21 from
                // a8 goes back to index 0, and from h1 it reaches 119.
                int target = square + steps[i];
                EXPECT_TRUE(target >= 0 && target < BOARD_SIZE) << square << " " << steps[i];
            }
    }
}

// A move word is from + 128 * to + 16384 * promotion: d2d4 is 84 + 128 * 64 = 8276 before the
// promotion field is added. That field is 0 for a knight, 1 for a bishop, 2 for a rook and 3 for a
// queen.
TEST(MoveWord, LayoutAndPromotionField) {
    // Move text without a promotion letter gets field 3, the queen, even when no pawn promotes. A
    // word built with field 0 therefore differs from the parsed one for the same move, so compare
    // moves with care.
    EXPECT_EQ(moveOf("d2d4") & 0xffff, 8276 + 3 * 16384);
    EXPECT_EQ(makeMoveWord(84, 64, 0), 8276);
    EXPECT_EQ(makeMoveWord(85, 65, 0), 8405);
    EXPECT_EQ(moveOf("e2e4"), 8405 + 3 * 16384);
    EXPECT_EQ(moveOf("e7e8n"), makeMoveWord(35, 25, 0));
    EXPECT_EQ(moveOf("e7e8b"), makeMoveWord(35, 25, 1));
    EXPECT_EQ(moveOf("e7e8r"), makeMoveWord(35, 25, 2));
    EXPECT_EQ(moveOf("e7e8q"), makeMoveWord(35, 25, 3));
    // The field matters only to a pawn reaching the last rank.
    Position a = fromFen(""), b = fromFen("");
    // The same pawn push is made with the lowest and the highest field value; both must give one
    // and the same position.
    makeMove(a, makeMoveWord(85, 65, 0));
    makeMove(b, makeMoveWord(85, 65, 3));
    EXPECT_TRUE(samePosition(a, b));
}

// Entries of the table by piece byte (or king row) and square.
struct TableEntry {
    // Rows 0 to 3 are free for the kings' placement because piece bytes start at 8 (white) and 16
    // (black). Rows 0 and 1 are the white and black king in the middle game, 2 and 3 the same in
    // the end game.
    int row;
    const char* square;
    int value;
};

// Black's values are negative, so a plain sum over the board is the score from white's view. The
// rows of the king bytes hold a flat 5000 and -5000, which cancel while both kings stand; where a
// king stands is scored by rows 0 to 3 instead.
TEST(PieceSquareTable, Entries) {
    buildPieceSquareTable();
    const TableEntry entries[] = {
        {WHITE + PAWN, "e4", 112},
        {WHITE + KNIGHT, "g1", 317},
        {WHITE + KNIGHT, "d4", 328},
        {WHITE + ROOK, "a1", 516},
        {WHITE + QUEEN, "d1", 944},
        {BLACK + PAWN, "e5", -112},
        {BLACK + KNIGHT, "g8", -317},
        {WHITE + PAWN, "e7", 121},
        {WHITE + BISHOP, "b2", 327},
        {BLACK + ROOK, "h8", -516},
        {WHITE + KING, "d5", 5000},
        {BLACK + KING, "a1", -5000},
        {0, "g1", 12},
        {0, "e1", -2},
        {1, "g8", -12},
        {1, "e8", 2},
        {2, "a3", -12},
        {2, "a8", -12},
        {2, "e5", 0},
        {3, "h1", 12},
        {3, "h6", 12},
    };
    for (const TableEntry& e : entries)
        EXPECT_EQ(pstEntry(e.row, squareOf(e.square)), e.value) << e.row << " " << e.square;

    // Whole ranks, file a to h: every file bonus and the back-rank deduction.
    const struct {
        // Not every row is symmetric from left to right: the pawn row gives 108 on the b-file but
        // 104 on the g-file, and the middle-game king gets 10 on b1 but 12 on g1. Checking only
        // half the files would miss that.
        int row;
        int rank;
        int values[8];
    } ranks[] = {
        {WHITE + PAWN, 4, {104, 108, 108, 112, 112, 108, 104, 104}},
        {WHITE + KNIGHT, 1, {314, 317, 319, 320, 320, 319, 317, 314}},
        {WHITE + BISHOP, 3, {324, 327, 329, 330, 330, 329, 327, 324}},
        {WHITE + ROOK, 1, {516, 519, 521, 522, 522, 521, 519, 516}},
        {WHITE + QUEEN, 1, {938, 941, 943, 944, 944, 943, 941, 938}},
        {0, 1, {6, 10, 3, -2, -2, 3, 12, 7}},
        {0, 3, {2, 6, -1, -6, -6, -1, 8, 3}},
        {2, 4, {-12, -6, -2, 0, 0, -2, -6, -12}},
    };
    for (const auto& r : ranks)
        for (int file = 1; file <= 8; file++)
            EXPECT_EQ(pstEntry(r.row, 10 * (10 - r.rank) + file), r.values[file - 1])
                << "row " << r.row << " file " << file << " rank " << r.rank;
}

TEST(PieceSquareTable, ColourSymmetry) {
    buildPieceSquareTable();
    for (int square = 21; square <= 98; square++) {
        if (!isPlayable(square)) continue;
        // For e2, square 85, this gives 10 * (11 - 8) + 5 = 35, which is e7.
        int mirrored = 10 * (11 - square / 10) + square % 10;  // same file, rank 9 - r
        // The loop covers all eight values of the low three bits, so the rows above KING have to
        // be antisymmetric too.
        for (int kind = 0; kind < 8; kind++)
            EXPECT_EQ(pstEntry(BLACK + kind, mirrored), -pstEntry(WHITE + kind, square))
                << kind << " " << square;
        // The king rows pair up by phase: white's 0 with black's 1, white's 2 with black's 3.
        EXPECT_EQ(pstEntry(1, mirrored), -pstEntry(0, square)) << square;
        EXPECT_EQ(pstEntry(3, mirrored), -pstEntry(2, square)) << square;
    }
}

// The king rows follow the material of both sides: the end game only when
// both are below 1400.
TEST(Evaluation, PhaseByMaterial) {
    // pcsqScore is 0 although the kings stand on unequal squares: the king rows are not part of
    // the kept sum. whiteViewScore() adds them, since they depend on the phase.
    Position kings = fromFen("4k3/8/8/8/8/8/8/K7 w - - 0 1");  // kings a1, e8
    ASSERT_EQ(kings.pcsqScore, 0);
    // The material fields are set by hand on a board with bare kings, so the phase has to come
    // from these fields and not from a count of the board. One side at exactly 1400 is enough to
    // keep both kings on the middle-game rows.
    const struct {
        int white, black, score;
    } cases[] = {
        {3312, 3312, 8},  // middle game: 8 - 2 for a1, 18 - 16 - 0 for e8
        {1400, 0, 8},    {0, 1400, 8},
        {1399, 1400, 8}, {1399, 1399, -12},  // end game: twice a's file bonus, e's 0
        {0, 0, -12},
    };
    for (const auto& c : cases) {
        Position p = kings;
        p.whitePieceMaterial = c.white;
        p.blackPieceMaterial = c.black;
        EXPECT_EQ(whiteViewScore(p), c.score) << c.white << " " << c.black;
        EXPECT_EQ(evaluate(p), c.score);
        // With black to move the same position must give the exact negative, whichever phase
        // applies.
        p.sideToMove = BLACK;
        EXPECT_EQ(evaluate(p), -c.score);
    }
    // Rook and pawns each: end-game rows from the real material.
    Position d4 = fromFen("4k3/ppp1r3/8/8/3K4/8/PPP1R3/8 w - - 0 1");
    // Subtracting the kept sum leaves just the two king terms. Each side has one rook, 522, which
    // is below 1400; the end-game rows give 0 for d4 and 0 for e8, while a1 in the next position
    // gives -12.
    EXPECT_EQ(whiteViewScore(d4) - d4.pcsqScore, 0);
    Position a1 = fromFen("4k3/ppp1r3/8/8/8/8/PPP1R3/K7 w - - 0 1");
    EXPECT_EQ(whiteViewScore(a1) - a1.pcsqScore, -12);
}

// Fields after making moves. ANY: checked only against the board scan.
constexpr int ANY = INT_MIN;

// The numeric fields describe the position after the last move of the list. castleLost is a set of
// bits for rights that are gone: 1 and 2 for white's a1 and h1 rooks, 4 and 8 for black's a8 and
// h8 rooks. A FEN without castling rights thus starts at 15.
struct MakeCase {
    const char* name;
    const char* fen;  // empty: the start position
    const char* moves;
    int side;
    int ply;  // moves made from the FEN's position, which stands at ply 0
    // ep is the square a double push passed over, or 0: e2e4 gives (85 + 65) / 2 = 75, which is
    // e3. pcsq is from white's view and leaves out king placement.
    int ep, castleLost, pcsq, whiteKing, blackKing, whiteMaterial, blackMaterial;
    const char* squares;  // "e4=8 e2=0": bytes expected on squares
};

// One move can cost both sides a right: a1a8 takes bit 1 for leaving a1 and bit 4 for capturing on
// a8, giving 5. A rook that returns does not restore its right, so a1b1 and b1a1 still leave bit 1
// set. Promotion adds the full piece value to the material but the table value to pcsq, as 522 and
// 516 for a rook on a8.
const MakeCase makeCases[] = {
    {"pawnDoublePush", "", "e2e4", BLACK, 1, 75, 0, 6, 95, 25, 3312, 3312, "e4=8 e2=0"},
    {"blackDoublePush", "", "e2e4 c7c5", WHITE, 2, 43, 0, 2, 95, 25, 3312, 3312, "c5=16 c7=0"},
    {"knightOut", "", "g1f3", BLACK, 1, 0, 0, 10, 95, 25, 3312, 3312, "f3=9 g1=0"},
    {"pawnCapture", "", "e2e4 d7d5 e4d5", BLACK, 3, 0, 0, 115, 95, 25, 3312, 3312, "d5=8 e4=0"},
    {"whiteEnPassant", "", "e2e4 a7a6 e4e5 d7d5 e5d6", BLACK, 5, 0, 0, 117, 95, 25, 3312, 3312,
     "d6=8 d5=0 e5=0"},
    {"blackEnPassant", "", "g1f3 d7d5 g2g3 d5d4 c2c4 d4c3", WHITE, 6, 0, 0, -99, 95, 25, 3312, 3312,
     "c3=16 c4=0 d4=0"},
    {"whiteKingSide", "", "g1f3 g8f6 e2e3 e7e6 f1e2 f8e7 e1g1", BLACK, 7, 0, 3, 5, 97, 25, 3312,
     3312, "g1=13 f1=11 h1=0 e1=0"},
    {"blackKingSide", "", "g1f3 g8f6 e2e3 e7e6 f1e2 f8e7 e1g1 e8g8", WHITE, 8, 0, 15, 0, 97, 27,
     3312, 3312, "g8=21 f8=19 h8=0 e8=0"},
    {"whiteQueenSide", "", "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1", BLACK, 9, 0, 3, 6, 93,
     25, 3312, 3312, "c1=13 d1=11 a1=0 b1=0 e1=0"},
    {"blackQueenSide", "", "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8", WHITE, 10, 0, 15, 0,
     93, 23, 3312, 3312, "c8=21 d8=19 a8=0 b8=0 e8=0"},
    {"castlingClearsEnPassant", "r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq e3 0 1", "e8g8", WHITE, 1, 0, 12,
     ANY, 95, 27, 1044, 1044, "g8=21 f8=19 h8=0"},
    // Promotion by the field of the move text, for both colours.
    {"promoteQueen", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8", BLACK, 1, 0, 15, 952, 91, 28, 952, 0,
     "e8=12 e7=0"},
    {"promoteKnight", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", BLACK, 1, 0, 15, 328, 91, 28, 328,
     0, "e8=9"},
    {"promoteBishop", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8b", BLACK, 1, 0, 15, 330, 91, 28, 330,
     0, "e8=10"},
    {"promoteRook", "7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8r", BLACK, 1, 0, 15, 522, 91, 28, 522, 0,
     "e8=11"},
    {"blackPromoteQueen", "7k/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1q", WHITE, 1, 0, 15, -952, 91, 28,
     0, 952, "d1=20 d2=0"},
    {"blackPromoteKnight", "7k/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1n", WHITE, 1, 0, 15, -328, 91, 28,
     0, 328, "d1=17"},
    {"blackPromoteBishop", "7k/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1b", WHITE, 1, 0, 15, -330, 91, 28,
     0, 330, "d1=18"},
    {"blackPromoteRook", "7k/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1r", WHITE, 1, 0, 15, -522, 91, 28, 0,
     522, "d1=19"},
    {"promoteCapturingOnCorner", "r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1", "b7a8r", BLACK, 1, 0, 15, 516,
     95, 25, 522, 0, "a8=11 b7=0"},
    // Rights lost by moves from and captures on the king's and rooks' squares.
    {"bishopTakesRookOnH8", "r3k2r/8/8/8/8/8/1B6/4K3 w kq - 0 1", "b2h8", BLACK, 1, 0, 11, -192, 95,
     25, 330, 522, "h8=10 b2=0"},
    {"rookTakesRookOnA8", fens::ROOKS_AT_HOME, "a1a8", BLACK, 1, 0, 5, ANY, 95, 25, 1044, 522,
     "a8=11 a1=0"},
    {"queenRookMoves", fens::ROOKS_AT_HOME, "a1a2", BLACK, 1, 0, 1, ANY, 95, 25, 1044, 1044,
     "a2=11"},
    {"kingRookMoves", fens::ROOKS_AT_HOME, "h1h5", BLACK, 1, 0, 2, ANY, 95, 25, 1044, 1044,
     "h5=11"},
    {"kingMoves", fens::ROOKS_AT_HOME, "e1f1", BLACK, 1, 0, 3, ANY, 96, 25, 1044, 1044,
     "f1=13 e1=0"},
    {"blackRooksMove", fens::ROOKS_AT_HOME, "a1b1 h8h7 b1a1 a8b8", WHITE, 4, 0, 13, ANY, 95, 25,
     1044, 1044, "a1=11 b8=19 h7=19"},
    {"blackKingMoves", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8d7", WHITE, 1, 0, 12, ANY, 95, 34,
     1044, 1044, "d7=21"},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const MakeCase& c, std::ostream* out) { *out << c.name; }

class MakeMove : public ::testing::TestWithParam<MakeCase> {};

// The literals catch an error that the move code and the board scan might share; the scan catches
// fields and squares that the case doesn't list.
TEST_P(MakeMove, Fields) {
    const MakeCase& c = GetParam();
    Position p = afterMoves(c.moves, c.fen);
    EXPECT_EQ(p.sideToMove, c.side);
    EXPECT_EQ(p.gamePly, c.ply);
    EXPECT_EQ(p.epSquare, c.ep);
    EXPECT_EQ(p.castleLost, c.castleLost);
    // Cases marked ANY still have their sum checked, by fieldsMatchScan() below.
    if (c.pcsq != ANY) {
        EXPECT_EQ(p.pcsqScore, c.pcsq);
    }
    EXPECT_EQ(p.whiteKingSquare, c.whiteKing);
    EXPECT_EQ(p.blackKingSquare, c.blackKing);
    EXPECT_EQ(p.whitePieceMaterial, c.whiteMaterial);
    EXPECT_EQ(p.blackPieceMaterial, c.blackMaterial);
    EXPECT_TRUE(fieldsMatchScan(p));
    for (const std::string& item : words(c.squares)) {
        size_t eq = item.find('=');
        // An item such as "e4=8" splits at the equals sign into a square and the decimal value of
        // its byte. The cast makes a failure print a number rather than a character.
        EXPECT_EQ(int(p.board[squareOf(item.substr(0, eq))]), std::stoi(item.substr(eq + 1)))
            << item;
    }
}

// The case name becomes part of the test's name, so names must be unique and made of letters and
// digits without blanks.
INSTANTIATE_TEST_SUITE_P(Cases, MakeMove, ::testing::ValuesIn(makeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Along every path of the legal-move tree, every kept field equals what the
// board gives, and the rights, the en-passant square and the fast check tests
// (those for a side in check among them) agree with their definitions.
TEST(MakeMoveWalk, KeptFieldsAlongEveryPath) {
    // Depths are in plies. The tree grows steeply with each one, and the callback below runs many
    // checks per move, so an extra ply costs far more than it looks.
    const struct {
        const char* fen;
        int depth;
    } starts[] = {
        {"", 3},
        {fens::PERFT_POSITION_2, 3},
        {fens::PERFT_POSITION_3, 4},
        {fens::PERFT_POSITION_4, 3},
        {fens::PERFT_POSITION_5, 3},
        {fens::ROOKS_AT_HOME, 3},
        {fens::EN_PASSANT_C6, 4},
        // En passant that uncovers the mover's king along a diagonal through
        // the captured pawn's square only.
        {"6b1/8/8/3pP3/8/8/K7/7k w - d6 0 1", 2},
        {"7K/k7/8/8/3Pp3/8/8/6B1 b - d3 0 1", 2},
        // Pins and uncovered checks along every kind of line, promotions
        // onto checking squares.
        {"1r2k2b/1P2n1P1/8/qPB1R3/3n4/1N4Q1/3P2p1/R3K2R w KQ - 0 1", 3},
    };
    // A right still held means king and rook on their home squares: the
    // generator relies on it.
    const struct {
        // bit is the castleLost bit; the other four give the square and byte that king and rook
        // must still have while that bit is clear.
        int bit, king, kingByte, rook, rookByte;
    } rights[] = {
        {1, SQ_E1, WHITE + KING, SQ_A1, WHITE + ROOK},
        {2, SQ_E1, WHITE + KING, SQ_H1, WHITE + ROOK},
        {4, SQ_E8, BLACK + KING, SQ_A8, BLACK + ROOK},
        {8, SQ_E8, BLACK + KING, SQ_H8, BLACK + ROOK},
    };
    for (const auto& s : starts) {
        // The walk also reports moves that leave the mover's own king attacked, with legal false.
        // The legality shortcuts need those cases: on legal moves alone, a test that accepted
        // everything would pass.
        walkTree(fromFen(s.fen), s.depth,
                 [&](const Position& parent, Move move, const Position& child, bool legal) {
                     // A failed ASSERT inside the lambda leaves only this one call, not the walk.
                     // Without this line a single fault would be reported again for much of the
                     // tree.
                     if (::testing::Test::HasFailure()) return;
                     const int mover = parent.sideToMove, from = moveFrom(move), to = moveTo(move);
                     ASSERT_TRUE(fieldsMatchScan(child)) << s.fen << " " << moveText(move);
                     ASSERT_EQ(child.sideToMove, mover ^ COLOUR_SWAP);
                     ASSERT_EQ(child.gamePly, parent.gamePly + 1);
                     // Rights can be lost but never regained: every bit set in the parent must
                     // still be set in the child.
                     ASSERT_EQ(child.castleLost & parent.castleLost, parent.castleLost);
                     for (const auto& r : rights) {
                         if (child.castleLost & r.bit) continue;
                         ASSERT_TRUE(child.board[r.king] == r.kingByte &&
                                     child.board[r.rook] == r.rookByte)
                             << moveText(move);
                     }
                     // Two ranks are 20 squares apart. Any other move must clear the en-passant
                     // square, including one that the FEN itself supplied.
                     bool doublePush =
                         (parent.board[from] & 7) == PAWN && (to - from == 20 || from - to == 20);
                     ASSERT_EQ(child.epSquare, doublePush ? (from + to) / 2 : 0) << moveText(move);
                     // Taken from the parent, before the move: it tells moveLeavesKingAttacked()
                     // whether a check already has to be answered, and it picks which of the
                     // shortcuts below apply.
                     bool moverInCheck = kingInCheck(parent, mover);
                     ASSERT_EQ(moveLeavesKingAttacked(parent, child, move, moverInCheck), !legal)
                         << s.fen << " " << moveText(move);
                     if (moverInCheck) {
                         CheckInfo checks;
                         findChecks(parent, checks);
                         ASSERT_GE(checks.count, 1) << s.fen << " " << moveText(move);
                         // The filter is held to one direction only: a move it rejects must be
                         // illegal, but one it lets through may still be. The second test then has
                         // to give the exact answer for what is left.
                         if (!moveMayAnswerCheck(parent, move, checks))
                             ASSERT_FALSE(legal) << s.fen << " " << moveText(move);
                         else
                             ASSERT_EQ(checkAnswerLeavesKingAttacked(parent, child, move, checks),
                                       !legal)
                                 << s.fen << " " << moveText(move);
                     }
                     // The plain-move functions get the parent and the move but no child, so they
                     // must foretell the result without making the move. They are compared only
                     // for moves that isPlainMove() accepts.
                     const bool plain = isPlainMove(parent, move);
                     if (!moverInCheck) {
                         // plainMoveExposesKing() is checked only when the mover is not in check.
                         // A move that exposes nothing new may still fail to answer an existing
                         // check, which would make it illegal for another reason.
                         if (plain) {
                             ASSERT_EQ(plainMoveExposesKing(parent, move), !legal)
                                 << s.fen << " " << moveText(move);
                         }
                         // Once a position: the leaf count without making the moves.
                         if (move == generated(parent).front()) {
                             // The count is compared when the callback sees the first generated
                             // move, so the full recount runs once for each parent rather than
                             // once for each of its moves.
                             int byMaking = 0;
                             for (Move m : generated(parent)) byMaking += leavesKingSafe(parent, m);
                             ASSERT_EQ(countLegalMoves(parent), byMaking)
                                 << s.fen << " " << moveText(move);
                         }
                     }
                     // Whether a move gives check, and what it scores, is compared for legal moves
                     // only; the checks above have already covered the others.
                     if (!legal) return;
                     const bool givesCheck = kingInCheck(child, mover ^ COLOUR_SWAP);
                     ASSERT_EQ(moveGivesCheck(parent, child, move), givesCheck)
                         << s.fen << " " << moveText(move);
                     if (!plain) return;
                     ASSERT_EQ(plainMoveGivesCheck(parent, move), givesCheck)
                         << s.fen << " " << moveText(move);
                     // The value is from the view of the side to move in the child, the mover's
                     // opponent. A caller that wants the mover's view has to negate it.
                     ASSERT_EQ(evaluateAfterPlainMove(parent, move), evaluate(child))
                         << s.fen << " " << moveText(move);
                 });
    }
}

// Moves that only a rule-breaking opponent sends: the position stays one
// that the generator and later moves can work on, and nothing is written
// outside the board.
::testing::AssertionResult workable(const Position& p) {
    // The board bytes and the side are checked first and the generator runs last, because it works
    // from them: on a damaged board it could read or write out of range before any failure was
    // reported.
    for (int square = 0; square < BOARD_SIZE; square++) {
        if (!isPlayable(square) && p.board[square] != OFFBOARD)
            return ::testing::AssertionFailure()
                   << "border square " << square << " holds " << int(p.board[square]);
        // This comparison needs OFFBOARD to be larger than every piece byte, the highest being the
        // black king's 21.
        if (isPlayable(square) && p.board[square] >= OFFBOARD)
            return ::testing::AssertionFailure()
                   << "square " << square << " holds " << int(p.board[square]);
    }
    if (p.sideToMove != WHITE && p.sideToMove != BLACK)
        return ::testing::AssertionFailure() << "side";
    if (auto sets = squareSetsMatchBoard(p); !sets) return sets;
    if (!isPlayable(p.whiteKingSquare) || !isPlayable(p.blackKingSquare))
        return ::testing::AssertionFailure()
               << "king squares " << p.whiteKingSquare << " " << p.blackKingSquare;
    if (p.epSquare != 0 && !isPlayable(p.epSquare))
        return ::testing::AssertionFailure() << "ep " << p.epSquare;
    MoveList list;
    generateMoves(list, p, 0);
    // The count is checked before the loop uses it as its limit for reading the list.
    if (list.count < 0 || list.count > MAX_MOVES)
        return ::testing::AssertionFailure() << "count " << list.count;
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i];
        // XOR with the mover's colour leaves 0 to 5 for an own piece: a white king gives 13 ^ 8 =
        // 5. An empty square gives 8 and a black king 21 ^ 8 = 29, so one comparison rejects both.
        if (!isPlayable(moveFrom(m)) || !isPlayable(moveTo(m)) ||
            (p.board[moveFrom(m)] ^ p.sideToMove) > KING)
            return ::testing::AssertionFailure() << "generated " << moveText(m);
    }
    // The results are dropped, since either answer is acceptable; what counts is that the attack
    // scan runs to its end from both king squares.
    kingInCheck(p, WHITE);
    kingInCheck(p, BLACK);
    return ::testing::AssertionSuccess();
}

TEST(UnvalidatedMove, PositionStaysWorkable) {
    // In capturesTheKing the black pawn on a7 has a purpose: once the king is taken, black is to
    // move and needs something that can move, or the walk would see no children.
    const struct {
        const char* name;
        const char* fen;
        const char* moves;
    } cases[] = {
        {"fromEmptySquare", "", "e4e5"},
        {"fromEmptySquareOntoLastRank", "", "a3a8"},
        {"fromEmptySquareOntoEnPassant", "", "d2d4 c4d3"},
        {"ontoItsOwnSquare", "", "e2e2"},
        {"kingOntoItsOwnSquare", "", "e1e1"},
        {"wrongColour", "", "e7e5 d7d5"},
        {"ownPawnTakenEnPassant", "", "d2d4 e2d3"},
        {"capturesTheKing", "3k4/p7/8/8/8/8/8/4QK2 b - - 0 1", "d8e8 e1e8"},
        {"capturesOwnPiece", "", "d1d2"},
        {"whiteCastlesFromCFile", "4k3/8/8/8/8/8/8/2K5 w - - 0 1", "c1a1"},
        {"whiteCastlesFromFFile", "4k3/8/8/8/8/8/8/5K2 w - - 0 1", "f1h1"},
        {"whiteKingSideFromCFile", "4k3/8/8/8/8/8/8/2K5 w - - 0 1", "c1e1"},
        {"blackCastlesFromCFile", "2k5/8/8/8/8/8/8/4K3 b - - 0 1", "c8a8"},
        {"blackCastlesFromFFile", "5k2/8/8/8/8/8/8/4K3 b - - 0 1", "f8h8"},
        {"castlesWithoutRights", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1c1 e8g8"},
    };
    for (const auto& c : cases) {
        Position p = afterMoves(c.moves, c.fen);
        // ASSERT rather than EXPECT, so that no tree is walked from a position already found
        // broken.
        ASSERT_TRUE(workable(p)) << c.name;
        int children = 0;
        bool failed = false;
        walkTree(p, 2, [&](const Position&, Move move, const Position& child, bool) {
            children++;
            // ADD_FAILURE does not stop the walk, so the flag limits each case to one report.
            // Children are counted before this test, which keeps the total right after a failure.
            if (failed || workable(child)) return;
            failed = true;
            ADD_FAILURE() << c.name << " then " << moveText(move) << ": "
                          << workable(child).message();
        });
        // Without this a position that generates no moves would pass with nothing checked.
        EXPECT_GT(children, 0) << c.name;
    }
}

// The corner of a two-column king move from the c- or f-file is a border
// square: the king moves and nothing else does.
TEST(UnvalidatedMove, CastlingFromTheWrongFileMovesOnlyTheKing) {
    // From e1, square 95, the rooks' corners lie 3 up at 98 and 4 down at 91. The same distances
    // from f1 and c1 give 99 and 89, both border squares, so taking a rook from there would copy a
    // border byte onto the board.
    const struct {
        const char* fen;
        const char* move;
        int kingFrom, kingTo;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2K5 w - - 0 1", "c1a1", 93, 91},
        {"4k3/8/8/8/8/8/8/5K2 w - - 0 1", "f1h1", 96, 98},
        {"2k5/8/8/8/8/8/8/4K3 b - - 0 1", "c8a8", 23, 21},
        {"5k2/8/8/8/8/8/8/4K3 b - - 0 1", "f8h8", 26, 28},
    };
    for (const auto& c : cases) {
        Position before = fromFen(c.fen);
        Position after = afterMoves(c.move, c.fen);
        // The expected board is built by hand from the position before the move, without
        // makeMove(), so that the code under test does not supply its own answer.
        Position expected = before;
        expected.board[c.kingTo] = before.board[c.kingFrom];
        expected.board[c.kingFrom] = EMPTY;
        // The comparison covers the border too, so a stray write there fails as surely as one on a
        // playable square.
        EXPECT_EQ(std::memcmp(after.board, expected.board, BOARD_SIZE), 0) << c.move;
        EXPECT_TRUE(fieldsMatchScan(after)) << c.move;
    }
}

}  // namespace
