import { defineConfig } from "vitest/config";

// Page tests in headless Chromium against the built pages; `npm run build` comes first.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 30_000,
    hookTimeout: 60_000,
    teardownTimeout: 10_000,
    fileParallelism: true,
    expect: { poll: { timeout: 10_000 } },
  },
});
