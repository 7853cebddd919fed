// The page reads a constraints file as scnfit reads it: the same files
// refused with the same words, the same rows taken from the rest (the file
// the page writes for scnfit gives the fit of the file itself), and the
// origin and variation kept. Each a node:test case.
//
//   node tests/web/constraints_test.mjs <web folder> <native scnfit> <AIRPORT.SC1>
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

const [webDir, scnfitArg, airport] = process.argv.slice(2);
const scnfit = scnfitArg && path.resolve(scnfitArg);
if (!airport) {
  console.error("usage: node tests/web/constraints_test.mjs <web folder> <native scnfit> <AIRPORT.SC1>");
  process.exit(2);
}
const constraints = await import(pathToFileURL(path.resolve(webDir, "constraints.mjs")).href);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "scnturn-csv-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
fs.copyFileSync(airport, path.join(work, "AIRPORT.SC1"));

// scnfit on a constraints file of `text`: its exit code, report and explanation.
function fit(text) {
  fs.writeFileSync(path.join(work, "c.csv"), Buffer.from(text, "utf8"));
  const r = spawnSync(scnfit, ["--json", "--constraints=c.csv", "AIRPORT.SC1"], { cwd: work });
  const err = r.stderr.toString("utf8");
  return { status: r.status, json: r.status === 0 ? JSON.parse(r.stdout.toString("utf8")) : null,
           said: err.replace(/^scnfit: --constraints=c\.csv: /, "").trim() };
}

// The page's own file for scnfit, from what it read.
const rewritten = (read) =>
  constraints.constraintsCsv(read.points, read.wantedHeadings, read.runwayUse, read.origin, read.variation);

const files = {
  "LF": "kind,number,want_heading,use\nrunway,13,156.562,1\n",
  "CR only, a header in capitals, a row left out":
    "Kind,Number,Want_Heading,Use,From_E,From_N,Want_E,Want_N\rrunway,13,156.562,1,,,,\rpoint,,,0,20996.75,15000.5,21010,15010\r",
  "CR LF, quoted cells, a note": "# chart\r\nkind,note,number,want_heading\r\n\"runway\",\"long, paved\",\"13\",156.562\r\n",
  "a quote inside a cell": "kind,from_e,from_n,want_lat,want_lon\npoint,20996.75,15000.5,47\u00b027'17.78\"N,122\u00b018'31.7\"W\n",
  "a column named twice": "kind,number,want_heading,use,USE\nrunway,13,156.562,0,1\n",
  "a colon in a number": "kind,number,Want_Heading\nrunway,13,156.562:0.5\n",
  "a comma in a quoted number": "kind,from_e,from_n,want_e,want_n\npoint,\"20996,75\",15000.5,20997.44,15002.06\n",
  "a NUL": "kind,number,want_heading\nrunway,13,156.5\u000062\n",
  "a bare CR": "kind,number,want_heading\r\nrunway,13,156.5\r62\r\n",
  "a quoted cell not closed": "kind,number,want_heading\nrunway,13,\"156.562\n",
  "text after a closing quote": "kind,number,want_heading\nrunway,13,\"156\".562\n",
  "more cells than columns": "kind,number,want_heading\nrunway,13,156.562,,5\n",
  "no kind": "number,want_heading\n13,156.562\n",
  "blanks around cells and quotes, empty cells past the header":
    "kind,note,number,want_heading\n  \"runway\" , \"the \"\"long\"\" one\",13,156.562,,\n",
  "a quoted note over two lines, a row refused after it":
    "kind,note,number,want_heading\nrunway,\"two\nlines\",13,156.562\nrunway,,13,156:5\n",
  "a quoted note over two CR LF lines, a row refused after it":
    "kind,note,number,want_heading\r\nrunway,\"two\r\nlines\",13,156.562\r\nrunway,,13,156:5\r\n",
  "a line break in a quoted number": "kind,number,want_heading\nrunway,13,\"156.\n562\"\n",
  "a NUL in a quoted note": "kind,note,number,want_heading\nrunway,\"a\u0000b\",13,156.562\n",
};

test("the page reads each file as scnfit does", () => {
  for (const [name, text] of Object.entries(files)) {
    const read = constraints.readConstraintsCsv(text);
    const native = fit(text);
    if (read.error) {
      assert.equal(native.status, 4, `${name}: scnfit took what the page refused (${read.error})`);
      assert.equal(native.said, read.error, name);
      continue;
    }
    if (name === "a quote inside a cell") {
      assert.deepEqual(read.points[0].wantGeo, ["47\u00b027'17.78\"N", "122\u00b018'31.7\"W"]);
      continue;  // degrees without an origin: scnfit asks for it
    }
    assert.equal(native.status, 0, `${name}: the page took what scnfit refused: ${native.said}`);
    const again = fit(rewritten(read));
    assert.equal(again.status, 0, `${name}: ${again.said}`);
    assert.equal(again.json.angle, native.json.angle, name);
    assert.equal(again.json.constraints.length, native.json.constraints.length, name);
  }
});

test("the origin and the variation go back to scnfit", () => {
  const text = "# origin=47.4502,-122.3088:15000,21000\n# variation=6.5E\nkind,number,want_heading\nrunway,13,150.062M\n";
  const read = constraints.readConstraintsCsv(text);
  assert.equal(read.origin, "47.4502,-122.3088:15000,21000");
  assert.equal(read.variation, "6.5E");
  const csv = rewritten(read);
  assert.match(csv, /^# origin=47\.4502,-122\.3088:15000,21000\n# variation=6\.5E\n/);
  const native = fit(text), again = fit(csv);
  assert.equal(native.status, 0, native.said);
  assert.equal(again.json.angle, native.json.angle);
  assert.equal(again.json.angle, 30);
});

// scnfit reports a wanted position to a millionth: one typed to more
// decimals is still found there, and another a millionth away is not.
test("a position typed to seven decimals gets its residual", () => {
  const report = { constraints: [{ kind: "point", want: [20997.44, 15002.06], error: 0.0123, error_m: 3.1 },
                                 { kind: "point", want: [20990.000001, 15000], error: 0.5, error_m: 1 }] };
  const points = [{ from: [1, 2], want: [20997.4400004, 15002.0599996] }, { from: [3, 4], want: [20990, 15000] }];
  const errors = constraints.constraintErrors(report, points);
  assert.match(errors.points[0], /^off by 0\.01230 FS units/);
  assert.equal(errors.points[1], undefined);
});
