import type { ComponentType } from "react";
import { useMainView, type MainView } from "./main-view-store";
import { SettingsPage } from "./settings/settings-page";
import { WordsPage } from "./words/words-page";

function Placeholder({ text }: { text: string }) {
  return <p className="py-10 text-center text-sm text-vx-text-mut">{text}</p>;
}

function TranscriptsPlaceholder() {
  const query = useMainView((state) => state.transcriptQuery);
  return <Placeholder text={query === "" ? "Your transcripts will appear here." : `Transcripts matching "${query}" will appear here.`} />;
}

// The views the content sheet shows, by name.
export const VIEW_PAGES: Readonly<Record<MainView, ComponentType>> = {
  home: () => <Placeholder text="Your recent dictations will appear here." />,
  transcript: TranscriptsPlaceholder,
  stats: () => <Placeholder text="Your activity will appear here." />,
  words: WordsPage,
  settings: SettingsPage,
};
