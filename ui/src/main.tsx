import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// Order matters: the design system first, the component styles with App, the workspace's (in the
// one stylesheet, though its script comes later), the narrow-window rules last.
import "./styles/global.css";
import { App } from "./App";
import "./styles/workspace.css";
import "./styles/breakpoints.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
