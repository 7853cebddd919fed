// Wall time of runScnturn in Node, the programs loaded: for each file, the
// median of 9 batches of `runs` calls, microseconds a call, from the call to
// its result. Printed as "<file> <microseconds>", one line a file.
//
//   node bench/web_bench.mjs <web folder> <runs> <file> [<file> ...]
// A dynamic file (.DY1) turns about the center (1073741824, 1073741824).
import { readFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [web, runs, ...names] = process.argv.slice(2);
const { runScnturn, loadPrograms } = await import(pathToFileURL(path.resolve(web, "scnturn-api.mjs")).href);
await loadPrograms();
for (const name of names) {
  const files = { [name]: new Uint8Array(readFileSync(name)) };
  const args = [name, "33.3"];
  if (name.endsWith(".DY1")) args.push("/N1073741824", "/E1073741824");
  const once = async () => {
    const result = await runScnturn(args, files);
    if (result.status !== 0) throw new Error(`${name}: exit code ${result.status}`);
  };
  for (let i = 0; i < 10; ++i) await once();  // past the first tiers of compiled code
  const batches = [];
  for (let b = 0; b < 9; ++b) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < Number(runs); ++i) await once();
    batches.push(Number(process.hrtime.bigint() - start) / 1000 / Number(runs));
  }
  batches.sort((a, b) => a - b);
  console.log(`${name} ${Math.round(batches[4])}`);
}
