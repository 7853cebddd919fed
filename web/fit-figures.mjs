// scnfit's figures of a fit as the Align panel says them, without the page:
// the fit's own (the angle, the center and its error ellipse, sigma0, the
// variance factor, the scale, the RMS), each constraint's (its sigma, its
// redundancy, its standardized residual), and the ellipse in the map's
// pixels. A figure scnfit could not make (null: too few readings) is said to
// be unknown; one that an older scnfit does not write is left out.
import { toPixels } from "./map-geometry.mjs";
import { distanceText, headingText, kInternalPerFs, kMetresPerFs, metresText, positionText, ratioText,
         scaleText } from "./quantities.mjs";

const known = (v) => typeof v === "number" && Number.isFinite(v);

// " ± 0.012" after a figure; nothing where the report has no such field.
const plusMinus = (se, text) => (known(se) ? ` \u00b1 ${text(se)}` : "");

const kCenterKinds = { fit: "fitted", given: "given", header: "the header's" };

/**
 * The center the report turns about, as the page says it: "N 15000.00000,
 * E 21000.00000 FS units", with each coordinate's standard error where the
 * report has them (one number for both, as older reports give it).
 * @param {object} report scnfit's JSON
 * @param {boolean} [withErrors] false for the position alone
 * @returns {string}
 */
export function centerText(report, withErrors = true) {
  if (report.center === "each") return "each file's own center";
  if (!report.center || !known(report.north) || !known(report.east)) return "no center";
  const north = positionText(report.north / kInternalPerFs);
  const east = positionText(report.east / kInternalPerFs);
  const se = report.center === "fit" && withErrors ? report.center_se : undefined;
  if (Array.isArray(se) && se.length === 2) {
    return `N ${north}${plusMinus(se[0], distanceText)}, E ${east}${plusMinus(se[1], distanceText)} FS units`;
  }
  return `N ${north}, E ${east} FS units${plusMinus(se, distanceText)}`;
}

/**
 * The fit's figures, each a row of the panel's table: its name and its text.
 * A refused fit's are those of the best it found.
 * @param {object} report scnfit's JSON
 * @returns {{name: string, value: string}[]}
 */
export function fitFigures(report) {
  const rows = [];
  const add = (name, value) => rows.push({ name, value });
  // A field of the report: its text, "unknown" where scnfit wrote null, and
  // no row where it wrote nothing.
  const figure = (name, field, text, why = "unknown (too few readings)") => {
    if (report[field] === undefined) return;
    add(name, known(report[field]) ? text(report[field]) : why);
  };
  if (known(report.angle)) {
    const unknownSe = report.angle_se === null ? " (its standard error unknown)" : "";
    add(report.status === 0 ? "Angle" : "Best angle (not applied)",
        `${report.angle_text || report.angle}${plusMinus(report.angle_se, headingText)} degrees${unknownSe}`);
  }
  const kind = kCenterKinds[report.center];
  const se = report.center_se;
  const unknownSe = report.center === "fit" && centerText(report) !== "no center" &&
                    (se === null || (Array.isArray(se) && !se.every(known)));
  add("Center", centerText(report) + (kind ? ` (${kind}${unknownSe ? "; its standard errors unknown" : ""})` : ""));
  if (report.center === "fit" && report.center_ellipse !== undefined) {
    const e = report.center_ellipse;
    add("The center's error ellipse", e && known(e.major) && known(e.minor) && known(e.bearing)
      ? `semi-axes ${distanceText(e.major)} and ${distanceText(e.minor)} FS units, the major one ` +
        `${headingText(e.bearing)} degrees from grid north`
      : "unknown (too few readings)");
  }
  figure("RMS of the constraints used", "rms", (rms) => `${distanceText(rms)} FS units (${metresText(rms * kMetresPerFs)} m)`,
         "none (no point)");
  figure("\u03c3\u2080, one reading of a point", "sigma0", (s) => `${distanceText(s)} FS units`);
  figure("Variance factor", "variance_factor", ratioText);
  figure("Scale (not applied)", "scale", (s) => `${scaleText(s)}${plusMinus(report.scale_se, scaleText)}`);
  return rows;
}

/**
 * A constraint's own figures in the report, as the residual table's cells
 * say them: its sigma (FS units for a point, degrees for a runway; marked
 * where scnfit assumed it), its redundancy and its standardized residual.
 * Unknown where scnfit wrote null of a constraint in the fit; empty for one
 * left out and where the report has no such field.
 * @param {object} c one of the report's constraints
 * @returns {{sigma: string, redundancy: string, standardized: string}}
 */
export function constraintFigures(c) {
  const cell = (v, text) => (known(v) ? text(v) : v === null && c.use !== false ? "unknown" : "");
  const unit = c.kind === "runway" ? (s) => `${headingText(s)} degrees` : (s) => `${distanceText(s)} FS units`;
  const sigma = cell(c.sigma, unit);
  return { sigma: sigma && known(c.sigma) && c.sigma_assumed ? `${sigma}, assumed` : sigma,
           redundancy: cell(c.redundancy, ratioText), standardized: cell(c.std_residual, ratioText) };
}

/**
 * The center's error ellipse in the map's pixels, where the fit chose the
 * center and the map turns about it: its middle, semi-axes, and the turn
 * (SVG degrees, clockwise on the screen) from the map's x axis to the major
 * one. Null where there is none to draw.
 * @param {object | null} report scnfit's JSON
 * @param {object | null} g the map's numbers (mapGeometry)
 * @returns {{cx: number, cy: number, rx: number, ry: number, turn: number} | null}
 */
export function ellipseOnMap(report, g) {
  const e = report && report.center_ellipse;
  if (!g || !e || report.status !== 0 || report.center !== "fit" || !known(report.north) || !known(report.east) ||
      !known(e.major) || !known(e.minor) || !known(e.bearing) || !(e.major > 0)) {
    return null;
  }
  const [cx, cy] = toPixels(g, [report.east / kInternalPerFs, report.north / kInternalPerFs]);
  // A bearing is clockwise from north, which is up the map; SVG's angles
  // are clockwise from its x axis, east.
  return { cx, cy, rx: e.major * g.ppf, ry: e.minor * g.ppf, turn: e.bearing - 90 };
}
