import { NotReady } from "../app/NotReady";

/** Root of the strip window (page fragment "#ribbon"). */
export function RibbonWindowRoot() {
  return <NotReady />;
}
