import { useMemo, useState } from "react";
import { identiconDataUrl } from "../lib/identicon";
import { cx } from "../lib/cx";

export interface IdenticonAvatarProps {
  seed: string;
  avatarUrl: string | null;
  size?: number;
  alt?: string;
  className?: string;
}

// The account's photo, or its identicon when there is none or the photo fails to load; a failed
// address is tried again only once a different one is given.
export function IdenticonAvatar({ seed, avatarUrl, size = 32, alt = "", className }: IdenticonAvatarProps) {
  const [failed, setFailed] = useState(false);
  const [triedUrl, setTriedUrl] = useState(avatarUrl);
  if (triedUrl !== avatarUrl) {
    setTriedUrl(avatarUrl);
    setFailed(false);
  }
  const identicon = useMemo(() => identiconDataUrl(seed), [seed]);
  const usePhoto = !!avatarUrl && !failed;
  return (
    <img
      src={usePhoto ? avatarUrl : identicon}
      alt={alt}
      width={size}
      height={size}
      draggable={false}
      onError={usePhoto ? () => setFailed(true) : undefined}
      className={cx("shrink-0 rounded-full bg-vx-tile object-cover", className)}
      style={{ width: size, height: size }}
    />
  );
}
