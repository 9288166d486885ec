import { useEffect, useState, type ReactNode } from "react";
import { EVENTS, type AuthStatus, useShellEvent, getAppVersion, getAuthStatus, getNotchPlacement, quitApp } from "../../../bridge";
import { SegmentedControl } from "../../../components/segmented-control";
import { withErrorBanner } from "../../../lib/error-store";
import { onMac } from "../../../lib/platform";
import {
  DICTATION_MODE_OPTIONS,
  OVERLAY_PLACEMENT_OPTIONS,
  RETENTION_OPTIONS,
  THEME_OPTIONS,
  TONE_OPTIONS,
} from "../../../lib/ui-settings";
import { applyTheme } from "../../../hooks/use-dark-mode";
import { mainViewStore } from "../main-view-store";
import { AccountSection, DangerZone } from "./account-blocks";
import { recordAnalyticsChoice } from "./analytics-choice";
import { DeveloperSection } from "./developer-section";
import { MicrophoneRow } from "./microphone-row";
import { PermissionsSection } from "./permissions-section";
import { SelectRow, SettingsRow, SettingsSection, ToggleRow } from "./rows";
import { AFTER_DICTATION_OPTIONS, DEFAULT_LANGUAGE_OPTIONS, retentionLabel, shownPlacement } from "./settings-options";
import { ShortcutRow } from "./shortcut-row";
import { useSettingsEditor } from "./use-settings-editor";

const UNKNOWN_VERSION = "0.0.0";
const ignore = () => {};

// Read once per mount; the fallback stands until an answer comes and when none does.
function useMountAnswer<T>(read: () => Promise<T | undefined>, fallback: T): T {
  const [value, setValue] = useState<T>(fallback);
  useEffect(() => {
    let mounted = true;
    read().then(
      (answer) => mounted && answer !== undefined && setValue(answer),
      ignore,
    );
    return () => {
      mounted = false;
    };
  }, []);
  return value;
}

function useAccountState(): [AuthStatus | null, (status: AuthStatus) => void] {
  const [auth, setAuth] = useState<AuthStatus | null>(null);
  useEffect(() => {
    let mounted = true;
    void withErrorBanner(getAuthStatus).then((status) => {
      if (mounted && status !== undefined) setAuth(status);
    });
    return () => {
      mounted = false;
    };
  }, []);
  useShellEvent<AuthStatus>(EVENTS.authUpdated, setAuth);
  return [auth, setAuth];
}

// Sections whose controls save settings: out of use until the settings have been read.
function EditableSections({ ready, children }: { ready: boolean; children: ReactNode }) {
  return (
    <fieldset disabled={!ready} className="m-0 flex min-w-0 flex-col gap-8 border-0 p-0">
      {children}
    </fieldset>
  );
}

export function SettingsPage() {
  const { settings, ready, change, changeShortcut } = useSettingsEditor();
  const [auth, setAuth] = useAccountState();
  const hasNotch = useMountAnswer(async () => (await withErrorBanner(getNotchPlacement))?.hasNotch, false);
  const floatingPlace = onMac() ? "above the Dock" : "at the bottom of the screen";
  const version = useMountAnswer(getAppVersion, UNKNOWN_VERSION);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const account = auth?.kind === "signedIn" ? auth : null;

  return (
    <div className="flex flex-col gap-8">
      <AccountSection auth={auth} onAuth={setAuth} />

      <EditableSections ready={ready}>
        <SettingsSection title="Appearance">
          <SettingsRow label="Theme" description={`Follow your ${onMac() ? "Mac" : "desktop"}, or keep TarnWick light or dark.`}>
            <SegmentedControl
              aria-label="Theme"
              options={THEME_OPTIONS}
              value={settings.themePreference}
              onChange={(theme) => {
                applyTheme(theme);
                change("themePreference", theme);
              }}
            />
          </SettingsRow>
          <SettingsRow
            label="Overlay placement"
            description={
              hasNotch
                ? `Fuse the recording overlay with the notch, or float it ${floatingPlace}.`
                : `Float the recording overlay ${floatingPlace}. Notch needs a display with a notch.`
            }
          >
            <SegmentedControl
              aria-label="Overlay placement"
              options={OVERLAY_PLACEMENT_OPTIONS}
              value={shownPlacement(settings.overlayPlacement, hasNotch)}
              onChange={(placement) => change("overlayPlacement", placement)}
            />
          </SettingsRow>
        </SettingsSection>

        <SettingsSection title="Dictation">
          <ShortcutRow shortcut={settings.shortcut} onShortcutChange={changeShortcut} />
          <SettingsRow label="Mode" description="Toggle presses once to start and stop. Push-to-talk holds.">
            <SegmentedControl
              aria-label="Mode"
              options={DICTATION_MODE_OPTIONS}
              value={settings.dictationMode}
              onChange={(mode) => change("dictationMode", mode)}
            />
          </SettingsRow>
          <MicrophoneRow inputDevice={settings.inputDevice} />
          <ToggleRow
            label="Show dictation bar while recording"
            checked={settings.showDictationBar}
            onChange={(show) => change("showDictationBar", show)}
          />
          <SettingsRow
            label="After dictation"
            description={
              settings.autoPaste
                ? "Paste the polished transcript into the active app automatically."
                : `Open the transcript ${onMac() ? "below the notch" : "at the top of the screen"} so you can edit it before pasting.`
            }
          >
            <SegmentedControl
              aria-label="After dictation"
              options={AFTER_DICTATION_OPTIONS}
              value={settings.autoPaste ? "immediate" : "review"}
              onChange={(choice) => change("autoPaste", choice === "immediate")}
            />
          </SettingsRow>
          <SettingsRow label="Tone" description="How much the polish reshapes what you said.">
            <SegmentedControl aria-label="Tone" options={TONE_OPTIONS} value={settings.tone} onChange={(tone) => change("tone", tone)} />
          </SettingsRow>
          <SelectRow
            label="Default language"
            value={settings.spokenLanguage}
            options={DEFAULT_LANGUAGE_OPTIONS}
            onChange={(language) => change("spokenLanguage", language)}
          />
        </SettingsSection>
      </EditableSections>

      <PermissionsSection />

      <EditableSections ready={ready}>
        <SettingsSection title="Privacy">
          <ToggleRow
            label="Share usage analytics"
            description="Share anonymous product usage to help improve TarnWick. Never your words, audio, or snippets."
            checked={settings.analyticsEnabled}
            onChange={(enabled) => {
              recordAnalyticsChoice(enabled);
              change("analyticsEnabled", enabled);
            }}
          />
          <ToggleRow
            label="Keep audio recordings"
            description="Save WAV files locally with transcripts. Turning off does not delete existing recordings."
            checked={settings.keepAudioRecordings}
            onChange={(keep) => change("keepAudioRecordings", keep)}
          />
          <SelectRow
            label="Transcript history"
            description="Keep every transcript, or set a window. With a window, transcripts older than it are permanently deleted with their recordings."
            value={settings.transcriptRetentionDays}
            options={RETENTION_OPTIONS}
            formatUnknown={retentionLabel}
            onChange={(days) => change("transcriptRetentionDays", days)}
          />
        </SettingsSection>

        <SettingsSection title="Advanced">
          <ToggleRow
            label="Receive beta updates"
            description="Check the TarnWick beta feed for prerelease updates. Stable updates are still checked normally."
            checked={settings.betaUpdatesEnabled}
            onChange={(enabled) => change("betaUpdatesEnabled", enabled)}
          />
        </SettingsSection>
      </EditableSections>

      {account && <DangerZone account={account} deleteOpen={deleteOpen} onDeleteOpenChange={setDeleteOpen} />}

      <DeveloperSection signedIn={account !== null} onSignedIn={setAuth} />

      <footer className="flex items-center justify-between">
        <button
          type="button"
          title={`About TarnWick ${version}`}
          aria-label={`About TarnWick, version ${version}`}
          onClick={() => mainViewStore.getState().setShowAbout(true)}
          className="text-xs text-vx-text-mut hover:text-vx-text"
        >
          TarnWick {version}
        </button>
        <button type="button" onClick={() => quitApp().catch(ignore)} className="text-xs font-medium text-destructive hover:underline">
          Quit TarnWick
        </button>
      </footer>
    </div>
  );
}
