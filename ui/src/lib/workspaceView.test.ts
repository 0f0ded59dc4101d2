import { describe, expect, it } from "vitest";
import { credentialRecord } from "../test/records";
import { type ListView, type WorkspaceViewAction, workspaceViewReducer } from "./workspaceView";

const credential = credentialRecord(7, "GitHub", { password: "x", created_at: 0, updated_at: 0 });

const listScreens: ListView[] = [{ kind: "list" }, { kind: "detail" }];
const pageActions: WorkspaceViewAction[] = [{ type: "add" }, { type: "edit", credential, listIndex: 2 }, { type: "settings" }];
const listActions: WorkspaceViewAction[] = [{ type: "openDetail" }, { type: "closeDetail" }, ...pageActions];
const roundTrips = listScreens.flatMap((screen) =>
  pageActions.map((action) => [action.type, screen.kind, action, screen] as const),
);

describe("workspaceViewReducer", () => {
  // On a narrow window the detail layer must still be open after Editar and then a save, a delete or Cancelar.
  it.each(roundTrips)("%s opened from %s returns there", (_page, _screen, action, screen) => {
    const page = workspaceViewReducer(screen, action);
    expect(page.kind).toBe(action.type);
    expect(workspaceViewReducer(page, { type: "back" })).toEqual(screen);
  });

  it("keeps a page as it is for the list screen's actions", () => {
    for (const opening of pageActions) {
      const page = workspaceViewReducer({ kind: "detail" }, opening);
      for (const action of listActions) expect(workspaceViewReducer(page, action)).toBe(page);
    }
  });
});
