// The address rule of the editor's link field: a bare host gets "https://",
// and only web and mail addresses become links.

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;
const ACCEPTED = /^(http:\/\/|https:\/\/|mailto:)/i;

/** The address a typed link text stands for, or null when it makes no link. */
export function linkAddress(typed: string): string | null {
  const text = typed.trim();
  const address = text === "" || SCHEME.test(text) ? text : `https://${text}`;
  return ACCEPTED.test(address) ? address : null;
}
