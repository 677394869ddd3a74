import { render, screen } from "@testing-library/react";
import { vi } from "vitest";
import { installAccountService, type AccountService, type Reply } from "../../test/accountFixture";
import { makeProfile } from "../../test/profiles";
import { SignedIn } from "../../test/signedIn";
import { SettingsProvider } from "../SettingsProvider";
import { SettingsView } from "../SettingsView";

// The settings view as the frame shows it: signed in, inside the preference
// store, with the service and the shell stood in for by the bridge double.

export interface SettingsService extends AccountService {
  /** The profile GET /auth/me answers from now on. */
  profile: ReturnType<typeof makeProfile>;
}

export function installSettingsService(routes: Record<string, Reply> = {}, profile = makeProfile()): SettingsService {
  const service = installAccountService(routes) as SettingsService;
  service.profile = profile;
  service.answer("GET /auth/me", () => service.profile);
  service.ipc.handle("has_session", true);
  service.ipc.handleOp("app:version", "4.11.0");
  service.ipc.handle("avatar_fetch", "data:image/jpeg;base64,AA==");
  return service;
}

export async function mountSettings() {
  const view = render(
    <SettingsProvider>
      <SignedIn>
        <SettingsView />
      </SignedIn>
    </SettingsProvider>,
  );
  await screen.findByText("Ayarlar", { selector: "h2" });
  return view;
}

/** The card whose heading reads `title`. */
export const card = (title: string) =>
  screen.getByText(title, { selector: "h3.section-title" }).closest(".card") as HTMLElement;

export interface CanvasDouble {
  /** The sizes the canvas had when drawn on, and the bitmaps it drew. */
  drawn: { width: number; height: number }[];
  closed: number;
  /** The encoder's quality argument of each call. */
  qualities: (number | undefined)[];
}

/**
 * jsdom decodes no images and has no canvas: decoding answers a bitmap of the
 * size `sizeOf` gives for the file, and encoding answers `jpeg` (null: the
 * encoder yields nothing).
 */
export function installCanvasDouble(
  sizeOf: (file: Blob) => { width: number; height: number } = () => ({ width: 800, height: 600 }),
  jpeg: () => Uint8Array | null = () => new Uint8Array([0xff, 0xd8, 0xff, 0xd9]),
): CanvasDouble {
  const double: CanvasDouble = { drawn: [], closed: 0, qualities: [] };
  vi.stubGlobal(
    "createImageBitmap",
    vi.fn(async (file: Blob) => ({ ...sizeOf(file), close: () => void double.closed++ })),
  );
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    return {
      drawImage: (_image: unknown, x: number, y: number, width: number, height: number) => {
        if (x !== 0 || y !== 0 || width !== this.width || height !== this.height) {
          throw new Error(`drawn at ${x},${y} ${width}x${height} on a ${this.width}x${this.height} canvas`);
        }
        double.drawn.push({ width, height });
      },
    } as unknown as CanvasRenderingContext2D;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext);
  vi.spyOn(HTMLCanvasElement.prototype, "toBlob").mockImplementation((callback, type, quality) => {
    double.qualities.push(quality as number | undefined);
    const bytes = type === "image/jpeg" ? jpeg() : null;
    // jsdom's Blob cannot be read back; the encoder's answer only needs arrayBuffer().
    const blob =
      bytes &&
      ({ type: "image/jpeg", size: bytes.length, arrayBuffer: async () => bytes.slice().buffer } as unknown as Blob);
    setTimeout(() => callback(blob), 0);
  });
  return double;
}
