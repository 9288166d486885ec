import { Check, Copy, Download, LoaderCircle, X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { type DashboardStats, SHELL_OPERATIONS, commands, errorMessage, invokeShell } from "../../bridge";
import { SegmentedControl } from "../../components/segmented-control";
import { withErrorBanner } from "../../lib/error-store";
import { openUrl } from "../../lib/open-url";
import { formatSize, SHARE_APPEARANCES, SHARE_FORMATS, ShareCard, type ShareAppearance, type ShareFormat } from "./share-card";
import type { ShareIdentity } from "./share-identity";
import { shareAddress, shareText, type ShareTarget } from "./share-links";
import { bytesToBase64, inlineAvatar, renderShareCard } from "./share-render";
import { useFlashMark } from "./use-flash-mark";

const FEEDBACK_MS = 1200;
const STAGE_MAX = { width: 560, height: 480 };

export interface ActivitySharePanelProps {
  stats: DashboardStats;
  picks: readonly string[];
  identity: ShareIdentity;
  onClose(): void;
}

// The preview stage's size, capped, following it as it resizes; a zero side is ignored.
function useStageSize(stage: RefObject<HTMLDivElement | null>) {
  const [size, setSize] = useState(STAGE_MAX);
  useLayoutEffect(() => {
    const element = stage.current;
    if (!element) return;
    const measure = () => {
      const { width, height } = element.getBoundingClientRect();
      if (width > 0 && height > 0) setSize({ width: Math.min(width, STAGE_MAX.width), height: Math.min(height, STAGE_MAX.height) });
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [stage]);
  return size;
}

// The identity as the card draws it: an avatar from the web is inlined first, so rendering never
// waits on the network.
function useCardIdentity(identity: ShareIdentity): ShareIdentity | null {
  const [ready, setReady] = useState<ShareIdentity | null>(null);
  useEffect(() => {
    let current = true;
    setReady(null);
    void inlineAvatar(identity.avatarUrl).then((avatarUrl) => current && setReady({ ...identity, avatarUrl }));
    return () => {
      current = false;
    };
  }, [identity.label, identity.seed, identity.avatarUrl]);
  return ready;
}

// One long action at a time: a press while it runs is ignored, and success shows a check mark.
function useBusyAction(): [boolean, boolean, (work: () => Promise<void>) => void] {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [done, markDone] = useFlashMark<true>(FEEDBACK_MS);
  const run = (work: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    void withErrorBanner(async () => {
      await work();
      return true;
    }).then((succeeded) => {
      running.current = false;
      setBusy(false);
      if (succeeded) markDone(true);
    });
  };
  return [busy, done === true, run];
}

const BRAND_GLYPHS: Record<ShareTarget, string> = { x: "𝕏", linkedin: "in", reddit: "r/" };

function ActionButton({ label, caption, disabled, onClick, children }: { label: string; caption: string; disabled?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-1.5">
      <button
        type="button"
        aria-label={label}
        title={label}
        disabled={disabled}
        onClick={onClick}
        className="flex size-11 items-center justify-center rounded-full bg-vx-ink text-[15px] font-bold text-white motion-safe:transition-transform motion-safe:enabled:hover:scale-105 disabled:opacity-60 dark:bg-white dark:text-vx-ink [&_svg]:size-[18px]"
      >
        {children}
      </button>
      <span className="text-[11px] font-medium text-vx-text-mut">{caption}</span>
    </div>
  );
}

// The share dialog: a preview of the card in the chosen format and look, and the ways to post,
// save or copy it. Only the close button and the margin around the content close it.
export function ActivitySharePanel({ stats, picks, identity, onClose }: ActivitySharePanelProps) {
  const [format, setFormat] = useState<ShareFormat>("wide");
  const [appearance, setAppearance] = useState<ShareAppearance>("light");
  const cardIdentity = useCardIdentity(identity);
  const stage = useRef<HTMLDivElement>(null);
  const offscreen = useRef<HTMLDivElement>(null);
  const stageSize = useStageSize(stage);
  const [saving, saved, runSave] = useBusyAction();
  const [copying, copied, runCopy] = useBusyAction();

  useEffect(() => {
    const card = offscreen.current?.firstElementChild;
    // A first render as soon as the card can be drawn, thrown away, so that Save and Copy are quick.
    if (cardIdentity && card instanceof HTMLElement) renderShareCard(card).catch(() => {});
  }, [cardIdentity]);

  const renderCopy = () => {
    const card = offscreen.current?.firstElementChild;
    if (!(card instanceof HTMLElement)) throw new Error("Could not render the share card");
    return renderShareCard(card);
  };
  const save = () => {
    if (!offscreen.current?.firstElementChild) return;
    const chosen = format;
    runSave(async () => {
      const pngBase64 = bytesToBase64(await renderCopy());
      const answer = await commands.saveShareImage(`tarnwick-activity-${chosen}.png`, pngBase64);
      if (answer.status === "error") throw new Error(errorMessage(answer.error));
    });
  };
  const copy = () => {
    if (!offscreen.current?.firstElementChild) return;
    runCopy(async () => {
      await invokeShell(SHELL_OPERATIONS.clipboardWriteImage, { pngBase64: bytesToBase64(await renderCopy()) });
    });
  };
  const share = (target: ShareTarget) => void openUrl(shareAddress(target, shareText(stats))).catch(() => {});

  const size = formatSize(format);
  const scale = Math.min(stageSize.width / size.width, stageSize.height / size.height, 1);
  const card = cardIdentity && <ShareCard format={format} stats={stats} picks={picks} appearance={appearance} identity={cardIdentity} />;

  // Drawn at the body so that no moving ancestor shifts the layer off the window.
  return createPortal(
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Share your activity"
      onClick={(event) => event.target === event.currentTarget && onClose()}
      className="fixed inset-0 z-50 flex bg-[#f2f2f2]/80 p-5 backdrop-blur-xl dark:bg-[#161618]/80"
    >
      <button
        type="button"
        aria-label="Close"
        onClick={onClose}
        className="absolute top-5 right-5 z-10 flex size-8 items-center justify-center rounded-full bg-black/6 text-vx-text hover:bg-black/10 dark:bg-white/10 dark:hover:bg-white/15"
      >
        <X aria-hidden className="size-4" />
      </button>
      <div onClick={(event) => event.stopPropagation()} className="flex min-h-0 flex-1 flex-col items-center gap-4">
        <div className="flex flex-col items-center">
          <h2 className="text-xl font-semibold text-vx-text">Share your activity</h2>
          <div className="mt-3 flex gap-2">
            <SegmentedControl aria-label="Format" options={SHARE_FORMATS} value={format} onChange={setFormat} />
            <SegmentedControl aria-label="Appearance" options={SHARE_APPEARANCES} value={appearance} onChange={setAppearance} />
          </div>
        </div>
        <div ref={stage} className="flex min-h-0 w-full flex-1 items-center justify-center">
          <div
            data-share-preview=""
            className="overflow-hidden rounded-2xl shadow-[0_24px_60px_rgba(0,0,0,0.18)]"
            style={{ width: size.width * scale, height: size.height * scale }}
          >
            <div style={{ width: size.width, height: size.height, transform: `scale(${scale})`, transformOrigin: "top left" }}>{card}</div>
          </div>
        </div>
        <div className="flex gap-6">
          <ActionButton label="Share on X" caption="X" onClick={() => share("x")}>
            {BRAND_GLYPHS.x}
          </ActionButton>
          <ActionButton label="Share on LinkedIn" caption="LinkedIn" onClick={() => share("linkedin")}>
            {BRAND_GLYPHS.linkedin}
          </ActionButton>
          <ActionButton label="Share on Reddit" caption="Reddit" onClick={() => share("reddit")}>
            {BRAND_GLYPHS.reddit}
          </ActionButton>
          <ActionButton label="Save as image" caption="Save" disabled={saving} onClick={save}>
            {saving ? <LoaderCircle aria-hidden className="animate-spin" /> : saved ? <Check aria-hidden /> : <Download aria-hidden />}
          </ActionButton>
          <ActionButton label="Copy to clipboard" caption="Copy" disabled={copying} onClick={copy}>
            {copying ? <LoaderCircle aria-hidden className="animate-spin" /> : copied ? <Check aria-hidden /> : <Copy aria-hidden />}
          </ActionButton>
        </div>
      </div>
      {createPortal(
        <div ref={offscreen} aria-hidden className="pointer-events-none fixed top-0 left-[-10000px]">
          {cardIdentity && <ShareCard format={format} stats={stats} picks={picks} appearance={appearance} identity={cardIdentity} radius={0} />}
        </div>,
        document.body,
      )}
    </div>,
    document.body,
  );
}
