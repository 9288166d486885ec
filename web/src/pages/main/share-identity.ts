import type { AuthStatus } from "../../bridge";

export interface ShareIdentity {
  label: string;
  seed: string | null;
  avatarUrl: string | null;
}

// How the account is named on a share card.
export function shareIdentity(status: AuthStatus | null): ShareIdentity {
  if (status?.kind !== "signedIn") return { label: "Guest", seed: null, avatarUrl: null };
  const label = status.username ? `@${status.username}` : status.name.trim() || "Signed in";
  return { label, seed: status.email || status.name || "signed-in", avatarUrl: status.avatarUrl };
}
