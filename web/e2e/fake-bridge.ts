// Runs in the page before any of its scripts, standing in for what the native shell injects.
// It must stay self-contained: Playwright sends only this function's source to the page.

export type Answer = { ok: unknown } | { err: unknown };

export interface FakeBridgeFixture {
  label: string;
  key: string;
  answers: Record<string, Answer>;
}

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
  key: string;
}

export interface FakeBridgeControl {
  calls: RecordedCall[];
  answer(name: string, answer: Answer): void;
  emit(event: string, payload: unknown): number;
  // From now on calls of `name` wait until released, as a slow native side would.
  hold(name: string): void;
  // Answers the oldest waiting call of `name` (with `answer`, else the command's answer as it was
  // when called); false when none waits.
  release(name: string, answer?: Answer): boolean;
  // How many calls of `name` wait.
  waiting(name: string): number;
}

declare global {
  interface Window {
    __fakeBridge?: FakeBridgeControl;
  }
}

export function installFakeBridge(fixture: FakeBridgeFixture): void {
  const answers = { ...fixture.answers };
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: RecordedCall[] = [];
  const held = new Set<string>();
  const waiting = new Map<string, { fallback: Answer | undefined; settle: (answer: Answer | undefined) => void }[]>();
  const settle = (name: string, answer: Answer | undefined) => {
    if (!answer) throw `Command ${name} not found`;
    if ("err" in answer) throw answer.err;
    return structuredClone(answer.ok);
  };
  window.__fakeBridge = {
    calls,
    answer(name, answer) {
      answers[name] = answer;
    },
    hold(name) {
      held.add(name);
    },
    release(name, answer) {
      const next = waiting.get(name)?.shift();
      if (!next) return false;
      next.settle(answer ?? next.fallback);
      return true;
    },
    waiting(name) {
      return waiting.get(name)?.length ?? 0;
    },
    emit(event, payload) {
      const handlers = [...(listeners.get(event) ?? [])];
      for (const handler of handlers) handler(structuredClone(payload));
      return handlers.length;
    },
  };
  window.__TARNWICK__ = {
    label: fixture.label,
    async invoke(name, args) {
      calls.push({ name, args: structuredClone(args ?? {}), key: fixture.key });
      const answer = answers[name];
      if (!held.has(name)) return settle(name, answer);
      const released = await new Promise<Answer | undefined>((resolve) => {
        const queue = waiting.get(name) ?? [];
        waiting.set(name, [...queue, { fallback: answer, settle: resolve }]);
      });
      return settle(name, released);
    },
    async listen(event, handler) {
      const handlers = listeners.get(event) ?? new Set();
      listeners.set(event, handlers.add(handler));
      return () => void handlers.delete(handler);
    },
    async emit(event, payload) {
      calls.push({ name: `emit ${event}`, args: { payload }, key: fixture.key });
    },
  };
}
