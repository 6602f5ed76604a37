// The licence terms: short, plain, and true of this build.
import { Effective, Section } from "./LegalText";

interface Props {
  /** The maker's web site that the version check reads; null: this build has none. */
  site: string | null;
  /** The support address; null: this build has none. */
  support: string | null;
}

export function TermsPage({ site, support }: Props) {
  return (
    <>
      <Effective />
      <p>
        These terms cover your use of Tickwell, the desktop task manager. By installing or using it you accept them.
        They are short on purpose.
      </p>
      <Section heading="License">
        <p>
          Tickwell is licensed to you, not sold. You may install it on the computers you use and use it for personal
          and work tasks. All other rights stay with the maker: don't sell, rent or redistribute copies of Tickwell,
          and don't remove its notices.
        </p>
      </Section>
      <Section heading="Acceptable use">
        <p>
          Use Tickwell only in lawful ways. Don't try to get around its update signature checks, and don't pass off a
          modified copy as Tickwell. Programs you let write into its inbox folder act on your behalf.
        </p>
      </Section>
      <Section heading="Your data">
        <p>
          What you put into Tickwell is yours. It stays in the database on your device; the maker has no copy of it
          and no access to it. You can export all of it at any time under <strong>Data &amp; updates</strong>.
        </p>
      </Section>
      <Section heading="Updates and availability">
        {site === null ? (
          <p>
            This copy of Tickwell doesn't look for updates; new versions come from wherever you installed it. Features
            may change between versions.
          </p>
        ) : (
          <p>
            Tickwell can tell you when a newer version exists and installs one only when you ask it to. Features may
            change between versions, and the maker may stop offering updates.
          </p>
        )}
        <p>The version you have keeps working without any server.</p>
      </Section>
      <Section heading="Warranty and liability">
        <p>
          Tickwell is provided “as is”, without warranties of any kind, as far as the law allows. The maker is not
          liable for lost data or for indirect damage arising from its use, except where the law says otherwise.
          Tickwell keeps automatic backups, but keep your own copies of anything important.
        </p>
      </Section>
      <Section heading="Termination and law">
        <p>
          You may stop using Tickwell at any time by uninstalling it and deleting its data folder. Your license ends
          if you break these terms. Nothing here limits the rights that consumer law gives you where you live.
        </p>
      </Section>
      {support === null ? (
        <p className="info-closing">
          Questions: this copy of Tickwell names no support address; the Support page says where to turn.
        </p>
      ) : (
        <p className="info-closing">
          Questions: <strong>{support}</strong>.
        </p>
      )}
    </>
  );
}
