// The small formatters that all pages share.

const wholeNumber = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });
const oneDecimal = new Intl.NumberFormat("en-US", { maximumFractionDigits: 1 });

export function formatNumber(value: number): string {
  if (!Number.isFinite(value)) return "0";
  return (Number.isInteger(value) ? wholeNumber : oneDecimal).format(value);
}

export function toLocalDateKey(date: Date): string {
  const pad = (n: number, width: number) => String(n).padStart(width, "0");
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

export function emailLocalPart(text: string): string {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  return at < 0 ? trimmed : trimmed.slice(0, at);
}

// A count with its noun, singular for exactly one: "1 day", "0 days", "1,204 words". `shown` is
// the count as the caller writes it (grouped, say); `noun` is the singular, made plural with "s".
export function countOf(count: number, noun: string, shown: string = String(count)): string {
  return `${shown} ${count === 1 ? noun : `${noun}s`}`;
}
