// The WebAssembly programs through their JavaScript interface, against the
// native programs: every case of a make_same_bytes_cases folder, and command
// lines of every kind of refusal, through runScnturn and through the native
// scnturn in a folder of its own, must give the same exit code, the same
// standard output (but for the buffer's address, which is where the image
// happens to be), the same standard error and the same written files. A share of them also goes
// through runScnplot and the native scnplot. Then the interface's own rules:
// what it refuses, that runs share nothing, that a run never ends the host.
//
//   node tests/web/api_test.mjs <web folder> <native build folder> <cases folder>
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [webDir, nativeDir, casesDir] = process.argv.slice(2);
if (!casesDir) {
  console.error("usage: node tests/web/api_test.mjs <web folder> <native build folder> <cases folder>");
  process.exit(2);
}
const api = await import(pathToFileURL(path.resolve(webDir, "scnturn-api.mjs")).href);
const native = {
  scnturn: path.resolve(nativeDir, "scnturn"),
  scnplot: path.resolve(nativeDir, "scnplot"),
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
  for (const [name, contents] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), contents);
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
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const name = prefix + entry.name;
      if (entry.isDirectory()) {
        walk(path.join(folder, entry.name), `${name}/`);
      } else {
        const contents = fs.readFileSync(path.join(folder, entry.name));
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
  const got = await (program === "scnturn" ? api.runScnturn : api.runScnplot)(args, files);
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

const read = (name) => new Uint8Array(fs.readFileSync(path.join(casesDir, name)));
const caseFiles = (name) => {
  const files = { [name]: read(name) };
  const dynamic = name.replace(/\.[^.]*$/, ".DY1");
  if (dynamic !== name && fs.existsSync(path.join(casesDir, dynamic))) files[dynamic] = read(dynamic);
  return files;
};

// Every generated case, and a tenth of them drawn by scnplot.
const lines = fs.readFileSync(path.join(casesDir, "cases.txt"), "latin1").split("\n").filter((l) => l !== "");
let compared = 0;
for (const [n, line] of lines.entries()) {
  const args = line.split(" ");
  await compare("scnturn", args, caseFiles(args[0]));
  ++compared;
  if (n % 10 === 0) {
    await compare("scnplot", args.filter((a) => a !== "/T"), caseFiles(args[0]));
    ++compared;
  }
}

// The command line's other ways to end: usage, refusals, files that cannot be
// read, outputs that cannot be written, bytes beyond ASCII, folders.
const sample = { "AIRPORT.SC1": read("AIRPORT.SC1"), "AIRPORT.DY1": read("AIRPORT.DY1") };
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

// What the interface itself refuses, before anything runs.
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
  [["AIRPORT.SC1", "30"], { "caf\u00e9.SC1": sample["AIRPORT.SC1"] }],
  [["AIRPORT.SC1", "30"], { "a": sample["AIRPORT.SC1"], "a/AIRPORT.SC1": sample["AIRPORT.SC1"] }],
  [["AIRPORT.SC1", "30"], new Map([["AIRPORT.SC1", sample["AIRPORT.SC1"]]])],
  [["AIRPORT.SC1", "30"], null],
  [["AIRPORT.SC1", "30"], [sample["AIRPORT.SC1"]]],
];
for (const [args, files] of rejects) {
  await assert.rejects(api.runScnturn(args, files), TypeError, `rejects ${JSON.stringify(args)}`);
  await assert.rejects(api.runScnplot(args, files), TypeError, `rejects ${JSON.stringify(args)} (scnplot)`);
}

// Runs share nothing: the same call twice gives the same result, a file from
// one run is not there for the next, and runs at once do not mix.
const once = await api.runScnturn(["AIRPORT.SC1", "30", "/D", "/T"], sample);
const again = await api.runScnturn(["AIRPORT.SC1", "30", "/D", "/T"], sample);
assert.equal(maskAddress(again.stdout), maskAddress(once.stdout));
assert.deepEqual(again.files, once.files);
const later = await api.runScnturn(["AIRPORT.SC1", "30"], {});
assert.equal(later.status, 1, "a file given to one run is not there for the next");
const other = await api.runScnturn(["sub/A.SC1", "30"], { "sub/A.SC1": sample["AIRPORT.SC1"] });
assert.deepEqual(Object.keys(other.files), ["sub/A@.SC1"], "a file written by one run is not there for the next");
const together = await Promise.all([10, 20, 30, 40].map((a) => api.runScnturn(["AIRPORT.SC1", String(a), "/D"], sample)));
for (const [i, a] of [10, 20, 30, 40].entries()) {
  const alone = await api.runScnturn(["AIRPORT.SC1", String(a), "/D"], sample);
  assert.deepEqual(together[i].files, alone.files, `run at ${a} degrees alongside others`);
}
// Thousands started at once all finish, as one at a time would.
const many = await Promise.all(Array.from({ length: 3000 }, (_, i) => api.runScnturn(["AIRPORT.SC1", String(i % 360)], sample)));
assert.ok(many.every((r) => r.status === 0 && r.files["AIRPORT@.SC1"]), "3,000 runs at once");
assert.deepEqual(many[30].files, (await api.runScnturn(["AIRPORT.SC1", "30"], sample)).files);
// Standard error is text, a character a byte.
assert.match(later.stderr, /^scnturn: AIRPORT\.SC1: No such file or directory\n$/);
// Nothing ended the host or set its exit code.
assert.equal(process.exitCode, undefined);

console.log(`web api: ${compared} runs agree with the native programs (exit code, standard output and error, files); ` +
            `${rejects.length * 2} calls rejected as they should be; runs share nothing`);
