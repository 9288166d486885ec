import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { build } from "vite";

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

// Builds the test-only page that mounts shared controls; it is never part of the shipped pages.
export async function buildFixturePages(): Promise<string> {
  const outDir = path.join(WEB, "e2e/fixtures/dist");
  await build({
    root: WEB,
    configFile: false,
    logLevel: "error",
    plugins: [react(), tailwindcss()],
    build: { outDir, emptyOutDir: true, rollupOptions: { input: path.join(WEB, "e2e/fixtures/controls.html") } },
  });
  return outDir;
}
