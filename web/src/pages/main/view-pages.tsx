import type { ComponentType } from "react";
import { HomePage } from "./home-page";
import { type MainView } from "./main-view-store";
import { SettingsPage } from "./settings/settings-page";
import { StatsPage } from "./stats-page";
import { TranscriptsPage } from "./transcripts-page";
import { WordsPage } from "./words/words-page";

// The views the content sheet shows, by name.
export const VIEW_PAGES: Readonly<Record<MainView, ComponentType>> = {
  home: HomePage,
  transcript: TranscriptsPage,
  stats: StatsPage,
  words: WordsPage,
  settings: SettingsPage,
};
