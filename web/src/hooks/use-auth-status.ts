import { useEffect, useState } from "react";
import type { AuthStatus } from "../bridge/commands";
import { getAuthStatus } from "../lib/use-dark-mode";
import { useShellEvent } from "./use-shell-event";

// The account's status, or null until the first answer (and for good when that read failed,
// until "auth:updated" says otherwise).
export function useAuthStatus(): AuthStatus | null {
  const [status, setStatus] = useState<AuthStatus | null>(null);
  useEffect(() => {
    let mounted = true;
    getAuthStatus().then(
      (answer) => mounted && setStatus(answer),
      () => mounted && setStatus(null),
    );
    return () => {
      mounted = false;
    };
  }, []);
  useShellEvent<AuthStatus>("auth:updated", setStatus);
  return status;
}
