export { UpdateBanner } from "./UpdateBanner";
export {
  checkForUpdate,
  getUpdateState,
  setUpdateState,
  startUpdateSchedule,
  subscribeUpdateState,
  type UpdateState,
} from "./updateStore";
export { relaunchApp } from "./updater";
