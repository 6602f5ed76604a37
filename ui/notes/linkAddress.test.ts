import { describe, expect, it } from "vitest";
import { linkAddress } from "./linkAddress";

describe("linkAddress", () => {
  it.each<[string, string | null]>([
    ["example.com/docs/a", "https://example.com/docs/a"],
    ["  example.com  ", "https://example.com"],
    ["https://example.com", "https://example.com"],
    ["HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"],
    ["http://example.com/x?y=1", "http://example.com/x?y=1"],
    ["mailto:me@example.com", "mailto:me@example.com"],
    ["MAILTO:me@example.com", "MAILTO:me@example.com"],
    // Any other scheme is kept as it is and so makes no link.
    ["ftp://files.example.com/a", null],
    ["javascript:alert(1)", null],
    ["data:text/html,x", null],
    ["file:///etc/passwd", null],
    ["svn+ssh://host/repo", null],
    ["", null],
    ["   ", null],
    // A scheme needs a letter first; without one the text is a host and path.
    ["1password.com", "https://1password.com"],
    ["me@example.com", "https://me@example.com"],
    // "https:" alone or with a different shape is not a web address.
    ["https:example.com", null],
  ])("%j gives %j", (typed, address) => {
    expect(linkAddress(typed)).toBe(address);
  });
});
