import { ArrowUpRight } from "lucide-react";
import { useRef } from "react";
import type { ReleaseNotes } from "../../bridge";
import { MENU_SURFACE_CLASS, MenuItem, MenuTrigger } from "../../components/menu";
import { Popover } from "../../components/popover";
import { openUrl } from "../../lib/open-url";
import { cx } from "../../lib/cx";

export const CHANGELOG_URL = "https://tarnwick.app/changelog";

export interface ReleaseMenuProps {
  releases: readonly ReleaseNotes[];
  selected: string;
  open: boolean;
  onOpenChange(open: boolean): void;
  onSelect(version: string): void;
}

export function ReleaseMenu({ releases, selected, open, onOpenChange, onSelect }: ReleaseMenuProps) {
  const anchor = useRef<HTMLButtonElement | null>(null);
  const close = () => onOpenChange(false);
  return (
    <>
      <MenuTrigger ref={anchor} open={open} onClick={() => onOpenChange(!open)}>
        {selected}
      </MenuTrigger>
      <Popover anchorRef={anchor} open={open} onClose={close} role="menu" aria-label="Releases" align="end" className={cx(MENU_SURFACE_CLASS, "w-64")}>
        {releases.map((release) => (
          <MenuItem
            key={release.version}
            active={release.version === selected}
            onClick={() => {
              onSelect(release.version);
              close();
            }}
          >
            <span className="block font-bold">{release.version}</span>
            {release.summary !== "" && <span className="block truncate text-[11px] text-vx-text-mut">{release.summary}</span>}
          </MenuItem>
        ))}
        <div className="my-1 h-px bg-black/6 dark:bg-white/8" />
        <MenuItem
          onClick={() => {
            openUrl(CHANGELOG_URL).catch((error: unknown) => console.error("Failed to open changelog:", error));
            close();
          }}
        >
          <span className="flex items-center gap-1.5">
            Older releases
            <ArrowUpRight aria-hidden className="size-3" />
          </span>
        </MenuItem>
      </Popover>
    </>
  );
}
