// The Updates section of the "Data & updates" panel: the automatic-check
// preference, "Check now", what the check found, and the install with its
// progress. Its state lives here and goes with the panel; an install once
// started runs on without it and ends in the restart.
import { useEffect, useRef, useState } from "react";
import { CircleArrowUp, CircleCheck, LoaderCircle, RefreshCw } from "../kit/icons";
import { pagePreferences, type PreferenceStore, readAutoCheckPreference, writeAutoCheckPreference } from "./autoCheck";
import { checkForUpdates, installPendingUpdate, pendingUpdate, type PendingSlot, sitePage } from "./checkForUpdates";
import { bridgeUpdateHost, type UpdateHost } from "./host";
import { progressBarPercent, progressLabel } from "./progress";
import {
  CHECK_FAILED_TEXT,
  chooseUpdatesView,
  initialUpdatesSectionState,
  INSTALL_FAILED_TEXT,
  shouldRevealResult,
  type UpdatesSectionState,
} from "./sectionState";
import "../styles/updates.css";

export interface UpdatesSectionProps {
  /** The start-up check found a newer version. */
  newRelease: boolean;
  host?: UpdateHost;
  store?: PreferenceStore;
  pending?: PendingSlot;
  /** The platform's name; macOS asks only the version file. */
  platform?: string;
  /** Opens an address in the system's default browser. */
  openUrl: (url: string) => void;
}

function currentPlatform(): string {
  return typeof navigator === "undefined" ? "" : navigator.platform || navigator.userAgent || "";
}

export function UpdatesSection({
  newRelease,
  host = bridgeUpdateHost,
  store = pagePreferences,
  pending = pendingUpdate,
  platform = currentPlatform(),
  openUrl,
}: UpdatesSectionProps) {
  const [state, setState] = useState<UpdatesSectionState>(initialUpdatesSectionState);
  const [autoCheck, setAutoCheck] = useState(() => readAutoCheckPreference(store));
  const box = useRef<HTMLDivElement>(null);
  const checkedAtOpen = useRef(false);
  const change = (changes: Partial<UpdatesSectionState>) => setState((current) => ({ ...current, ...changes }));

  const check = async () => {
    change({ checking: true, result: null, error: null });
    try {
      const result = await checkForUpdates({ host, platform, pending });
      change({ checking: false, result });
    } catch {
      change({ checking: false, error: CHECK_FAILED_TEXT });
    }
  };

  const install = async () => {
    change({ installing: true, error: null, progress: -1 });
    try {
      await installPendingUpdate((progress) => change({ progress }), { host, pending });
    } catch {
      change({ installing: false, error: INSTALL_FAILED_TEXT });
    }
  };

  const openChangelog = () => {
    host.siteAddress().then(
      (site) => {
        const address = sitePage(site, "/changelog");
        if (address) openUrl(address);
      },
      () => undefined,
    );
  };

  // Opened because the start-up check found something: look at once.
  useEffect(() => {
    if (!newRelease || checkedAtOpen.current) return;
    checkedAtOpen.current = true;
    void check();
    // Only at opening; a flag set later waits for "Check now".
  }, []);

  useEffect(() => {
    if (shouldRevealResult(state.result, newRelease)) {
      box.current?.scrollIntoView?.({ behavior: "smooth", block: "center" });
    }
    // Only a newly arrived result moves the view.
  }, [state.result]);

  const view = chooseUpdatesView(state, newRelease);
  const { body } = view;

  return (
    <section className="settings-section updates-section">
      <h3>Updates</h3>
      <p>
        Tickwell quietly checks once a day whether a newer version exists, and shows a small dot here when there is
        one. It never interrupts you, never downloads on its own, and sends nothing about you or your work.
      </p>
      <label className="updates-auto">
        <input
          type="checkbox"
          checked={autoCheck}
          onChange={() => {
            writeAutoCheckPreference(store, !autoCheck);
            setAutoCheck(!autoCheck);
          }}
        />
        Check for updates automatically
      </label>
      <div className="settings-row">
        <button type="button" className="secondary" disabled={state.checking || state.installing} onClick={() => void check()}>
          {state.checking ? <LoaderCircle size={14} className="spin" /> : <RefreshCw size={14} />} Check now
        </button>
      </div>

      {body.kind === "latest" && (
        <p className="settings-msg ok">
          <CircleCheck size={16} /> You're on the latest version ({body.current}).
        </p>
      )}
      {body.kind === "fetching" && (
        <p className="settings-note updates-fetching">
          <LoaderCircle size={14} className="spin" /> A newer version is available — fetching the details…
        </p>
      )}
      {body.kind === "available" && (
        <div ref={box} className="highlight-box update-box">
          <p className="update-headline">
            <CircleArrowUp size={16} /> Version {body.latest} is available (you have {body.current}).
          </p>
          {body.notes !== null && <p className="update-notes">{body.notes}</p>}
          <button type="button" className="link-button" onClick={openChangelog}>
            See the full changelog →
          </button>
          <div className="update-action">
            {body.action === "progress" && <UpdateProgress progress={state.progress} />}
            {body.action === "install" && (
              <button type="button" className="primary small" onClick={() => void install()}>
                Download &amp; install
              </button>
            )}
            {body.action === "get" && (
              <button type="button" className="primary small" onClick={() => openUrl(body.url)}>
                Get the update
              </button>
            )}
          </div>
        </div>
      )}
      {view.error !== null && <p className="settings-msg err">{view.error}</p>}
    </section>
  );
}

/** A thin bar and its label: filled to the percentage, or sliding while the size is unknown. */
function UpdateProgress({ progress }: { progress: number }) {
  const percent = progressBarPercent(progress);
  const label = progressLabel(progress);
  return (
    <div className="update-progress">
      <div
        className={percent === null ? "update-bar indeterminate" : "update-bar"}
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent ?? undefined}
      >
        <span className="update-bar-fill" style={percent === null ? undefined : { width: `${percent}%` }} />
      </div>
      <span className="update-progress-label">{label}</span>
    </div>
  );
}
