export type AgentId = number | string;

export interface AgentDevice {
  id: AgentId;
  deviceName: string;
  osName?: string | null;
  agentPaired: boolean;
  lastAgentSeenAt?: string | null;
}

export interface InstallActivity {
  id: AgentId;
  packageName: string;
  version?: string | null;
  deviceName: string;
  origin: string;
  status: string;
  completedAt?: string | null;
  requestedAt?: string | null;
}

/** Reply of GET /velto-os/status. */
export interface OsStatus {
  devices: AgentDevice[];
  recentActivity: InstallActivity[];
}

export interface StoreApp {
  id: AgentId;
  packageName: string;
  description: string;
  version: string;
  architecture: string;
  sizeBytes?: number | null;
}

