// Summaries of timing samples shared by the benchmark scripts.

/** Now, in epoch milliseconds with a fraction: one clock for times taken in different scripts. */
export const nowMs = () => performance.timeOrigin + performance.now();

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** "median … ms  min … ms  max … ms" with one decimal. */
export function figures(values) {
  const ms = (value) => `${value.toFixed(1)} ms`;
  return `median ${ms(median(values))}  min ${ms(Math.min(...values))}  max ${ms(Math.max(...values))}`;
}
