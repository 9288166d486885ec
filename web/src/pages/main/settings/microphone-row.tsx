import { useEffect, useState } from "react";
import { type InputDevice, listInputDevices, setInputDeviceCmd } from "../../../bridge";
import { withErrorBanner } from "../../../lib/error-store";
import { SelectRow, type SelectOption } from "./rows";

// The choice is stored by the native side, which announces it with EVENTS.settingsUpdated; the row
// shows it only once it comes back that way.
export function MicrophoneRow({ inputDevice }: { inputDevice: string | null }) {
  const [devices, setDevices] = useState<InputDevice[]>([]);
  useEffect(() => {
    let mounted = true;
    void withErrorBanner(listInputDevices).then((listed) => {
      if (mounted && listed !== undefined) setDevices(listed);
    });
    return () => {
      mounted = false;
    };
  }, []);

  const systemDefault = devices.find((device) => device.isDefault);
  const options: SelectOption<string | null>[] = [
    { value: null, label: systemDefault ? `System default (${systemDefault.name})` : "System default" },
    ...devices.map((device) => ({ value: device.name, label: device.name })),
  ];
  return (
    <SelectRow
      label="Microphone"
      value={inputDevice}
      options={options}
      formatUnknown={(name) => `${name} (unavailable)`}
      onChange={(device) => void withErrorBanner(() => setInputDeviceCmd(device))}
    />
  );
}
