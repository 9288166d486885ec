import { useState, type ReactNode } from "react";
import {
  type PermissionStatus,
  errorMessage,
  openPrivacySettings,
  requestAccessibility,
  requestMicPermission,
} from "../bridge";
import { Button } from "./button";

const ignore = () => {};

export interface PermissionActions {
  micAsked: boolean;
  microphone: ReactNode;
  accessibility: ReactNode;
}

// A desktop may have no such settings, or its settings program may fail: the person is told
// instead of being left with a button that does nothing.
function OpenSettingsButton({ pane }: { pane: "microphone" | "accessibility" }) {
  const [failure, setFailure] = useState<string | null>(null);
  const open = () => {
    setFailure(null);
    openPrivacySettings(pane).catch((error: unknown) => setFailure(errorMessage(error)));
  };
  return (
    <span className="flex items-center gap-2">
      {failure && (
        <span role="status" className="max-w-48 text-right text-[11px] text-vx-text-mut">
          {failure}
        </span>
      )}
      <Button variant="outline" size="sm" onClick={open}>
        Open Settings
      </Button>
    </span>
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
