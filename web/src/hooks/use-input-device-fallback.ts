import { useEffect, useRef, useState } from "react";
import { EVENTS, useShellEvent } from "../bridge";

const NOTICE_MS = 4_000;

export function fallbackNotice(device: string): string {
  return `${device} is unavailable. Recording with the system default microphone instead.`;
}

export function fallbackNoticeShort(device: string): string {
  return `${device} is unavailable. Using the system default.`;
}

// The microphone that could not be used, for a few seconds after each fallback; otherwise null.
export function useInputDeviceFallback(): string | null {
  const [device, setDevice] = useState<string | null>(null);
  const timeout = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useShellEvent<{ requested: string }>(EVENTS.audioInputFallback, ({ requested }) => {
    clearTimeout(timeout.current);
    setDevice(requested);
    timeout.current = setTimeout(() => setDevice(null), NOTICE_MS);
  });
  useEffect(() => () => clearTimeout(timeout.current), []);

  return device;
}
