import { User } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";
import type { DashboardStats, DayActivity } from "../../bridge";
import { IdenticonAvatar } from "../../components/identicon-avatar";
import { LOGO_VIEW_BOX, LogoPath } from "../../components/logo-mark";
import { countOf } from "../../lib/format";
import { heatLevel } from "./heatmap-model";
import type { ShareIdentity } from "./share-identity";
import { SITE_HOST } from "./share-links";
import { groupedNumber, pickedStats } from "./stat-pool";

export type ShareFormat = "wide" | "post" | "story";
export type ShareAppearance = "light" | "dark";

export const SHARE_FORMATS: readonly { value: ShareFormat; label: string; width: number; height: number }[] = [
  { value: "wide", label: "Wide", width: 1200, height: 640 },
  { value: "post", label: "1:1", width: 1080, height: 1080 },
  { value: "story", label: "9:16", width: 1080, height: 1920 },
];

export const SHARE_APPEARANCES: readonly { value: ShareAppearance; label: string }[] = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
];

export interface SharePalette {
  bg: string;
  text: string;
  muted: string;
  hairline: string;
  ring: string;
  zeroCell: string;
  ramp: readonly [string, string, string, string];
  accent: string;
}

export const SHARE_PALETTES: Readonly<Record<ShareAppearance, SharePalette>> = {
  light: {
    bg: "#ffffff",
    text: "#262626",
    muted: "rgba(38,38,38,.58)",
    hairline: "rgba(0,0,0,.08)",
    ring: "rgba(0,0,0,.06)",
    zeroCell: "#ececec",
    ramp: ["#ece4f8", "#cfb8ec", "#a97fdf", "#7c49d7"],
    accent: "#7c49d7",
  },
  dark: {
    bg: "#1b1b1e",
    text: "#f2f2f2",
    muted: "rgba(255,255,255,.58)",
    hairline: "rgba(255,255,255,.09)",
    ring: "rgba(255,255,255,.07)",
    zeroCell: "rgba(255,255,255,.08)",
    ramp: ["#3a2a63", "#5a3d9d", "#7c49d7", "#a78bfa"],
    accent: "#a78bfa",
  },
};

export function formatSize(format: ShareFormat): { width: number; height: number } {
  return SHARE_FORMATS.find((entry) => entry.value === format)!;
}

const DISPLAY: CSSProperties = { fontFamily: "var(--font-display)" };
const px = (value: number, scale = 1) => Math.round(value * scale);

function heatColour(words: number, max: number, palette: SharePalette): string {
  const level = heatLevel(words, max);
  return level === null ? palette.zeroCell : palette.ramp[level];
}

function HeatCells({ days, columns, gap, radius, palette, named }: { days: DayActivity[]; columns: number; gap: number; radius: number; palette: SharePalette; named?: boolean }) {
  const max = Math.max(1, ...days.map((day) => day.words));
  return (
    <div
      role={named ? "grid" : undefined}
      aria-label={named ? "Past 30 days activity" : undefined}
      style={{ display: "grid", gridTemplateColumns: `repeat(${columns}, 1fr)`, gap, width: "100%" }}
    >
      {days.map((day) => (
        <div
          key={day.day}
          role={named ? "gridcell" : undefined}
          aria-label={named ? `${countOf(day.words, "word")} on ${day.day}` : undefined}
          style={{ aspectRatio: "1", borderRadius: radius, background: heatColour(day.words, max, palette) }}
        />
      ))}
    </div>
  );
}

// The last 182 days in 26 columns of 7 consecutive days, column after column.
function HalfYear({ days, palette }: { days: DayActivity[]; palette: SharePalette }) {
  const last = days.slice(-182);
  const max = Math.max(1, ...last.map((day) => day.words));
  return (
    <div style={{ display: "grid", gridTemplateRows: "repeat(7, 1fr)", gridAutoFlow: "column", gridAutoColumns: "1fr", gap: 7, width: "100%" }}>
      {last.map((day) => (
        <div key={day.day} style={{ aspectRatio: "1", borderRadius: 10, background: heatColour(day.words, max, palette) }} />
      ))}
    </div>
  );
}

function Logo({ scale, palette }: { scale: number; palette: SharePalette }) {
  return (
    <svg viewBox={LOGO_VIEW_BOX} width={px(88, scale)} height={px(56, scale)} aria-hidden style={{ color: palette.text }}>
      <LogoPath />
    </svg>
  );
}

function IdentityBlock({ identity, scale, palette }: { identity: ShareIdentity; scale: number; palette: SharePalette }) {
  const size = px(108, scale);
  return (
    <div style={{ display: "flex", alignItems: "center", gap: px(22, scale), minWidth: 0, flex: 1 }}>
      {identity.seed !== null ? (
        <IdenticonAvatar seed={identity.seed} avatarUrl={identity.avatarUrl} size={size} alt={`${identity.label} avatar`} />
      ) : (
        <div
          role="img"
          aria-label={`${identity.label} avatar`}
          style={{ width: size, height: size, borderRadius: "50%", background: palette.accent, display: "flex", alignItems: "center", justifyContent: "center", flexShrink: 0 }}
        >
          <User aria-hidden width={px(54, scale)} height={px(54, scale)} color="#ffffff" fill="#ffffff" />
        </div>
      )}
      <span style={{ ...DISPLAY, fontSize: px(38, scale), fontWeight: 650, letterSpacing: "-0.01em", whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" }}>
        {identity.label}
      </span>
    </div>
  );
}

function SavedPill({ stats, scale, palette }: { stats: DashboardStats; scale: number; palette: SharePalette }) {
  return (
    <span
      style={{
        ...DISPLAY,
        background: palette.ramp[0],
        color: palette.accent,
        borderRadius: 9999,
        padding: `${px(14, scale)}px ${px(24, scale)}px`,
        fontSize: px(22, scale),
        fontWeight: 650,
        lineHeight: 1,
        whiteSpace: "nowrap",
      }}
    >
      {groupedNumber(Math.round(stats.typingTimeSavedMinutes))} min saved
    </span>
  );
}

function Footer({ scale, palette, style }: { scale: number; palette: SharePalette; style?: CSSProperties }) {
  return (
    <div style={{ display: "flex", alignItems: "center", justifyContent: "space-between", borderTop: `2px solid ${palette.hairline}`, paddingTop: 28, ...style }}>
      <div style={{ display: "flex", alignItems: "center", gap: px(20, scale) }}>
        <Logo scale={scale} palette={palette} />
        <div>
          <div style={{ ...DISPLAY, fontSize: px(32, scale), fontWeight: 650 }}>TarnWick</div>
          <div style={{ fontSize: px(18, scale), fontWeight: 500, marginTop: 4, color: palette.muted }}>Humans were made to speak.</div>
        </div>
      </div>
      <span style={{ fontSize: px(24, scale), fontWeight: 650 }}>{SITE_HOST}</span>
    </div>
  );
}

function HeaderRow({ children }: { children: ReactNode }) {
  return <div style={{ display: "flex", alignItems: "center", justifyContent: "space-between", gap: 24 }}>{children}</div>;
}

function sumWords(days: readonly DayActivity[]): number {
  return days.reduce((total, day) => total + day.words, 0);
}

function monthName(month: string): string {
  const [year, number] = month.split("-").map(Number);
  return new Intl.DateTimeFormat(undefined, { month: "long", timeZone: "UTC" }).format(new Date(Date.UTC(year!, number! - 1, 15)));
}

export interface ShareCardProps {
  format: ShareFormat;
  stats: DashboardStats;
  picks: readonly string[];
  appearance: ShareAppearance;
  identity: ShareIdentity;
  radius?: number;
}

// A picture of the user's activity, drawn at its full pixel size.
export function ShareCard({ format, stats, picks, appearance, identity, radius = 40 }: ShareCardProps) {
  const palette = SHARE_PALETTES[appearance];
  const { width, height } = formatSize(format);
  const days = stats.yearHeatmap;
  const last30 = days.slice(-30);
  const kinds = pickedStats(picks);
  const box: CSSProperties = {
    width,
    height,
    borderRadius: radius,
    overflow: "hidden",
    background: palette.bg,
    boxShadow: `inset 0 0 0 2px ${palette.ring}`,
    color: palette.text,
    fontVariantNumeric: "tabular-nums",
    display: "flex",
    flexDirection: "column",
    boxSizing: "border-box",
  };

  if (format === "wide") {
    return (
      <div data-share-card={format} style={{ ...box, padding: "44px 56px 40px", gap: 32 }}>
        <HeaderRow>
          <div style={{ display: "flex", alignItems: "center", gap: 20 }}>
            <Logo scale={1} palette={palette} />
            <span style={{ ...DISPLAY, fontSize: 32, fontWeight: 650, letterSpacing: "-0.01em" }}>TarnWick</span>
          </div>
          <span style={{ fontSize: 24, fontWeight: 650 }}>{SITE_HOST}</span>
        </HeaderRow>
        <div style={{ flex: 1, display: "flex", alignItems: "center" }}>
          <HalfYear days={days} palette={palette} />
        </div>
        <div style={{ display: "flex", justifyContent: "center" }}>
          {kinds.map((kind, index) => (
            <div key={kind.key} style={{ flex: 1, textAlign: "center", borderLeft: index > 0 ? `2px solid ${palette.hairline}` : undefined }}>
              <div style={{ ...DISPLAY, fontSize: 34, fontWeight: 650, letterSpacing: "-0.02em", lineHeight: 1 }}>{kind.value(stats)}</div>
              <div style={{ fontSize: 16, fontWeight: 500, marginTop: 10, color: palette.muted }}>{kind.label}</div>
            </div>
          ))}
        </div>
      </div>
    );
  }

  if (format === "post") {
    return (
      <div data-share-card={format} style={{ ...box, padding: "52px 56px 48px" }}>
        <HeaderRow>
          <IdentityBlock identity={identity} scale={1} palette={palette} />
          <SavedPill stats={stats} scale={1} palette={palette} />
        </HeaderRow>
        <div style={{ flex: 1, display: "flex", flexDirection: "column", justifyContent: "center", gap: 52 }}>
          <div>
            <div style={{ ...DISPLAY, fontSize: 180, fontWeight: 800, letterSpacing: "-0.04em", lineHeight: 1 }}>{groupedNumber(sumWords(last30))}</div>
            <div style={{ fontSize: 30, fontWeight: 500, marginTop: 24, color: palette.muted }}>words dictated in the last 30 days</div>
          </div>
          <HeatCells days={last30} columns={10} gap={10} radius={12} palette={palette} named />
        </div>
        <Footer scale={1} palette={palette} />
      </div>
    );
  }

  const month = stats.month;
  const monthWords = sumWords(days.filter((day) => day.day.startsWith(month)));
  return (
    <div data-share-card={format} style={{ ...box, padding: "64px 56px 56px" }}>
      <HeaderRow>
        <IdentityBlock identity={identity} scale={1.2} palette={palette} />
        <SavedPill stats={stats} scale={1.2} palette={palette} />
      </HeaderRow>
      <div style={{ flex: 1, display: "flex", flexDirection: "column", marginTop: 64 }}>
        <div style={{ flex: 2 }} />
        <div style={{ display: "flex", flexDirection: "column", gap: 6, transform: "translateY(-50px)", marginTop: -50 }}>
          <div style={{ fontSize: 62, fontWeight: 540, letterSpacing: "-0.01em" }}>In {monthName(month)} I spoke</div>
          <div style={{ ...DISPLAY, fontSize: 180, fontWeight: 800, lineHeight: 1, letterSpacing: "-0.03em" }}>{groupedNumber(monthWords)}</div>
          <div style={{ fontSize: 62, fontWeight: 540 }}>words instead of typing them.</div>
        </div>
        <div style={{ marginTop: 34 }}>
          <HeatCells days={last30} columns={10} gap={10} radius={12} palette={palette} named />
        </div>
        <div style={{ flex: 1 }} />
        <div>
          {kinds.map((kind, index) => (
            <div
              key={kind.key}
              style={{ display: "flex", justifyContent: "space-between", alignItems: "flex-end", padding: "22px 0", borderTop: index > 0 ? `2px solid ${palette.hairline}` : undefined }}
            >
              <span style={{ fontSize: 42, fontWeight: 500, color: palette.muted }}>{kind.label}</span>
              <span style={{ ...DISPLAY, fontSize: 42, fontWeight: 650 }}>{kind.value(stats)}</span>
            </div>
          ))}
        </div>
      </div>
      <Footer scale={1.15} palette={palette} style={{ marginTop: 48 }} />
    </div>
  );
}
