import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vitest/config";
import { windowWeights } from "./build/window-weights.ts";

export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), windowWeights()],
  build: {
    outDir: "dist",
    assetsDir: "assets",
    // The page policy admits nothing inline: fonts and icons must be files under /assets/.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    emptyOutDir: true,
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "jsdom",
  },
});
