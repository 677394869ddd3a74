// The JSON bodies of the Velto service, one module per area of the service.
// Answers are types. Request bodies are schemas, each with the type derived
// from it: the development service checks bodies against the schemas, while
// the page imports types only (`import type`), so nothing of this package
// reaches its bundle.
export * from "./auth.js";
export type * from "./legal.js";
export * from "./mail.js";
export * from "./notify.js";
export * from "./velto-os.js";
