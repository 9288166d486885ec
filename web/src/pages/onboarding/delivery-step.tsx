import { motion } from "motion/react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { SegmentedControl } from "../../components/segmented-control";
import { DEMO_SOURCE_TEXT_SHORT } from "../../lib/ui-settings";
import { cx } from "../../lib/cx";
import { DemoReviewCard } from "./demo-review-card";
import { OverlayPreview } from "./overlay-preview";
import { MainButton, StepColumn, StepError, StepHeading, StepLine } from "./step-column";
import { overlayChoice, useChoiceSaver, usePlacementAndSettings, type PlacementAndSettings } from "./use-placement-and-settings";

type Delivery = "immediate" | "review";
const DELIVERY_OPTIONS = [
  { value: "immediate", label: "Auto-paste" },
  { value: "review", label: "Preview first" },
] as const satisfies readonly { value: Delivery; label: string }[];
const LANDED_MS = 1_700;
const INACTIVE_SCALE = 0.55;

// The inactive card is shown small, clipped to its scaled height and out of reach.
function Scaled({ scale, children }: { scale: number; children: ReactNode }) {
  const content = useRef<HTMLDivElement | null>(null);
  const [height, setHeight] = useState<number | null>(null);
  useEffect(() => {
    const element = content.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setHeight(element.offsetHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const shrunk = scale !== 1;
  return (
    <motion.div
      className={cx("overflow-hidden", shrunk && "pointer-events-none opacity-70")}
      animate={height === null ? undefined : { height: height * scale }}
      transition={{ duration: 0.25 }}
      inert={shrunk || undefined}
    >
      <div ref={content} className="origin-top transition-transform duration-300" style={{ transform: `scale(${scale})` }}>
        {children}
      </div>
    </motion.div>
  );
}

function PasteCard({ answer }: { answer: PlacementAndSettings | null }) {
  const [landed, setLanded] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const onLanded = () => {
    setLanded(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setLanded(false), LANDED_MS);
  };
  return (
    <div className="overflow-hidden rounded-[12px] border border-black/8 dark:border-white/10">
      <OverlayPreview mode={answer ? overlayChoice(answer) : "floating"} placement={answer?.placement ?? null} autoPlay onLanded={onLanded} />
      <div className="bg-white p-3 dark:bg-[#141315]">
        <textarea
          readOnly
          rows={2}
          aria-label="Where the words land"
          placeholder="Right where you were typing."
          value={landed ? DEMO_SOURCE_TEXT_SHORT : ""}
          className="w-full resize-none bg-transparent text-[13px] text-vx-text outline-none placeholder:text-vx-text-faint"
        />
      </div>
    </div>
  );
}

export function DeliveryStep({ onContinue }: { onContinue(): void }) {
  const answer = usePlacementAndSettings();
  const [saveError, saveChoice] = useChoiceSaver();
  const [chosen, setChosen] = useState<Delivery | null>(null);
  const choice: Delivery | null = chosen ?? (answer ? (answer.settings.autoPaste ? "immediate" : "review") : null);
  const choose = (value: Delivery) => {
    setChosen(value);
    saveChoice({ autoPaste: value === "immediate" });
  };
  const cards = [
    { key: "immediate", node: <PasteCard answer={answer} /> },
    { key: "review", node: <DemoReviewCard editable={choice === "review"} /> },
  ];
  if (choice !== "immediate") cards.reverse();

  return (
    <StepColumn width={380}>
      <StepHeading>How should it land?</StepHeading>
      <StepLine>Pick how a finished dictation reaches you.</StepLine>
      <SegmentedControl aria-label="Delivery" fullWidth options={DELIVERY_OPTIONS} value={choice ?? "review"} onChange={choose} />
      <div className="flex flex-col gap-2.5">
        {cards.map((card, index) => (
          <motion.div key={card.key} layout transition={{ duration: 0.3 }}>
            <Scaled scale={index === 0 ? 1 : INACTIVE_SCALE}>{card.node}</Scaled>
          </motion.div>
        ))}
      </div>
      <StepError message={saveError} />
      <MainButton disabled={choice === null} onClick={onContinue}>
        Continue
      </MainButton>
    </StepColumn>
  );
}
