// The privacy policy. What it says about the network and about support
// depends on what this build was made with, so it reads both from the shell.
import { Effective, Section } from "./LegalText";

interface Props {
  /** The maker's web site that the version check reads; null: this build has none. */
  site: string | null;
  /** The support address; null: this build has none. */
  support: string | null;
}

export function PrivacyPage({ site, support }: Props) {
  return (
    <>
      <Effective />
      <Section heading="Local by design">
        <p>
          Your projects, tasks, notes, due dates and preferences live on this device: the workspace in a SQLite
          database in Tickwell's data folder, the display preferences beside it. There is no account, and Tickwell
          never sends your workspace anywhere.
        </p>
        <p>
          If you choose a sync folder under <strong>Data &amp; updates</strong>, Tickwell writes a copy of your
          workspace into that folder. The file-sync service you picked to mirror it handles that copy under its own
          terms and privacy policy.
        </p>
      </Section>
      <Section heading="No advertising or analytics">
        <p>
          Tickwell shows no advertising and has no analytics, telemetry or tracking of any kind. Your operating system,
          and the place you installed Tickwell from, may process technical information under their own policies.
        </p>
      </Section>
      <Section heading="The only network requests">
        {site === null ? (
          <p>
            This copy of Tickwell has no update address, so it makes no network requests at all: it never looks for
            new versions, and nothing leaves the device.
          </p>
        ) : (
          <>
            <p>
              The only requests Tickwell makes are to look for a newer version. At most once a day it downloads a small public
              file from {site}; you can switch that off with “Check for updates automatically” under{" "}
              <strong>Data &amp; updates</strong>. “Check now” asks only when you press it, and an update is
              downloaded only when you choose to install it.
            </p>
            <p>
              These requests carry the Tickwell version and, like any request, your network address; they send
              nothing about you or your work. Nothing else leaves the device.
            </p>
          </>
        )}
        <p>Links you open are handed to your browser or mail program, which follows its own policies.</p>
      </Section>
      <Section heading="When you contact support">
        {support === null ? (
          <p>
            Tickwell never sends a report by itself. If you report a problem, you choose what the report holds; please
            leave out passwords and sensitive task content. The Support page says how to report one.
          </p>
        ) : (
          <p>
            If you e-mail support, we receive your e-mail address and whatever you include, and use them only to
            answer you, to diagnose the problem and to keep a record of support requests. Please don't send passwords
            or sensitive task content.
          </p>
        )}
      </Section>
      <Section heading="Retention and deletion">
        <p>
          Your workspace stays on this device until you delete it, or delete Tickwell's data folder. The automatic backups
          (the newest 15) live in that folder too; exports and the sync-folder copy stay wherever you put them.
          Uninstalling Tickwell does not remove the data folder, so delete it yourself to remove your data.
        </p>
        {support !== null && <p>Support messages are kept only as long as reasonably needed.</p>}
      </Section>
      <Section heading="Changes and contact">
        <p>If this policy changes in a material way, the new version carries a new effective date.</p>
        {support === null ? (
          <p>This copy of Tickwell names no support address; the Support page says where to turn with questions.</p>
        ) : (
          <p>
            Questions about this policy: <strong>{support}</strong>.
          </p>
        )}
      </Section>
    </>
  );
}
