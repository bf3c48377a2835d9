"""The rules of chess, just enough to judge an engine's lines: a position from
FEN, its legal moves in coordinate notation, making a move, and the key under
which a repetition is counted. Plain and slow, on purpose: it shares no code
with the engine, so a fault there cannot hide behind the same fault here.
`perft_selftest()` checks it against published perft counts."""

FILES = "abcdefgh"
KNIGHT_STEPS = ((1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2))
KING_STEPS = ((1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1))
ROOK_RAYS = ((1, 0), (-1, 0), (0, 1), (0, -1))
BISHOP_RAYS = ((1, 1), (1, -1), (-1, 1), (-1, -1))
# Castling: right letter, king from, king to, rook from, rook to, squares that
# must be empty, squares the king crosses that must not be attacked.
CASTLINGS = (
    ("K", "e1", "g1", "h1", "f1", ("f1", "g1"), ("e1", "f1", "g1")),
    ("Q", "e1", "c1", "a1", "d1", ("d1", "c1", "b1"), ("e1", "d1", "c1")),
    ("k", "e8", "g8", "h8", "f8", ("f8", "g8"), ("e8", "f8", "g8")),
    ("q", "e8", "c8", "a8", "d8", ("d8", "c8", "b8"), ("e8", "d8", "c8")),
)
# A move from or to one of these squares takes away the rights written beside it.
RIGHTS_LOST = {"e1": "KQ", "h1": "K", "a1": "Q", "e8": "kq", "h8": "k", "a8": "q"}


def square(name):
    return (FILES.index(name[0]), int(name[1]) - 1)


def name_of(f, r):
    return FILES[f] + str(r + 1)


def white(piece):
    return piece.isupper()


class Position:
    """board: dict (file, rank) -> piece letter; side 'w' or 'b'; castling as
    in FEN ('' for none); ep: (file, rank) or None; halfmove, fullmove."""

    def __init__(self, fen):
        fields = fen.split()
        if len(fields) < 4:
            raise ValueError(f"FEN with fewer than four fields: {fen!r}")
        self.board = {}
        for r, row in enumerate(reversed(fields[0].split("/"))):
            f = 0
            for c in row:
                if c.isdigit():
                    f += int(c)
                else:
                    self.board[(f, r)] = c
                    f += 1
        self.side = fields[1]
        self.castling = "" if fields[2] == "-" else fields[2]
        self.ep = None if fields[3] == "-" else square(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1

    def copy(self):
        other = Position.__new__(Position)
        other.board = dict(self.board)
        other.side, other.castling, other.ep = self.side, self.castling, self.ep
        other.halfmove, other.fullmove = self.halfmove, self.fullmove
        return other

    def fen(self):
        rows = []
        for r in range(7, -1, -1):
            row, gap = "", 0
            for f in range(8):
                p = self.board.get((f, r))
                if p is None:
                    gap += 1
                else:
                    row += (str(gap) if gap else "") + p
                    gap = 0
            rows.append(row + (str(gap) if gap else ""))
        ep = name_of(*self.ep) if self.ep else "-"
        return f"{'/'.join(rows)} {self.side} {self.castling or '-'} {ep} {self.halfmove} {self.fullmove}"

    def key(self):
        """Same key, same position for a repetition: placement, side, rights,
        and the en-passant square only when a capture there is legal."""
        ep = self.ep if self.ep and any(m[1] == self.ep and self.board.get(m[0], "").upper() == "P"
                                        for m in self.legal_moves()) else None
        return (tuple(sorted(self.board.items())), self.side, self.castling, ep)

    # ------------------------------------------------------------ attacks

    def attacked(self, sq, by_white):
        f, r = sq
        pawn_rank = r - 1 if by_white else r + 1
        for df in (-1, 1):
            if self.board.get((f + df, pawn_rank)) == ("P" if by_white else "p"):
                return True
        for steps, kinds in ((KNIGHT_STEPS, "N"), (KING_STEPS, "K")):
            for df, dr in steps:
                p = self.board.get((f + df, r + dr))
                if p and white(p) == by_white and p.upper() == kinds:
                    return True
        for rays, kinds in ((ROOK_RAYS, "RQ"), (BISHOP_RAYS, "BQ")):
            for df, dr in rays:
                x, y = f + df, r + dr
                while 0 <= x < 8 and 0 <= y < 8:
                    p = self.board.get((x, y))
                    if p:
                        if white(p) == by_white and p.upper() in kinds:
                            return True
                        break
                    x, y = x + df, y + dr
        return False

    def king_square(self, is_white):
        k = "K" if is_white else "k"
        return next(sq for sq, p in self.board.items() if p == k)

    def in_check(self):
        us = self.side == "w"
        return self.attacked(self.king_square(us), not us)

    # ------------------------------------------------------------ moves

    def pseudo_moves(self):
        """(from, to, promotion letter or '') for every move but the king's safety."""
        us = self.side == "w"
        moves = []
        for (f, r), p in list(self.board.items()):
            if white(p) != us:
                continue
            kind = p.upper()
            if kind == "P":
                moves += self.pawn_moves(f, r, us)
                continue
            if kind in "NK":
                for df, dr in (KNIGHT_STEPS if kind == "N" else KING_STEPS):
                    to = (f + df, r + dr)
                    if 0 <= to[0] < 8 and 0 <= to[1] < 8:
                        q = self.board.get(to)
                        if q is None or white(q) != us:
                            moves.append(((f, r), to, ""))
                continue
            rays = {"R": ROOK_RAYS, "B": BISHOP_RAYS, "Q": ROOK_RAYS + BISHOP_RAYS}[kind]
            for df, dr in rays:
                x, y = f + df, r + dr
                while 0 <= x < 8 and 0 <= y < 8:
                    q = self.board.get((x, y))
                    if q is None or white(q) != us:
                        moves.append(((f, r), (x, y), ""))
                    if q is not None:
                        break
                    x, y = x + df, y + dr
        moves += self.castling_moves(us)
        return moves

    def pawn_moves(self, f, r, us):
        step, start, last = (1, 1, 7) if us else (-1, 6, 0)
        targets = []
        if (f, r + step) not in self.board:
            targets.append((f, r + step))
            if r == start and (f, r + 2 * step) not in self.board:
                targets.append((f, r + 2 * step))
        for df in (-1, 1):
            to = (f + df, r + step)
            q = self.board.get(to)
            if (q is not None and white(q) != us) or to == self.ep:
                if 0 <= to[0] < 8:
                    targets.append(to)
        moves = []
        for to in targets:
            for promo in ("q", "r", "b", "n") if to[1] == last else ("",):
                moves.append(((f, r), to, promo))
        return moves

    def castling_moves(self, us):
        moves = []
        for right, kf, kt, rf, _, empty, crossed in CASTLINGS:
            if right not in self.castling or right.isupper() != us:
                continue
            if self.board.get(square(kf)) != ("K" if us else "k") or \
               self.board.get(square(rf)) != ("R" if us else "r"):
                continue
            if any(square(s) in self.board for s in empty):
                continue
            if any(self.attacked(square(s), not us) for s in crossed):
                continue
            moves.append((square(kf), square(kt), ""))
        return moves

    def play(self, move):
        """The position after a pseudo-legal move (from, to, promo)."""
        frm, to, promo = move
        nxt = self.copy()
        b = nxt.board
        piece = b.pop(frm)
        captured = b.get(to)
        if piece.upper() == "P" and to == self.ep and captured is None:
            b.pop((to[0], frm[1]))
            captured = "p"
        if piece.upper() == "K" and abs(to[0] - frm[0]) == 2:
            for _, kf, kt, rf, rt, _, _ in CASTLINGS:
                if square(kf) == frm and square(kt) == to:
                    b[square(rt)] = b.pop(square(rf))
        b[to] = (promo.upper() if white(piece) else promo) if promo else piece
        for sq in (frm, to):
            for right in RIGHTS_LOST.get(name_of(*sq), ""):
                nxt.castling = nxt.castling.replace(right, "")
        nxt.ep = None
        if piece.upper() == "P" and abs(to[1] - frm[1]) == 2:
            nxt.ep = (frm[0], (frm[1] + to[1]) // 2)
        nxt.halfmove = 0 if piece.upper() == "P" or captured else self.halfmove + 1
        if self.side == "b":
            nxt.fullmove += 1
        nxt.side = "b" if self.side == "w" else "w"
        return nxt

    def legal_moves(self):
        us = self.side == "w"
        return [m for m in self.pseudo_moves()
                if not (n := self.play(m)).attacked(n.king_square(us), not us)]

    def move_text(self, move):
        frm, to, promo = move
        return name_of(*frm) + name_of(*to) + promo

    def parse_move(self, text):
        """The legal move written as TEXT in coordinates (e2e4, e7e8q), or None."""
        for m in self.legal_moves():
            if self.move_text(m) == text.lower():
                return m
        return None


def perft(pos, depth):
    if depth == 0:
        return 1
    return sum(perft(pos.play(m), depth - 1) for m in pos.legal_moves())


# Published perft counts: the start, and positions made to catch faults in
# castling, en passant, promotion and pins.
PERFT_CASES = (
    ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379),
)


def perft_selftest():
    """A list of failures, empty when every count matches."""
    failures = []
    for fen, depth, expected in PERFT_CASES:
        got = perft(Position(fen), depth)
        if got != expected:
            failures.append(f"perft {depth} of {fen}: {got}, published {expected}")
    return failures
