import type { Static, TSchema } from "@sinclair/typebox";
import type { FastifyRequest, FastifySchemaValidationError } from "fastify";
import { HttpError, jsonObject } from "./json.js";

/**
 * What a route answers for each body member its schema refuses, in the order
 * the route looks at them: when several are wrong, the first listed answers.
 */
export type MemberFaults = readonly (readonly [member: string, fault: () => HttpError])[];

/**
 * Route options that check the body against a schema. The verdict is held for
 * the handler (attachValidation) rather than answered by the framework, so the
 * session, the token and the path are still looked at first, and each member
 * keeps its own code and text.
 */
export function bodySchema(schema: TSchema): { schema: { body: TSchema }; attachValidation: true } {
  return { schema: { body: schema }, attachValidation: true };
}

/** The top-level member an error is about ("" for the body itself). */
function memberOf(error: FastifySchemaValidationError): string {
  const [, member = ""] = error.instancePath.split("/");
  if (member === "" && error.keyword === "required") return String(error.params.missingProperty);
  return member.replaceAll("~1", "/").replaceAll("~0", "~");
}

function refusedMembers(request: FastifyRequest): Set<string> {
  const refused = request.validationError;
  if (refused === undefined || refused.validationContext !== "body") return new Set();
  return new Set(refused.validation.map(memberOf));
}

/**
 * The request's body as `schema` (which its route was given with bodySchema)
 * describes it. Not JSON, or not an object, answers as every JSON route does;
 * a refused member answers with its fault. Members listed in `later` are the
 * route's to refuse, after checks of its own (refuseMembers).
 */
export function bodyOf<S extends TSchema>(
  request: FastifyRequest,
  schema: S,
  faults: MemberFaults,
  later: readonly string[] = [],
): Static<S> {
  if (request.routeOptions.schema?.body !== schema) throw new Error(`${request.url}: the route checks another schema`);
  const body = jsonObject(request);
  refuseMembers(request, faults);
  const unanswered = [...refusedMembers(request)].filter((member) => !later.includes(member));
  if (unanswered.length > 0) throw new Error(`${request.url}: no answer for a wrong ${unanswered.join(", ")}`);
  return body as Static<S>;
}

/** Answers the first refused member of `faults`, if any. */
export function refuseMembers(request: FastifyRequest, faults: MemberFaults): void {
  const refused = refusedMembers(request);
  const fault = faults.find(([member]) => refused.has(member));
  if (fault) throw fault[1]();
}
