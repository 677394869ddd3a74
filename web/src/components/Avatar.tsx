import { useEffect } from "react";
import { avatarFetch } from "../lib/bridge";
import { asText } from "../lib/serviceText";
import { avatarCache, useCachedAvatar } from "./avatarCache";

export interface AvatarProps {
  avatarUrl?: string | null;
  address: string;
  size?: number;
  className?: string;
}

/** The first two characters, upper-cased without the Turkish dotted-I rule. */
export function avatarInitials(address: string): string {
  return asText(address).slice(0, 2).toUpperCase();
}

export function Avatar({ avatarUrl, address, size = 36, className }: AvatarProps) {
  const picture = useCachedAvatar(avatarUrl);

  useEffect(() => {
    if (!avatarUrl || avatarCache.has(avatarUrl)) return;
    // A late reply still fills the cache for the next avatar of this URL; a
    // failed fetch leaves the initials and is tried again by the next avatar.
    avatarFetch(avatarUrl).then(
      (dataUrl) => avatarCache.set(avatarUrl, dataUrl),
      () => undefined,
    );
  }, [avatarUrl]);

  const box = { width: size, height: size, borderRadius: "50%", flexShrink: 0, flexGrow: 0 } as const;

  if (picture) {
    return (
      <div className={className} style={{ ...box, overflow: "hidden" }}>
        <img src={picture} alt="" style={{ width: "100%", height: "100%", objectFit: "cover", display: "block" }} />
      </div>
    );
  }
  return (
    <div
      className={className}
      style={{
        ...box,
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        fontWeight: 700,
        fontSize: size * 0.38,
      }}
    >
      {avatarInitials(address)}
    </div>
  );
}
