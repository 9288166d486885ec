import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { EVENTS, type AuthStatus, useShellEvent, devSignInCmd, errorMessage, getAuthStatus, requestSignInLink, takeAuthError } from "../bridge";
import { errorStore } from "../lib/error-store";
import { emailLocalPart } from "../lib/format";
import { Button } from "./button";

export type SignInMode = "signin" | "signup";

export interface SignInFormProps {
  onSignedIn?(status: AuthStatus): void;
  showDevSignIn?: boolean;
  devToolsVisible?: boolean;
  defaultMode?: SignInMode;
  hideHeading?: boolean;
  onSentChange?(sent: boolean): void;
}

const FIELD =
  "vx-focus-quiet h-11 w-full rounded-[14px] border border-black/6 bg-vx-tile px-3.5 text-sm text-vx-text outline-none " +
  "placeholder:text-vx-text-faint focus:border-black/30 focus:ring-2 focus:ring-black/10 " +
  "dark:border-white/8 dark:focus:border-white/30 dark:focus:ring-white/10";
const TEXT_BUTTON = "text-xs font-medium text-vx-text-mut hover:text-vx-text";

export function SignInForm({
  onSignedIn,
  showDevSignIn = false,
  devToolsVisible = false,
  defaultMode = "signin",
  hideHeading = false,
  onSentChange,
}: SignInFormProps) {
  const [mode, setMode] = useState<SignInMode>(defaultMode);
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [info, setInfo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const signedIn = useRef(onSignedIn);
  signedIn.current = onSignedIn;
  const sentChange = useRef(onSentChange);
  sentChange.current = onSentChange;

  // Taking the stored error also clears it on the native side, so it shows only once.
  const showStoredError = () => {
    takeAuthError().then(
      (text) => text && setError(text),
      () => {},
    );
  };

  useEffect(() => {
    let mounted = true;
    getAuthStatus().then(
      (status) => mounted && status.kind === "signedIn" && signedIn.current?.(status),
      () => {},
    );
    takeAuthError().then(
      (text) => mounted && text && setError(text),
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);

  useShellEvent<AuthStatus>(EVENTS.authUpdated, (status) => {
    setInfo(null);
    signedIn.current?.(status);
  });
  useShellEvent<string>(EVENTS.authError, (text) => {
    setError(text);
    showStoredError();
  });

  useEffect(() => {
    sentChange.current?.(sentTo !== null);
  }, [sentTo]);

  const address = email.trim();
  const typedName = name.trim();
  const sentName = mode === "signup" ? typedName : emailLocalPart(address);
  const canSubmit = address !== "" && (mode !== "signup" || typedName !== "");

  const fail = (failure: unknown) => {
    const message = errorMessage(failure);
    setError(message);
    errorStore.getState().setError(message);
  };

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setInfo(null);
    try {
      await work();
    } catch (failure) {
      fail(failure);
    } finally {
      setBusy(false);
    }
  };

  const submit = () => {
    if (!canSubmit) return;
    void run(async () => {
      setInfo(await requestSignInLink(address, sentName));
      setSentTo(address);
    });
  };

  const devSignIn = () => {
    if (typedName === "") return;
    void run(async () => {
      const status = await devSignInCmd(address, typedName);
      if (status.kind !== "signedIn") {
        setError("Sign-in did not complete. Try again.");
        return;
      }
      setInfo(status.email ? `Signed in as ${status.email}.` : "Signed in.");
      signedIn.current?.(status);
    });
  };

  const onEnter = (event: KeyboardEvent) => {
    if (event.key === "Enter") submit();
  };

  if (sentTo !== null) {
    return (
      <div className="flex flex-col items-center gap-3 text-center">
        <h2 className="font-display text-xl font-semibold text-vx-text">Check your inbox</h2>
        <p className="text-sm text-vx-text-mut">
          We sent a sign-in link to <span className="font-medium text-vx-text">{sentTo}</span>.
        </p>
        <button type="button" className={TEXT_BUTTON} onClick={() => setSentTo(null)}>
          Use a different email
        </button>
      </div>
    );
  }

  return (
    <div className="flex w-full flex-col gap-3">
      {!hideHeading && (
        <div className="mb-1 text-center">
          <h2 className="font-display text-xl font-semibold text-vx-text">
            {mode === "signup" ? "Create your account" : "Welcome back"}
          </h2>
          <p className="mt-1 text-sm text-vx-text-mut">One email, no password.</p>
        </div>
      )}
      {mode === "signup" && (
        <input
          className={FIELD}
          placeholder="Your name"
          aria-label="Your name"
          maxLength={80}
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={onEnter}
        />
      )}
      <input
        className={FIELD}
        type="email"
        placeholder="Email address"
        aria-label="Email address"
        value={email}
        onChange={(event) => setEmail(event.target.value)}
        onKeyDown={onEnter}
      />
      <Button className="h-11 w-full rounded-[14px]" disabled={busy || !canSubmit} onClick={submit}>
        {busy ? "Sending…" : "Continue"}
      </Button>
      {error !== null ? (
        <p role="alert" className="text-center text-xs text-destructive">
          {error}
        </p>
      ) : (
        info !== null && <p className="text-center text-xs text-vx-text-mut">{info}</p>
      )}
      <button
        type="button"
        className={TEXT_BUTTON}
        onClick={() => {
          setMode(mode === "signup" ? "signin" : "signup");
          setError(null);
        }}
      >
        {mode === "signup" ? "Already have an account? Sign in" : "New here? Create an account"}
      </button>
      {devToolsVisible && showDevSignIn && mode === "signup" && (
        <Button variant="outline" size="sm" disabled={busy || typedName === ""} onClick={devSignIn}>
          Dev quick sign-in (no email)
        </Button>
      )}
    </div>
  );
}
