import { useState, type ReactNode } from "react";
import { type PermissionStatus, openPrivacySettings, requestAccessibility, requestMicPermission } from "../bridge";
import { Button } from "./button";

const ignore = () => {};

export interface PermissionActions {
  micAsked: boolean;
  microphone: ReactNode;
  accessibility: ReactNode;
}

function OpenSettingsButton({ pane }: { pane: "microphone" | "accessibility" }) {
  return (
    <Button variant="outline" size="sm" onClick={() => openPrivacySettings(pane).catch(ignore)}>
      Open Settings
    </Button>
  );
}

// The button offered for each permission not granted yet: the system's prompt the first time.
// Once asked, a prompt that still has no answer was dismissed or never shown: only the system
// settings can grant it then.
export function usePermissionActions(status: PermissionStatus): PermissionActions {
  const [micAsked, setMicAsked] = useState(false);
  const [accessibilityAsked, setAccessibilityAsked] = useState(false);
  const micBlocked = status.mic === "denied" || (micAsked && status.mic === "notDetermined");

  const microphone = micBlocked ? (
    <OpenSettingsButton pane="microphone" />
  ) : (
    <Button
      size="sm"
      aria-label="Allow microphone access"
      onClick={() => {
        setMicAsked(true);
        requestMicPermission().catch(ignore);
      }}
    >
      Allow
    </Button>
  );
  const accessibility = accessibilityAsked ? (
    <OpenSettingsButton pane="accessibility" />
  ) : (
    <Button
      variant="outline"
      size="sm"
      aria-label="Allow accessibility access"
      onClick={() => {
        setAccessibilityAsked(true);
        requestAccessibility().catch(ignore);
      }}
    >
      Allow
    </Button>
  );
  return { micAsked, microphone, accessibility };
}
