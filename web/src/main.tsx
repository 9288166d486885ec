import { createRoot } from "react-dom/client";
import { WindowRouter } from "./window-router";
import "./styles/index.css";

createRoot(document.getElementById("root")!).render(<WindowRouter />);
