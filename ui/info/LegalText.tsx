// Building blocks shared by the privacy policy and the licence terms.
import type { ReactNode } from "react";

export const EFFECTIVE_LINE = "Effective July 24, 2026";

export function Effective() {
  return <p className="info-effective">{EFFECTIVE_LINE}</p>;
}

export function Section({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="info-section">
      <h3>{heading}</h3>
      {children}
    </section>
  );
}
