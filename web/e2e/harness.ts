import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { defaultSettings, type AppSettings } from "../src/lib/settings";
import type { AnalyticsCall } from "../src/lib/analytics";
import { installAnalyticsRecorder } from "./analytics-recorder";
import { installFakeBridge, type Answer, type RecordedCall } from "./fake-bridge";
import { serveFolder, type StaticServer } from "./static-server";

const DIST = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../dist");
const CHROMIUM = process.env.TARNWICK_CHROMIUM ?? "/usr/bin/chromium";
const FIXED_NOW = new Date("2025-03-14T09:30:00Z");
const LAUNCH_KEY = "test-launch-key";

export interface WindowOptions {
  label: string;
  settings?: Partial<AppSettings>;
  answers?: Record<string, Answer>;
  colorScheme?: "light" | "dark";
  timezoneId?: string;
  // Tests of an animation's end state turn motion back on.
  reducedMotion?: "reduce" | "no-preference";
  // The document to load, relative to the served folder.
  path?: string;
  // The web view's user agent, which names the desktop (src/test-support/user-agents); the
  // browser's own (Linux) when left out.
  userAgent?: string;
  deviceScaleFactor?: number;
}

export interface OpenWindow {
  page: Page;
  // Paths of every request the page made, in order.
  requests: string[];
  calls(): Promise<RecordedCall[]>;
  // What the page asked of its analytics wrapper, in order.
  analytics(): Promise<AnalyticsCall[]>;
  answer(name: string, answer: Answer): Promise<void>;
  emit(event: string, payload?: unknown): Promise<void>;
  // Calls of `name` made from now on wait until released (see the fake bridge).
  hold(name: string): Promise<void>;
  // Answers the oldest waiting call of `name`, once one waits (fails after the page's timeout).
  release(name: string, answer?: Answer): Promise<void>;
}

export interface Harness {
  open(options: WindowOptions): Promise<OpenWindow>;
  close(): Promise<void>;
}

export async function startHarness(root: string = DIST): Promise<Harness> {
  if (root === DIST && !existsSync(path.join(DIST, "index.html"))) throw new Error("build the pages first: npm run build");
  const server: StaticServer = await serveFolder(root);
  const browser: Browser = await chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox"] });
  return {
    async open({
      label,
      settings,
      answers,
      colorScheme = "light",
      timezoneId = "Europe/Berlin",
      reducedMotion = "reduce",
      path: document = "index.html",
      userAgent,
      deviceScaleFactor = 1,
    }) {
      const context = await browser.newContext({
        colorScheme,
        locale: "en-US",
        timezoneId,
        reducedMotion,
        viewport: { width: 800, height: 600 },
        deviceScaleFactor,
        ...(userAgent === undefined ? {} : { userAgent }),
      });
      context.setDefaultTimeout(30_000);
      const page = await context.newPage();
      await page.clock.setFixedTime(FIXED_NOW);
      const requests: string[] = [];
      page.on("request", (request) => requests.push(new URL(request.url()).pathname));
      await page.addInitScript(installFakeBridge, {
        label,
        key: LAUNCH_KEY,
        answers: {
          get_settings: { ok: { ...defaultSettings, revision: "r0", ...settings } },
          "app:set_theme": { ok: null },
          "app:version": { ok: "1.4.0" },
          ...answers,
        },
      });
      await page.addInitScript(installAnalyticsRecorder);
      await page.goto(`${server.origin}/${document}`);
      return {
        page,
        requests,
        calls: () => page.evaluate(() => window.__fakeBridge!.calls),
        analytics: () => page.evaluate(() => window.__analyticsCalls ?? []),
        answer: (name, answer) => page.evaluate(([n, a]) => window.__fakeBridge!.answer(n, a), [name, answer] as const),
        emit: async (event, payload = null) => {
          await page.evaluate(([e, p]) => window.__fakeBridge!.emit(e, p), [event, payload] as const);
        },
        hold: (name) => page.evaluate((n) => window.__fakeBridge!.hold(n), name),
        release: async (name, answer) => {
          await page.waitForFunction((n) => window.__fakeBridge!.waiting(n) > 0, name);
          await page.evaluate(([n, a]) => window.__fakeBridge!.release(n, a ?? undefined), [name, answer ?? null] as const);
        },
      };
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
