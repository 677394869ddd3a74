// The JSON bodies of the Velto service, one module per area of the service.
// Types only: the page and the development service import them with
// `import type`, so nothing of this package exists at run time and neither
// build compiles it into its output.
export type * from "./auth.js";
export type * from "./legal.js";
export type * from "./mail.js";
export type * from "./notify.js";
export type * from "./velto-os.js";
