import { recordsWithIds } from "../lib/serviceText";
import { ActivityCard } from "./ActivityCard";
import { AgentDevicesCard } from "./AgentDevicesCard";
import { StoreCard } from "./StoreCard";
import { useAgent } from "./useAgent";

export function AgentView() {
  const agent = useAgent();

  return (
    <>
      <div className="view-toolbar fade-in-up">
        <h2>Velto Agent</h2>
        <button type="button" className="button-secondary button" onClick={() => void agent.load()}>
          Yenile
        </button>
      </div>
      {agent.error !== null && <p className="error-text">{agent.error}</p>}
      <AgentDevicesCard
        status={agent.status}
        tokens={agent.tokens}
        tokenBusyId={agent.tokenBusyId}
        onIssueToken={(id) => void agent.issueToken(id)}
      />
      <StoreCard
        status={agent.status}
        apps={agent.apps}
        installTarget={agent.installTarget}
        installingPackage={agent.installingPackage}
        notice={agent.notice}
        onChooseTarget={agent.chooseTarget}
        onInstall={(packageName) => void agent.install(packageName)}
      />
      <ActivityCard activity={recordsWithIds(agent.status?.recentActivity)} />
    </>
  );
}
