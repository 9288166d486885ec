import { AtSign, Check, NotebookPen } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { Fragment, useEffect, useState, type ReactNode } from "react";
import { Button } from "../../components/button";
import { IdenticonAvatar } from "../../components/identicon-avatar";
import { LogoMark } from "../../components/logo-mark";
import { useAuthStatus } from "../../hooks/use-auth-status";
import { formatAccelerator } from "../../lib/accelerator";
import { cx } from "../../lib/cx";
import { loadSettings } from "../../lib/settings";
import { DemoField, type DemoFieldProps } from "./demo-field";
import { DEMO_APPS, THREADS_POST, type DemoApp, type DemoChip, type DemoStepName } from "./demo-apps";
import { useDemoFlow } from "./use-demo-flow";

function Title({ text }: { text: string }) {
  return text.split("*").map((part, index) => (
    <Fragment key={index}>{index % 2 === 1 ? <em className="font-display italic">{part}</em> : part}</Fragment>
  ));
}

function AppTile({ mock }: { mock: DemoApp["mock"] }) {
  return mock === "threads" ? (
    <span className="flex size-[22px] items-center justify-center rounded-[26%] bg-black text-white">
      <AtSign aria-hidden strokeWidth={2.5} className="size-3.5" />
    </span>
  ) : (
    <span className="flex size-[22px] items-center justify-center rounded-[26%] border border-black/15 bg-white text-[#191919]">
      <NotebookPen aria-hidden strokeWidth={2.5} className="size-3.5" />
    </span>
  );
}

function Chip({ chip, position, still }: { chip: DemoChip; position: number; still: boolean }) {
  const corner = position === 0 ? "-top-3 -right-3 rotate-4" : "-bottom-3 -left-3 -rotate-4";
  return (
    <motion.span
      className={cx(
        "absolute z-10 flex items-center gap-1 rounded-full px-2.5 py-1 text-[11px] font-medium text-white shadow-md",
        corner,
        chip.kind === "made" ? "bg-(--vx-green)" : "bg-(--vx-purple)",
      )}
      initial={still ? { opacity: 0 } : { opacity: 0, scale: 0.8, y: 4 }}
      animate={{ opacity: 1, scale: 1, y: 0 }}
      exit={still ? { opacity: 0, transition: { duration: 0.2 } } : { opacity: 0, scale: 0.8, y: 4, transition: { duration: 0.16 } }}
      transition={still ? { duration: 0.2 } : { type: "spring", stiffness: 420, damping: 26, delay: 0.12 + 0.09 * position }}
    >
      <Check aria-hidden strokeWidth={3.5} className="size-3" />
      {chip.text}
    </motion.span>
  );
}

function ThreadsMock({ field }: { field: (placeholder: string) => ReactNode }) {
  const auth = useAuthStatus();
  const signedIn = auth?.kind === "signedIn" ? auth : null;
  return (
    <div className="grid grid-cols-[40px_1fr] gap-x-3 p-4">
      <span className="flex size-10 items-center justify-center rounded-full bg-vx-ink text-white">
        <LogoMark className="h-3 w-[18px]" />
      </span>
      <div>
        <p className="text-[13px] text-vx-text-mut">@tarnwick</p>
        <p className="text-[14px] text-vx-text">{THREADS_POST}</p>
      </div>
      <span className="mx-auto my-1 h-5 w-px bg-black/10 dark:bg-white/15" />
      <span />
      <IdenticonAvatar seed={signedIn?.username ?? "you"} avatarUrl={signedIn?.avatarUrl ?? null} size={40} />
      {field("Reply to @tarnwick")}
    </div>
  );
}

function NoteMock({ field }: { field: (placeholder: string) => ReactNode }) {
  return (
    <div className="flex flex-col gap-2 p-4">
      <h2 className="font-display text-[17px] font-semibold text-vx-text">Shopping list</h2>
      {field("Start writing")}
    </div>
  );
}

export interface DemoStepProps {
  step: DemoStepName;
  onContinue(): void;
  onSkip(): void;
}

export function DemoStep({ step, onContinue, onSkip }: DemoStepProps) {
  const app = DEMO_APPS[step];
  const still = useReducedMotion() ?? false;
  const flow = useDemoFlow();
  const [shortcut, setShortcut] = useState<string | null>(null);
  const [armed, setArmed] = useState(false);
  const [entry, setEntry] = useState("");

  useEffect(() => {
    let mounted = true;
    void loadSettings().then((settings) => mounted && setShortcut(settings.shortcut ? formatAccelerator(settings.shortcut) : null));
    return () => {
      mounted = false;
    };
  }, []);
  useEffect(() => {
    if (flow.text !== null) setEntry(flow.text);
  }, [flow.text]);

  const landed = flow.phase === "done" && flow.text !== null;
  const activate = () => {
    if (flow.phase === "recording" || flow.phase === "transcribing") return;
    if (flow.phase === "done" || flow.phase === "error") {
      flow.reset();
      setEntry("");
    }
    setArmed(true);
  };
  const fieldProps: Omit<DemoFieldProps, "placeholder"> = {
    phase: flow.phase,
    armed,
    hasResult: landed,
    error: flow.error,
    entry,
    onEntryChange: setEntry,
    onActivate: activate,
    example: app.example,
    shortcutLabel: shortcut,
  };
  const field = (placeholder: string) => <DemoField {...fieldProps} placeholder={placeholder} />;

  return (
    <div className="flex size-full flex-col">
      <div className="flex min-h-0 flex-1 items-center justify-center overflow-y-auto px-6 py-4">
        <div className="flex w-full max-w-[424px] flex-col gap-2">
          <h1 className="font-display text-[25px] font-semibold text-vx-text">
            <Title text={app.title} />
          </h1>
          <p className="text-[13px] text-vx-text-mut">{app.description}</p>
          <div className="relative mt-3">
            <AnimatePresence>
              {landed && app.chips.map((chip, position) => <Chip key={chip.text} chip={chip} position={position} still={still} />)}
            </AnimatePresence>
            <div className="overflow-hidden rounded-[16px] border border-black/8 bg-white dark:border-white/10 dark:bg-[#141315]">
              <div className="flex items-center gap-2 bg-black/2.5 px-4 py-2.5 dark:bg-white/3.5">
                <AppTile mock={app.mock} />
                <span className="font-display text-sm font-semibold text-vx-text">{app.name}</span>
              </div>
              {app.mock === "threads" ? <ThreadsMock field={field} /> : <NoteMock field={field} />}
            </div>
          </div>
        </div>
      </div>
      <div className="flex justify-end px-6 pb-5">
        {landed ? (
          <Button size="sm" onClick={onContinue}>
            Continue
          </Button>
        ) : (
          <Button size="sm" variant="ghost" onClick={onSkip}>
            Skip this app
          </Button>
        )}
      </div>
    </div>
  );
}
