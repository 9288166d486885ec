import { Mic, Search, Square } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { IdenticonAvatar } from "../../components/identicon-avatar";
import { KeyCombo } from "../../components/key-combo";
import { LogoMark } from "../../components/logo-mark";
import { useAuthStatus } from "../../hooks/use-auth-status";
import { useDictationPhase } from "../../hooks/use-dictation-phase";
import { heldShortcutMessage, isRefused, useShortcutRegistration } from "../../hooks/use-shortcut-registration";
import { EVENTS, useShellEvent, startDictation, stopAndSaveDictation } from "../../bridge";
import type { Updater } from "../../hooks/use-updater";
import { formatAccelerator, inlineShortcut } from "../../lib/accelerator";
import { cx } from "../../lib/cx";
import { onMac } from "../../lib/platform";
import { defaultSettings, loadSettings } from "../../lib/settings";
import { HelpMenu } from "./help-menu";
import { mainViewStore, useMainView } from "./main-view-store";
import { VIEWS, type ViewEntry } from "./views";
import { startWindowDrag } from "./window-drag";

const RAIL_BUTTON =
  "vx-no-drag flex h-9 w-full items-center gap-2.5 rounded-[10px] px-2.5 text-left text-[13px] font-medium text-vx-text-mut " +
  "hover:bg-black/5 hover:text-vx-text dark:hover:bg-white/7";

function useSavedShortcut(): string {
  const [shortcut, setShortcut] = useState(defaultSettings.shortcut);
  const reload = () => void loadSettings().then((settings) => setShortcut(settings.shortcut));
  useEffect(reload, []);
  useShellEvent(EVENTS.settingsUpdated, reload);
  return shortcut;
}

// Keys another program holds never reach the app: the button then shows no keys, and the line
// under it says why and leads to the Settings row where other keys are chosen.
function HeldShortcutLine({ shortcut }: { shortcut: string }) {
  return (
    <p role="alert" className="px-1 text-[11.5px] leading-snug text-destructive">
      {heldShortcutMessage(shortcut)}{" "}
      <button
        type="button"
        onClick={() => mainViewStore.getState().setActiveView("settings")}
        className="vx-no-drag font-medium underline underline-offset-2"
      >
        Open Settings
      </button>
    </p>
  );
}

function DictateButton() {
  const { isRecording } = useDictationPhase();
  const shortcut = useSavedShortcut();
  const { registration } = useShortcutRegistration();
  const held = isRefused(registration, shortcut);
  const text = isRecording ? "Stop" : "Dictate";
  return (
    <>
      <button
        type="button"
        aria-label={text}
        title={text}
        // A failure here is not shown: the overlay reports the dictation's own troubles.
        onClick={() => void (isRecording ? stopAndSaveDictation() : startDictation()).catch(() => {})}
        // A shortcut too long to share the line with the text goes whole onto a line of its own,
        // and breaks between keys only when even that line is too short.
        className="vx-no-drag flex min-h-9 w-full flex-wrap items-center justify-end gap-x-2 gap-y-0.5 rounded-[10px] bg-vx-ink px-2.5 py-1.5 text-[13px] font-semibold text-white dark:bg-white dark:text-vx-ink"
      >
        <span className="flex flex-auto items-center gap-2">
          {isRecording ? (
            <Square aria-hidden className="size-3.5 fill-red-500 text-red-500" />
          ) : (
            <Mic aria-hidden className="size-4 fill-current" />
          )}
          {text}
        </span>
        {!isRecording && !held && <KeyCombo keys={formatAccelerator(shortcut)} tone="onFill" size="sm" wrap />}
      </button>
      {held && <HeldShortcutLine shortcut={shortcut} />}
    </>
  );
}

function ViewButton({ view }: { view: ViewEntry }) {
  const active = useMainView((state) => state.activeView === view.name);
  const Icon = view.icon;
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      onClick={() => mainViewStore.getState().setActiveView(view.name)}
      className={cx(RAIL_BUTTON, active && "bg-black/6 text-vx-text dark:bg-white/9")}
    >
      <Icon aria-hidden className={cx("size-4", active && "fill-current/15")} strokeWidth={active ? 2.4 : 2} />
      {view.title}
    </button>
  );
}

function Footer({ children }: { children: ReactNode }) {
  return <div className="flex h-10 items-center gap-1 border-t border-black/6 pt-2 dark:border-white/8">{children}</div>;
}

function AccountButton() {
  const status = useAuthStatus();
  if (status?.kind !== "signedIn") return <div className="h-10 flex-1" />;
  return (
    <button
      type="button"
      aria-label="Open your stats"
      onClick={() => mainViewStore.getState().setActiveView("stats")}
      className={cx(RAIL_BUTTON, "min-w-0 flex-1 px-1.5")}
    >
      <IdenticonAvatar seed={status.email} avatarUrl={status.avatarUrl} size={24} alt={status.name} />
      <span className="truncate">{status.name}</span>
    </button>
  );
}

export function Rail({ onOpenSearch, updater }: { onOpenSearch(): void; updater?: Updater }) {
  const settings = VIEWS.find((view) => view.name === "settings")!;
  // The window opens the search on Command-K and Control-K alike; each desktop is shown its own.
  const searchKeys = onMac() ? "Cmd + K" : "Ctrl + K";
  return (
    <nav aria-label="Main" className="vx-rail flex h-full w-[168px] shrink-0 flex-col px-3 pb-3">
      <div onMouseDown={startWindowDrag} className="h-10 shrink-0" />
      <div className="mb-4 flex items-center gap-2 px-1.5 text-vx-text">
        <LogoMark />
        <span className="font-display text-[15px] font-semibold">TarnWick</span>
      </div>
      <div className="flex flex-col gap-1.5">
        <button
          type="button"
          aria-label="Search transcripts"
          title={`Search transcripts (${inlineShortcut(searchKeys)})`}
          onClick={onOpenSearch}
          className={cx(RAIL_BUTTON, "bg-black/4 dark:bg-white/6")}
        >
          <Search aria-hidden className="size-4" />
          <span className="flex-1">Search</span>
          <KeyCombo keys={searchKeys} size="sm" />
        </button>
        <DictateButton />
      </div>
      <div className="my-3 border-t border-black/6 dark:border-white/8" />
      <div className="flex flex-col gap-0.5">
        {VIEWS.filter((view) => view !== settings).map((view) => (
          <ViewButton key={view.name} view={view} />
        ))}
      </div>
      <div className="mt-auto mb-2">
        <ViewButton view={settings} />
      </div>
      <Footer>
        <AccountButton />
        <HelpMenu updater={updater} />
      </Footer>
    </nav>
  );
}
