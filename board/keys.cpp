/*
 * Reduces a position to 64 bits by XORing a random key for each piece on its square, and a side
 * key when Black is to move. keyAfterMove gets the same value from the old key by toggling what
 * the move changes, so its special cases must match makeMove. initKeys has to run before either.
 */
#include "board/keys.h"

#include "board/random.h"

#include "board/notation.h"

uint64_t zobristKeys[ZOBRIST_ENTRIES];
uint64_t sideKey;

// One key from six draws. Each draw is its own statement: the order of
// several draws within one expression is unspecified.
static uint64_t drawKey() {
    uint32_t r1 = static_cast<uint32_t>(drawRandom());
    uint32_t r2 = static_cast<uint32_t>(drawRandom());
    uint32_t r3 = static_cast<uint32_t>(drawRandom());
    uint32_t r4 = static_cast<uint32_t>(drawRandom());
    uint32_t r5 = static_cast<uint32_t>(drawRandom());
    uint32_t r6 = static_cast<uint32_t>(drawRandom());
    uint32_t hi = r1 + r2 * 65536u + r3 * 256u;
    int32_t lo = static_cast<int32_t>(r4 + r5 * 65536u + r6 * 256u);
    // The low half is sign-extended, so a negative one borrows from the high half: hi 5 and lo -1
    // give 4 above 0xffffffff.
    return (static_cast<uint64_t>(hi) << 32) + static_cast<uint64_t>(static_cast<int64_t>(lo));
}

void initKeys() {
    for (int i = 0; i < ZOBRIST_ENTRIES; i++) zobristKeys[i] = drawKey();
    // Entry 0 belongs to square 0, off the board, so no piece key uses it.
    sideKey = zobristKeys[0];
}

static uint64_t pieceKey(int square, int piece) { return zobristKeys[16 * square + (piece & 15)]; }

uint64_t positionKey(const Position& position) {
    uint64_t key = 0;
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++) {
        int piece = position.board[square];
        if (piece != EMPTY && piece != OFFBOARD) key ^= pieceKey(square, piece);
    }
    if (position.sideToMove == BLACK) key ^= sideKey;
    return key;
}

static bool isPiece(int byte) { return (byte & (WHITE | BLACK)) != 0; }

uint64_t keyAfterMove(uint64_t key, const Position& before, Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = before.board[from], captured = before.board[to];
    int arriving = piece;
    key ^= sideKey ^ pieceKey(from, piece);
    if (isPiece(captured)) key ^= pieceKey(to, captured);
    if ((piece & 7) == PAWN) {
        if (isBackRank(to)) arriving = piece + movePromotion(move) + 1;
        if (to == before.epSquare) {
            // The captured pawn stands on the mover's rank and the target's file: e5 to d6 gives
            // d5.
            int passed = from - fileOf(from) + fileOf(to);
            if (isPiece(before.board[passed])) key ^= pieceKey(passed, before.board[passed]);
        }
    } else if ((piece & 7) == KING && (to == from - 2 || to == from + 2)) {
        const int corner = to < from ? from - 4 : from + 3;
        const int rook = before.board[corner];
        if (isPiece(rook)) key ^= pieceKey(corner, rook) ^ pieceKey((from + to) / 2, rook);
    }
    return key ^ pieceKey(to, arriving);
}

bool isRepetition(const uint64_t* history, uint64_t key, int gamePly) {
    int start = gamePly - REPETITION_WINDOW;
    if (start < 0) start = 0;
    // Clamping to 0 can break the parity that keeps the same side to move: ply 7 starts at 1 and
    // compares 1, 3 and 5.
    if ((start ^ gamePly) & 1) start++;
    for (int i = start; i < gamePly; i += 2)
        if (history[i] == key) return true;
    return false;
}
