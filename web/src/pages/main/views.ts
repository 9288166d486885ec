import { ChartColumn, FileText, House, Settings, WalletCards, type LucideIcon } from "lucide-react";
import type { MainView } from "./main-view-store";

export interface ViewEntry {
  name: MainView;
  title: string;
  icon: LucideIcon;
}

// In rail order; Settings sits apart, at the rail's bottom.
export const VIEWS: readonly ViewEntry[] = [
  { name: "home", title: "Home", icon: House },
  { name: "transcript", title: "Transcripts", icon: FileText },
  { name: "stats", title: "Stats", icon: ChartColumn },
  { name: "words", title: "Words", icon: WalletCards },
  { name: "settings", title: "Settings", icon: Settings },
];

// An unknown name shows Home.
export function viewEntry(name: string): ViewEntry {
  return VIEWS.find((view) => view.name === name) ?? VIEWS[0]!;
}
