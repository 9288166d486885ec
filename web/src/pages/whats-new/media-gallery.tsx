import { ChevronLeft, ChevronRight } from "lucide-react";
import { motion, useReducedMotion, type PanInfo } from "motion/react";
import { useState, type KeyboardEvent } from "react";
import type { ReleaseMedia } from "../../bridge";
import { cx } from "../../lib/cx";

const SWIPE_PX = 60;

const BACKDROP_GRADIENT =
  "linear-gradient(90deg, rgba(124,70,217,0.20) 0%, rgba(255,255,255,0.68) 38%, rgba(255,255,255,0.68) 62%, rgba(124,70,217,0.20) 100%)";
const BACKDROP_GRADIENT_DARK =
  "dark:[background:linear-gradient(90deg,rgba(124,70,217,0.28)_0%,rgba(23,18,31,0.72)_38%,rgba(23,18,31,0.72)_62%,rgba(124,70,217,0.28)_100%)]";

const ARROW =
  "absolute top-1/2 z-10 flex size-7 -translate-y-1/2 items-center justify-center rounded-full bg-vx-card text-vx-text shadow-md " +
  "opacity-0 transition-opacity group-hover:opacity-100 focus-visible:opacity-100";

function Picture({ media, onError }: { media: ReleaseMedia; onError(): void }) {
  return (
    <div className="absolute inset-0 overflow-hidden bg-[#f7f3fc] dark:bg-[#17121f]">
      <img
        src={media.url}
        alt=""
        aria-hidden
        className="absolute inset-0 size-full scale-110 object-cover opacity-20 blur-2xl saturate-150 dark:opacity-30"
      />
      <div className={cx("absolute inset-0", BACKDROP_GRADIENT_DARK)} style={{ background: BACKDROP_GRADIENT }} />
      <img src={media.url} alt={media.title} onError={onError} draggable={false} className="relative size-full object-contain" />
    </div>
  );
}

function Video({ media, onError }: { media: ReleaseMedia; onError(): void }) {
  const reduceMotion = useReducedMotion();
  return (
    <video
      src={media.url}
      aria-label={media.title}
      muted
      loop
      playsInline
      autoPlay={!reduceMotion}
      controls={reduceMotion ?? false}
      onError={onError}
      className="absolute inset-0 size-full object-cover"
    />
  );
}

export function MediaGallery({ media }: { media: readonly ReleaseMedia[] }) {
  const [failed, setFailed] = useState<readonly string[]>([]);
  const [wanted, setIndex] = useState(0);
  const items = media.filter((item) => !failed.includes(item.url));
  if (items.length === 0) return null;
  const index = Math.min(wanted, items.length - 1);
  const current = items[index]!;
  const several = items.length > 1;
  const step = (by: number) => setIndex((index + by + items.length) % items.length);
  const fail = (url: string) => setFailed((list) => (list.includes(url) ? list : [...list, url]));

  const onKeyDown = (event: KeyboardEvent) => {
    if (!several) return;
    if (event.key === "ArrowLeft") step(-1);
    else if (event.key === "ArrowRight") step(1);
  };
  const onDragEnd = (_: unknown, info: PanInfo) => {
    if (info.offset.x < -SWIPE_PX) step(1);
    else if (info.offset.x > SWIPE_PX) step(-1);
  };

  return (
    <div role="group" aria-label="Release media" tabIndex={0} onKeyDown={onKeyDown} className="group -mx-[104px] outline-none">
      <div className="relative">
        <motion.div
          drag={several ? "x" : false}
          dragElastic={0.12}
          dragSnapToOrigin
          dragConstraints={{ left: 0, right: 0 }}
          onDragEnd={onDragEnd}
          className="relative aspect-video overflow-hidden rounded-[12px] border border-black/6 bg-black/3 dark:border-white/8 dark:bg-white/4"
        >
          {/* Every item stays mounted, so one that cannot load is known before it is reached. */}
          {items.map((item, position) => (
            <div
              key={item.url}
              aria-hidden={position !== index || undefined}
              className={cx(
                "absolute inset-0 transition-opacity duration-[240ms]",
                position === index ? "opacity-100" : "pointer-events-none opacity-0",
              )}
            >
              {item.kind === "video" ? (
                <Video media={item} onError={() => fail(item.url)} />
              ) : (
                <Picture media={item} onError={() => fail(item.url)} />
              )}
            </div>
          ))}
        </motion.div>
        {several && (
          <>
            <button type="button" aria-label="Previous media" onClick={() => step(-1)} className={cx(ARROW, "-left-3.5")}>
              <ChevronLeft aria-hidden className="size-4" />
            </button>
            <button type="button" aria-label="Next media" onClick={() => step(1)} className={cx(ARROW, "-right-3.5")}>
              <ChevronRight aria-hidden className="size-4" />
            </button>
          </>
        )}
      </div>
      <div className="mt-3 text-center text-xs">
        <p className="font-semibold text-vx-text">{current.title}</p>
        {current.description !== "" && <p className="text-vx-text-mut">{current.description}</p>}
      </div>
      {several && (
        <div className="mt-2 flex justify-center gap-1.5">
          {items.map((item, position) => (
            <button
              key={item.url}
              type="button"
              aria-label={`Show media ${position + 1}`}
              aria-current={position === index || undefined}
              onClick={() => setIndex(position)}
              className={cx("size-1.5 rounded-full", position === index ? "bg-vx-text" : "bg-black/15 dark:bg-white/20")}
            />
          ))}
        </div>
      )}
    </div>
  );
}
