import "./chunk-Ef5_z-1R.js";
document.getElementById("root").textContent = "ready";
