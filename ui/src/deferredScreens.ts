// Everything that no first screen needs, in a script of its own: the workspace (with the security
// centre, the forms, the generator and the settings) and the QR renderer of the set-up screen.
// Fetched through useDeferredScreens once the first screen is painted.
export { Workspace } from "./components/Workspace";
export { QRCodeSVG } from "qrcode.react";
