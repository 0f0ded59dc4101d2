import { screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { loadCollector, Watch } from "./test/collectGarbage";
import { credentialRecord as credential } from "./test/records";
import { renderApp } from "./test/renderApp";

describe("sign-out", () => {
  // A whole sign-in, form and sign-out typed key by key: slow on a loaded machine.
  it("leaves no record of the signed-out list reachable from the page", { timeout: 30_000 }, async () => {
    const watch = new Watch(await loadCollector());
    const list = () => [
      credential(1, "Alfa", { password: "clave-alfa", notes: "nota alfa" }),
      credential(2, "Beta", { password: "clave-beta" }),
    ];
    const { user } = await renderApp(
      {
        cmd_get_session_status: false,
        cmd_has_vault: true,
        cmd_login: true,
        cmd_verify_login_otp: list,
        cmd_get_all_collections: [],
        cmd_add_credential: (args: Record<string, unknown>) => credential(3, "Gamma", { password: (args.req as { password: string }).password }),
        cmd_logout: null,
      },
      {
        onReply: (cmd, value) => {
          if (cmd === "cmd_add_credential") watch.add(value as object);
          if (cmd !== "cmd_verify_login_otp" || !Array.isArray(value)) return;
          watch.add(value);
          for (const record of value as object[]) watch.add(record);
        },
      },
    );

    await user.type(screen.getByLabelText("Contraseña Maestra"), "Maestra#Segura2024");
    await user.click(screen.getByRole("button", { name: "Ingresar" }));
    await user.type(await screen.findByLabelText("Código OTP"), "123456");
    await user.click(screen.getByRole("button", { name: "Verificar OTP" }));
    // Signed in: the list is shown, a record opened with its password in clear.
    await user.click(await screen.findByText("Beta"));
    await user.click(screen.getByTitle("Mostrar"));
    expect(screen.getByText("clave-beta")).toBeInTheDocument();
    // ... and one added through the form.
    await user.click(screen.getAllByRole("button", { name: /Agregar$/ })[0]);
    await user.type(await screen.findByLabelText("Servicio *"), "Gamma");
    await user.type(screen.getByLabelText("Contraseña"), "clave-gamma");
    await user.click(screen.getByRole("button", { name: "Guardar" }));
    await screen.findByText("Gamma");
    expect(watch.watched).toBe(4);
    expect(await watch.survivors()).toBe(4);

    await user.click(screen.getByRole("button", { name: /Configuración/ }));
    await user.click(await screen.findByRole("button", { name: "Cerrar" }));
    await screen.findByRole("button", { name: "Ingresar" });

    await waitFor(async () => expect(await watch.survivors()).toBe(0));
  });
});
