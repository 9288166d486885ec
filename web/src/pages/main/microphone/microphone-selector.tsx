import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, type InputDevice, useShellEvent, getPermissionStatus, listInputDevices, setInputDeviceCmd } from "../../../bridge";
import { MenuItem, MenuTrigger, MENU_SURFACE_CLASS } from "../../../components/menu";
import { Popover } from "../../../components/popover";
import { useDictationElapsed } from "../../../hooks/use-dictation-elapsed";
import { useDictationPhase } from "../../../hooks/use-dictation-phase";
import { withErrorBanner } from "../../../lib/error-store";
import { loadSettings } from "../../../lib/settings";
import { MicLevelMeter } from "./mic-level-meter";
import { formatElapsed, triggerView } from "./microphone-view";

// The devices last listed (null before the first listing) and a way to list them again; a failed
// listing keeps the previous list.
function useInputDevices(): [InputDevice[] | null, () => void] {
  const [devices, setDevices] = useState<InputDevice[] | null>(null);
  const mounted = useRef(true);
  const refresh = useCallback(() => {
    void withErrorBanner(listInputDevices).then((listed) => {
      if (mounted.current && listed !== undefined) setDevices(listed);
    });
  }, []);
  useEffect(() => {
    mounted.current = true;
    // Listing without the permission would prompt for it; the menu lists on demand instead.
    getPermissionStatus().then(
      (status) => status.mic === "granted" && refresh(),
      () => {},
    );
    return () => {
      mounted.current = false;
    };
  }, [refresh]);
  return [devices, refresh];
}

// The pinned microphone as stored in the settings, re-read on every EVENTS.settingsUpdated.
function useStoredSelection(): [string | null, (selected: string | null) => void] {
  const [selected, setSelected] = useState<string | null>(null);
  const mounted = useRef(true);
  const read = useCallback(() => {
    void loadSettings().then((settings) => mounted.current && setSelected(settings.inputDevice ?? null));
  }, []);
  useEffect(() => {
    mounted.current = true;
    read();
    return () => {
      mounted.current = false;
    };
  }, [read]);
  useShellEvent(EVENTS.settingsUpdated, read);
  return [selected, setSelected];
}

export function MicrophoneSelector() {
  const [devices, refresh] = useInputDevices();
  const [selected, setSelected] = useStoredSelection();
  const [open, setOpen] = useState(false);
  const { phase, isRecording } = useDictationPhase();
  const elapsed = useDictationElapsed();
  const anchor = useRef<HTMLButtonElement>(null);

  useShellEvent(EVENTS.audioInputFallback, () => {
    if (devices !== null) refresh();
  });

  const { text, tooltip, noMicrophone } = triggerView({ devices, selected });
  const live = devices ?? [];
  const systemDefault = live.find((device) => device.isDefault);

  const choose = async (name: string | null) => {
    setOpen(false);
    const previous = selected;
    setSelected(name);
    const done = await withErrorBanner(async () => {
      await setInputDeviceCmd(name);
      return true;
    });
    if (done === undefined) setSelected(previous);
  };

  return (
    <>
      <MenuTrigger
        ref={anchor}
        open={open}
        aria-label="Select microphone"
        title={tooltip}
        disabled={noMicrophone}
        onClick={() => {
          if (!open) refresh();
          setOpen(!open);
        }}
      >
        <MicLevelMeter phase={phase} />
        <span className="max-w-[132px] truncate">{text}</span>
        {isRecording && <span className="text-vx-text-mut tabular-nums">{formatElapsed(elapsed)}</span>}
      </MenuTrigger>
      <Popover
        anchorRef={anchor}
        open={open}
        onClose={() => setOpen(false)}
        role="menu"
        aria-label="Microphone"
        side="bottom"
        align="end"
        className={`${MENU_SURFACE_CLASS} w-[224px]`}
      >
        <MenuItem active={selected === null} onClick={() => void choose(null)}>
          <span className="flex items-baseline justify-between gap-2">
            System default
            {systemDefault && <span className="truncate text-[11px] text-vx-text-mut">{systemDefault.name}</span>}
          </span>
        </MenuItem>
        <div role="separator" className="my-1 h-px bg-black/6 dark:bg-white/8" />
        {live.map((device) => (
          <MenuItem key={device.name} active={selected === device.name} onClick={() => void choose(device.name)}>
            {device.name}
          </MenuItem>
        ))}
      </Popover>
    </>
  );
}
