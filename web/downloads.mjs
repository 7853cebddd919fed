// The downloads panel: a run's outputs and messages, its listing shown, and
// for a scene every output, one at a time and in one zip.
import { kListingShown, shownListing, showListing, showStats } from "./listing-panel.mjs";
import { setSceneOutcome, showScene } from "./scene-panel.mjs";
import { shownName } from "./scenery.mjs";
import { latin1 } from "./bytes.mjs";
import { zipSync } from "./vendor/fflate/fflate.mjs";

const $ = (id) => document.getElementById(id);

let downloadUrls = [];

// scnfit's run over the scene: each file's outcome beside its name, every
// output to download, and all of them in one zip.
export function showSceneResult(result) {
  showResult(result.status === 0 || Object.keys(result.files).length ? { ...result, status: 0 } : result, "");
  const says = {};
  let report = null;
  try {
    report = JSON.parse(latin1(result.stdout));
  } catch {
    report = null;
  }
  const reasons = result.stderr.split("\n").filter((line) => line.startsWith("scnfit: "));
  // The report's names are bytes: its letters come as bytes here (the text
  // read a byte a character), a byte of no letter as U+DC80 + byte.
  const bytesOf = (text) => text.replace(/[\udc80-\udcff]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xdc00));
  for (const f of report ? report.files.map((g) => ({ ...g, input: bytesOf(g.input), outputs: g.outputs.map(bytesOf) })) : []) {
    const reason = reasons.find((line) => line.startsWith(`scnfit: ${f.input}: `));
    says[f.input] = f.status === 0 ? `turned into ${shownName(f.outputs[0].split("/").pop()).name}`
                                   : `not turned (exit ${f.status})${reason ? `: ${reason.slice(`scnfit: ${f.input}: `.length)}` : ""}`;
  }
  setSceneOutcome({ says });
  showScene();
  const names = Object.keys(result.files).sort();
  if (names.length) {
    const entries = Object.fromEntries(names.map((name) => [shownName(name).name, result.files[name]]));
    const url = URL.createObjectURL(new Blob([zipSync(entries, { level: 6 })], { type: "application/zip" }));
    downloadUrls.push(url);
    const link = document.createElement("a");
    link.href = url;
    link.id = "download-all";
    link.download = "scene@.zip";
    link.textContent = `Download all (${names.length} files, zip)`;
    $("downloads").prepend(link);
  }
  if (!report) $("status").textContent = `scnfit ended with exit code ${result.status}: ${shownName(result.stderr.trim()).name}`;
}

export function showResult(result, problem) {
  for (const url of downloadUrls) URL.revokeObjectURL(url);
  downloadUrls = [];
  $("downloads").replaceChildren();
  const message = $("message");
  if (!result) {
    message.hidden = !problem;
    message.textContent = problem;
    $("status").textContent = "";
    return;
  }
  const text = shownListing(result.stdout);
  showListing(text);
  showStats(text);
  if (result.status !== 0) {
    // The command line's own words: the last line it printed, and what it
    // added on standard error.
    const lines = text.split("\n").filter((line) => line.trim() !== "");
    message.textContent = [lines.length ? lines[lines.length - 1] : "", shownName(result.stderr.trimEnd()).name]
      .filter((s) => s).join("\n");
    message.hidden = false;
    $("status").textContent = `scnturn ended with exit code ${result.status}: no file to download.`;
    return;
  }
  message.hidden = true;
  message.textContent = "";
  // The program's names are bytes; a download is named by their letters, a
  // broken character (a 7+3 cut inside one) as "_", which the page says.
  const names = Object.keys(result.files).sort();
  const shown = names.map((name) => shownName(name));
  const broken = shown.filter((s) => !s.whole).map((s) => `${s.name} is cut inside a character: its broken character downloads as "_".`);
  const warnings = shownName(result.stderr.trimEnd()).name;
  $("status").textContent = (names.length ? `Done: ${shown.map((s) => s.name).join(" and ")}.` : "Done: no file written.") +
                            (warnings ? ` ${warnings}` : "") + (broken.length ? ` ${broken.join(" ")}` : "");
  if (result.stdout.length > kListingShown) {
    // The whole listing, as the command line would have printed it.
    const url = URL.createObjectURL(new Blob([result.stdout], { type: "text/plain" }));
    downloadUrls.push(url);
    const link = document.createElement("a");
    link.href = url;
    link.download = `${shown.length ? shown[0].name.split("@")[0] : "scnturn"}-listing.txt`;
    link.textContent = `Download the whole listing (${result.stdout.length} bytes)`;
    $("downloads").append(link);
  }
  names.forEach((name, i) => {
    const url = URL.createObjectURL(new Blob([result.files[name]], { type: "application/octet-stream" }));
    downloadUrls.push(url);
    const link = document.createElement("a");
    link.href = url;
    link.download = shown[i].name;
    link.dataset.bytes = name;
    link.textContent = `Download ${shown[i].name} (${result.files[name].length} bytes)`;
    $("downloads").append(link);
  });
}
