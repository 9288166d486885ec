import { useEffect, useRef, useState } from "react";
import { type PermissionStatus, getPermissionStatus } from "../../bridge";

const POLL_MS = 1_000;
const JUST_GRANTED_MS = 1_300;
const UNKNOWN: PermissionStatus = { mic: "notDetermined", accessibility: false };

export interface PermissionPoll {
  status: PermissionStatus;
  justGranted: { mic: boolean; accessibility: boolean };
}

// Asks every second, because the user grants in the system's own settings; a grant seen since the
// previous answer (the first answer included) is marked for a moment so its card can celebrate.
export function usePermissionPoll(): PermissionPoll {
  const [status, setStatus] = useState<PermissionStatus>(UNKNOWN);
  const [justGranted, setJustGranted] = useState({ mic: false, accessibility: false });
  const previous = useRef(UNKNOWN);
  useEffect(() => {
    let mounted = true;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const mark = (key: "mic" | "accessibility") => {
      setJustGranted((marks) => ({ ...marks, [key]: true }));
      const timer = setTimeout(() => {
        timers.delete(timer);
        setJustGranted((marks) => ({ ...marks, [key]: false }));
      }, JUST_GRANTED_MS);
      timers.add(timer);
    };
    const poll = () =>
      getPermissionStatus().then(
        (answer) => {
          if (!mounted) return;
          if (answer.mic === "granted" && previous.current.mic !== "granted") mark("mic");
          if (answer.accessibility && !previous.current.accessibility) mark("accessibility");
          previous.current = answer;
          setStatus(answer);
        },
        () => {},
      );
    void poll();
    const interval = setInterval(poll, POLL_MS);
    return () => {
      mounted = false;
      clearInterval(interval);
      for (const timer of timers) clearTimeout(timer);
    };
  }, []);
  return { status, justGranted };
}
