import { defineConfig } from "vitest/config";

// Page tests in headless Chromium against the built pages; `npm run build` comes first. Every file
// starts a browser of its own and they all run at once, so on a small loaded machine a page's first
// load alone can take tens of seconds: the limits only end a test that hangs, none is a measure.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 120_000,
    hookTimeout: 120_000,
    teardownTimeout: 10_000,
    fileParallelism: true,
    expect: { poll: { timeout: 30_000 } },
  },
});
