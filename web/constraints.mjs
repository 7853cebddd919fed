// What the author asks of the turn, as scnfit's options, and what scnfit
// answered of each, without the page: the Align panel's constraints.
import { distanceText, headingText, metresText } from "./quantities.mjs";

/**
 * scnfit's options for the constraints: each point that has where it
 * belongs, as --point=E,N:E2,N2, and each runway's wanted heading as typed.
 * @param {{from: number[], want: number[] | null}[]} points FS units
 * @param {Object<string, string>} wantedHeadings runway number to the heading typed
 * @returns {string[]}
 */
export function constraintArgs(points, wantedHeadings) {
  const args = [];
  for (const p of points) {
    if (p.want) args.push(`--point=${p.from[0]},${p.from[1]}:${p.want[0]},${p.want[1]}`);
  }
  for (const [number, text] of Object.entries(wantedHeadings)) args.push(`--runway=${number}:${text}`);
  return args;
}

/** How many constraints the points and headings give scnfit. */
export const constraintCount = (points, wantedHeadings) =>
  points.filter((p) => p.want).length + Object.keys(wantedHeadings).length;

// Whether scnfit's wanted position (written to a millionth) is the one asked for.
const sameWant = (reported, asked) => Math.abs(reported[0] - asked[0]) < 6e-7 && Math.abs(reported[1] - asked[1]) < 6e-7;

/**
 * Each constraint's error in scnfit's JSON report, as its text says it: a
 * point's matched by where scnfit says it was wanted (each reported
 * constraint once), a runway's by its number (all its runways together).
 * @param {object | null} report scnfit's JSON
 * @param {{want: number[] | null}[]} points in the page's order
 * @returns {{points: string[], runways: Object<number, string>}}
 */
export function constraintErrors(report, points) {
  const out = { points: [], runways: {} };
  if (!report) return out;
  const reported = report.constraints.filter((c) => c.kind === "point");
  const taken = new Set();
  points.forEach((p, n) => {
    if (!p.want) return;
    const at = reported.findIndex((c, i) => !taken.has(i) && sameWant(c.want, p.want));
    if (at < 0) return;
    taken.add(at);
    const c = reported[at];
    out.points[n] = `off by ${distanceText(c.error)} FS units (${metresText(c.error_m)} m)`;
  });
  for (const c of report.constraints.filter((k) => k.kind === "runway")) {
    const text = `heading now ${headingText(c.got)}, off by ${headingText(c.error)} degrees`;
    out.runways[c.number] = out.runways[c.number] ? `${out.runways[c.number]}; ${text}` : text;
  }
  return out;
}
