import { useEffect, useState } from "react";
import { EVENTS, type AuthStatus, getAuthStatus, useShellEvent } from "../bridge";

// The account's status, or null until the first answer (and for good when that read failed,
// until EVENTS.authUpdated says otherwise).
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
  useShellEvent<AuthStatus>(EVENTS.authUpdated, setStatus);
  return status;
}
