import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Placeholder } from "./workspace/Placeholder";
import "./styles/app.css";

const container = document.getElementById("root");
if (!container) throw new Error("The page has no #root element.");

createRoot(container).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
