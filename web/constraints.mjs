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

/**
 * The constraints as scnfit's constraints file (its --constraints), each
 * with its tick: a point that has where it belongs, a runway's wanted
 * heading as typed. Points first, then runways, as constraintArgs gives them.
 * @param {{from: number[], want: number[] | null, use?: boolean, sigma?: string}[]} points
 * @param {Object<string, string>} wantedHeadings
 * @param {Object<string, boolean>} [runwayUse] a runway left out of the fit where false
 * @returns {string}
 */
export function constraintsCsv(points, wantedHeadings, runwayUse = {}, origin = "") {
  // The degrees' columns, where a constraint read from a file has them (a
  // point wanted in degrees, a runway by its ends, "@LAT1,LON1,LAT2,LON2").
  const geo = points.some((p) => p.wantGeo) || Object.values(wantedHeadings).some((t) => t.startsWith("@"));
  const rows = [`kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use${geo ? kGeoColumns : ""}`];
  const none = geo ? ",,,,,," : "";
  for (const p of points) {
    if (!p.want && !p.wantGeo) continue;
    const use = p.use === false ? 0 : 1;
    if (p.wantGeo) rows.push(`point,,${p.from[0]},${p.from[1]},,,,${p.sigma || ""},${use},${p.wantGeo.join(",")},,,,`);
    else rows.push(`point,,${p.from[0]},${p.from[1]},${p.want[0]},${p.want[1]},,${p.sigma || ""},${use}${none}`);
  }
  for (const [number, text] of Object.entries(wantedHeadings)) {
    const use = runwayUse[number] === false ? 0 : 1;
    if (text.startsWith("@")) rows.push(`runway,${number},,,,,,,${use},,,${text.slice(1)}`);
    else rows.push(`runway,${number},,,,,${text},,${use}${none}`);
  }
  return `${origin ? `# origin=${origin}\n` : ""}${rows.join("\n")}\n`;
}

const kGeoColumns = ",want_lat,want_lon,want_lat1,want_lon1,want_lat2,want_lon2";

/**
 * A constraints file read back (scnfit's own, saved or typed: a header row
 * naming the columns, "#" comments): its points and runways, or why not.
 * @param {string} text
 * @returns {{points: object[], wantedHeadings: Object<string, string>, runwayUse: Object<string, boolean>} | {error: string}}
 */
export function readConstraintsCsv(text) {
  const lines = text.replace(/^\ufeff/, "").split("\n");
  let columns = null;
  const out = { points: [], wantedHeadings: {}, runwayUse: {}, origin: "" };
  for (const [i, raw] of lines.entries()) {
    const line = raw.replace(/\r$/, "");
    if (line.startsWith("# origin=")) out.origin = line.slice(9);
    if (line.trim() === "" || line.trim().startsWith("#")) continue;
    const cells = line.split(",").map((c) => c.trim());
    if (!columns) {
      columns = cells;
      if (!columns.includes("kind")) return { error: `line ${i + 1}: the header row names no column "kind"` };
      continue;
    }
    const cell = (name) => (columns.indexOf(name) >= 0 ? cells[columns.indexOf(name)] || "" : "");
    const use = cell("use");
    if (use !== "" && use !== "0" && use !== "1") return { error: `line ${i + 1}: use is 1 or 0, not "${use}"` };
    const number = (name) => Number.parseFloat(cell(name));
    if (cell("kind") === "point" && cell("want_lat") !== "" && cell("want_e") === "") {
      // Wanted in degrees: the fit carries it to FS units by the origin.
      const from = [number("from_e"), number("from_n")];
      if (!from.every(Number.isFinite)) return { error: `line ${i + 1}: a point needs from_e and from_n` };
      out.points.push({ from, want: null, wantGeo: [cell("want_lat"), cell("want_lon")], use: use !== "0",
                        sigma: cell("sigma"), label: `at E ${cell("from_e")}, N ${cell("from_n")}` });
    } else if (cell("kind") === "point") {
      const at = [number("from_e"), number("from_n"), number("want_e"), number("want_n")];
      if (!at.every(Number.isFinite)) return { error: `line ${i + 1}: a point needs from_e, from_n, want_e and want_n` };
      out.points.push({ from: at.slice(0, 2), want: at.slice(2), use: use !== "0", sigma: cell("sigma"),
                        label: `at E ${cell("from_e")}, N ${cell("from_n")}` });
    } else if (cell("kind") === "runway" && cell("want_lat1") !== "") {
      const key = String(Number(cell("number")));
      out.wantedHeadings[key] = `@${["want_lat1", "want_lon1", "want_lat2", "want_lon2"].map(cell).join(",")}`;
      out.runwayUse[key] = use !== "0";
    } else if (cell("kind") === "runway") {
      if (!/^[0-9]+$/.test(cell("number")) || cell("want_heading") === "") {
        return { error: `line ${i + 1}: a runway needs its number and want_heading` };
      }
      const key = String(Number(cell("number")));
      out.wantedHeadings[key] = cell("want_heading");
      out.runwayUse[key] = use !== "0";
    } else {
      return { error: `line ${i + 1}: kind is point or runway, not "${cell("kind")}"` };
    }
  }
  return columns ? out : { error: "line 1: no header row (kind,number,from_e,...)" };
}

/** How many constraints the points and headings give scnfit. */
export const constraintCount = (points, wantedHeadings) =>
  points.filter((p) => p.want || p.wantGeo).length + Object.keys(wantedHeadings).length;

// What a constraint that stands out says: it looks wrong, and the fit without it.
function without(c) {
  if (!c.outlier || !c.without) return "";
  const rms = c.without.rms === null ? "" : `, RMS ${distanceText(c.without.rms)} FS units`;
  return ` \u2014 looks wrong; without it: angle ${c.without.angle} degrees${rms}`;
}

// Whether scnfit's wanted position (written to a millionth) is the one asked for.
const sameWant = (reported, asked) => Math.abs(reported[0] - asked[0]) < 6e-7 && Math.abs(reported[1] - asked[1]) < 6e-7;

/**
 * Each constraint's error in scnfit's JSON report, as its text says it: a
 * point's matched by where scnfit says it was wanted (each reported
 * constraint once), a runway's by its number (all its runways together).
 * @param {object | null} report scnfit's JSON
 * @param {{want: number[] | null}[]} points in the page's order
 * @returns {{points: string[], runways: Object<number, string>, outliers: Set<string>}} each residual's text (and
 *   the fit without it where it stands out), and which stand out ("point 0", "runway 13")
 */
export function constraintErrors(report, points) {
  const out = { points: [], runways: {}, outliers: new Set() };
  if (!report) return out;
  const reported = report.constraints.filter((c) => c.kind === "point");
  const taken = new Set();
  let written = 0;  // the points handed to scnfit, in the order it reports them
  points.forEach((p, n) => {
    if (!p.want && !p.wantGeo) return;
    // One wanted in degrees, by its place among those written: scnfit
    // reports them in the order given, and the page gives its points first.
    const place = written++;
    const at = p.wantGeo ? (taken.has(place) ? -1 : place)
                         : reported.findIndex((c, i) => !taken.has(i) && sameWant(c.want, p.want));
    if (at < 0) return;
    taken.add(at);
    const c = reported[at];
    out.points[n] = c.error === null ? "" : `off by ${distanceText(c.error)} FS units (${metresText(c.error_m)} m)` +
                                              without(c);
    if (c.outlier) out.outliers.add(`point ${n}`);
  });
  for (const c of report.constraints.filter((k) => k.kind === "runway")) {
    if (c.error === null) continue;
    const text = `heading now ${headingText(c.got)}, off by ${headingText(c.error)} degrees${without(c)}`;
    out.runways[c.number] = out.runways[c.number] ? `${out.runways[c.number]}; ${text}` : text;
    if (c.outlier) out.outliers.add(`runway ${c.number}`);
  }
  return out;
}
