import { Database } from "../kit/icons";

interface Props {
  /** The load's failure text; none while the workspace is opening. */
  failure: string | null;
  onRetry: () => void;
}

/** The full-window screen shown while the workspace opens or when it could not. */
export function StorageScreen({ failure, onRetry }: Props) {
  return (
    <main className="storage-screen" aria-busy={failure === null}>
      <div className="storage-icon">
        <Database size={24} />
      </div>
      <h1>{failure === null ? "Opening your workspace" : "Tickwell could not open its data"}</h1>
      <p>{failure === null ? "Preparing the local SQLite database..." : failure}</p>
      {failure !== null && (
        <button type="button" className="primary" onClick={onRetry}>
          Try again
        </button>
      )}
    </main>
  );
}

/**
 * The strip over the shell while the last save failed ("alert"), or while
 * changes can't be stored at all ("status": it stands from the start).
 */
export function StorageWarning({ message, role = "alert" }: { message: string; role?: "alert" | "status" }) {
  return (
    <div className="storage-warning" role={role}>
      <Database size={16} />
      <span>{message}</span>
    </div>
  );
}
