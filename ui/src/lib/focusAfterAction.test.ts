import { planFocus, type FocusPlan, type FocusScene, type FocusTarget } from "./focusAfterAction";

const LIST: FocusScene = { rowIds: [4, 7, 9], collectionNames: ["Trabajo", "Viajes"] };
const SECURITY: FocusScene = { rowIds: null, collectionNames: [] };
const EMPTY: FocusScene = { rowIds: [], collectionNames: [] };

describe("planFocus", () => {
  it.each<[string, FocusTarget, FocusScene, FocusPlan]>([
    ["a saved row in the list", { kind: "row", id: 7 }, LIST, { kind: "row", id: 7 }],
    ["a saved row the filter hides: the list", { kind: "row", id: 5 }, LIST, { kind: "list" }],
    ["a saved row beside the security centre: its Editar", { kind: "row", id: 7 }, SECURITY, { kind: "control", control: "edit" }],
    ["a deleted row's place: the row after it", { kind: "rowAt", index: 1 }, LIST, { kind: "row", id: 7 }],
    ["a deleted last row: the one before", { kind: "rowAt", index: 3 }, LIST, { kind: "row", id: 9 }],
    ["the only row deleted: the list", { kind: "rowAt", index: 0 }, EMPTY, { kind: "list" }],
    ["a deleted row that was not listed: the list", { kind: "rowAt", index: -1 }, LIST, { kind: "list" }],
    ["a deletion beside the security centre: its column", { kind: "rowAt", index: 0 }, SECURITY, { kind: "list" }],
    ["a control", { kind: "control", control: "settings" }, LIST, { kind: "control", control: "settings" }],
    ["a collection by name", { kind: "collection", name: "Viajes" }, LIST, { kind: "collection", index: 1 }],
    ["a collection that did not come: the plus button", { kind: "collection", name: "Casa" }, LIST, { kind: "control", control: "newCollection" }],
    ["a deleted collection's place", { kind: "collectionAt", index: 0 }, LIST, { kind: "collection", index: 0 }],
    ["a deleted last collection: the one before", { kind: "collectionAt", index: 2 }, LIST, { kind: "collection", index: 1 }],
    ["no collection left: the plus button", { kind: "collectionAt", index: 0 }, EMPTY, { kind: "control", control: "newCollection" }],
  ])("%s", (_, target, scene, plan) => {
    expect(planFocus(target, scene)).toEqual(plan);
  });
});
