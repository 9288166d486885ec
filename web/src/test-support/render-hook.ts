import { act, createElement } from "react";
import { createRoot } from "react-dom/client";

// Mounts `hook` in a bare component and reads its latest value; units need no DOM assertions.
export async function renderHook<T>(hook: () => T) {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  const result = { current: undefined as T };
  function Probe() {
    result.current = hook();
    return null;
  }
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(createElement(Probe)));
  return { result, unmount: () => act(() => root.unmount()) };
}
