// The information dialog: the privacy policy, the licence terms or the
// support page, each under its own head, with the text scrolling between
// the head and the "Done" button.
import { LifeBuoy, ScrollText, ShieldCheck } from "lucide-react";
import { FramedDialog } from "../kit/Dialog";
import { PrivacyPage } from "./PrivacyPage";
import { TermsPage } from "./TermsPage";
import { SupportPage } from "./SupportPage";
import { useShellAnswer } from "./useShellAnswer";
import "../styles/info.css";

/** The pages the dialog shows, as the sidebar's buttons name them. */
export type InfoPageName = "privacy" | "terms" | "support";

const HEADS = {
  privacy: { eyebrow: "Your data", title: "Privacy policy", Icon: ShieldCheck },
  terms: { eyebrow: "Using Tickwell", title: "License terms", Icon: ScrollText },
  support: { eyebrow: "We can help", title: "Support", Icon: LifeBuoy },
} as const;

interface Props {
  page: InfoPageName;
  onClose: () => void;
}

export function InfoPage({ page, onClose }: Props) {
  // What the pages say about support and the network depends on the build.
  const support = useShellAnswer<string | null>("support:address", null);
  const site = useShellAnswer<string | null>("update-site:address", null);
  const { eyebrow, title, Icon } = HEADS[page];
  return (
    <FramedDialog kind="info" eyebrow={eyebrow} title={title} titleId="info-title" icon={<Icon size={20} />} onClose={onClose}>
      {support !== undefined && site !== undefined && (
        <>
          {page === "privacy" && <PrivacyPage site={site} support={support} />}
          {page === "terms" && <TermsPage site={site} support={support} />}
          {page === "support" && <SupportPage support={support} />}
        </>
      )}
    </FramedDialog>
  );
}
