import { describe, expect, it } from "vitest";
import { dataFolderOf, supportMailBody, supportMailto } from "./supportMail";

describe("the support e-mail", () => {
  it("carries the subject and the report form, each encoded as a URI component", () => {
    expect(supportMailto("help@tickwell.invalid", "0.9.0")).toBe(
      "mailto:help@tickwell.invalid" +
        "?subject=Tickwell%20support%20request" +
        "&body=Tickwell%20version%3A%200.9.0%0AOperating%20system%3A%0A%0AWhat%20happened%3A%0A%0ASteps%20to%20reproduce%3A%0A",
    );
  });

  it("says 'unknown' while the version has not arrived", () => {
    expect(supportMailBody("").split("\n")[0]).toBe("Tickwell version: unknown");
    expect(supportMailBody("unknown").split("\n")[0]).toBe("Tickwell version: unknown");
  });

  it("ends the form with a line feed after the last heading", () => {
    expect(supportMailBody("1.2.3")).toBe(
      "Tickwell version: 1.2.3\nOperating system:\n\nWhat happened:\n\nSteps to reproduce:\n",
    );
  });

  it("keeps characters of a version that mean something in an address inside the body", () => {
    const address = supportMailto("a@b.example", "1.0&subject=x#y");
    const query = new URL(address).searchParams;
    expect(query.get("subject")).toBe("Tickwell support request");
    expect(query.get("body")?.split("\n")[0]).toBe("Tickwell version: 1.0&subject=x#y");
    expect([...query.keys()]).toEqual(["subject", "body"]);
  });
});

describe("the data folder", () => {
  it.each([
    ["/home/ann/.local/share/com.brindleway.tickwell/backups", "/home/ann/.local/share/com.brindleway.tickwell"],
    ["/home/ann/.local/share/com.brindleway.tickwell/backups/", "/home/ann/.local/share/com.brindleway.tickwell"],
    ["/backups", ""],
    ["backups", ""],
    ["", ""],
  ])("of %j is %j", (backups, folder) => {
    expect(dataFolderOf(backups)).toBe(folder);
  });
});
