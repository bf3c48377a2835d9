// The FEN positions that the tests share, by name. A position that one table
// row alone needs stays in its row, beside what it shows.
#pragma once

namespace fens {

inline constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The published perft positions 2 to 6, and 4 with colours and ranks
// swapped, which has the same counts.
inline constexpr const char* PERFT_POSITION_2 =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
inline constexpr const char* PERFT_POSITION_3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
inline constexpr const char* PERFT_POSITION_4 =
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
inline constexpr const char* PERFT_POSITION_4_MIRRORED =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
inline constexpr const char* PERFT_POSITION_5 =
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
inline constexpr const char* PERFT_POSITION_6 =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// Kings and rooks at home with every right, nothing else on the board.
inline constexpr const char* ROOKS_AT_HOME = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// White's d-pawn may take c6 or, when the wings open, nothing at all.
inline constexpr const char* EN_PASSANT_C6 = "4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1";

// Games at their end, black to move.
inline constexpr const char* BLACK_MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 60";
inline constexpr const char* BLACK_STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 60";
// White's only legal move is Kxb2.
inline constexpr const char* ONE_LEGAL_MOVE = "k7/8/8/8/8/8/1r6/K7 w - - 0 60";

// Roots of the tree walks that check the board code position by position,
// with the depth each is walked to; "" is the standard start.
struct TreeStart {
    const char* fen;
    int depth;
};
inline constexpr TreeStart TREE_STARTS[] = {
    {"", 3},
    {PERFT_POSITION_2, 2},
    {PERFT_POSITION_3, 3},
    {PERFT_POSITION_4, 2},
    {PERFT_POSITION_5, 2},
    {EN_PASSANT_C6, 3},
};

}  // namespace fens
