// Rendering over the fake channel, inside the real application context: a screen of its own, or
// the whole page; and the credential forms' controls and collections.

import { render, screen, waitFor, type RenderResult } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactElement, ReactNode } from "react";
import { expect } from "vitest";
import type { Collection, CredentialPlaintext } from "../api";
import { AppRoot } from "../App";
import { AppProvider, useApp } from "../context/AppContext";
import { installFakeChannel, SHELL_REPLIES, type Answers, type FakeChannel, type FakeChannelOptions } from "./fakeChannel";

export interface AppProbe {
  credentials: CredentialPlaintext[];
  isAuthenticated: boolean;
}

function Probe({ into }: { into: AppProbe }) {
  const app = useApp();
  into.credentials = app.credentials;
  into.isAuthenticated = app.isAuthenticated;
  return null;
}

/**
 * Renders `ui` inside the application context, with a probe that exposes the context's credential
 * list. With `signedInWith`, the context starts as after a page reload inside a signed-in session,
 * so its list holds those records (the channel answers the restore).
 */
export function renderWithApp(
  ui: ReactElement,
  options: { channel?: FakeChannel; signedInWith?: CredentialPlaintext[] } = {},
): RenderResult & { probe: AppProbe } {
  const { channel, signedInWith } = options;
  if (channel && signedInWith) {
    window.sessionStorage.setItem("bx_session_active", "true");
    channel.on("cmd_get_session_status", () => true);
    channel.on("cmd_get_credentials", () => signedInWith);
  }
  const probe: AppProbe = { credentials: [], isAuthenticated: false };
  // As a wrapper, so a rerender with new properties keeps the same context.
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AppProvider>
      <Probe into={probe} />
      {children}
    </AppProvider>
  );
  const result = render(ui, { wrapper });
  return { ...result, probe };
}

/**
 * Renders the whole page over a channel that answers as the shell does, and waits for the start
 * sequence to end.
 */
export async function renderApp(answers: Answers, options: FakeChannelOptions = {}) {
  const channel = installFakeChannel(answers, { ...SHELL_REPLIES, ...options });
  // No pause between keystrokes: the screens react to each change, not to timing.
  const user = userEvent.setup({ delay: null });
  const view = renderWithApp(<AppRoot />, { channel });
  await screen.findByRole("contentinfo");
  return { channel, user, ...view };
}

/** The collections the credential forms' tests offer. */
export const FORM_COLLECTIONS: Collection[] = [
  { id: 7, name: "Trabajo", color: "blue", created_at: 1 },
  { id: 3, name: "Bancos", color: "green", created_at: 2 },
];

type StoredFields = Pick<CredentialPlaintext, "service" | "username" | "password" | "url" | "notes" | "collection">;

/** The fields of a sent request as the native side stores them: an empty optional text is none. */
export function storedFields(req: Record<string, string>): StoredFields {
  return {
    service: req.service,
    username: req.username,
    password: req.password,
    url: req.url === "" ? null : req.url,
    notes: req.notes === "" ? null : req.notes,
    collection: req.collection === "" ? null : req.collection,
  };
}

export const input = (id: string) => document.getElementById(id) as HTMLInputElement;
export const collectionSelect = () => document.getElementById("collection") as HTMLSelectElement;

/** Waits until the collection list holds "Sin colección" and the loaded collections. */
export async function waitForOptions(count = FORM_COLLECTIONS.length + 1) {
  await waitFor(() => expect(collectionSelect().options).toHaveLength(count));
}
