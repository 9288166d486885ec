import { useCallback, useEffect, useState } from "react";
import { type DevToolsState, getDevToolsState, setDevToolsVisible } from "../bridge";

const HIDDEN: DevToolsState = { available: false, visible: false };

export interface DevTools extends DevToolsState {
  showDevTools: boolean;
  setVisible(visible: boolean): Promise<void>;
}

export function useDevTools(): DevTools {
  const [state, setState] = useState<DevToolsState>(HIDDEN);
  useEffect(() => {
    let mounted = true;
    getDevToolsState().then(
      ({ available, visible }) => mounted && setState({ available, visible }),
      () => mounted && setState(HIDDEN),
    );
    return () => {
      mounted = false;
    };
  }, []);
  // A failure reaches the caller, which decides how to show it.
  const setVisible = useCallback(async (visible: boolean) => {
    const { available, visible: shown } = await setDevToolsVisible(visible);
    setState({ available, visible: shown });
  }, []);
  return { ...state, showDevTools: state.available && state.visible, setVisible };
}
