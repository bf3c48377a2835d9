// Thinks worked out independently from the engine's rules, shared by the
// in-process tests of the deepening and the protocol tests of the binary.
#pragma once
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace referencethinks {

// Figures worked out independently from the engine's rules: every thinking
// line up to the last iteration, without its clock field, and the log's
// search summary without its clock fields.
struct ReferenceThink {
    // The key that referenceThink looks up and the label shown when a case fails. It must be
    // unique, because the lookup returns the first entry that matches and a second one of the same
    // name could not be reached that way.
    const char* name;
    // Coordinate moves parted by spaces and played from the start position, so each must be legal
    // in its turn for the engine and the referee alike. Their number settles who thinks: ten moves
    // in queens_gambit_accepted leave White to move, five in ep_black_c3 leave Black.
    const char* moves;
    // The last iteration the think is allowed, a limit and not a promise: random_game_4 allows 7,
    // yet its lines close with iteration 6 at a score of 19995.
    int depth;
    // Each text has the form catchLine builds: depth, score, nodes so far, then the move, starred
    // when it is a new best. A line without a star closes its iteration and repeats the best score
    // and move: "2 20 1390 *e1g1" is followed by "2 20 1532 e1g1". The node count runs on through
    // the iterations and does not restart.
    std::vector<std::string> lines;
    // The move the whole think settles on, without a star. It equals the move of the last entry in
    // lines, so the two have to change together.
    const char* bestMove;
    // Repeats the score and node count of the last entry in lines: "7 20 2241424 e1g1" goes with
    // "Eval: 20  Nodes 2241424". The two spaces before Nodes are part of the text.
    const char* summary;
};

// The node counts make these cases strict: a change to move order or pruning can keep the best
// move and still shift them. The expected-line test walks the whole table, needs at least one
// starless line of depth 4 or more in it, and wants three moves or more in nine tenths of such
// lines, so a new entry weighs on that tally too.
inline const ReferenceThink referenceThinks[] = {
    {"queens_gambit_accepted",
     "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6 f1c4 c7c5",
     7,
     {"2 -217 49 *c4e6", "2 0 133 *d4c5", "2 12 190 *b1d2", "2 20 1390 *e1g1", "2 20 1532 e1g1",
      "3 30 2864 *e1g1", "3 30 8520 e1g1", "4 19 14102 *e1g1", "4 19 25095 e1g1",
      "5 28 52018 *e1g1", "5 28 132506 e1g1", "6 19 190430 *e1g1", "6 19 512026 e1g1",
      "7 20 935841 *e1g1", "7 20 2241424 e1g1"},
     "e1g1",
     "Eval: 20  Nodes 2241424"},
    {"french_advance",
     "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6",
     7,
     {"2 -18 39 *d4c5", "2 -6 103 *g1e2", "2 -5 169 *g1f3", "2 -5 807 g1f3", "3 6 1586 *g1f3",
      "3 6 3126 g1f3", "4 -5 7437 *g1f3", "4 -4 10865 *g1e2", "4 -4 19790 g1e2", "5 1 36331 *g1e2",
      "5 3 86039 *d1d2", "5 3 123204 d1d2", "6 -7 190351 *d1d2", "6 -6 277415 *g1e2",
      "6 -5 337433 *g1f3", "6 -4 393153 *c1e3", "6 -4 555581 c1e3", "7 1 715333 *c1e3",
      "7 1 1863903 c1e3"},
     "c1e3",
     "Eval: 1  Nodes 1863903"},
    {"kings_indian",
     "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8",
     7,
     {"2 -5 36 *c1d2", "2 -3 204 *e4e5", "2 -3 404 e4e5", "3 -3 1069 *e4e5", "3 4 1534 *c1d2",
      "3 14 2458 *f1e2", "3 14 5134 f1e2", "4 5 13952 *f1e2", "4 5 19069 f1e2", "5 15 39942 *f1e2",
      "5 16 58397 *f1d3", "5 16 63324 f1d3", "6 7 134873 *f1d3", "6 9 209839 *f1e2",
      "6 9 216252 f1e2", "7 16 460044 *f1e2", "7 16 590770 f1e2"},
     "f1e2",
     "Eval: 16  Nodes 590770"},
    {"caro_kann",
     "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5",
     7,
     {"2 -311 37 *g1e2", "2 -104 92 *f1d3", "2 4 157 *d1d3", "2 6 224 *d1f3", "2 6 529 d1f3",
      "3 15 1086 *d1f3", "3 15 3909 d1f3", "4 4 6629 *d1f3", "4 4 25254 d1f3", "5 6 44978 *d1f3",
      "5 7 125664 *e4c3", "5 10 147973 *e4g3", "5 10 147973 e4g3", "6 2 268927 *e4g3",
      "6 3 448891 *f2f3", "6 3 518628 f2f3", "7 2 835654 *f2f3", "7 12 2019354 *e4c3",
      "7 12 2136780 e4c3"},
     "e4c3",
     "Eval: 12  Nodes 2136780"},
    {"ep_black_c3",
     "g1f3 d7d5 g2g3 d5d4 c2c4",
     7,
     {"2 -23 42 *d4c3", "2 -3 76 *b8c6", "2 -3 332 b8c6", "3 6 628 *b8c6", "3 6 3051 b8c6",
      "4 -1 4784 *b8c6", "4 0 7278 *g8f6", "4 0 11127 g8f6", "5 -2 25083 *g8f6", "5 5 37128 *b8c6",
      "5 5 93977 b8c6", "6 -7 123891 *b8c6", "6 -7 356852 b8c6", "7 0 518639 *b8c6",
      "7 0 2035292 b8c6"},
     "b8c6",
     "Eval: 0  Nodes 2035292"},
    {"italian_castled",
     "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8",
     6,
     {"2 -223 40 *f3e5", "2 -221 130 *c4f7", "2 -4 179 *b1d2", "2 -4 974 b1d2", "3 -3 1881 *b1d2",
      "3 4 2758 *b1c3", "3 5 3556 *c1e3", "3 5 7463 c1e3", "4 -2 10916 *c1e3", "4 0 18065 *b1c3",
      "4 0 27818 b1c3", "5 8 54050 *b1c3", "5 8 105912 b1c3", "6 0 220513 *b1c3",
      "6 0 406021 b1c3"},
     "b1c3",
     "Eval: 0  Nodes 406021"},
    {"random_game_1",
     "g1f3 b7b6 h2h3 d7d5 d2d4 c8h3 h1h3 f7f6 h3h7 h8h7 f3h4 h7h4 b2b3 h4d4 d1d4 e8f7 d4d5 "
     "d8d5 b1d2 d5b3 d2b3 f7e6 c1a3 g7g6 a3e7 f8e7 f2f4 g6g5 f4g5 f6g5 g2g3 b8d7 e2e4 e7f6 "
     "a1b1 a8b8 a2a3 e6f7 b3d4 d7c5",
     6,
     {"2 -738 42 *b1b6", "2 -641 80 *f1e2", "2 -318 720 *f1c4", "2 -318 869 f1c4",
      "3 -317 3386 *f1c4", "3 -317 5230 f1c4", "4 -319 11501 *f1c4", "4 -319 14107 f1c4",
      "5 -319 41681 *f1c4", "5 -319 72445 f1c4", "6 -322 136354 *f1c4", "6 -322 206031 f1c4"},
     "f1c4",
     "Eval: -322  Nodes 206031"},
    {"random_game_2",
     "g2g3 f7f5 h2h3 a7a5 c2c3 d7d5 g3g4 f5g4 h3g4 c8g4 h1h7 g8f6 h7h8 g4e2 e1e2 e7e6 h8f8 "
     "e8f8 d2d3 f6g4 d1c2 b8d7 e2d2 g4f2 c2b3 d8e7 b3d5 e6d5 d2c2 e7d6 g1e2 f2d3 c2d3 d7b6 "
     "e2g3 g7g6 a2a4 d6g3 d3e2 b6a4 a1a4 f8e7 c1d2 g3c3 d2f4 c3b2 f4d2 b2d2 b1d2 d5d4 a4d4 "
     "e7e8 d4b4 a5b4 d2b3 e8d8 b3a5 a8a7 a5b7 a7b7",
     6,
     {"2 -509 22 *f1g2", "2 -509 38 f1g2", "3 -506 116 *f1g2", "3 -506 240 f1g2",
      "4 -510 511 *f1g2", "4 -510 519 f1g2", "5 -510 1436 *f1g2", "5 -510 3987 f1g2",
      "6 -512 8858 *f1g2", "6 -512 13253 f1g2"},
     "f1g2",
     "Eval: -512  Nodes 13253"},
    {"random_game_3",
     "a2a4 b7b5 d2d3 b5a4 a1a4 g8h6 a4a7 a8a7 c1h6 g7h6 b1d2 a7a5 d3d4 a5a3 b2a3 f8g7 a3a4 "
     "g7d4 d2e4 d4f2 e1d2 f2g1 h1g1 b8a6 c2c3 d7d5 d1c2 d5e4 c2d3 e4d3 e2d3 f7f5 h2h3 d8d5 "
     "d2e1 d5g2 f1g2 e8f7 d3d4 f5f4 e1d1 c8h3 g2h3 h8a8 g1g4 a8b8 g4f4 f7g8 h3e6 g8h8 e6b3 "
     "b8b7 b3f7 b7b4 c3b4 a6b4 f4f1 c7c5 d4c5 e7e6 f7e6 b4c6 d1c2 c6b4 c2c3 b4d3 c3d3 h8g7 "
     "f1f4 h6h5 d3e2 h7h6 e6c4 g7h8 e2e3 h8h7 f4g4 h5g4 e3d3 h7g7",
     7,
     {"2 339 10 *c5c6", "2 341 34 *c4e6", "2 341 60 c4e6", "3 343 97 *c4e6", "3 343 434 c4e6",
      "4 339 620 *c4e6", "4 343 785 *c5c6", "4 343 1322 c5c6", "5 341 2174 *c5c6",
      "5 341 7838 c5c6", "6 442 9387 *c5c6", "6 442 16605 c5c6", "7 1181 24688 *c5c6",
      "7 1181 53709 c5c6"},
     "c5c6",
     "Eval: 1181  Nodes 53709"},
    {"random_game_4",
     "b2b3 e7e6 b3b4 f8b4 h2h3 b4d2 e1d2 d8e7 c1b2 b8a6 b2g7 c7c6 g7h8 e7d6 d2e3 e8e7 d1d6 "
     "e7d6 h8d4 a6b4 b1d2 b4a2 a1a2 g8h6 d4a7 f7f6 a7b8 d6d5 a2a8 d5c5 b8g3 h6g8 g3h4 h7h5 "
     "h4f6 g8f6 a8c8 e6e5 c8c6 c5b4 c6b6 b4a3 b6f6 e5e4 d2e4 h5h4 e3d3 d7d5 e4g5 b7b6 f6b6 "
     "a3a4 b6h6 a4a5 h6h4 d5d4 h4d4 a5b6 d4h4 b6c5 h4g4 c5c6 f2f3 c6d5 g4c4 d5d6 f3f4 d6d5 "
     "c4c3 d5d6 g5e4 d6e6 e4g3 e6d7 g3f5 d7e6 g2g4 e6d7 g1f3 d7e6 h3h4 e6f6 e2e4 f6f7 f1h3 "
     "f7g8 h1e1 g8f8 c3c5 f8e8 e1e2 e8d8 f3d2 d8d7 h3g2 d7e6 d2b1 e6f7 d3c4 f7f8",
     7,
     {"2 2542 6 *b1d2", "2 2553 87 *c5c8", "2 2553 126 c5c8", "3 2546 558 *c5c8",
      "3 2551 611 *b1d2", "3 2551 2131 b1d2", "4 2552 3047 *b1d2", "4 2556 12106 *c5c8",
      "4 2556 16098 c5c8", "5 2559 42379 *c5c8", "5 19995 86645 *c5c7", "5 19995 112403 c5c7",
      "6 19995 133420 *c5c7", "6 19995 133420 c5c7"},
     "c5c7",
     "Eval: 19995  Nodes 133420"},
};

// Failures name the case rather than dump its figures.
inline void PrintTo(const ReferenceThink& c, std::ostream* out) { *out << c.name; }

// The case of that name; the program stops when there is none.
inline const ReferenceThink& referenceThink(const std::string& name) {
    // Bound by reference so that the result refers to the table's own entry, which lives as long
    // as the program; a copy would be gone on return.
    for (const ReferenceThink& c : referenceThinks)
        if (name == c.name) return c;
    // No entry is left that a reference could be bound to, so a misspelt name ends the whole test
    // program instead of failing one test.
    abort();
}

}  // namespace referencethinks
