// What the author asks of the turn, as scnfit's options, and what scnfit
// answered of each, without the page: the Align panel's constraints.
import { constraintFigures } from "./fit-figures.mjs";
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
 * @param {string} [origin] a constraints file's origin, "LAT,LON:N,E"
 * @param {string} [variation] its magnetic variation, "6.5E"
 * @returns {string}
 */
export function constraintsCsv(points, wantedHeadings, runwayUse = {}, origin = "", variation = "") {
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
  return `${origin ? `# origin=${origin}\n` : ""}${variation ? `# variation=${variation}\n` : ""}${rows.join("\n")}\n`;
}

const kGeoColumns = ",want_lat,want_lon,want_lat1,want_lon1,want_lat2,want_lon2";

// The columns scnfit reads; the others are the author's, and kept by scnfit.
const kKnown = new Set(["kind", "number", "from_e", "from_n", "want_e", "want_n", "want_heading", "sigma", "use",
                        "got_e", "got_n", "got_heading", "error", "outlier", "want_lat", "want_lon", "want_lat1",
                        "want_lon1", "want_lat2", "want_lon2"]);

/**
 * The records of CSV text as RFC 4180 writes it, read as scnfit reads them:
 * a comment or blank line ({comment, line}) or a row's cells ({cells, line},
 * each {text, quoted}). Where the text holds a line feed, a line ends there
 * (after an optional CR) and a CR elsewhere is a character of its cell;
 * where it holds none, each CR ends a line (old Mac files).
 * @param {string} text
 * @returns {{records: object[]} | {error: string}}
 */
function csvRecords(text) {
  const lf = text.includes("\n");
  const lineEnd = (i) => (lf ? (text[i] === "\n" ? 1 : text[i] === "\r" && text[i + 1] === "\n" ? 2 : 0)
                             : (text[i] === "\r" ? 1 : 0));
  const blank = (c) => c === " " || c === "\t";
  const records = [];
  let at = 0, line = 1;
  while (at < text.length) {
    let first = at;
    while (first < text.length && blank(text[first])) ++first;
    if (first >= text.length || lineEnd(first) || text[first] === "#") {
      let end = first;
      while (end < text.length && !lineEnd(end)) ++end;
      records.push({ comment: text.slice(at, end), line });
      at = end + lineEnd(end);
      ++line;
      continue;
    }
    const record = { cells: [], line };
    for (;;) {
      while (at < text.length && blank(text[at])) ++at;
      let cell = "", quoted = false;
      if (text[at] === '"') {
        const started = line;
        quoted = true;
        for (++at; ; ++at) {
          if (at >= text.length) return { error: `line ${started}: a quoted cell is not closed` };
          if (text[at] === '"' && text[at + 1] === '"') {
            cell += '"';
            ++at;
          } else if (text[at] === '"') {
            ++at;
            break;
          } else {
            const end = lineEnd(at);
            if (end) {
              cell += text.slice(at, at + end);
              at += end - 1;
              ++line;
            } else {
              cell += text[at];
            }
          }
        }
        while (at < text.length && blank(text[at])) ++at;
        if (at < text.length && text[at] !== "," && !lineEnd(at)) {
          return { error: `line ${line}: text after a quoted cell's closing quote` };
        }
      } else {
        // A quote inside an unquoted cell (47°27'17.78"N) is a character of it.
        while (at < text.length && text[at] !== "," && !lineEnd(at)) cell += text[at++];
        cell = cell.replace(/[ \t]+$/, "");
      }
      record.cells.push({ text: cell, quoted });
      if (text[at] === ",") {
        ++at;
        continue;
      }
      at += lineEnd(at);
      ++line;
      break;
    }
    records.push(record);
  }
  return { records };
}

// Why a cell cannot be read in its column (by its lower-case name), or "".
function refusalOf(cell, name) {
  const known = kKnown.has(name);
  for (const c of cell.text) {
    const code = c.codePointAt(0);
    const lineBreak = (c === "\r" || c === "\n" || c === "\t") && cell.quoted && !known;
    if ((code < 0x20 || code === 0x7f) && !lineBreak) {
      return `a control character (0x${code.toString(16).toUpperCase().padStart(2, "0")}) in the cell`;
    }
  }
  if (!known || name === "kind" || name === "use") return "";
  const separator = [":", ",", "@"].find((c) => cell.text.includes(c));
  return separator ? `a '${separator}' in "${cell.text}", which no number or position holds` : "";
}

/**
 * A constraints file read back (scnfit's own, saved or typed, or a
 * spreadsheet's: a header row naming the columns in any letter case, "#"
 * comments), as scnfit reads it: its points and runways, or why not.
 * @param {string} text
 * @returns {{points: object[], wantedHeadings: Object<string, string>, runwayUse: Object<string, boolean>,
 *   origin: string, variation: string} | {error: string}}
 */
export function readConstraintsCsv(text) {
  const read = csvRecords(text.replace(/^\ufeff/, ""));
  if (read.error) return read;
  let columns = null;
  const out = { points: [], wantedHeadings: {}, runwayUse: {}, origin: "", variation: "" };
  for (const r of read.records) {
    if (r.comment !== undefined) {
      if (r.comment.startsWith("# origin=")) out.origin = r.comment.slice(9).replace(/[ \t]+$/, "");
      if (r.comment.startsWith("# variation=")) out.variation = r.comment.slice(12).replace(/[ \t]+$/, "");
      continue;
    }
    if (!columns) {
      columns = r.cells.map((c) => c.text);
      const names = columns.map((c) => c.toLowerCase());
      const twice = names.findIndex((n, i) => n !== "" && names.indexOf(n) !== i);
      if (twice >= 0) return { error: `line ${r.line}: the column "${columns[twice]}" is named twice` };
      if (!names.includes("kind")) return { error: `line ${r.line}: the header row names no column "kind"` };
      continue;
    }
    const at = `line ${r.line}`;
    if (r.cells.length > columns.length && r.cells.slice(columns.length).some((c) => c.text !== "")) {
      return { error: `${at}: ${r.cells.length} cells, more than the header's ${columns.length} columns` };
    }
    const cells = {};
    for (const [i, name] of columns.entries()) {
      if (i >= r.cells.length) continue;
      const why = refusalOf(r.cells[i], name.toLowerCase());
      if (why) return { error: `${at}, column ${name}: ${why}` };
      cells[name.toLowerCase()] = r.cells[i].text;
    }
    const cell = (name) => cells[name] || "";
    const use = cell("use");
    if (use !== "" && use !== "0" && use !== "1") return { error: `${at}: use is 1 or 0, not "${use}"` };
    const number = (name) => Number.parseFloat(cell(name));
    if (cell("kind") === "point" && cell("want_lat") !== "" && cell("want_e") === "") {
      // Wanted in degrees: the fit carries it to FS units by the origin.
      const from = [number("from_e"), number("from_n")];
      if (!from.every(Number.isFinite)) return { error: `${at}: a point needs from_e and from_n` };
      out.points.push({ from, want: null, wantGeo: [cell("want_lat"), cell("want_lon")], use: use !== "0",
                        sigma: cell("sigma"), label: `at E ${cell("from_e")}, N ${cell("from_n")}` });
    } else if (cell("kind") === "point") {
      const point = [number("from_e"), number("from_n"), number("want_e"), number("want_n")];
      if (!point.every(Number.isFinite)) return { error: `${at}: a point needs from_e, from_n, want_e and want_n` };
      out.points.push({ from: point.slice(0, 2), want: point.slice(2), use: use !== "0", sigma: cell("sigma"),
                        label: `at E ${cell("from_e")}, N ${cell("from_n")}` });
    } else if (cell("kind") === "runway" && cell("want_lat1") !== "") {
      const key = String(Number(cell("number")));
      out.wantedHeadings[key] = `@${["want_lat1", "want_lon1", "want_lat2", "want_lon2"].map(cell).join(",")}`;
      out.runwayUse[key] = use !== "0";
    } else if (cell("kind") === "runway") {
      if (!/^[0-9]+$/.test(cell("number")) || cell("want_heading") === "") {
        return { error: `${at}: a runway needs its number and want_heading` };
      }
      const key = String(Number(cell("number")));
      out.wantedHeadings[key] = cell("want_heading");
      out.runwayUse[key] = use !== "0";
    } else {
      return { error: `${at}: kind is point or runway, not "${cell("kind")}"` };
    }
  }
  return columns ? out : { error: "line 1: no header row (kind,number,from_e,...)" };
}

/** How many constraints the points and headings give scnfit. */
export const constraintCount = (points, wantedHeadings) =>
  points.filter((p) => p.want || p.wantGeo).length + Object.keys(wantedHeadings).length;

// What a constraint scnfit names says: it looks wrong, and the fit without it.
function without(c) {
  if (!c.outlier) return "";
  if (!c.without) return " \u2014 looks wrong";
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
 * @returns {{points: string[], runways: Object<number, string>, figures: {points: object[], runways: Object<number,
 *   object>}, outliers: Set<string>}} each residual's text (and the fit without it where it looks wrong), each
 *   one's sigma, redundancy and standardized residual (constraintFigures), and which look wrong ("point 0",
 *   "runway 13")
 */
export function constraintErrors(report, points) {
  const out = { points: [], runways: {}, figures: { points: [], runways: {} }, outliers: new Set() };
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
    out.figures.points[n] = constraintFigures(c);
    if (c.outlier) out.outliers.add(`point ${n}`);
  });
  for (const c of report.constraints.filter((k) => k.kind === "runway")) {
    if (c.error === null) continue;
    const text = `heading now ${headingText(c.got)}, off by ${headingText(c.error)} degrees${without(c)}`;
    out.runways[c.number] = out.runways[c.number] ? `${out.runways[c.number]}; ${text}` : text;
    // A number's runways in several files: each one's figures, in turn.
    const figures = constraintFigures(c), before = out.figures.runways[c.number];
    out.figures.runways[c.number] = before ? Object.fromEntries(Object.entries(figures).map(([k, v]) =>
      [k, [before[k], v].filter((t) => t).join("; ")])) : figures;
    if (c.outlier) out.outliers.add(`runway ${c.number}`);
  }
  return out;
}
