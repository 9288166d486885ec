import { useEffect, useState } from "react";
import { type PermissionStatus, getPermissionStatus } from "../../../bridge";
import { AllowedBadge } from "../../../components/allowed-badge";
import { usePermissionActions } from "../../../components/permission-actions";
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
  const actions = usePermissionActions(status);

  return (
    <SettingsSection title="Permissions">
      <SettingsRow label="Microphone" description="Needed to hear you while you dictate. Audio goes to transcription and is never kept.">
        {status.mic === "granted" ? <AllowedBadge /> : actions.microphone}
      </SettingsRow>
      <SettingsRow
        label="Accessibility"
        description="Types your words directly into other apps. Without it, text is copied to the clipboard."
      >
        {status.accessibility ? <AllowedBadge /> : actions.accessibility}
      </SettingsRow>
    </SettingsSection>
  );
}
