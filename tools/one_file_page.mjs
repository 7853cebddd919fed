// The page in one file, scnturn.html, that opens from disk with no server:
// the page's modules bundled by esbuild into one classic script, with the
// programs' code and the sample inside it, and the style sheet, written
// into index.html in place of the files they come from.
//
//   node tools/one_file_page.mjs <esbuild> <source web folder> <built site folder> <work folder>
//
// The bundle is made in the work folder from the site's modules, with the
// modules of web/one-file in place of their namesakes; the result goes to
// <built site folder>/scnturn.html.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const [esbuild, source, site, work] = process.argv.slice(2);
if (!work) {
  console.error("usage: node tools/one_file_page.mjs <esbuild> <source web folder> <built site folder> <work folder>");
  process.exit(2);
}
const fail = (message) => {
  console.error(`one_file_page: ${message}`);
  process.exit(1);
};

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, "examples"), { recursive: true });
fs.mkdirSync(path.join(work, "vendor", "fflate"), { recursive: true });
for (const file of ["app.js", "align.mjs", "scenery.mjs", "map-geometry.mjs", "quantities.mjs", "listing-panel.mjs",
  "map-view.mjs", "names.mjs", "newest-only.mjs", "constraints.mjs", "fit-figures.mjs",
  "page-state.mjs", "files-panel.mjs", "command-panel.mjs", "scene-panel.mjs", "downloads.mjs", "scnturn-api.mjs",
  "bytes.mjs", "programs.mjs", "program-worker.mjs", "worker-url.mjs", "scene-map.mjs", "map-text.mjs", "scnturn.mjs", "scnturn.wasm", "scnplot.mjs",
  "scnplot.wasm", "scnfit.mjs", "scnfit.wasm", "vendor/fflate/fflate.mjs", "examples/AIRPORT.SC1", "examples/AIRPORT.DY1"]) {
  fs.copyFileSync(path.join(site, file), path.join(work, file));
}
for (const file of fs.readdirSync(path.join(source, "one-file"))) {
  fs.copyFileSync(path.join(source, "one-file", file), path.join(work, file));
}
for (const file of ["program-code.mjs", "sample.mjs"]) {
  if (!fs.existsSync(path.join(source, file))) fail(`web/one-file/${file} stands in for web/${file}, which is gone`);
}

// The programs' glue reads import.meta.url only to find the code, which
// the interface hands over itself: esbuild's note that it is empty here is
// left out.
const bundleOf = (entry, out) => execFileSync(esbuild, [path.join(work, entry), "--bundle", "--format=iife", "--minify",
  "--charset=utf8", "--loader:.wasm=binary", "--loader:.SC1=binary", "--loader:.DY1=binary", "--log-level=error",
  `--outfile=${out}`], { stdio: "inherit" });
// The programs' worker, a classic script of its own with their code inside,
// which the page starts from a blob of its text: the module of the served
// site that says where the worker comes from is replaced by one that holds it.
const workerBundle = path.join(work, "worker.js");
bundleOf("program-worker.mjs", workerBundle);
const workerText = JSON.stringify(fs.readFileSync(workerBundle, "utf8")).replace(/</g, "\\u003c");
fs.writeFileSync(path.join(work, "worker-url.mjs"), `// The worker's code, in the page that is one file.
const code = ${workerText};
let url = null;
export function workerSource() {
  if (!url) url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
  return { url, options: {} };
}
`);
const bundle = path.join(work, "bundle.js");
bundleOf("app.js", bundle);
const script = fs.readFileSync(bundle, "utf8");
// Text that would end or change the script element early.
if (/<\/script|<!--|<script/i.test(script)) fail("the bundle holds text that would end its <script> element");
const style = fs.readFileSync(path.join(source, "style.css"), "utf8");
if (/<\/style/i.test(style)) fail("style.css holds text that would end its <style> element");

let page = fs.readFileSync(path.join(source, "index.html"), "utf8");
const replace = (what, by) => {
  if (!page.includes(what)) fail(`index.html no longer holds ${JSON.stringify(what)}`);
  page = page.replace(what, () => by);
};
replace('<link rel="stylesheet" href="style.css">', `<style>\n${style}</style>`);
// What only the served site needs: the step to this page from disk, and
// the module script with its messages.
const siteOnly = /<script data-site-only[^>]*>[\s\S]*?<\/script>\n/g;
if ((page.match(siteOnly) || []).length !== 3) fail("index.html no longer holds its three data-site-only scripts");
page = page.replace(siteOnly, "");
// A classic script at the end of the body, which is there when it runs.
replace("</body>", `<script>\n${script}</script>\n</body>`);
fs.writeFileSync(path.join(site, "scnturn.html"), page);
