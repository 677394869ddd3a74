import { Fragment, useEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { networkProbe } from "../lib/bridge";
import { appVersion } from "../lib/shell";
import { RIBBON_SEGMENTS, type RibbonSegment } from "../settings/preferences";
import { useSettings } from "../settings/SettingsProvider";
import { RIBBON_PROBE_INTERVAL_MS, formatMbps, latencyLevel, type RibbonLevel } from "./ribbonItems";
import { useMarqueeCopies } from "./useMarqueeCopies";
import { useSteppedMarquee } from "./useSteppedMarquee";
import { useWindowShown } from "./useWindowShown";

export interface RibbonStripProps {
  deviceName?: string;
  eveltoAddress?: string;
  /** The pinned strip's close button; without it there is none. */
  onClose?: () => void;
}

interface ProbeView {
  apiOnline: boolean;
  latencyMs: number;
  downloadMbps: number;
  probing: boolean;
}

const INITIAL_PROBE: ProbeView = { apiOnline: false, latencyMs: 0, downloadMbps: 0, probing: true };

/**
 * Probes now, then 25 s after each probe ends, while mounted and while its
 * window can be seen; never two at once. A hidden or minimised window probes
 * nothing (each probe downloads megabytes) and probes at once when shown again.
 */
function useProbeLoop(): ProbeView {
  const [view, setView] = useState<ProbeView>(INITIAL_PROBE);
  const shown = useWindowShown();
  const mounted = useRef(true);
  // The probe under way, which may have begun before the window was hidden.
  const inFlight = useRef<Promise<void> | null>(null);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    if (!shown) return;
    let active = true;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const runProbe = async () => {
      setView((prev) => (prev.probing ? prev : { ...prev, probing: true }));
      try {
        const reply = await networkProbe();
        if (mounted.current) {
          setView({
            apiOnline: reply.api_online,
            latencyMs: reply.api_latency_ms,
            downloadMbps: reply.download_mbps,
            probing: false,
          });
        }
      } catch {
        // The figures of the last good probe stay; only the API's state changes.
        if (mounted.current) setView((prev) => ({ ...prev, apiOnline: false, probing: false }));
      }
    };

    const probe = async () => {
      timer = undefined;
      if (inFlight.current) {
        // Shown again while an earlier probe is still out: its answer serves.
        await inFlight.current;
      } else {
        const run = runProbe();
        inFlight.current = run;
        try {
          await run;
        } finally {
          inFlight.current = null;
        }
      }
      if (active) timer = setTimeout(() => void probe(), RIBBON_PROBE_INTERVAL_MS);
    };
    void probe();

    return () => {
      active = false;
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [shown]);

  return view;
}

/** The installed version, asked once; empty until it arrives and if the query fails. */
function useAppVersion(): string {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let mounted = true;
    appVersion().then(
      (value) => {
        if (mounted) setVersion(value);
      },
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);
  return version;
}

interface Item {
  key: RibbonSegment;
  level?: RibbonLevel;
  content: ReactNode;
}

function ribbonItems(
  view: ProbeView,
  version: string,
  deviceName: string | undefined,
  eveltoAddress: string | undefined,
): Item[] {
  const { apiOnline, latencyMs, downloadMbps, probing } = view;
  const level: RibbonLevel = probing ? "warn" : apiOnline ? "ok" : "bad";
  const items: Record<RibbonSegment, Item | null> = {
    connection: {
      key: "connection",
      level,
      content: (
        <>
          <span className="ribbon-dot" />
          {probing ? "Bağlantı kontrol ediliyor…" : apiOnline ? "İnternet bağlantısı aktif" : "Bağlantı yok"}
        </>
      ),
    },
    api: {
      key: "api",
      level,
      content: (
        <>
          Velto API: <strong>{probing ? "kontrol ediliyor" : apiOnline ? "çalışıyor" : "erişilemiyor"}</strong>
        </>
      ),
    },
    latency: {
      key: "latency",
      // A missing measurement counts as the worst.
      level: latencyLevel(latencyMs === 0 ? 999 : latencyMs),
      content: (
        <>
          Gecikme: <strong>{latencyMs > 0 ? `${latencyMs} ms` : "—"}</strong>
        </>
      ),
    },
    speed: {
      key: "speed",
      content: (
        <>
          İndirme hızı: <strong>{downloadMbps > 0 ? `${formatMbps(downloadMbps)} Mbps` : "ölçülüyor…"}</strong>
        </>
      ),
    },
    session: eveltoAddress
      ? {
          key: "session",
          content: (
            <>
              Oturum: <strong>{eveltoAddress}</strong>
            </>
          ),
        }
      : null,
    device: deviceName
      ? {
          key: "device",
          content: (
            <>
              Cihaz: <strong>{deviceName}</strong>
            </>
          ),
        }
      : null,
    version: { key: "version", content: `Velto Panel v${version}` },
  };
  return RIBBON_SEGMENTS.map((key) => items[key]).filter((item): item is Item => item !== null);
}

/** The scrolling strip of live indicators. */
export function RibbonStrip({ deviceName, eveltoAddress, onClose }: RibbonStripProps) {
  const { segments } = useSettings();
  const view = useProbeLoop();
  const version = useAppVersion();
  const items = ribbonItems(view, version, deviceName, eveltoAddress).filter((item) => segments[item.key]);
  const stripRef = useRef<HTMLDivElement>(null);
  const trackRef = useRef<HTMLDivElement>(null);
  useSteppedMarquee(trackRef);
  const copies = useMarqueeCopies(stripRef, trackRef);
  // The style sheet's glide moves the track by one copy's share of its width.
  const trackStyle = { "--ribbon-copies": copies } as CSSProperties;

  const set = (copy: number) => (
    <div key={copy} className="ribbon-set" aria-hidden={copy > 0 ? true : undefined}>
      {items.map((item) => (
        <Fragment key={item.key}>
          <span className={item.level ? `ribbon-item ${item.level}` : "ribbon-item"}>{item.content}</span>
          {item.key !== "version" && <span className="ribbon-sep">◆</span>}
        </Fragment>
      ))}
    </div>
  );

  return (
    <div className="ribbon" data-velto-drag-region="" ref={stripRef}>
      <div className="ribbon-track" ref={trackRef} style={trackStyle}>
        {Array.from({ length: copies }, (_, copy) => set(copy))}
      </div>
      {onClose && (
        <button type="button" className="ribbon-close" title="Sabitlemeyi kaldır" onClick={onClose}>
          ×
        </button>
      )}
    </div>
  );
}
