import { useEffect, useState } from "react";
import type { PermissionStatus } from "../../../bridge/commands";
import { AllowedBadge } from "../../../components/allowed-badge";
import { Button } from "../../../components/button";
import { getPermissionStatus, openPrivacySettings, requestAccessibility, requestMicPermission } from "../../../lib/use-dark-mode";
import { SettingsRow, SettingsSection } from "./rows";

const POLL_MS = 2_000;
const UNKNOWN: PermissionStatus = { mic: "notDetermined", accessibility: false };
const ignore = () => {};

// The system may change either permission at any time, from its own settings, so it is asked again
// every few seconds; a failed ask keeps the last answer.
function usePermissionStatus(): PermissionStatus {
  const [status, setStatus] = useState<PermissionStatus>(UNKNOWN);
  useEffect(() => {
    let mounted = true;
    const poll = () =>
      getPermissionStatus().then(
        (answer) => mounted && setStatus(answer),
        ignore,
      );
    void poll();
    const timer = setInterval(poll, POLL_MS);
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, []);
  return status;
}

export function PermissionsSection() {
  const status = usePermissionStatus();
  const [micRequested, setMicRequested] = useState(false);
  const [accessibilityRequested, setAccessibilityRequested] = useState(false);
  // Once asked, a prompt that still has no answer was dismissed or never shown: only the system
  // settings can grant it then.
  const micBlocked = status.mic === "denied" || (micRequested && status.mic === "notDetermined");

  return (
    <SettingsSection title="Permissions">
      <SettingsRow label="Microphone" description="Needed to hear you while you dictate. Audio goes to transcription and is never kept.">
        {status.mic === "granted" ? (
          <AllowedBadge />
        ) : micBlocked ? (
          <Button variant="outline" size="sm" onClick={() => openPrivacySettings("microphone").catch(ignore)}>
            Open Settings
          </Button>
        ) : (
          <Button
            size="sm"
            aria-label="Allow microphone access"
            onClick={() => {
              setMicRequested(true);
              requestMicPermission().catch(ignore);
            }}
          >
            Allow
          </Button>
        )}
      </SettingsRow>
      <SettingsRow
        label="Accessibility"
        description="Types your words directly into other apps. Without it, text is copied to the clipboard."
      >
        {status.accessibility ? (
          <AllowedBadge />
        ) : accessibilityRequested ? (
          <Button variant="outline" size="sm" onClick={() => openPrivacySettings("accessibility").catch(ignore)}>
            Open Settings
          </Button>
        ) : (
          <Button
            variant="outline"
            size="sm"
            aria-label="Allow accessibility access"
            onClick={() => {
              setAccessibilityRequested(true);
              requestAccessibility().catch(ignore);
            }}
          >
            Allow
          </Button>
        )}
      </SettingsRow>
    </SettingsSection>
  );
}
