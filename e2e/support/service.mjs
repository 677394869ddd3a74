// The development service's test control (/__test/, mounted with --test-admin):
// plays the approval device, ends sessions elsewhere and resets the demo data.
import { SERVICE } from './app.mjs';

/** Demo accounts of the development service (demo data only). */
export const DIRECT = { address: 'ihsan@velto.example', username: 'ihsan', password: 'Velto-Demo-2024' };
export const NEEDS_APPROVAL = { address: 'zeynep@velto.example', username: 'zeynep', password: 'Velto-Onay-2024' };

/** One request to the service (JSON in and out); fails unless it answers 2xx. */
export async function call(method, path, body) {
  const res = await fetch(`${SERVICE}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${path} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

/** Back to the demo data: sessions, registered devices, approvals and locks are gone. */
export const resetService = () => call('POST', '/__test/reset');

/** The pending approval requests. */
export const pendingApprovals = () => call('GET', '/__test/approvals');

/** Decides a pending request: 'approve', 'deny' or 'expire'. */
export const decideApproval = (id, action) => call('POST', `/__test/approvals/${encodeURIComponent(id)}/${action}`);

/** Ends every session of the account, as a sign-out elsewhere would. */
export const endSessions = (address) => call('POST', '/__test/sessions/end', { address });

/**
 * Waits for a pending approval request of the account that is not among
 * `known` (ids of earlier requests) and returns it.
 */
export async function waitForApproval(address, known = []) {
  for (const end = Date.now() + 10000; Date.now() < end;) {
    const fresh = (await pendingApprovals()).filter((a) => a.eveltoAddress === address && !known.includes(a.id));
    if (fresh.length > 1) throw new Error(`${fresh.length} new approval requests for ${address}`);
    if (fresh.length === 1) return fresh[0];
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no new approval request for ${address}`);
}
