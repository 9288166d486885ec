import { brotliCompressSync } from "node:zlib";
import path from "node:path";
import type { Plugin, Rollup } from "vite";
import { WINDOW_PAGES } from "../src/window-table.ts";

type OutputBundle = Rollup.OutputBundle;
type OutputChunk = Rollup.OutputChunk;

// The panels stay alive for the whole process, so what each window loads is a budget, not a detail.
const BUDGET_KB: Record<string, number> = { bubble: 150, notch: 150, review: 150, main: 400 };
const DEFAULT_BUDGET_KB = 400;

function staticClosure(bundle: OutputBundle, start: OutputChunk, seen: Set<string>): void {
  if (seen.has(start.fileName)) return;
  seen.add(start.fileName);
  for (const name of start.imports) {
    const next = bundle[name];
    if (next?.type === "chunk") staticClosure(bundle, next, seen);
  }
}

export function windowWeights(): Plugin {
  return {
    name: "window-weights",
    apply: "build",
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).filter((item): item is OutputChunk => item.type === "chunk");
      const entry = chunks.find((chunk) => chunk.isEntry);
      if (!entry) this.error("no entry chunk");
      const styles = Object.keys(bundle).filter((name) => name.endsWith(".css"));
      const overBudget: string[] = [];
      for (const [label, { module }] of WINDOW_PAGES) {
        const page = chunks.find((chunk) => chunk.facadeModuleId && path.parse(chunk.facadeModuleId).name === path.basename(module));
        if (!page) this.error(`no chunk for the ${label} window's page ${module}`);
        const files = new Set<string>(styles);
        staticClosure(bundle, entry, files);
        staticClosure(bundle, page, files);
        let bytes = 0;
        for (const name of files) {
          const item = bundle[name]!;
          const source = item.type === "chunk" ? item.code : item.source;
          bytes += brotliCompressSync(typeof source === "string" ? Buffer.from(source) : source).length;
        }
        const kb = bytes / 1024;
        const budget = BUDGET_KB[label] ?? DEFAULT_BUDGET_KB;
        console.log(`window ${label.padEnd(10)} ${kb.toFixed(1).padStart(7)} KB brotli, budget ${budget} KB`);
        if (kb > budget) overBudget.push(label);
      }
      if (overBudget.length) this.error(`over the weight budget: ${overBudget.join(", ")}`);
    },
  };
}
