/**
 * Compares two dotted versions: each part counts as the number its leading
 * digits give (0 without any), a missing part as 0. So 1.10 > 1.9,
 * 1.2 == 1.2.0 and 1.2.3-beta == 1.2.3.
 */
export function compareVersions(a: string, b: string): 1 | -1 | 0 {
  const left = a.split(".");
  const right = b.split(".");
  const length = Math.max(left.length, right.length);
  for (let i = 0; i < length; i += 1) {
    const x = leadingNumber(left[i]);
    const y = leadingNumber(right[i]);
    if (x !== y) return x > y ? 1 : -1;
  }
  return 0;
}

function leadingNumber(part: string | undefined): number {
  const digits = /^\d+/.exec(part ?? "");
  return digits ? Number(digits[0]) : 0;
}
