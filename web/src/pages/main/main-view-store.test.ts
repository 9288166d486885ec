import { beforeEach, describe, expect, it } from "vitest";
import { mainViewStore, type MainView } from "./main-view-store";

const store = () => mainViewStore.getState();
const viewState = () => {
  const { activeView, transcriptQuery, selectedTranscriptId } = store();
  return { activeView, transcriptQuery, selectedTranscriptId };
};

describe("main view store", () => {
  beforeEach(() => {
    store().setActiveView("home");
    store().openTranscript(7);
    store().setTranscriptQuery("standup");
  });

  it.each<[MainView, string, number | null]>([
    ["transcript", "standup", 7],
    ["home", "", null],
    ["words", "", null],
    ["settings", "", null],
  ])("choosing %s leaves the search %j and the selection %j", (view, query, selected) => {
    store().setActiveView(view);
    expect(viewState()).toEqual({ activeView: view, transcriptQuery: query, selectedTranscriptId: selected });
  });

  it("opens a transcript with the search cleared, in one step", () => {
    const seen: unknown[] = [];
    const stop = mainViewStore.subscribe(() => seen.push(viewState()));
    store().openTranscript(12);
    stop();
    expect(seen).toEqual([{ activeView: "transcript", transcriptQuery: "", selectedTranscriptId: 12 }]);
  });
});
