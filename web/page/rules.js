// Positions the page accepts: a FEN read as tenby reads it (the two move
// counters may be left off), and refused with its reason when the position
// could not arise (a missing king, a pawn on its first or last rank, the side
// not to move in check, a castling right or an en-passant square that the
// men do not bear out). The engine never hears a position refused here.
import { Chess, validateFen } from './vendor/chess.js/chess.js';

const FILES = 'abcdefgh';

// The board field as a map from square name to piece letter.
function menOf(placement) {
  const men = {};
  const ranks = placement.split('/');
  if (ranks.length !== 8) return null;
  for (let r = 0; r < 8; r++) {
    let file = 0;
    for (const letter of ranks[r]) {
      if (/[1-8]/.test(letter)) file += Number(letter);
      else if (/[pnbrqkPNBRQK]/.test(letter)) men[FILES[file++] + (8 - r)] = letter;
      else return null;
    }
    if (file !== 8) return null;
  }
  return men;
}

function countOf(men, letter) { return Object.values(men).filter((man) => man === letter).length; }

const CASTLING = { K: ['e1', 'K', 'h1', 'R'], Q: ['e1', 'K', 'a1', 'R'], k: ['e8', 'k', 'h8', 'r'], q: ['e8', 'k', 'a8', 'r'] };

function castlingFault(men, field) {
  if (field === '-') return null;
  if (!/^[KQkq]+$/.test(field) || new Set(field).size !== field.length)
    return 'the castling field is neither - nor the letters KQkq, each once';
  for (const letter of field) {
    const [kingSquare, king, rookSquare, rook] = CASTLING[letter];
    if (men[kingSquare] !== king || men[rookSquare] !== rook)
      return `castling right ${letter} without the king and rook on their first squares`;
  }
  return null;
}

function enPassantFault(men, side, field) {
  if (field === '-') return null;
  if (!/^[a-h][36]$/.test(field)) return 'the en-passant field is neither - nor a square on the third or sixth rank';
  const file = field[0];
  const [passed, pawnRank, startRank, pawn] = side === 'b' ? ['3', '4', '2', 'P'] : ['6', '5', '7', 'p'];
  if (field[1] !== passed || men[file + pawnRank] !== pawn || men[field] || men[file + startRank])
    return `en-passant square ${field} without a pawn that has just moved two squares past it`;
  return null;
}

// {fen, error}: the FEN completed to six fields, or the reason it is refused.
export function readFen(text) {
  const fields = text.trim().split(/\s+/);
  if (fields.length < 4) return { error: 'a FEN needs at least four fields: board, side to move, castling, en passant' };
  if (fields.length > 6) return { error: 'text after the move counters' };
  if (fields.length === 4) fields.push('0');
  if (fields.length === 5) fields.push('1');
  const [placement, side, castling, enPassant, clock, number] = fields;
  const men = menOf(placement);
  if (!men) return { error: 'the board field does not give eight ranks of eight squares' };
  for (const [letter, name] of [['K', 'White'], ['k', 'Black']]) {
    const kings = countOf(men, letter);
    if (kings !== 1) return { error: `${name} has ${kings === 0 ? 'no king' : 'more than one king'}` };
  }
  if (Object.entries(men).some(([square, man]) => /[pP]/.test(man) && /[18]/.test(square[1])))
    return { error: 'a pawn stands on the first or last rank' };
  if (side !== 'w' && side !== 'b') return { error: 'the side to move is neither w nor b' };
  const fault = castlingFault(men, castling) || enPassantFault(men, side, enPassant);
  if (fault) return { error: fault };
  if (!/^\d+$/.test(clock) || !/^\d+$/.test(number) || Number(number) < 1)
    return { error: 'the move counters are not whole numbers (the move number from 1)' };
  const fen = fields.join(' ');
  const other = side === 'w' ? 'b' : 'w';
  const kingSquare = Object.keys(men).find((square) => men[square] === (other === 'w' ? 'K' : 'k'));
  // Whether the side to move could take the enemy king: the side not to move is in check.
  const probe = new Chess(`${placement} ${side} - - 0 1`, { skipValidation: true });
  if (probe.isAttacked(kingSquare, side))
    return { error: `${other === 'w' ? 'White' : 'Black'} is not to move but is in check: no legal game reaches this position` };
  const check = validateFen(fen);
  if (!check.ok) return { error: check.error };
  return { fen };
}
