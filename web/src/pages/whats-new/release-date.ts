// The heading date of a release ("2026-08-25") as the reader's calendar date, or null when any
// part is missing or not a number.
export function formatReleaseDate(date: string): string | null {
  const [year, month, day] = date.split("-").map(Number);
  if (!year || !month || !day) return null;
  return new Date(year, month - 1, day).toLocaleDateString("en-US", { year: "numeric", month: "long", day: "numeric" });
}
