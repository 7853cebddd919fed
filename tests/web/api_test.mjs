// The WebAssembly programs through their JavaScript interface, against the
// native programs: every case of a make_same_bytes_cases folder, and command
// lines of every kind of refusal, through runScnturn and through the native
// scnturn in a folder of its own, must give the same exit code, the same
// standard output (but for the buffer's address, which is where the image
// happens to be), the same standard error and the same written files. A share of them also goes
// through runScnplot and the native scnplot. Then the interface's own rules:
// what it refuses, that runs share nothing, that a run never ends the host;
// and the page's own copies of the program's rules (scenery.mjs, the /X list
// of index.html), against the native program. Each a node:test case.
//
//   node tests/web/api_test.mjs <web folder> <native build folder> <cases folder>
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

const [webDir, nativeDir, casesDir] = process.argv.slice(2);
if (!casesDir) {
  console.error("usage: node tests/web/api_test.mjs <web folder> <native build folder> <cases folder>");
  process.exit(2);
}
const api = await import(pathToFileURL(path.resolve(webDir, "scnturn-api.mjs")).href);
const heldAtLoad = api.memoriesHeld();
const scenery = await import(pathToFileURL(path.resolve(webDir, "scenery.mjs")).href);
const native = {
  scnturn: path.resolve(nativeDir, "scnturn"),
  scnplot: path.resolve(nativeDir, "scnplot"),
  scnfit: path.resolve(nativeDir, "scnfit"),
};
const work = fs.mkdtempSync(path.join(os.tmpdir(), "scnturn-web-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

const maskAddress = (bytes) =>
  Buffer.from(bytes).toString("latin1").replace(/^Scenery buffer allocated at .*$/gm, "Scenery buffer allocated at ADDRESS");

// The native program in a new folder holding `files`: its exit code, its
// standard output and every file it left there that it was not given (or
// changed).
let folders = 0;
function runNative(program, args, files) {
  const dir = path.join(work, String(folders++));
  // Names are bytes, one character each, on the disk as in the interface.
  const onDisk = (name) => Buffer.from(path.join(dir, name), "latin1");
  for (const [name, contents] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(onDisk(name).toString("latin1")), { recursive: true });
    fs.writeFileSync(onDisk(name), contents);
  }
  fs.mkdirSync(dir, { recursive: true });
  // Node hands a program its arguments in UTF-8; bytes beyond ASCII go
  // through Python, which passes bytes as they are.
  const raw = args.some((a) => /[^\x00-\x7f]/.test(a));
  const run = raw
    ? spawnSync("python3", ["-c", "import os, sys; os.execv(sys.argv[1], [bytes.fromhex(a) for a in sys.argv[2:]])",
                            native[program], ...[program, ...args].map((a) => Buffer.from(a, "latin1").toString("hex"))],
                { cwd: dir, maxBuffer: 1 << 28 })
    : spawnSync(native[program], args, { cwd: dir, maxBuffer: 1 << 28 });
  assert.equal(run.error, undefined, `${program} ${args.join(" ")}: ${run.error}`);
  const written = {};
  const walk = (folder, prefix) => {
    for (const entry of fs.readdirSync(Buffer.from(folder, "latin1"), { withFileTypes: true, encoding: "buffer" })) {
      const leaf = entry.name.toString("latin1");
      const name = prefix + leaf;
      const full = Buffer.from(`${folder}/${leaf}`, "latin1");
      if (entry.isDirectory()) {
        walk(`${folder}/${leaf}`, `${name}/`);
      } else {
        const contents = fs.readFileSync(full);
        if (!files[name] || !Buffer.from(files[name]).equals(contents)) written[name] = new Uint8Array(contents);
      }
    }
  };
  walk(dir, "");
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString("latin1"), files: written };
}

async function compare(program, args, files) {
  const expected = runNative(program, args, files);
  const got = await { scnturn: api.runScnturn, scnplot: api.runScnplot, scnfit: api.runScnfit }[program](args, files);
  const what = `${program} ${args.join(" ")}`;
  assert.equal(got.status, expected.status, `${what}: exit code`);
  assert.equal(maskAddress(got.stdout), maskAddress(expected.stdout), `${what}: standard output`);
  assert.ok(got.stdout instanceof Uint8Array, `${what}: standard output is a Uint8Array`);
  assert.equal(got.stderr, expected.stderr, `${what}: standard error`);
  assert.deepEqual(Object.keys(got.files).sort(), Object.keys(expected.files).sort(), `${what}: files written`);
  for (const name of Object.keys(expected.files)) {
    assert.ok(Buffer.from(got.files[name]).equals(Buffer.from(expected.files[name])), `${what}: ${name} differs`);
  }
}

// A name's UTF-8 bytes, one character each, as names and arguments are given.
const bytes = (text) => String.fromCharCode(...new TextEncoder().encode(text));
const read = (name) => new Uint8Array(fs.readFileSync(path.join(casesDir, name)));
const caseFiles = (name) => {
  const files = { [name]: read(name) };
  const dynamic = name.replace(/\.[^.]*$/, ".DY1");
  if (dynamic !== name && fs.existsSync(path.join(casesDir, dynamic))) files[dynamic] = read(dynamic);
  return files;
};

let compared = 0;

test("every generated case agrees with the native programs, a tenth of them drawn by scnplot", async () => {
  const lines = fs.readFileSync(path.join(casesDir, "cases.txt"), "latin1").split("\n").filter((l) => l !== "");
  for (const [n, line] of lines.entries()) {
    const args = line.split(" ");
    await compare("scnturn", args, caseFiles(args[0]));
    ++compared;
    if (n % 10 === 0) {
      await compare("scnplot", args.filter((a) => a !== "/T"), caseFiles(args[0]));
      ++compared;
    }
  }
});

const sample = { "AIRPORT.SC1": read("AIRPORT.SC1"), "AIRPORT.DY1": read("AIRPORT.DY1") };

test("usage, refusals, unreadable files, unwritable outputs, bytes beyond ASCII and folders agree", async () => {
  const short = { "SHORT.SC1": read("AIRPORT.SC1").slice(0, 20) };
  const large = { "LARGE.SC1": new Uint8Array(70000) };
  const refusals = [
    [[], sample],
    [["/?"], sample],
    [["AIRPORT.SC1"], sample],
    [["AIRPORT.SC1", "30", "/Q"], sample],
    [["AIRPORT.SC1", "abc"], sample],
    [["AIRPORT.SC1", "30", "/N1", "/N2"], sample],
    [["AIRPORT.SC1", "30", "/XZ"], sample],
    [["AIRPORT.SC1", "30", "/R"], sample],
    [["AIRPORT.SC1", "30", "/T", "/XNPVDLRMGB", "/R5"], sample],
    [["AIRPORT.DY1", "30"], sample],
    [["AIRPORT.DY1", "30", "/N983040000", "/E1376256000", "/T"], sample],
    [["airport.sc1", "30", "/D"], sample],
    [["MISSING.SC1", "30"], sample],
    [["AIRPORT.SC1", "30", "/D"], { "AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.TXT", "30"], { "AIRPORT.TXT": sample["AIRPORT.SC1"] }],
    [["SHORT.SC1", "30", "/T"], short],
    [["LARGE.SC1", "30"], large],
    [["AIRPORT.SC1", "30", "/D"], { ...sample, "AIRPORT@.SC1": new Uint8Array([1, 2, 3]) }],
    [["sub/dir/AIRPORT.SC1", "45", "/D", "/T"], { "sub/dir/AIRPORT.SC1": sample["AIRPORT.SC1"], "sub/dir/AIRPORT.DY1": sample["AIRPORT.DY1"] }],
    [["AIRPORT.SC1", "30", "/T", "x".repeat(80)], sample],
    [["sub", "30"], { "sub/AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30", "/D"], { ...sample, "AIRPORT@.SC1/x": new Uint8Array(1) }],
    [["AIRPORT.SC1", "30", "/D"], { ...sample, "AIRPORT@.DY1/x": new Uint8Array(1) }],
    [["AIRPORT.SC1", "30", "/D", "/T"], { "AIRPORT.SC1": sample["AIRPORT.SC1"], "AIRPORT.DY1": new Uint8Array(0) }],
    [["AIRPORT.SC1", "30", "/D"], { "AIRPORT.SC1": sample["AIRPORT.SC1"], "airport.dy1": sample["AIRPORT.DY1"] }],
    [["AIRPORT.SC1", "3\u00e90", "/T"], sample],
    [["AIRPORT.SC1", "30", "/X\u00ff"], sample],
    [["AIRPORT.SC1", "30", "/N\u0080"], sample],
    [["AIRPORT.SC1", "30\t", "/T"], sample],
    // Names are bytes: UTF-8 letters, a cut inside a character, '%', a control byte.
    ...[bytes("scéne.sc1"), bytes("éèàé.sc1"), bytes("Łódź.SC1"), "100%.SC1", "a%41.SC1", "A\x1b.SC1"].map(
        (name) => [[name, "30", "/D", "/T"], { [name]: sample["AIRPORT.SC1"], [scenery.relatedDynamicName(name)]: sample["AIRPORT.DY1"] }]),
  ];
  for (const [args, files] of refusals) {
    await compare("scnturn", args, files);
    await compare("scnplot", args.filter((a) => a !== "/T"), files);
    compared += 2;
  }
  for (const args of [["--help"], ["--version"], ["--frame=turn", "AIRPORT.SC1", "30", "/D"], ["--no-arcs", "AIRPORT.SC1", "90"], ["--bogus"]]) {
    await compare("scnplot", args, sample);
    ++compared;
  }
});

test("the interface rejects, before anything runs, what is no argument list or no set of files", async () => {
  const rejects = [
    [["AIRPORT.SC1", "30\u0100"], sample],
    [["AIRPORT.SC1", "\u{1F600}"], sample],
    ["AIRPORT.SC1 30", sample],
    [["AIRPORT.SC1", 30], sample],
    [["AIRPORT.SC1", "30"], { "AIRPORT.SC1": [1, 2, 3] }],
    [["AIRPORT.SC1", "30"], { "AIRPORT.SC1": Buffer.from("x").buffer }],
    [["AIRPORT.SC1", "30"], { "/AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "../AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "a//AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "./AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "a/./AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "caf\u0119.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "a\u0000.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { "a": sample["AIRPORT.SC1"], "a/AIRPORT.SC1": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], new Map([["AIRPORT.SC1", sample["AIRPORT.SC1"]]])],
    [["AIRPORT.SC1", "30"], null],
    [["AIRPORT.SC1", "30"], [sample["AIRPORT.SC1"]]],
    [["hasOwnProperty", "30"], { hasOwnProperty: sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { ...sample, "sub/__proto__": sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { ...sample, [`${"d/".repeat(17)}A.SC1`]: sample["AIRPORT.SC1"] }],
    [["AIRPORT.SC1", "30"], { ...sample, [`${"x".repeat(252)}.SC1`]: sample["AIRPORT.SC1"] }],
  ];
  for (const [args, files] of rejects) {
    await assert.rejects(api.runScnturn(args, files), TypeError, `rejects ${JSON.stringify(args)}`);
    await assert.rejects(api.runScnplot(args, files), TypeError, `rejects ${JSON.stringify(args)} (scnplot)`);
  }
  // The reason names what a name may hold.
  await assert.rejects(api.runScnturn(["A.SC1", "30"], { "a\u0000.SC1": sample["AIRPORT.SC1"] }),
                       /has a character beyond the codes 1 to 255 that a byte of a name holds$/);
});

test("runs share nothing: the same call twice, a file of one run in the next, runs at once", async () => {
  const once = await api.runScnturn(["AIRPORT.SC1", "30", "/D", "/T"], sample);
  const again = await api.runScnturn(["AIRPORT.SC1", "30", "/D", "/T"], sample);
  assert.equal(maskAddress(again.stdout), maskAddress(once.stdout));
  assert.deepEqual(again.files, once.files);
  const later = await api.runScnturn(["AIRPORT.SC1", "30"], {});
  assert.equal(later.status, 1, "a file given to one run is not there for the next");
  // Standard error is text, a character a byte.
  assert.match(later.stderr, /^scnturn: AIRPORT\.SC1: No such file or directory\n$/);
  // An output given in, and written again with the same bytes, comes back.
  const rewritten = await api.runScnturn(["AIRPORT.SC1", "30"], { ...sample, "AIRPORT@.SC1": once.files["AIRPORT@.SC1"] });
  assert.deepEqual(Object.keys(rewritten.files), ["AIRPORT@.SC1"], "an output given in and written again");
  // The deepest path allowed works (and its output is cut as every name is).
  const deep = `${"d/".repeat(16)}A.SC1`;
  const deepRun = await api.runScnturn([deep, "30"], { [deep]: sample["AIRPORT.SC1"] });
  assert.equal(deepRun.status, runNative("scnturn", [deep, "30"], { [deep]: sample["AIRPORT.SC1"] }).status);
  const other = await api.runScnturn(["sub/A.SC1", "30"], { "sub/A.SC1": sample["AIRPORT.SC1"] });
  assert.deepEqual(Object.keys(other.files), ["sub/A@.SC1"], "a file written by one run is not there for the next");
  const together = await Promise.all([10, 20, 30, 40].map((a) => api.runScnturn(["AIRPORT.SC1", String(a), "/D"], sample)));
  for (const [i, a] of [10, 20, 30, 40].entries()) {
    const alone = await api.runScnturn(["AIRPORT.SC1", String(a), "/D"], sample);
    assert.deepEqual(together[i].files, alone.files, `run at ${a} degrees alongside others`);
  }
});

test("thousands of runs started at once all finish, as one at a time would, in four memories at most", async () => {
  const burst = (count, program) =>
    Promise.all(Array.from({ length: count }, (_, i) => program(["AIRPORT.SC1", String(i % 360), "/D"], sample)));
  const many = await burst(3000, api.runScnturn);
  assert.ok(many.every((r) => r.status === 0 && r.files["AIRPORT@.SC1"]), "3,000 runs at once");
  assert.deepEqual(many[30].files, (await api.runScnturn(["AIRPORT.SC1", "30", "/D"], sample)).files);
  const maps = await burst(200, api.runScnplot);
  assert.ok(maps.every((r) => r.status === 0 && r.stdout.length > 0), "200 maps at once");
  assert.deepEqual(heldAtLoad, { now: 0, most: 0 }, "no memory held before the first run");
  const held = api.memoriesHeld();
  assert.ok(held.most > 0 && held.most <= 4 && held.now <= held.most, `memories held: ${JSON.stringify(held)}`);
  assert.ok(held.now > 0, `the memories of runs that ended are kept for later runs: ${JSON.stringify(held)}`);
});

test("scnfit agrees with the native program: known turns, the sample's runway, refusals, files written", async () => {
  // A generated scene turned by scnturn, and six of the positions its listing
  // gives before and after the turn.
  const scene = { "G0000.SC1": read("G0000.SC1") };
  const listing = runNative("scnturn", ["G0000.SC1", "-71.25", "/N1074200576", "/E1073283072", "/T"], scene);
  const pairs = [...Buffer.from(listing.stdout).toString("latin1").matchAll(
    /Original: \(([-0-9.]+),([-0-9.]+)\)[^\n]*\n *Rotated: [^>]*>  \(([-0-9.]+),([-0-9.]+)\)/g)]
    .filter((m) => Math.hypot(m[1] - 16377.25, m[2] - 16390.5) >= 2).slice(0, 6)
    .map((m) => `--point=${m[1]},${m[2]}:${m[3]},${m[4]}`);
  assert.ok(pairs.length >= 3, "positions from the listing");
  const cases = [
    [["--center=16390.5,16377.25", "--json", "G0000.SC1", ...pairs], scene],
    [["--center=fit", "--json", "--apply", "--out=turned", "G0000.SC1", ...pairs], scene],
    [["--center=fit", ...pairs.slice(0, 3), "G0000.SC1"], scene],
    [["--runway=13:156.562", "--dynamic", "--json", "--apply", "AIRPORT.SC1"], sample],
    [["--runway=13:156.562", "--dynamic", "--svg=map.svg", "--angle=30", "."], sample],
    [["--runway=22:10", "AIRPORT.SC1"], sample],
    [["--center=fit", "--point=21001,15001:21002,15002", "--point=20997,15000:20998,15001", "AIRPORT.SC1"], sample],
    [["--point=21001,15001:21002,15002", "AIRPORT.SC1"], sample],
    [["--angle=30", "AIRPORT.DY1"], sample],
    [["--bogus"], sample],
    [["--angle=30", "--apply", "sub dir/Église.sc1"], { [bytes("sub dir/Église.sc1")]: sample["AIRPORT.SC1"] }],
  ];
  for (const [args, files] of cases) await compare("scnfit", args.map((a) => bytes(a)), files);
});

test("scnfit writes only where its files come back, and no argument is cut at a NUL", async () => {
  const outside = [
    ["--angle=30", "--apply", "--out=/elsewhere", "AIRPORT.SC1"],
    ["--angle=30", "--apply", "--out=/", "AIRPORT.SC1"],
    ["--angle=30", "--apply", "--out=o/../../x", "AIRPORT.SC1"],
    ["--angle=30", "--svg=/elsewhere/x.svg", "AIRPORT.SC1"],
    ["--angle=30", "--svg=../x.svg", "AIRPORT.SC1"],
    ["--runway=13:156.562", "--save-constraints=/elsewhere.csv", "AIRPORT.SC1"],
    // Past the folders a name may have: refused at once, however long.
    ["--angle=30", "--apply", `--out=${"o/".repeat(1000)}`, "AIRPORT.SC1"],
    ["--angle=30", "a\u0000b.SC1"],
  ];
  for (const args of outside) {
    await assert.rejects(api.runScnfit(args, sample), TypeError, `rejects ${JSON.stringify(args).slice(0, 80)}`);
  }
  await assert.rejects(api.runScnturn(["AIRPORT.SC1\u0000x", "30"], sample), TypeError, "a NUL in scnturn's argument");
  // Inside the folder every file written comes back under its path there.
  const inside = await api.runScnfit(["--angle=30", "--apply", "--out=o/p", "--svg=o/map.svg", "AIRPORT.SC1"], sample);
  assert.equal(inside.status, 0, inside.stderr);
  assert.deepEqual(Object.keys(inside.files).sort(), ["o/map.svg", "o/p/AIRPORT@.SC1"]);
  assert.match(api.latin1(inside.stdout), /written to o\/p\/AIRPORT@\.SC1\n/);
  // --svg=-: the map is standard output and the report standard error.
  const piped = await api.runScnfit(["--angle=30", "--svg=-", "AIRPORT.SC1"], sample);
  assert.equal(piped.status, 0, piped.stderr);
  assert.match(api.latin1(piped.stdout), /^<\?xml/);
  assert.match(piped.stderr, /^Center of rotation: /);
  assert.deepEqual(piped.files, {});
  // After "--" an argument is a path to read, whatever it says.
  const read = await api.runScnfit(["--angle=30", "--", "--out=/x"], sample);
  assert.equal(read.status, 1);
  // The deepest and the longest place allowed are written and come back; one
  // folder or one character more is refused.
  const deepest = Array.from({ length: 17 }, (_, i) => `d${i}`).join("/");  // 16 folders above the last
  const longest = `${"l".repeat(120)}/${"m".repeat(120)}/${"n".repeat(13)}`;
  assert.equal(longest.length, 255);
  for (const place of [deepest, longest]) {
    const far = await api.runScnfit(["--angle=30", "--apply", `--out=${place}`, "AIRPORT.SC1"], sample);
    assert.equal(far.status, 0, far.stderr);
    assert.deepEqual(Object.keys(far.files), [`${place}/AIRPORT@.SC1`]);
  }
  for (const place of [`--out=${deepest}/d17`, `--out=${longest}n`, `--svg=${longest}.svg`]) {
    await assert.rejects(api.runScnfit(["--angle=30", "--apply", place, "AIRPORT.SC1"], sample), TypeError, place);
  }
});

test("a run's progress is told at each MiB of standard output, and only then", async () => {
  spawnSync(path.resolve(nativeDir, "make_bench_files"), [work]);
  const full = { "FULL.SC1": new Uint8Array(fs.readFileSync(path.join(work, "FULL.SC1"))) };
  const told = [];
  const map = await api.runScnplot(["FULL.SC1", "30", "/N1073741824", "/E1073741824"], full,
                                   { progress: (bytes) => told.push(bytes) });
  assert.equal(map.status, 0, map.stderr);
  assert.ok(map.stdout.length > 2 << 20, `a map of ${map.stdout.length} bytes`);
  const mib = Array.from({ length: Math.floor(map.stdout.length / (1 << 20)) }, (_, i) => (i + 1) << 20);
  assert.deepEqual(told, mib);
});

test("the page's names, kind words and header center are the program's", () => {
  const names = ["AIRPORT.SC1", "AIRPORTN.SC1", "A.SCNX", "NOEXT", "a.b.c", "ABCDEFGHIJ.S", "x.", ".SC1"];
  for (const name of names) {
    const run = runNative("scnturn", [name, "0", "/D"], { [name]: sample["AIRPORT.SC1"] });
    assert.match(run.stdout.toString("latin1"), new RegExp(`Can't open scenery file: ${scenery.relatedDynamicName(name).replace(".", "\\.")}\n`),
                 `the dynamic file /D opens after ${name}`);
  }
  for (const kind of [3, 2, 1, 259, 0xffff]) {
    const bytes = sample["AIRPORT.SC1"].slice();
    bytes[2] = kind & 0xff;
    bytes[3] = kind >> 8;
    const out = runNative("scnturn", ["K.SC1", "0", "/N0", "/E0"], { "K.SC1": bytes }).stdout.toString("latin1");
    const said = out.startsWith("ASD Static") ? scenery.kStaticKind : out.startsWith("ASD Dynamic") ? scenery.kDynamicKind
               : Number(/Unknown file format \((\d+)\)/.exec(out)[1]);
    assert.equal(scenery.kindWord(bytes), said, `kind word ${kind}`);
  }
  // Names as bytes, and back as letters: a cut inside a character shows as "_".
  for (const [name, shown, whole] of [["scéne.sc1", "scéne@.sc1", true], ["éèàé.sc1", "éèà_@.sc1", false]]) {
    const byteName = scenery.nameBytes(name);
    const run = runNative("scnturn", [byteName, "0"], { [byteName]: sample["AIRPORT.SC1"] });
    assert.deepEqual(Object.keys(run.files).map((n) => scenery.shownName(n)), [{ name: shown, whole }], name);
  }
  assert.equal(scenery.kindWord(new Uint8Array(3)), null);
  // Four bytes hold the kind word, as the program reads it before it finds the file too short.
  assert.equal(scenery.kindWord(Uint8Array.of(0, 0, 3, 0)), 3);
  assert.match(runNative("scnturn", ["K.SC1", "0"], { "K.SC1": Uint8Array.of(0, 0, 3, 0) }).stdout.toString("latin1"),
               /^Scenery file too short: K\.SC1 \(4 bytes\)\n/);
  assert.equal(scenery.headerCenter(new Uint8Array(33)), null);
  // The headers' lengths: one byte short, the program refuses the file as too short.
  for (const [kind, length] of [[scenery.kStaticKind, scenery.kStaticHeaderLength], [scenery.kDynamicKind, scenery.kDynamicHeaderLength]]) {
    for (const size of [length - 1, length]) {
      const bytes = new Uint8Array(size);
      bytes[2] = kind;
      const out = runNative("scnturn", ["H.SC1", "0", "/N0", "/E0"], { "H.SC1": bytes }).stdout.toString("latin1");
      assert.equal(out.includes("Scenery file too short"), size < length, `kind ${kind}, ${size} bytes: ${out}`);
    }
  }
  for (const word of [0, 1, 0x3fffffff, 0x40000000, 0xbfffffff, 0xc0000000, 0xffffffff, 123456789]) {
    const bytes = sample["AIRPORT.SC1"].slice();
    const view = new DataView(bytes.buffer);
    view.setUint32(26, word, true);
    view.setUint32(30, (word * 7 + 3) % 2 ** 32, true);
    const out = runNative("scnturn", ["C.SC1", "0", "/T"], { "C.SC1": bytes }).stdout.toString("latin1");
    const [, north, east] = /Scenery file boundary center: N (\S+),  E (\S+)\n/.exec(out);
    const center = scenery.headerCenter(bytes);
    assert.ok(Math.abs(center.north / 65536 - Number(north)) <= 0.0005, `North of ${word}: ${center.north} against ${north}`);
    assert.ok(Math.abs(center.east / 65536 - Number(east)) <= 0.0005, `East of ${word}: ${center.east} against ${east}`);
  }
});

test("the page's reading of maps, its numbers and its shell words are the programs'", async () => {
  const geometry = await import(pathToFileURL(path.resolve(webDir, "map-geometry.mjs")).href);
  const quantities = await import(pathToFileURL(path.resolve(webDir, "quantities.mjs")).href);
  const names = await import(pathToFileURL(path.resolve(webDir, "names.mjs")).href);
  // The map says where FS units fall and its drawing box; the page reads both.
  const svg = runNative("scnplot", ["AIRPORT.SC1", "30"], sample).stdout.toString("latin1");
  const g = geometry.mapGeometry(svg);
  assert.deepEqual(g.box, [60, 60, 900, 900]);
  assert.deepEqual([g.width, g.height], geometry.mapSize(svg));
  assert.ok(g.points.length > 10 && g.points.every((p) => p.type !== ""), "every point with its object's type");
  const p = g.points[0];
  const [x, y] = geometry.toPixels(g, p.after);
  assert.match(svg, new RegExp(`data-after="${p.after[0].toFixed(5)},${p.after[1].toFixed(5)}"`));
  assert.deepEqual(geometry.toFs(g, [x, y]).map((v) => v.toFixed(5)), p.after.map((v) => v.toFixed(5)));
  // The frame of one map is its drawing box: drawn in that frame, the map keeps its numbers.
  const frame = geometry.frameOfMaps([g]);
  const again = geometry.mapGeometry(runNative("scnplot", ["AIRPORT.SC1", "30", `--frame=${frame}`], sample).stdout.toString("latin1"));
  for (const k of ["x0", "y0", "ppf"]) assert.ok(Math.abs(again[k] - g[k]) < 1e-4 * Math.abs(g[k]), `${k} in the frame of the map`);
  assert.equal(geometry.frameOfMaps([]), null);
  const t = geometry.similarity([[0, 0], [10, 0]], [[5, 5], [5, 25]]);
  assert.deepEqual([t.a, t.b], [[0, 2], [5, 5]], "a quarter turn, twice the size, moved");
  assert.equal(geometry.similarity([[1, 1], [1, 1]], [[0, 0], [1, 1]]), null);
  // The numbers as the report writes them, from the report's JSON.
  const args = ["--point=20996.75,15000.5:20997.44,15002.06", "--runway=13:156.562", "AIRPORT.SC1"];
  const text = runNative("scnfit", args, sample).stdout.toString("latin1");
  const json = JSON.parse(runNative("scnfit", ["--json", ...args], sample).stdout.toString("latin1"));
  const [point, runway] = json.constraints;
  assert.ok(text.includes(`off by ${quantities.distanceText(point.error)} FS units (${quantities.metresText(point.error_m)} m)`), text);
  assert.ok(text.includes(`now ${quantities.headingText(runway.got)}: off by ${quantities.headingText(runway.error)} degrees`), text);
  assert.ok(text.includes(`North ${quantities.positionText(json.north / quantities.kInternalPerFs)}, East ` +
                          `${quantities.positionText(json.east / quantities.kInternalPerFs)} FS units`), text);
  assert.ok(Math.abs(quantities.kMetresPerFs * point.error - point.error_m) < 0.001, "256 metres to the FS unit");
  // The Align panel's constraints as scnfit's options, and scnfit's answer
  // matched back to them by where each point was wanted, whatever the order.
  const constraints = await import(pathToFileURL(path.resolve(webDir, "constraints.mjs")).href);
  const asked = [{ from: [21001, 15001.25], want: [21001.49, 15000.58] }, { from: [1, 2], want: null },
                 { from: [20996.75, 15000.5], want: [20997.44, 15002.06] }];
  const headings = { 13: "156.562" };
  const fitArgs = constraints.constraintArgs(asked, headings);
  assert.deepEqual(fitArgs, ["--point=21001,15001.25:21001.49,15000.58", "--point=20996.75,15000.5:20997.44,15002.06",
                             "--runway=13:156.562"]);
  assert.equal(constraints.constraintCount(asked, headings), 3);
  const answer = JSON.parse(runNative("scnfit", ["--json", ...fitArgs.reverse(), "AIRPORT.SC1"], sample).stdout.toString("latin1"));
  const answerText = runNative("scnfit", [...fitArgs, "AIRPORT.SC1"], sample).stdout.toString("latin1");
  const errors = constraints.constraintErrors(answer, asked);
  assert.equal(errors.points.length, 3);
  assert.equal(errors.points[1], undefined, "a point not yet placed has no error");
  for (const n of [0, 2]) assert.ok(answerText.includes(`: ${errors.points[n]}\n`), `point ${n}: ${errors.points[n]}`);
  assert.ok(answerText.includes(errors.runways[13].replace("heading now", "now").replace(", off by", ": off by")), errors.runways[13]);
  assert.deepEqual(constraints.constraintErrors(null, asked),
                   { points: [], runways: {}, figures: { points: [], runways: {} }, outliers: new Set() });
  // The panel's constraints file is scnfit's: the same fit as the options,
  // a tick left off leaves its row out, and scnfit's saved file reads back
  // into the same constraints.
  const csv = constraints.constraintsCsv(asked, headings);
  const fromFile = runNative("scnfit", ["--json", "--constraints=c.csv", "AIRPORT.SC1"],
                             { ...sample, "c.csv": Buffer.from(csv) }).stdout.toString("latin1");
  assert.equal(JSON.parse(fromFile).angle, JSON.parse(runNative("scnfit", ["--json", ...fitArgs, "AIRPORT.SC1"],
                                                                sample).stdout.toString("latin1")).angle);
  const leftOut = constraints.constraintsCsv(asked, headings, { 13: false });
  assert.ok(leftOut.endsWith("runway,13,,,,,156.562,,0\n"), leftOut);
  const saved = runNative("scnfit", ["--constraints=c.csv", "--save-constraints=s.csv", "AIRPORT.SC1"],
                          { ...sample, "c.csv": Buffer.from(leftOut) });
  const back = constraints.readConstraintsCsv(new TextDecoder().decode(saved.files["s.csv"]));
  assert.deepEqual(back.points.map((p) => [p.from, p.want, p.use]),
                   asked.filter((p) => p.want).map((p) => [p.from, p.want, true]));
  assert.deepEqual([back.wantedHeadings, back.runwayUse], [{ 13: "156.562" }, { 13: false }]);
  assert.match(constraints.readConstraintsCsv("kind\nsquare").error, /^line 2: kind is point or runway/);
  // A file of positions in degrees, its origin and a runway by its ends,
  // goes through the page to scnfit and back as it came.
  const geoFile = runNative("scnfit", ["--origin=47.4502,-122.3088:15000,21000", "--save-constraints=g.csv",
                                       "--point=20996.75,15000.5:@47.4549389N,122.3175056W",
                                       "--runway=13:@47.462578,-122.316713,47.437821,-122.300890", "AIRPORT.SC1"], sample);
  const geoText = new TextDecoder().decode(geoFile.files["g.csv"]);
  const geoRead = constraints.readConstraintsCsv(geoText);
  assert.equal(geoRead.origin, "47.4502,-122.3088:15000,21000");
  assert.deepEqual(geoRead.points.map((p) => p.wantGeo), [["47.4549389N", "122.3175056W"]]);
  const geoCsv = constraints.constraintsCsv(geoRead.points, geoRead.wantedHeadings, geoRead.runwayUse, geoRead.origin);
  const viaPage = runNative("scnfit", ["--json", "--constraints=p.csv", "AIRPORT.SC1"], { ...sample, "p.csv": Buffer.from(geoCsv) });
  const direct = runNative("scnfit", ["--json", "--constraints=g.csv", "AIRPORT.SC1"], { ...sample, "g.csv": geoFile.files["g.csv"] });
  assert.equal(JSON.parse(viaPage.stdout.toString("latin1")).angle, JSON.parse(direct.stdout.toString("latin1")).angle, geoCsv);
  const geoErrors = constraints.constraintErrors(JSON.parse(viaPage.stdout.toString("latin1")), geoRead.points);
  assert.match(geoErrors.points[0], /^off by /);
  // A constraint that stands out says so, with the fit without it.
  const five = ["--point=20996.75,15000.5:20997.44,15002.06", "--point=20997.5,14997:20996.33,14998.65",
                "--point=20999,15002:21000.13,15002.23", "--point=21000.25,15001.5:21001.77,15001.17",
                "--point=20999.5,14996.875:20998.00,14997.54"];
  const fiveAnswer = JSON.parse(runNative("scnfit", ["--json", ...five, "AIRPORT.SC1"], sample).stdout.toString("latin1"));
  const fivePoints = five.map((o) => {
    const [from, want] = o.slice(8).split(":").map((pair) => pair.split(",").map(Number));
    return { from, want };
  });
  const fiveErrors = constraints.constraintErrors(fiveAnswer, fivePoints);
  assert.deepEqual([...fiveErrors.outliers], ["point 3"]);
  assert.match(fiveErrors.points[3], /looks wrong; without it: angle 30\.01286910766587 degrees, RMS 0\.00511 FS units$/);

  // A file's part on the page: by its extension in any letter case, else by its kind word.
  const staticBytes = sample["AIRPORT.SC1"], dynamicBytes = sample["AIRPORT.DY1"];
  const parts = [["X.SC1", dynamicBytes, "static"], ["x.dy1", staticBytes, "dynamic"], ["X.BIN", staticBytes, "static"],
                 ["X.BIN", dynamicBytes, "dynamic"], ["X", staticBytes, "static"], ["X.BIN", Uint8Array.of(1, 2, 3, 4), "unknown"]];
  for (const [name, fileBytes, part] of parts) assert.equal(names.kindOf({ name, bytes: fileBytes }), part, name);

  // A name's word in the report's commands is the page's word for it.
  for (const name of ["AIRPORT.SC1", "Dallas Love.SC1", "it's.SC1", "a$(b).SC1", "x&y;z.SC1", "K@RL.SC1",
                      "a_b%c+d=e:f,g-h.SC1", "~k.SC1", "k*.SC1", "k[1].SC1", "k#.SC1", "k!.SC1"]) {
    const out = runNative("scnfit", ["--angle=30", name], { [name]: sample["AIRPORT.SC1"] }).stdout.toString("latin1");
    assert.ok(out.includes(`\nscnturn ${names.shellWord(name)} 30 `), `${name}: ${out}`);
  }
});

test("the page's /X list is the program's nine object types", () => {
  const html = fs.readFileSync(path.resolve(webDir, "index.html"), "utf8");
  const fieldset = /<fieldset id="exclusions">([\s\S]*?)<\/fieldset>/.exec(html)[1];
  const boxes = [...fieldset.matchAll(/<input type="checkbox" value="([A-Z])"> ([^<]+)<\/label>/g)];
  assert.equal(boxes.length, 9);
  assert.equal(new Set(boxes.map((b) => b[1])).size, 9, "each letter once");
  for (const [, letter, label] of boxes) {
    const out = runNative("scnturn", ["AIRPORT.SC1", "0", `/X${letter}`, "/T"], sample).stdout.toString("latin1");
    const skipped = [...out.matchAll(/Skipping objects of type: (\w+)\n/g)].map((m) => m[1]);
    assert.equal(skipped.length, 1, `/X${letter} leaves one type`);
    assert.ok(label.toLowerCase().includes(skipped[0].toLowerCase()), `/X${letter} is "${label}" on the page, ${skipped[0]} in the program`);
  }
});

test("nothing ended the host or set its exit code", () => {
  assert.equal(process.exitCode, undefined);
  console.log(`web api: ${compared} runs agree with the native programs (exit code, standard output and error, files)`);
});
