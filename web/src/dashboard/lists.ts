export { asList } from "../lib/serviceText";
