// A small avatar drawn from any text: the same seed gives the same picture in every window and
// every run, so an account without a photo is still recognisable.
const GRID = 5;
const CELL = 12;
const HALF = Math.ceil(GRID / 2);
const PALETTE = ["#0a86ff", "#7c49d7", "#0d9f6e", "#dfe1e6"] as const;
const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;

// 32-bit FNV-1a over UTF-16 code units.
export function hash(text: string): number {
  let value = FNV_OFFSET;
  for (let i = 0; i < text.length; i++) {
    value = Math.imul(value ^ text.charCodeAt(i), FNV_PRIME) >>> 0;
  }
  return value >>> 0;
}

function seedBits(seed: string, count: number): number[] {
  const bits: number[] = [];
  for (let counter = 0; bits.length < count; counter++) {
    const value = hash(`${seed}:${counter}`);
    for (let bit = 0; bit < 32 && bits.length < count; bit++) bits.push((value >>> bit) & 1);
  }
  return bits;
}

// Rows of palette indices, mirrored about the middle column.
export function identiconCells(seed: string): number[][] {
  const bits = seedBits(seed, GRID * HALF * 2);
  let next = 0;
  return Array.from({ length: GRID }, () => {
    const row = new Array<number>(GRID).fill(0);
    for (let column = 0; column < HALF; column++) {
      const index = bits[next]! + 2 * bits[next + 1]!;
      next += 2;
      row[column] = index;
      row[GRID - 1 - column] = index;
    }
    return row;
  });
}

export function identiconSvg(seed: string): string {
  const size = GRID * CELL;
  const squares = identiconCells(seed).flatMap((row, y) =>
    row.map(
      (index, x) => `<rect x="${x * CELL}" y="${y * CELL}" width="${CELL}" height="${CELL}" fill="${PALETTE[index]}"/>`,
    ),
  );
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}" shape-rendering="crispEdges">
  ${squares.join("\n  ")}
</svg>`;
}

// Percent first, so the escapes added after it are not escaped again.
export function svgDataUrl(svg: string): string {
  const text = svg
    .replace(/"/g, "'")
    .replace(/%/g, "%25")
    .replace(/#/g, "%23")
    .replace(/</g, "%3C")
    .replace(/>/g, "%3E")
    .replace(/&/g, "%26")
    .replace(/\s+/g, " ");
  return `data:image/svg+xml,${text}`;
}

export function identiconDataUrl(seed: string): string {
  return svgDataUrl(identiconSvg(seed));
}
