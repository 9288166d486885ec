import type { ComponentType } from "react";
import { HomePage } from "./home-page";
import { mainViewStore, type MainView } from "./main-view-store";
import { StatsPage } from "./stats-page";
import { TranscriptsPage } from "./transcripts-page";

function Placeholder({ text }: { text: string }) {
  return <p className="py-10 text-center text-sm text-vx-text-mut">{text}</p>;
}

function SettingsPlaceholder() {
  return (
    <>
      <Placeholder text="Settings will appear here." />
      <footer className="flex justify-center">
        <button
          type="button"
          onClick={() => mainViewStore.getState().setShowAbout(true)}
          className="text-xs text-vx-text-mut underline-offset-4 hover:underline"
        >
          About TarnWick
        </button>
      </footer>
    </>
  );
}

// The views the content sheet shows, by name.
export const VIEW_PAGES: Readonly<Record<MainView, ComponentType>> = {
  home: HomePage,
  transcript: TranscriptsPage,
  stats: StatsPage,
  words: () => <Placeholder text="Your vocabulary and snippets will appear here." />,
  settings: SettingsPlaceholder,
};
