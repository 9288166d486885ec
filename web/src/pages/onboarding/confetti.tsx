import { motion } from "motion/react";
import { useState } from "react";

const PIECES = 18;
const COLOURS = ["#7c49d7", "#0a86ff", "#0d9f6e"];

interface Piece {
  x: number;
  y: number;
  size: number;
  rotate: number;
  colour: string;
}

function scatter(): Piece[] {
  return Array.from({ length: PIECES }, (_, index) => {
    const angle = (index / PIECES) * 2 * Math.PI + (Math.random() - 0.5) * 0.3;
    const distance = 70 + Math.random() * 50;
    return {
      x: Math.cos(angle) * distance,
      y: Math.sin(angle) * distance,
      size: 5 + Math.random() * 5,
      rotate: Math.random() * 360,
      colour: COLOURS[index % COLOURS.length]!,
    };
  });
}

// One burst around the check mark; the pieces are drawn once per mount.
export function Confetti() {
  const [pieces] = useState(scatter);
  return (
    <div aria-hidden className="pointer-events-none absolute top-1/2 left-1/2">
      {pieces.map((piece, index) => (
        <motion.span
          key={index}
          className="absolute rounded-[2px]"
          style={{ width: piece.size, height: piece.size * 0.6, background: piece.colour, left: -piece.size / 2, top: -piece.size * 0.3 }}
          initial={{ x: 0, y: 0, rotate: 0, opacity: 1, scale: 1 }}
          animate={{ x: piece.x, y: piece.y, rotate: piece.rotate, opacity: 0, scale: 0.4 }}
          transition={{ duration: 0.9, ease: "easeOut", delay: 0.25 }}
        />
      ))}
    </div>
  );
}
