import { realpathSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { DEFAULT_HOST, DEFAULT_PORT, startServer, type ServerOptions } from "./server.js";

export { startServer } from "./server.js";
export type { RunningServer, ServerOptions } from "./server.js";

const USAGE = "usage: node dist/main.js [--port N] [--host 127.0.0.1] [--data DIR] [--test-admin] [--log]";

export function parseCommandLine(argv: string[]): ServerOptions {
  const { values } = parseArgs({
    args: argv,
    options: {
      port: { type: "string" },
      host: { type: "string" },
      data: { type: "string" },
      "test-admin": { type: "boolean" },
      log: { type: "boolean" },
    },
    strict: true,
  });
  const port = values.port === undefined ? DEFAULT_PORT : Number(values.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`invalid --port: ${values.port}`);
  return {
    port,
    host: values.host ?? DEFAULT_HOST,
    dataDir: values.data,
    testAdmin: values["test-admin"] ?? false,
    log: values.log ?? false,
  };
}

async function main(): Promise<void> {
  let options: ServerOptions;
  try {
    options = parseCommandLine(process.argv.slice(2));
  } catch (err) {
    console.error(`devservice: ${(err as Error).message}\n${USAGE}`);
    process.exit(2);
  }
  // The demo gets a new notification now and then; a service under test changes only when told to.
  const server = await startServer({ ...options, demoFeed: !options.testAdmin });
  console.log(`Velto dev service listening on ${server.origin}${options.testAdmin ? " (test admin on)" : ""}`);

  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    server.close().then(
      () => process.exit(0),
      (err) => {
        console.error("devservice: close failed:", err);
        process.exit(1);
      },
    );
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

// Run only as the program, not when imported by tests or the e2e harness.
function isEntryPoint(): boolean {
  try {
    return process.argv[1] !== undefined && import.meta.url === pathToFileURL(realpathSync(process.argv[1])).href;
  } catch {
    return false;
  }
}

if (isEntryPoint()) {
  main().catch((err) => {
    console.error("devservice: failed to start:", err);
    process.exit(1);
  });
}
