export { CrashReportsCard } from "./CrashReportsCard";
export { DashboardView } from "./DashboardView";
export { EducationBoardsCard } from "./EducationBoardsCard";
export { PendingApprovalsCard } from "./PendingApprovalsCard";
