// The support page: the running version, the e-mail to the maker's support
// with a prepared report form, and what a good report holds. A build without
// a support address shows where Tickwell keeps its files instead.
import { useState } from "react";
import { FolderOpen, LifeBuoy, Mail } from "lucide-react";
import { invoke } from "../bridge";
import { dataFolderOf, supportMailto } from "./supportMail";
import { useShellAnswer } from "./useShellAnswer";

interface Props {
  /** The support address; null: this build has none. */
  support: string | null;
}

export function SupportPage({ support }: Props) {
  const version = useShellAnswer<string>("app:version", "unknown") ?? "";
  return (
    <>
      {support === null ? <NoAddressCard /> : <MailCard address={support} version={version} />}
      {version !== "" && <p className="info-note">You're running Tickwell {version}.</p>}
      <h3>What to include</h3>
      <ul className="info-list">
        <li>Your operating system and Tickwell version.</li>
        <li>What you expected and what happened instead.</li>
        <li>Steps that consistently reproduce the problem.</li>
      </ul>
      {support === null && <DataFolder />}
      <h3>Protect your privacy</h3>
      {support === null ? (
        <p>
          Tickwell cannot automatically access your local database. Please do not share passwords, payment details, or
          sensitive project content. If you're asked for a screenshot or a file, remove what isn't needed first.
        </p>
      ) : (
        <p>
          Tickwell cannot automatically access your local database. Please do not email passwords, payment details, or
          sensitive project content. We may ask for a redacted screenshot or diagnostic information when necessary.
        </p>
      )}
      <p className="info-note">
        Support is provided on a reasonable-effort basis unless your purchase includes a separate service commitment.
      </p>
    </>
  );
}

function MailCard({ address, version }: { address: string; version: string }) {
  const [failed, setFailed] = useState(false);
  const write = () => {
    setFailed(false);
    invoke("opener:open-url", { url: supportMailto(address, version) }).catch(() => setFailed(true));
  };
  return (
    <div className="support-card">
      <LifeBuoy size={27} className="support-card-icon" />
      <div className="support-card-text">
        <h3>Contact Tickwell support</h3>
        <p>For setup help, bug reports, and purchase questions.</p>
        <button type="button" className="primary" onClick={write}>
          <Mail size={16} />
          <span className="support-mail-label">Email {address}</span>
        </button>
        {failed && (
          <p className="info-error" role="alert">
            No mail program could be opened. Please write to {address} from your mail app.
          </p>
        )}
      </div>
    </div>
  );
}

function NoAddressCard() {
  return (
    <div className="support-card">
      <LifeBuoy size={27} className="support-card-icon" />
      <div className="support-card-text">
        <h3>Report a problem</h3>
        <p>
          This copy of Tickwell was built without a support e-mail address. Report problems to whoever provided your
          copy: the site you downloaded it from, or your system's software source.
        </p>
      </div>
    </div>
  );
}

/** Where Tickwell keeps its files, with a button that shows the folder. */
function DataFolder() {
  const backups = useShellAnswer<string>("backups_directory", "");
  const folder = dataFolderOf(backups ?? "");
  const [failed, setFailed] = useState(false);
  const reveal = () => {
    setFailed(false);
    invoke("opener:reveal-item-in-dir", { path: folder }).catch(() => setFailed(true));
  };
  return (
    <>
      <h3>Files that can help</h3>
      <p>
        Tickwell keeps its database, its automatic backups and its inbox folder in its data folder. Attach a file from
        it only when the person helping you asks for one, and look at it first: the database and the backups hold all
        your tasks and notes.
      </p>
      {folder !== "" && (
        <button type="button" className="path-chip info-folder" title={folder} onClick={reveal}>
          <FolderOpen size={14} />
          <span className="path-chip-text">{folder}</span>
        </button>
      )}
      {failed && (
        <p className="info-error" role="alert">
          The folder couldn't be shown.
        </p>
      )}
    </>
  );
}
