import { useState } from "react";
import { type AuthStatus, resetOnboarding, signInWithToken } from "../../../bridge";
import { Button } from "../../../components/button";
import { useDevTools } from "../../../hooks/use-dev-tools";
import { withErrorBanner } from "../../../lib/error-store";
import { ACCOUNT_FIELD } from "../account/field";
import { SettingsRow, SettingsSection, ToggleRow } from "./rows";

const ignore = () => {};

export interface DeveloperSectionProps {
  signedIn: boolean;
  onSignedIn(status: AuthStatus): void;
}

// Only builds that carry the developer tools show this section at all.
export function DeveloperSection({ signedIn, onSignedIn }: DeveloperSectionProps) {
  const { available, visible, setVisible } = useDevTools();
  const [devToken, setDevToken] = useState("");
  if (!available) return null;

  const submitToken = async () => {
    const token = devToken.trim();
    if (token === "") return;
    const status = await withErrorBanner(() => signInWithToken(token, null));
    if (status === undefined) return;
    onSignedIn(status);
    setDevToken("");
  };

  return (
    <SettingsSection title="Developer">
      <ToggleRow
        label="Show dev tools"
        description="Preview the stable release UI, or expose dev sign-in, token paste, and onboarding replay."
        checked={visible}
        onChange={(next) => setVisible(next).catch(ignore)}
      />
      {visible && (
        <SettingsRow label="Replay onboarding" description="Reopens the setup wizard right now.">
          <Button variant="outline" size="sm" onClick={() => resetOnboarding().catch(ignore)}>
            Replay onboarding
          </Button>
        </SettingsRow>
      )}
      {visible && !signedIn && (
        <SettingsRow label="Dev sign-in" description="Paste an access token from the auth callback.">
          <input
            type="password"
            placeholder="JWT"
            aria-label="Dev access token"
            value={devToken}
            onChange={(event) => setDevToken(event.target.value)}
            className={`${ACCOUNT_FIELD} w-40`}
          />
          <Button variant="outline" size="sm" onClick={() => void submitToken()}>
            Use token
          </Button>
        </SettingsRow>
      )}
    </SettingsSection>
  );
}
