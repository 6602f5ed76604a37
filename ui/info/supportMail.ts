// The support e-mail the support page prepares: a subject and a short report
// form, handed to the desktop's mail program as a mailto: address.

export const SUPPORT_SUBJECT = "Tickwell support request";

/** The report form, with the running version on its first line ("unknown" until it is known). */
export function supportMailBody(version: string): string {
  return [
    `Tickwell version: ${version === "" ? "unknown" : version}`,
    "Operating system:",
    "",
    "What happened:",
    "",
    "Steps to reproduce:",
    "",
  ].join("\n");
}

/** The mailto: address for `address` with the subject and the report form. */
export function supportMailto(address: string, version: string): string {
  const subject = encodeURIComponent(SUPPORT_SUBJECT);
  const body = encodeURIComponent(supportMailBody(version));
  return `mailto:${address}?subject=${subject}&body=${body}`;
}

/**
 * Tickwell's data folder, from the path of its backups folder inside it;
 * "" when the path has no parent to show.
 */
export function dataFolderOf(backupsPath: string): string {
  const trimmed = backupsPath.replace(/\/+$/, "");
  const cut = trimmed.lastIndexOf("/");
  return cut > 0 ? trimmed.slice(0, cut) : "";
}
