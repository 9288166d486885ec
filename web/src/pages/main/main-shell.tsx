import { useEffect, useRef, useState } from "react";
import { EVENTS, type AuthStatus, useShellEvent, getAppVersion, getAuthStatus } from "../../bridge";
import { useUpdater } from "../../hooks/use-updater";
import { AboutDialog } from "./about-dialog";
import { ContentSheet } from "./content-sheet";
import { mainViewStore, useMainView, type MainView } from "./main-view-store";
import { Rail } from "./rail";
import { SearchPalette } from "./search-palette";
import { SignInGate } from "./sign-in-gate";
import { useUpdateInputs } from "./use-update-inputs";

const SIGNED_OUT: AuthStatus = { kind: "signedOut" };
const UNKNOWN_VERSION = "0.0.0";

// The account's status: undefined until the first answer; a failed read counts as signed out.
function useGateStatus(): AuthStatus | undefined {
  const [status, setStatus] = useState<AuthStatus>();
  useEffect(() => {
    let mounted = true;
    getAuthStatus().then(
      (answer) => mounted && setStatus((known) => known ?? answer),
      () => mounted && setStatus((known) => known ?? SIGNED_OUT),
    );
    return () => {
      mounted = false;
    };
  }, []);
  useShellEvent<AuthStatus>(EVENTS.authUpdated, setStatus);
  return status;
}

function useAppVersion(): string {
  const [version, setVersion] = useState(UNKNOWN_VERSION);
  useEffect(() => {
    let mounted = true;
    getAppVersion().then(
      (answer) => mounted && setVersion(answer),
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);
  return version;
}

// Command-K or Control-K, whatever the case of the letter, while `active`; otherwise the key is
// left to the page (the sign-in fields keep it).
function useCommandK(active: boolean, toggle: () => void): void {
  const latest = useRef({ active, toggle });
  latest.current = { active, toggle };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!latest.current.active) return;
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "k") {
        event.preventDefault();
        latest.current.toggle();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

// Everything around the views: the sign-in gate, or the rail and the content sheet with the
// palette and the About dialog above them. The native side steers it with EVENTS.trayNavigate and
// EVENTS.panelShow.
export function MainShell() {
  const status = useGateStatus();
  const version = useAppVersion();
  // Runs behind the sign-in gate too; only the signed-in rail shows its rows.
  const updater = useUpdater(useUpdateInputs());
  const showAbout = useMainView((state) => state.showAbout);
  const [searchOpen, setSearchOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  const focusShell = () => requestAnimationFrame(() => root.current?.focus({ preventScroll: true }));
  useShellEvent<MainView>(EVENTS.trayNavigate, (view) => {
    mainViewStore.getState().setActiveView(view);
    focusShell();
  });
  useShellEvent(EVENTS.panelShow, () => {
    const store = mainViewStore.getState();
    store.setActiveView("home");
    store.setShowAbout(false);
    focusShell();
  });
  const signedIn = status?.kind === "signedIn";
  useCommandK(signedIn, () => setSearchOpen((open) => !open));
  // A palette left open by a signed-out account does not greet the next one.
  useEffect(() => {
    if (!signedIn) setSearchOpen(false);
  }, [signedIn]);

  if (status === undefined) return null;
  // Keyed by the account: another account's views start afresh and show nothing the earlier one
  // had loaded (its rows, counts and texts).
  const account = status.kind === "signedIn" ? `${status.userId}\n${status.email}` : "";
  return (
    <div ref={root} tabIndex={-1} className="flex h-dvh w-full outline-none">
      {signedIn ? (
        <div key={account} className="flex h-full w-full select-none [&_input]:select-text [&_textarea]:select-text">
          <Rail onOpenSearch={() => setSearchOpen(true)} updater={updater} />
          <ContentSheet />
          <SearchPalette open={searchOpen} onClose={() => setSearchOpen(false)} />
          {showAbout && <AboutDialog version={version} />}
        </div>
      ) : (
        <SignInGate />
      )}
    </div>
  );
}
