import { useStore } from "zustand";
import { useShallow } from "zustand/shallow";
import { createStore } from "zustand/vanilla";

export type MainView = "home" | "transcript" | "stats" | "words" | "settings";

export interface MainViewState {
  activeView: MainView;
  showAbout: boolean;
  transcriptQuery: string;
  selectedTranscriptId: number | null;
  activityShareOpen: boolean;
  // Any view but Transcripts starts the Transcripts view afresh: no search, no open transcript.
  setActiveView(view: MainView): void;
  setShowAbout(show: boolean): void;
  setTranscriptQuery(query: string): void;
  openTranscript(id: number): void;
  setSelectedTranscriptId(id: number | null): void;
  setActivityShareOpen(open: boolean): void;
}

// One per page document: every view of the main window reads and steers the same state.
export const mainViewStore = createStore<MainViewState>()((set) => ({
  activeView: "home",
  showAbout: false,
  transcriptQuery: "",
  selectedTranscriptId: null,
  activityShareOpen: false,
  setActiveView: (activeView) =>
    set(activeView === "transcript" ? { activeView } : { activeView, transcriptQuery: "", selectedTranscriptId: null }),
  setShowAbout: (showAbout) => set({ showAbout }),
  setTranscriptQuery: (transcriptQuery) => set({ transcriptQuery }),
  openTranscript: (selectedTranscriptId) => set({ activeView: "transcript", transcriptQuery: "", selectedTranscriptId }),
  setSelectedTranscriptId: (selectedTranscriptId) => set({ selectedTranscriptId }),
  setActivityShareOpen: (activityShareOpen) => set({ activityShareOpen }),
}));

export function useMainView<T>(select: (state: MainViewState) => T): T {
  return useStore(mainViewStore, useShallow(select));
}
