export { UpdateBanner } from "./UpdateBanner";
export {
  checkForUpdate,
  getUpdateState,
  setUpdateState,
  startUpdateSchedule,
  subscribeUpdateState,
  useUpdateState,
  type UpdateState,
} from "./updateStore";
