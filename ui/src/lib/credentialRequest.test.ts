import {
  buildCredentialRequest,
  credentialFieldsOf,
  emptyCredentialFields,
  isServiceBlank,
  type CredentialFormFields,
} from "./credentialRequest";
import { credentialRecord } from "../test/records";

const FILLED: Omit<CredentialFormFields, "service"> = {
  username: "ana@correo.es",
  password: "s3cr3t!",
  url: "https://banco.es/acceso",
  notes: "PIN en la caja",
  collection: "Trabajo",
};
const OPTIONAL = Object.keys(FILLED) as (keyof typeof FILLED)[];

// Every combination of empty and filled fields besides the service: 32 rows.
const combinations = Array.from({ length: 1 << OPTIONAL.length }, (_, mask) => {
  const fields: CredentialFormFields = { service: "Banco", ...FILLED };
  for (const [bit, name] of OPTIONAL.entries()) {
    if ((mask & (1 << bit)) === 0) fields[name] = "";
  }
  const label = OPTIONAL.map((name) => `${name}=${fields[name] === "" ? "empty" : "filled"}`);
  return { label: label.join(" "), fields };
});

describe("buildCredentialRequest", () => {
  test.each(combinations)("$label", ({ fields }) => {
    const req = buildCredentialRequest(fields);
    // All six keys, in the order the native reader documents, each the text as typed.
    expect(Object.keys(req)).toEqual([
      "service",
      "username",
      "password",
      "url",
      "notes",
      "collection",
    ]);
    expect(req).toEqual(fields);
    for (const value of Object.values(req)) expect(typeof value).toBe("string");
    // The wire form keeps empty texts as empty texts, never null and never left out.
    expect(JSON.parse(JSON.stringify(req))).toEqual(fields);
  });

  test.each([
    ["blanks around the service", "  Banco  "],
    ["blanks around every field", " x "],
    ["tabs and new lines", "\tBanco\n"],
  ])("keeps %s untrimmed", (_label, text) => {
    const fields: CredentialFormFields = {
      service: text,
      username: text,
      password: text,
      url: text,
      notes: text,
      collection: text,
    };
    expect(buildCredentialRequest(fields)).toEqual(fields);
  });
});

describe("form field values", () => {
  test.each([
    [undefined, ""],
    [null, ""],
    ["", ""],
    ["Trabajo", "Trabajo"],
  ])("a new form with initial collection %j selects %j", (initial, expected) => {
    expect(emptyCredentialFields(initial)).toEqual({
      service: "",
      username: "",
      password: "",
      url: "",
      notes: "",
      collection: expected,
    });
  });

  test("an existing credential fills the fields; null and missing values become empty", () => {
    expect(
      credentialFieldsOf(credentialRecord(4, "Correo", { favorite: true, created_at: 1, updated_at: 2 })),
    ).toEqual({
      service: "Correo",
      username: "ana",
      password: "pw",
      url: "",
      notes: "",
      collection: "",
    });
    expect(credentialFieldsOf({ id: 5 })).toEqual(emptyCredentialFields());
  });
});

describe("isServiceBlank", () => {
  test.each([
    ["", true],
    [" ", true],
    ["\t \n", true],
    ["\u00a0", true],
    [" a ", false],
    ["Banco", false],
  ])("%j → %s", (service, blank) => {
    expect(isServiceBlank(service)).toBe(blank);
  });
});
