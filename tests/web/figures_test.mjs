// The Align panel's figures from scnfit's JSON: the fit's own, each
// constraint's, and the center's error ellipse on the map, from reports as
// scnfit writes them, with figures it could not make (null) and as an older
// scnfit wrote them (center_se one number, no sigmas). Each a node:test case.
//
//   node tests/web/figures_test.mjs <web folder>
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

const [webDir] = process.argv.slice(2);
if (!webDir) {
  console.error("usage: node tests/web/figures_test.mjs <web folder>");
  process.exit(2);
}
const load = (name) => import(pathToFileURL(path.resolve(webDir, name)).href);
const { centerText, constraintFigures, ellipseOnMap, fitFigures } = await load("fit-figures.mjs");
const { constraintErrors } = await load("constraints.mjs");
const { toPixels } = await load("map-geometry.mjs");

const kFs = 65536;
// A fit about a fitted center, with every new figure.
const fitted = {
  angle: 30.01286910766587, angle_text: "30.0129", north: 15000.25 * kFs, east: 21000.5 * kFs, center: "fit",
  rms: 0.0123, angle_se: 0.0421, center_se: [0.003, 0.0045], center_ellipse: { major: 0.005, minor: 0.002, bearing: 34.5 },
  sigma0: 0.0151, variance_factor: 1.234, scale: 1.000123, scale_se: 0.000031, status: 0, refusal: null, warnings: [],
  constraints: [],
};
const rows = (report) => Object.fromEntries(fitFigures(report).map(({ name, value }) => [name, value]));

test("a fit's figures, each with its standard error", () => {
  assert.deepEqual(rows(fitted), {
    "Angle": "30.0129 \u00b1 0.042 degrees",
    "Center": "N 15000.25000 \u00b1 0.00300, E 21000.50000 \u00b1 0.00450 FS units (fitted)",
    "The center's error ellipse": "semi-axes 0.00500 and 0.00200 FS units, the major one 34.500 degrees from grid north",
    "RMS of the constraints used": "0.01230 FS units (3.1 m)",
    "\u03c3\u2080, one reading of a point": "0.01510 FS units",
    "Variance factor": "1.23",
    "Scale (not applied)": "1.00012 \u00b1 0.00003",
  });
  assert.equal(centerText(fitted, false), "N 15000.25000, E 21000.50000 FS units");
});

// Figures scnfit could not make, and reports of an older scnfit: said
// unknown or left out, never "NaN", "null" or "undefined".
test("unknown figures said so, missing ones left out", () => {
  const cases = [
    { name: "too few readings",
      report: { ...fitted, angle_se: null, center_se: [null, null], center_ellipse: null, sigma0: null,
                variance_factor: null, scale: null, scale_se: null, rms: null },
      want: { "Angle": "30.0129 degrees (its standard error unknown)",
              "Center": "N 15000.25000, E 21000.50000 FS units (fitted; its standard errors unknown)",
              "The center's error ellipse": "unknown (too few readings)", "RMS of the constraints used": "none (no point)",
              "\u03c3\u2080, one reading of a point": "unknown (too few readings)",
              "Variance factor": "unknown (too few readings)", "Scale (not applied)": "unknown (too few readings)" } },
    { name: "an older scnfit's report",
      report: { angle: 30.98, angle_text: "30.98", north: 15000 * kFs, east: 21000 * kFs, center: "fit", rms: 0.318434,
                angle_se: 2.692647, center_se: 0.224937, scale: 1.059366, status: 0, refusal: null, warnings: [] },
      want: { "Angle": "30.98 \u00b1 2.693 degrees", "Center": "N 15000.00000, E 21000.00000 FS units \u00b1 0.22494 (fitted)",
              "RMS of the constraints used": "0.31843 FS units (81.5 m)", "Scale (not applied)": "1.05937" } },
    { name: "a given center",
      report: { ...fitted, center: "header", center_se: null, center_ellipse: null },
      want: { "Center": "N 15000.25000, E 21000.50000 FS units (the header's)" } },
    { name: "a refusal with no center",
      report: { ...fitted, angle_text: null, north: null, east: null, center: null, status: 10,
                refusal: "the readings show a change of scale of +1.0 % \u00b1 0.03 %" },
      want: { "Best angle (not applied)": "30.01286910766587 \u00b1 0.042 degrees", "Center": "no center" } },
    { name: "no angle", report: { ...fitted, angle: null, angle_text: null, status: 9 }, want: {} },
  ];
  for (const { name, report, want } of cases) {
    const got = rows(report);
    for (const [figure, text] of Object.entries(want)) assert.equal(got[figure], text, `${name}: ${figure}`);
    for (const [figure, text] of Object.entries(got)) assert.doesNotMatch(text, /NaN|null|undefined/, `${name}: ${figure}`);
  }
  assert.equal(rows(cases[1].report)["Variance factor"], undefined, "no row for a field the report lacks");
  assert.equal(rows(cases[4].report).Angle, undefined);
});

test("a constraint's sigma, redundancy and standardized residual", () => {
  const cases = [
    [{ kind: "point", use: true, sigma: 0.5, sigma_assumed: true, redundancy: 0.6234, std_residual: -1.297 },
     { sigma: "0.50000 FS units, assumed", redundancy: "0.62", standardized: "-1.30" }],
    [{ kind: "runway", use: true, sigma: 0.25, sigma_assumed: false, redundancy: 0.1, std_residual: 3.456 },
     { sigma: "0.250 degrees", redundancy: "0.10", standardized: "3.46" }],
    [{ kind: "point", use: true, sigma: 1, sigma_assumed: false, redundancy: null, std_residual: null },
     { sigma: "1.00000 FS units", redundancy: "unknown", standardized: "unknown" }],
    [{ kind: "point", use: false, sigma: 1, sigma_assumed: false, redundancy: null, std_residual: null },
     { sigma: "1.00000 FS units", redundancy: "", standardized: "" }],
    [{ kind: "point", use: true, sigma: null, sigma_assumed: true }, { sigma: "unknown", redundancy: "", standardized: "" }],
    [{ kind: "point", use: true }, { sigma: "", redundancy: "", standardized: "" }],
  ];
  for (const [c, want] of cases) assert.deepEqual(constraintFigures(c), want, JSON.stringify(c));
});

// Matched back to the page's constraints: a point by where it is wanted,
// a runway by its number, its runways in two files one after the other.
test("each constraint's figures beside its residual", () => {
  const point = { kind: "point", from: [1, 2], want: [20997.44, 15002.06], got: [20997.45, 15002.06], error: 0.01,
                  error_m: 2.56, use: true, outlier: true, without: { angle: 30.5, rms: 0.002 }, sigma: 0.5,
                  sigma_assumed: true, redundancy: 0.5, std_residual: 4.2 };
  const runway = (sigma, w) => ({ kind: "runway", number: 13, from: 126.562, want: 156.562, got: 156.6, error: 0.038,
                                  use: true, outlier: false, without: null, sigma, sigma_assumed: false, redundancy: 0.9,
                                  std_residual: w });
  const report = { ...fitted, constraints: [runway(0.5, 0.1), point, runway(0.25, 0.2)] };
  const errors = constraintErrors(report, [{ from: [1, 2], want: [20997.44, 15002.06] }]);
  assert.equal(errors.points[0], "off by 0.01000 FS units (2.6 m) \u2014 looks wrong; without it: angle 30.5 degrees, " +
                                 "RMS 0.00200 FS units");
  assert.deepEqual(errors.figures.points[0], { sigma: "0.50000 FS units, assumed", redundancy: "0.50", standardized: "4.20" });
  assert.deepEqual(errors.figures.runways[13], { sigma: "0.500 degrees; 0.250 degrees", redundancy: "0.90; 0.90",
                                                 standardized: "0.10; 0.20" });
  assert.deepEqual([...errors.outliers], ["point 0"]);
  // Named with no fit without it: still said to look wrong.
  const named = constraintErrors({ ...report, constraints: [{ ...point, without: null }] }, [{ want: point.want }]);
  assert.equal(named.points[0], "off by 0.01000 FS units (2.6 m) \u2014 looks wrong");
});

// The ellipse's major axis in the map's pixels ends where the bearing from
// the center, clockwise from north (up the map), says; and none is drawn
// where the center was not fitted, the fit refused or the ellipse unknown.
test("the center's error ellipse on the map", () => {
  const g = { x0: -41000, y0: 30400, ppf: 2, width: 800, height: 600, points: [] };
  const center = [fitted.east / kFs, fitted.north / kFs];
  for (const bearing of [0, 34.5, 90, 135, 179.9]) {
    const e = ellipseOnMap({ ...fitted, center_ellipse: { major: 3, minor: 1, bearing } }, g);
    assert.deepEqual([e.cx, e.cy], toPixels(g, center));
    assert.deepEqual([e.rx, e.ry], [6, 2]);
    const b = (bearing * Math.PI) / 180, turn = (e.turn * Math.PI) / 180;
    const want = toPixels(g, [center[0] + 3 * Math.sin(b), center[1] + 3 * Math.cos(b)]);
    const end = [e.cx + e.rx * Math.cos(turn), e.cy + e.rx * Math.sin(turn)];
    assert.ok(Math.hypot(end[0] - want[0], end[1] - want[1]) < 1e-9, `bearing ${bearing}: ${end} against ${want}`);
  }
  for (const report of [{ ...fitted, center: "header" }, { ...fitted, status: 10 }, { ...fitted, center_ellipse: null },
                        { ...fitted, center_ellipse: { major: 0, minor: 0, bearing: 0 } },
                        { ...fitted, center_ellipse: undefined }, { ...fitted, north: null }, null]) {
    assert.equal(ellipseOnMap(report, g), null, JSON.stringify(report && report.center_ellipse));
  }
  assert.equal(ellipseOnMap(fitted, null), null);
});
