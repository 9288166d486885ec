import { useEffect, useState } from "react";

// Whole seconds since the component mounted, for a timer ring that counts on its own.
export function useSecondsSinceMount(): number {
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    const interval = setInterval(() => setSeconds((value) => value + 1), 1_000);
    return () => clearInterval(interval);
  }, []);
  return seconds;
}
