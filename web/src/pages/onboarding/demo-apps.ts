export type DemoStepName = "demo-threads" | "demo-notion";

export interface DemoChip {
  text: string;
  kind: "made" | "fixed";
}

export interface DemoApp {
  name: string;
  mock: "threads" | "note";
  // Parts between asterisks are set in italics.
  title: string;
  description: string;
  example: string;
  chips: readonly [DemoChip, DemoChip];
}

export const DEMO_APPS: Record<DemoStepName, DemoApp> = {
  "demo-threads": {
    name: "Threads",
    mock: "threads",
    title: "Reply in *your own words*",
    description: "Talk the way you already text. It lands clean, ready to post.",
    example: "Honestly, this is the first thing in years that made me want to write more.",
    chips: [
      { text: "Filler removed", kind: "fixed" },
      { text: "Still sounds like you", kind: "made" },
    ],
  },
  "demo-notion": {
    name: "Notion",
    mock: "note",
    title: "Say a list, *get a list*",
    description: "Name a few things out loud and they land as bullets.",
    example: "I need to grab a few things: bread, potato chips, and sunscreen.",
    chips: [
      { text: "Turned into a list", kind: "made" },
      { text: "Cleaned up", kind: "fixed" },
    ],
  },
};

export const THREADS_POST = "When did an app last make you want to write more?";
