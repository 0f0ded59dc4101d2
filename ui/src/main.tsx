import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// Order matters: the design system first, the component styles with App, the narrow-window rules last.
import "./styles/global.css";
import { App } from "./App";
import "./styles/breakpoints.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
