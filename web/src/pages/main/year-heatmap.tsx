import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { DayActivity } from "../../bridge";
import { SegmentedControl } from "../../components/segmented-control";
import { cx } from "../../lib/cx";
import { countOf } from "../../lib/format";
import {
  cardCentre,
  filledCells,
  HEAT_BAR,
  HEAT_RAMP,
  heatLevel,
  heatmapWeeks,
  HEATMAP_MODES,
  longDate,
  maxWords,
  shortDate,
  speakingPace,
  timeSavedSeconds,
  weekValues,
  type HeatmapMode,
} from "./heatmap-model";
import { formatDuration, groupedNumber } from "./stat-pool";

interface HeatCard {
  column: number;
  words: number;
  seconds: number;
  date: string;
  mode: HeatmapMode;
}

const EMPTY_TEXT: Record<HeatmapMode, (date: string) => string> = {
  daily: (date) => `0 words on ${date}`,
  weekly: () => "0 words this week",
  cumulative: () => "0 words cumulated",
};

function CardBody({ card }: { card: HeatCard }) {
  const label = HEATMAP_MODES.find((mode) => mode.value === card.mode)!.label;
  if (card.words <= 0) return <p className="px-2.5 py-1.5 text-[11px] font-medium whitespace-nowrap text-vx-text-mut">{EMPTY_TEXT[card.mode](card.date)}</p>;
  const rows: [string, string, string?][] = [
    ["Dictation time", formatDuration(card.seconds)],
    ["Speaking pace", `${speakingPace(card.words, card.seconds)} wpm`],
    ["Time saved", formatDuration(timeSavedSeconds(card.words)), HEAT_BAR],
  ];
  return (
    <div className="w-[196px] p-3">
      <p className="text-[14px] font-bold text-vx-text">{countOf(card.words, "word", groupedNumber(card.words))}</p>
      <div className="mt-0.5 flex justify-between text-[11px]">
        <span className="text-vx-text-faint">{card.date}</span>
        <span className="text-vx-text-mut">{label}</span>
      </div>
      <div className="my-2 h-px bg-black/8 dark:bg-white/10" />
      {rows.map(([name, value, colour]) => (
        <div key={name} className="flex items-baseline justify-between py-0.5">
          <span className="text-[11px] text-vx-text-mut">{name}</span>
          <span className="text-[11.5px] font-semibold tabular-nums" style={colour ? { color: colour } : undefined}>
            {value}
          </span>
        </div>
      ))}
    </div>
  );
}

// The last 52 weeks of activity as a daily heat grid or as weekly or running-total bars, with a
// card for the hovered or pinned day or week.
export function YearHeatmap({ days }: { days: readonly DayActivity[] }) {
  const [mode, setMode] = useState<HeatmapMode>("daily");
  const [card, setCard] = useState<HeatCard | null>(null);
  const [pinned, setPinned] = useState(false);
  const [cardLeft, setCardLeft] = useState<number | null>(null);
  const block = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const cardBox = useRef<HTMLDivElement>(null);

  const weeks = useMemo(() => heatmapWeeks(days), [days]);
  const values = useMemo(() => weekValues(weeks, mode), [weeks, mode]);
  const max = useMemo(() => maxWords(values), [values]);

  const hide = () => {
    setCard(null);
    setPinned(false);
  };
  const cardOf = (column: number, row: number): HeatCard => {
    const week = weeks[column]!;
    const daily = mode === "daily";
    const day = week.days[daily ? row : 0]!.day;
    return {
      column,
      words: values[column]!.words[row]!,
      seconds: values[column]!.seconds[row]!,
      date: daily ? shortDate(day) : longDate(day),
      mode,
    };
  };
  const enter = (column: number, row: number) => !pinned && setCard(cardOf(column, row));
  const pin = (column: number, row: number) => {
    setCard(cardOf(column, row));
    setPinned(true);
  };

  useEffect(() => {
    if (!pinned) return;
    const onPress = (event: MouseEvent) => {
      if (!block.current?.contains(event.target as Node)) hide();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [pinned]);

  useLayoutEffect(() => {
    setCardLeft(null);
    if (!card || !grid.current || !cardBox.current) return;
    const place = () => {
      const gridWidth = grid.current?.offsetWidth ?? 0;
      const cardWidth = cardBox.current?.offsetWidth ?? 0;
      setCardLeft(cardCentre(card.column, weeks.length, gridWidth, cardWidth) - cardWidth / 2);
    };
    place();
    const observer = new ResizeObserver(place);
    observer.observe(grid.current);
    observer.observe(cardBox.current);
    return () => observer.disconnect();
  }, [card, weeks.length]);

  const daily = mode === "daily";
  return (
    <section ref={block} className="relative">
      <div className="flex items-center justify-between">
        <h2 className="text-[13px] font-semibold text-vx-text">Dictation activity</h2>
        <SegmentedControl
          aria-label="Activity mode"
          options={HEATMAP_MODES}
          value={mode}
          onChange={(next) => {
            setMode(next);
            hide();
          }}
        />
      </div>
      <div className="relative mt-5">
        {card && (
          <div
            ref={cardBox}
            data-heat-card=""
            className={cx(
              "absolute bottom-full z-10 mb-1.5 rounded-[12px] border border-black/6 bg-vx-card shadow-lg dark:border-white/10",
              pinned ? "ring-1 ring-[#7c49d7]" : "pointer-events-none",
            )}
            style={{ left: cardLeft ?? 0, visibility: cardLeft === null ? "hidden" : "visible" }}
          >
            <CardBody card={card} />
          </div>
        )}
        <div ref={grid} data-heat-grid="" className="flex w-full" onMouseLeave={() => !pinned && setCard(null)}>
          {weeks.map((week, column) => {
            const filled = daily ? 0 : filledCells(values[column]!.words[0]!, max);
            return (
              <div
                key={week.days[0]!.day}
                data-heat-column={column}
                className={cx("group flex min-w-0 flex-1 flex-col", !daily && "cursor-pointer")}
                onMouseEnter={daily ? undefined : () => enter(column, 0)}
                onClick={daily ? undefined : () => pin(column, 0)}
              >
                {week.days.map((entry, row) => {
                  const level = daily ? heatLevel(values[column]!.words[row]!, max) : null;
                  const on = !daily && row >= 7 - filled;
                  const colour = daily ? (level === null ? undefined : HEAT_RAMP[level]) : on ? HEAT_BAR : undefined;
                  return (
                    <div
                      key={entry.day}
                      data-heat-cell={entry.day}
                      data-filled={on || undefined}
                      role={daily ? "img" : undefined}
                      aria-label={daily ? `${countOf(entry.words, "word", groupedNumber(entry.words))} on ${shortDate(entry.day)}` : undefined}
                      onMouseEnter={daily ? () => enter(column, row) : undefined}
                      onClick={daily ? () => pin(column, row) : undefined}
                      className={cx(
                        "m-[1.5px] aspect-square rounded-[2px] bg-vx-track motion-safe:transition-transform",
                        daily ? "hover:scale-110 hover:shadow-[0_0_6px_#7c49d780]" : "group-hover:scale-110",
                      )}
                      style={colour ? { backgroundColor: colour } : undefined}
                    />
                  );
                })}
              </div>
            );
          })}
        </div>
        <div className="mt-2 flex w-full">
          {weeks.map((week) => (
            <span key={week.days[0]!.day} className="min-w-0 flex-1 overflow-visible text-[11px] whitespace-nowrap text-vx-text-mut">
              {week.month ?? ""}
            </span>
          ))}
        </div>
      </div>
    </section>
  );
}
