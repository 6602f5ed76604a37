// The information dialog: the privacy policy, the licence terms or the
// support page, each under its own head, with the text scrolling between
// the head and the "Done" button.
import { useRef } from "react";
import { LifeBuoy, ScrollText, ShieldCheck, X } from "lucide-react";
import type { InfoPage as Page } from "../workspace/Sidebar";
import { useDialogFocus } from "../workspace/useDialogFocus";
import { PrivacyPage } from "./PrivacyPage";
import { TermsPage } from "./TermsPage";
import { SupportPage } from "./SupportPage";
import { useShellAnswer } from "./useShellAnswer";
import "../styles/info.css";

const HEADS = {
  privacy: { eyebrow: "Your data", title: "Privacy policy", Icon: ShieldCheck },
  terms: { eyebrow: "Using Tickwell", title: "License terms", Icon: ScrollText },
  support: { eyebrow: "We can help", title: "Support", Icon: LifeBuoy },
} as const;

interface Props {
  page: Page;
  onClose: () => void;
}

export function InfoPage({ page, onClose }: Props) {
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);
  // What the pages say about support and the network depends on the build.
  const support = useShellAnswer<string | null>("support:address", null);
  const site = useShellAnswer<string | null>("update-site:address", null);
  const { eyebrow, title, Icon } = HEADS[page];
  return (
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={dialog}
        className="modal framed info"
        role="dialog"
        aria-modal="true"
        aria-labelledby="info-title"
        data-page={page}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="modal-head">
          <span className="framed-tile">
            <Icon size={20} />
          </span>
          <div className="framed-heading">
            <span className="modal-eyebrow">{eyebrow}</span>
            <h2 id="info-title">{title}</h2>
          </div>
          <button type="button" className="icon" aria-label="Close" onClick={onClose}>
            <X size={18} />
          </button>
        </div>
        <div className="framed-body info-body">
          {support !== undefined && site !== undefined && (
            <>
              {page === "privacy" && <PrivacyPage site={site} support={support} />}
              {page === "terms" && <TermsPage site={site} support={support} />}
              {page === "support" && <SupportPage support={support} />}
            </>
          )}
        </div>
        <div className="framed-foot">
          <button type="button" className="primary" onClick={onClose}>
            Done
          </button>
        </div>
      </div>
    </div>
  );
}
