import { ChevronDown } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useState } from "react";
import type { ReleaseNotes, ReleaseNotesSection } from "../../bridge";
import { cx } from "../../lib/cx";
import { MediaGallery } from "./media-gallery";
import { formatReleaseDate } from "./release-date";
import { sectionLabel, splitSections } from "./sections";

function Section({ section }: { section: ReleaseNotesSection }) {
  const { label, accent } = sectionLabel(section.title);
  return (
    <section aria-label={label} className="flex flex-col gap-6">
      <div>
        <h3 className="text-xs font-bold" style={{ color: accent }}>
          {label}
        </h3>
        <div className="mt-1.5 h-px" style={{ background: `color-mix(in oklab, ${accent} 45%, transparent)` }} />
      </div>
      {section.items.map((item, index) => (
        <div key={index}>
          <p className="text-base font-semibold text-vx-text">{item.title}</p>
          {item.description !== "" && <p className="mt-1 text-sm text-vx-text-mut">{item.description}</p>}
        </div>
      ))}
    </section>
  );
}

function Sections({ sections }: { sections: readonly ReleaseNotesSection[] }) {
  return sections.map((section, index) => <Section key={index} section={section} />);
}

function BugFixToggle({ sections, count }: { sections: readonly ReleaseNotesSection[]; count: number }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="border-t border-black/6 pt-4 dark:border-white/8">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex w-full items-center justify-between text-[15px] font-semibold text-vx-text-mut hover:text-vx-text"
      >
        {open ? "Hide bug fixes" : `View bug fixes (${count})`}
        <ChevronDown aria-hidden className={cx("size-4 transition-transform", open && "rotate-180")} />
      </button>
      <AnimatePresence initial={false}>
        {open && (
          <motion.div
            initial={{ height: 0, opacity: 0 }}
            animate={{ height: "auto", opacity: 1 }}
            exit={{ height: 0, opacity: 0 }}
            transition={{ duration: 0.3 }}
            className="overflow-hidden"
          >
            <div className="flex flex-col gap-7 pt-5">
              <Sections sections={sections} />
            </div>
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}

// Keyed by version by its caller, so that each release starts with its bug fixes closed and its
// gallery at the first item.
export function ReleaseView({ release }: { release: ReleaseNotes }) {
  const date = formatReleaseDate(release.date);
  const { others, fixes, fixCount } = splitSections(release.sections);
  return (
    <article className="flex flex-col gap-7">
      <header>
        {date !== null && <p className="text-[11px] font-medium tracking-[0.04em] text-vx-text-faint">{date}</p>}
        <h2 className="mt-1 font-display text-[22px] font-bold text-vx-text">
          What's{" "}
          <span className="rounded-[8px] bg-[color-mix(in_oklab,var(--vx-cat-new)_12%,transparent)] px-1.5 text-(--vx-cat-new)">new</span>
        </h2>
        {release.summary !== "" && <p className="mt-2 text-[15px] text-vx-text-mut">{release.summary}</p>}
      </header>
      {release.media.length > 0 && <MediaGallery media={release.media} />}
      <Sections sections={others} />
      {fixCount > 0 && (others.length === 0 ? <Sections sections={fixes} /> : <BugFixToggle sections={fixes} count={fixCount} />)}
    </article>
  );
}
