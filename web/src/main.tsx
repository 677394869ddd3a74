import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { WindowRoot } from "./app/WindowRoot";
import "./styles/index.css";

// The fragment is read once, at load.
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <WindowRoot hash={window.location.hash} />
  </StrictMode>,
);
