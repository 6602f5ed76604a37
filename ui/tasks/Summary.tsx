import { type CSSProperties, memo } from "react";
import type { ScopeSummary } from "./counts";
import { openTasksLabel } from "./counts";
import { Calendar, Circle } from "../kit/icons";

// Memoised: a search keystroke redraws the shell around it, not its counts.
export const Summary = memo(function Summary({ summary }: { summary: ScopeSummary }) {
  const ring = { "--p": `${summary.percent * 3.6}deg` } as CSSProperties;
  return (
    <section className="summary" aria-label="Summary">
      <div className="card progress">
        <span className="card-label">Progress</span>
        <div className="progress-body">
          <div className="ring" style={ring} role="img" aria-label={`${summary.percent}% done`}>
            <span>{summary.percent}%</span>
          </div>
          <div>
            <strong className="progress-figure">
              {summary.completed} of {summary.all}
            </strong>
            <span className="card-line">tasks crossed off</span>
          </div>
        </div>
      </div>
      <div className="card">
        <span className="card-label">Still moving</span>
        <div className="metric">
          <span className="badge coral">
            <Circle size={17} />
          </span>
          <strong>{summary.open}</strong>
        </div>
        <span className="card-line">{openTasksLabel(summary.open)}</span>
      </div>
      <div className="card">
        <span className="card-label">Due today</span>
        <div className="metric">
          <span className="badge violet">
            <Calendar size={17} />
          </span>
          <strong>{summary.dueToday}</strong>
        </div>
        <span className="card-line">worth a look</span>
      </div>
    </section>
  );
});
