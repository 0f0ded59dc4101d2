import { render, screen, within } from "@testing-library/react";
import type { CredentialPlaintext } from "../api";
import { SecurityCenter } from "./SecurityCenter";
import { credentialRecord } from "../test/records";

const DAY = 86_400;
const NOW_MS = Date.UTC(2026, 5, 15, 9, 30, 0);
const NOW = NOW_MS / 1000;

let nextId = 1;
const record = (extra: Partial<CredentialPlaintext> = {}) =>
  credentialRecord(nextId++, "Servicio", { username: "yo", password: "corta", created_at: NOW - DAY, updated_at: NOW - DAY, ...extra });

const STRONG = "Abcdefgh12#x";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW_MS);
});
afterEach(() => vi.useRealTimers());

const card = (label: string) => screen.getByText(label).closest(".security-card")!;
const ageCard = (label: string | RegExp) => screen.getByText(label).closest(".age-card")!;

describe("SecurityCenter", () => {
  it("shows only the empty block for an empty vault", () => {
    const { container } = render(<SecurityCenter credentials={[]} />);
    const empty = container.querySelector(".security-empty")!;
    expect(empty).not.toBeNull();
    expect(within(empty as HTMLElement).getByRole("heading", { name: "Centro de Seguridad" })).toBeInTheDocument();
    expect(
      within(empty as HTMLElement).getByText("Agrega credenciales para ver el análisis de seguridad de tu bóveda."),
    ).toBeInTheDocument();
    expect(container.querySelector(".security-center")).toBeNull();
    expect(container.querySelector(".security-score")).toBeNull();
  });

  it("draws the worked example: 65, Buena, in the warning colour, with every count", () => {
    const list = [
      record({ service: "Alfa", password: STRONG, url: "https://www.alfa.example", collection: "Trabajo", created_at: NOW - 400 * DAY, updated_at: NOW }),
      record({ service: "Beta", password: STRONG, url: "https://alfa.example/b", favorite: true, collection: "Trabajo", updated_at: NOW - 40 * DAY }),
      record({ service: "Gamma", password: "débil", url: "beta.example", username: "", collection: "Ocio", created_at: NOW }),
      record({ service: "", password: "otra", updated_at: NOW - 91 * DAY, created_at: NOW - 400 * DAY }),
    ];
    const { container } = render(<SecurityCenter credentials={list} />);

    expect(within(container.querySelector(".security-header") as HTMLElement).getByRole("heading", { name: "Centro de Seguridad" })).toBeInTheDocument();
    expect(screen.getByText("Análisis de la salud de tu bóveda")).toBeInTheDocument();

    const circle = container.querySelector<HTMLElement>(".score-circle")!;
    expect(circle.querySelector(".score-number")).toHaveTextContent(/^65$/);
    expect(circle.querySelector(".score-label")).toHaveTextContent(/^Buena$/);
    expect(circle.style.borderColor).toBe("var(--color-warning)");
    expect(circle.querySelector<HTMLElement>(".score-number")!.style.color).toBe("var(--color-warning)");
    expect(screen.getByRole("heading", { name: "Score de Seguridad" })).toBeInTheDocument();
    expect(screen.getByText("Basado en fortaleza de contraseñas, unicidad y antigüedad")).toBeInTheDocument();

    expect(card("Credenciales").querySelector(".card-value")).toHaveTextContent(/^4$/);
    expect(card("Contraseñas únicas").querySelector(".card-value")).toHaveTextContent(/^3$/);
    expect(card("Contraseñas reusadas").querySelector(".card-value")).toHaveTextContent(/^1$/);
    expect(card("Colecciones").querySelector(".card-value")).toHaveTextContent(/^2$/);
    expect(card("Contraseñas reusadas").querySelector<HTMLElement>(".card-icon")!.style.background).toBe(
      "var(--color-danger)",
    );

    const rows = [...container.querySelectorAll(".strength-row")];
    expect(rows.map((r) => r.querySelector(".strength-label")?.textContent)).toEqual(["Fuertes2", "Medias0", "Débiles2"]);
    expect(rows.map((r) => r.querySelector(".strength-pct")?.textContent)).toEqual(["50%", "0%", "50%"]);
    expect(rows.map((r) => r.querySelector(".strength-bar-fill")?.className)).toEqual([
      "strength-bar-fill strong",
      "strength-bar-fill medium",
      "strength-bar-fill weak",
    ]);
    expect(rows[0].querySelector<HTMLElement>(".strength-bar-fill")!.style.width).toBe("50%");

    expect(ageCard("Sin actualizar (>90 días)").querySelector(".age-value")).toHaveTextContent(/^1$/);
    expect(ageCard("Sin actualizar (>90 días)").querySelector(".age-icon")).toHaveClass("warn");
    expect(ageCard("Actualizadas (<30 días)").querySelector(".age-value")).toHaveTextContent(/^2$/);
    expect(ageCard("Actualizadas (<30 días)").querySelector(".age-icon")).toHaveClass("ok");
    // The first of the two oldest in list order; the newest was created now.
    expect(ageCard("Más antigua: Alfa").querySelector(".age-value")).toHaveTextContent(/^Hace 1 años$/);
    expect(ageCard("Última creada: Gamma").querySelector(".age-value")).toHaveTextContent(/^Hoy$/);
    expect(ageCard("Última creada: Gamma").querySelector(".age-icon")).toHaveClass("info");

    const org = container.querySelector(".org-collections")!;
    expect([...org.querySelectorAll(".org-row")].map((r) => r.textContent)).toEqual(["Trabajo2", "Ocio1"]);
    const stats = [...container.querySelectorAll(".org-stat")].map((s) => s.textContent);
    expect(stats).toEqual(["3 con URL", "3 con usuario", "1 favoritos"]);

    const domains = [...container.querySelectorAll(".domain-row")];
    expect(domains.map((d) => [...d.children].map((c) => c.textContent))).toEqual([["#1", "alfa.example", "2 credenciales"]]);
  });

  it("gives 100, Excelente and the success colour for one strong password updated today", () => {
    const { container } = render(
      <SecurityCenter credentials={[record({ password: STRONG, updated_at: NOW, url: "https://uno.example" })]} />,
    );
    expect(container.querySelector(".score-number")).toHaveTextContent(/^100$/);
    expect(container.querySelector(".score-label")).toHaveTextContent(/^Excelente$/);
    expect(container.querySelector<HTMLElement>(".score-circle")!.style.borderColor).toBe("var(--color-success)");
    expect(container.querySelector(".domain-count")).toHaveTextContent(/^1 credencial$/);
  });

  it("draws a low score in the danger colour, the empty organisation line and no domain section", () => {
    const list = [record({ updated_at: NOW - 100 * DAY }), record({ updated_at: NOW - 100 * DAY })];
    const { container } = render(<SecurityCenter credentials={list} />);
    expect(container.querySelector(".score-number")).toHaveTextContent(/^15$/);
    expect(container.querySelector(".score-label")).toHaveTextContent(/^Débil$/);
    expect(container.querySelector<HTMLElement>(".score-circle")!.style.borderColor).toBe("var(--color-danger)");
    expect(container.querySelector(".org-empty")).toHaveTextContent(/^Sin colecciones creadas$/);
    expect(container.querySelector(".domains-list")).toBeNull();
    expect(screen.queryByText("Dominios Más Frecuentes")).toBeNull();
    expect(screen.getByText("0 con URL")).toBeInTheDocument();
  });

  it("ends the age labels in an em dash for a service without a name", () => {
    render(<SecurityCenter credentials={[record({ service: "", created_at: NOW - 45 * DAY })]} />);
    expect(ageCard("Más antigua: —").querySelector(".age-value")).toHaveTextContent(/^Hace 1 meses$/);
    expect(ageCard("Última creada: —")).toBeDefined();
  });

  it("shows the five most frequent domains, ties in list order", () => {
    const hosts = ["a", "b", "c", "d", "e", "f"];
    const list = [...hosts.map((h) => record({ url: `https://${h}.example` })), record({ url: "https://f.example/2" })];
    const { container } = render(<SecurityCenter credentials={list} />);
    expect([...container.querySelectorAll(".domain-name")].map((d) => d.textContent)).toEqual([
      "f.example",
      "a.example",
      "b.example",
      "c.example",
      "d.example",
    ]);
    expect([...container.querySelectorAll(".domain-rank")].map((d) => d.textContent)).toEqual(["#1", "#2", "#3", "#4", "#5"]);
  });

  it("recomputes the counts when the list changes, reading the clock then", () => {
    const list = [record({ updated_at: NOW - 89 * DAY })];
    const { container, rerender } = render(<SecurityCenter credentials={list} />);
    const staleValue = () => ageCard("Sin actualizar (>90 días)").querySelector(".age-value");
    expect(staleValue()).toHaveTextContent(/^0$/);
    vi.setSystemTime(NOW_MS + 2 * DAY * 1000);
    rerender(<SecurityCenter credentials={list} />);
    expect(staleValue()).toHaveTextContent(/^0$/);
    rerender(<SecurityCenter credentials={[...list]} />);
    expect(staleValue()).toHaveTextContent(/^1$/);
    expect(container.querySelector(".security-center")).not.toBeNull();
  });
});
