// The page: the files and switches of one scnturn command line, the map that
// scnplot draws of it (redrawn while the angle is dragged), the run's listing
// and its "@" files to download.
import { latin1, loadPrograms, runScnfit, runScnplot, runScnturn } from "./scnturn-api.mjs";
import { zipSync } from "./vendor/fflate/fflate.mjs";
import { wireAlign } from "./align.mjs";
import { kListingShown, shownListing, showListing, showStats, wireFindBox } from "./listing-panel.mjs";
import { frameOfMaps, mapGeometry, mapSize } from "./map-geometry.mjs";
import { decodeEntities, kindOf, pairStem, shellWord } from "./names.mjs";
import { newestOnly } from "./newest-only.mjs";
import { applyView, fitSheet, mapSheet, wireMapView } from "./map-view.mjs";
import { kInternalPerFs, listedPositionText } from "./quantities.mjs";
import { sampleFiles } from "./sample.mjs";
import { commandStem, headerCenter, kDynamicKind, kindWord, kStaticKind, nameBytes, relatedDynamicName, shownName } from "./scenery.mjs";

const $ = (id) => document.getElementById(id);

// What the page has been given: the file named on the command line and,
// after a static one, the dynamic file that /D opens.
const chosen = { main: null, dynamic: null, scene: null };

// For the browser test and for anyone curious: when the page is ready, the
// latest map, and the time of every map drawn.
let lastMap = new Uint8Array(0);
const page = {
  ready: null,
  loadMs: null,
  get lastSvg() {
    return latin1(lastMap);
  },
  mapFrames: [],
  settled,
};
window.scnturnPage = page;

// ---- The files ----------------------------------------------------------------

async function readFiles(fileList) {
  return Promise.all([...fileList].map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
}

// A static file and the dynamic file of the same stem (in any letter case),
// or a dynamic file alone. A dynamic file given after a static one of its
// stem joins it.
function choose(files) {
  const notes = [];
  const statics = files.filter((f) => kindOf(f) === "static");
  const dynamics = files.filter((f) => kindOf(f) === "dynamic");
  for (const f of files.filter((g) => kindOf(g) === "unknown")) {
    notes.push(`${f.name} is neither a static nor a dynamic scenery file by its name or header; it was left out.`);
  }
  chosen.scene = null;
  const known = files.filter((f) => kindOf(f) !== "unknown");
  const pair = statics.length === 1 && dynamics.length <= 1 &&
               (dynamics.length === 0 || pairStem(dynamics[0].name) === pairStem(statics[0].name));
  if (known.length > 1 && !pair) {
    // A scene: every file turns by one angle about one center.
    chosen.scene = known;
    chosen.main = statics[0] || dynamics[0];
    chosen.dynamic = null;
    $("dynamic").disabled = true;
    $("dynamic").checked = false;
    describeFiles(notes);
    showHeaderCenter();
    return;
  }
  if (statics.length === 0 && dynamics.length === 1 && chosen.main && kindOf(chosen.main) === "static" &&
      pairStem(dynamics[0].name) === pairStem(chosen.main.name)) {
    chosen.dynamic = dynamics[0];
  } else if (statics.length > 0) {
    chosen.main = statics[0];
    chosen.dynamic = dynamics.find((d) => pairStem(d.name) === pairStem(statics[0].name)) || null;
    if (statics.length > 1) notes.push(`Only ${statics[0].name} is turned; one static file at a time.`);
    for (const d of dynamics.filter((d) => d !== chosen.dynamic)) {
      notes.push(`${d.name} does not pair with ${statics[0].name}: the stems differ.`);
    }
  } else if (dynamics.length > 0) {
    chosen.main = dynamics[0];
    chosen.dynamic = null;
    if (dynamics.length > 1) notes.push(`Only ${dynamics[0].name} is turned; one dynamic file at a time.`);
  } else {
    notes.push("No scenery file was given.");
  }
  $("dynamic").disabled = !chosen.dynamic;
  $("dynamic").checked = !!chosen.dynamic;
  describeFiles(notes);
  showHeaderCenter();
}

// What the program will make of a file, by its kind word and its size.
function kindNote(file) {
  const word = kindWord(file.bytes);
  const size = `${file.bytes.length} bytes`;
  if (word === null) return `${file.name}: ${size}, too short to hold a kind word: the program refuses it.`;
  if (word === kStaticKind) {
    return file.bytes.length < 34 ? `${file.name}: ${size}, too short for a static header: the program refuses it.`
                                  : `${file.name}: static scenery, ${size}.`;
  }
  if (word === kDynamicKind) {
    return file.bytes.length < 12 ? `${file.name}: ${size}, too short for a dynamic header: the program refuses it.`
                                  : `${file.name}: dynamic scenery, ${size}.`;
  }
  return `${file.name}: ${size}, with the kind word ${word}, neither static (3) nor dynamic (2): the program refuses it.`;
}

function describeFiles(notes) {
  const lines = [];
  $("dynamic-alone").hidden = !chosen.dynamic;
  showScene();
  if (chosen.scene) {
    const center = kindOf(chosen.main) === "static" ? `the header of ${chosen.main.name}` : "/N and /E";
    lines.push(`A scene of ${chosen.scene.length} files: they all turn by one angle about one center ` +
               `(${center}, unless the fit or the fields give one).`);
  } else if (chosen.main) {
    lines.push(kindNote(chosen.main));
    if (chosen.dynamic) {
      const opened = shownName(relatedDynamicName(nameBytes(chosen.main.name))).name;
      lines.push(opened === chosen.dynamic.name
        ? `${chosen.dynamic.name}: its dynamic file, which /D opens.`
        : `${chosen.dynamic.name}: its dynamic file, handed to the run as ${opened}, the name /D opens.`);
    } else if (kindOf(chosen.main) === "static") {
      lines.push("No dynamic file: /D would find none.");
    } else {
      lines.push("A dynamic file on its own turns about the center given by /N and /E.");
    }
  }
  $("file-note").textContent = [...lines, ...notes].join(" ") || "No file yet.";
}

// The boundary center in the static header.
function showHeaderCenter() {
  const f = chosen.main;
  const note = $("header-center");
  const center = f && kindWord(f.bytes) === kStaticKind ? headerCenter(f.bytes) : null;
  if (!center) {
    note.textContent = !f ? "From the static file's header."
      : kindWord(f.bytes) === kDynamicKind ? "A dynamic file has no center of its own: give /N and /E."
      : "This file's header holds no center the program would read.";
    return;
  }
  const { east, north } = center;
  note.textContent = `From the header: N ${listedPositionText(north)}, E ${listedPositionText(east)} FS units ` +
                     `(/N${north} /E${east} internal units), unless /N or /E below replace it.`;
}

// ---- The command line -----------------------------------------------------------

function exclusions() {
  return [...document.querySelectorAll("#exclusions input:checked")].map((box) => box.value).join("");
}

// The arguments as the command line would have them; /T only for scnturn.
// The file's name goes to the program as its UTF-8 bytes; shown, as it reads.
function commandArgs(withListing, shown = false) {
  const args = [shown ? chosen.main.name : nameBytes(chosen.main.name)];
  const angle = $("angle").value;
  if (angle !== "") args.push(angle);
  if ($("north").value !== "") args.push(`/N${$("north").value}`);
  if ($("east").value !== "") args.push(`/E${$("east").value}`);
  if ($("radius").value !== "") args.push(`/R${$("radius").value}`);
  if (exclusions() !== "") args.push(`/X${exclusions()}`);
  if ($("dynamic").checked && chosen.dynamic) args.push("/D");
  if (withListing && $("listing").checked) args.push("/T");
  return args;
}

// The run's folder: the named file, and the dynamic file under the name /D
// opens.
function runFiles() {
  const name = nameBytes(chosen.main.name);
  const files = { [name]: chosen.main.bytes };
  if (chosen.dynamic && kindOf(chosen.main) === "static") files[relatedDynamicName(name)] = chosen.dynamic.bytes;
  return files;
}

function showCommand() {
  if (chosen.scene) {
    $("command").textContent = ["scnfit", ...sceneArgs(), ...chosen.scene.map((f) => f.name)].map(shellWord).join(" ");
    return;
  }
  $("command").textContent = chosen.main ? ["scnturn", ...commandArgs(true, true)].map(shellWord).join(" ") : "";
}

// ---- A scene: many files, one turn -------------------------------------------------

// scnfit's options for the scene's turn: the angle as typed, the center of
// the fields (else the first static file's header), /R and /X.
function sceneArgs() {
  return [`--angle=${$("angle").value || "0"}`, ...fitCenterArgs(), ...fitSwitchArgs(), "--apply"];
}

function sceneFiles() {
  return Object.fromEntries(chosen.scene.map((f) => [nameBytes(f.name), f.bytes]));
}

// The center every file of the scene turns about, internal units: the
// fields, else the first static file's header.
function sceneCenter() {
  const north = Number.parseFloat($("north").value);
  const east = Number.parseFloat($("east").value);
  if (Number.isFinite(north) && Number.isFinite(east)) return { north, east };
  const first = chosen.scene.find((f) => kindOf(f) === "static");
  return first && first.bytes.length >= 34 ? headerCenter(first.bytes) : null;
}

// The frame that holds every file at every angle: the union of each file's
// own (scnplot's "turn" frame about the scene's center), so that the maps of
// the files lie on one another. Kept while the files and the center stay.
const sceneFrame = { key: "", frame: null };
async function sceneFrameFor(center) {
  const key = `${chosen.scene.map((f) => f.name).join("\n")}|${center.north}|${center.east}`;
  if (sceneFrame.key === key) return sceneFrame.frame;
  const geometries = [];
  for (const f of chosen.scene) {
    const name = nameBytes(f.name);
    const r = await runScnplot(["--frame=turn", name, "0", `/N${center.north}`, `/E${center.east}`], { [name]: f.bytes });
    const g = mapGeometry(latin1(r.stdout.subarray(0, 8192)));
    if (g) geometries.push(g);
  }
  sceneFrame.key = key;
  sceneFrame.frame = frameOfMaps(geometries);
  return sceneFrame.frame;
}

// Each file's map, in one frame.
async function sceneMaps() {
  const center = sceneCenter();
  if (!center) return { problem: "no center: the scene has no static file; give /N and /E" };
  const frame = await sceneFrameFor(center);
  const maps = [];
  for (const f of chosen.scene) {
    const name = nameBytes(f.name);
    const args = [...(frame ? [`--frame=${frame}`] : []), name, $("angle").value || "0", `/N${center.north}`,
                  `/E${center.east}`];
    if ($("radius").value !== "") args.push(`/R${$("radius").value}`);
    if (exclusions() !== "") args.push(`/X${exclusions()}`);
    const r = await runScnplot(args, { [name]: f.bytes });
    if (r.stdout.length > 0) maps.push(r.stdout);
  }
  return { maps };
}

// The scene's files in a list, each with what its run said.
let sceneOutcome = null;
function showScene() {
  const panel = $("scene");
  panel.hidden = !chosen.scene;
  if (!chosen.scene) return;
  const list = $("scene-files");
  list.replaceChildren();
  for (const f of chosen.scene) {
    const item = document.createElement("li");
    const said = sceneOutcome && sceneOutcome.says[nameBytes(f.name)];
    item.textContent = `${f.name}: ${kindOf(f)}, ${f.bytes.length} bytes` + (said ? ` \u2014 ${said}` : "");
    if (said && !said.startsWith("turned")) item.classList.add("bad");
    list.append(item);
  }
}

// What stops a run before it starts.
function nameProblem() {
  return chosen.main ? "" : "Open a scenery file first.";
}

// ---- The map: drawn again and again while the angle moves ------------------------

let mapUrl = null;

function showNoMap(why) {
  const note = document.createElement("p");
  note.className = "note";
  note.textContent = `No map: ${why}`;
  $("map").replaceChildren(note);
  $("map").setAttribute("aria-label", "No map");
  $("map-download").hidden = true;
  lastMap = new Uint8Array(0);
}

const requestMap = newestOnly(async () => {
  if (nameProblem()) return;
  let result;
  let others = [];
  try {
    if (chosen.scene) {
      const { maps, problem } = await sceneMaps();
      if (problem || maps.length === 0) {
        showNoMap(problem || "no file of the scene could be drawn");
        return;
      }
      result = { stdout: maps[0], stderr: "", status: 0 };
      others = maps.slice(1);
    } else {
      result = await runScnplot([`--frame=${$("frame").value}`, ...commandArgs(false)], runFiles());
    }
  } catch (error) {
    showNoMap(String(error));
    return;
  }
  if (result.stdout.length === 0) {
    // A refusal: scnplot's words for why (the run's message box has
    // scnturn's).
    showNoMap(result.stderr.trim() || `scnplot ended with exit code ${result.status}`);
    return;
  }
  const url = URL.createObjectURL(new Blob([result.stdout], { type: "image/svg+xml" }));
  const image = new Image();
  image.alt = "";
  image.src = url;
  // The other files of a scene: maps of their own, in the same frame, laid
  // on the first.
  const more = others.map((bytes) => {
    const other = new Image();
    other.alt = "";
    other.src = URL.createObjectURL(new Blob([bytes], { type: "image/svg+xml" }));
    return other;
  });
  try {
    await Promise.all([image, ...more].map((i) => i.decode()));
  } catch {
    URL.revokeObjectURL(url);
    for (const other of more) URL.revokeObjectURL(other.src);
    return;
  }
  const sheet = mapSheet();
  const svgText = latin1(result.stdout.subarray(0, 4096));
  page.mapSize = mapSize(svgText) || [image.naturalWidth, image.naturalHeight];
  fitSheet(...page.mapSize);
  for (const old of sheet.querySelectorAll("img.map-image")) {
    if (old.src !== mapUrl) URL.revokeObjectURL(old.src);
    old.remove();
  }
  const lines = sheet.querySelector("svg");
  for (const i of [image, ...more]) {
    i.draggable = false;
    i.className = "map-image";
    if (lines) sheet.insertBefore(i, lines);
    else sheet.append(i);
  }
  applyView();
  if (align) align.onMap([result.stdout, ...others]);
  if (mapUrl) URL.revokeObjectURL(mapUrl);
  mapUrl = url;
  const download = $("map-download");
  download.href = url;
  download.download = `${shownName(commandStem(nameBytes(chosen.main.name))).name}-${$("angle").value || "0"}.svg`;
  download.hidden = false;
  lastMap = result.stdout;
  // The title is among the first lines.
  const title = /<text class="title"[^>]*>([^<]*)<\/text>/.exec(latin1(lastMap.subarray(0, 2048)));
  $("map").setAttribute("aria-label", title ? `Map: ${decodeEntities(title[1])}` : "Map of the rotation");
  page.mapFrames.push(performance.now());
  if (page.mapFrames.length > 1000) page.mapFrames.splice(0, 500);
}, () => notifySettled());

// ---- The run: outputs, listing, messages -----------------------------------------

let runTimer = 0;
let downloadUrls = [];

const run = newestOnly(async () => {
  const problem = nameProblem();
  if (problem) {
    showResult(null, problem);
    return;
  }
  let result;
  try {
    if (chosen.scene) {
      const files = sceneFiles();
      result = await runScnfit(["--json", ...sceneArgs(), ...Object.keys(files)], files);
      showSceneResult(result);
      return;
    }
    result = await runScnturn(commandArgs(true), runFiles());
  } catch (error) {
    showResult(null, String(error));
    return;
  }
  showResult(result, "");
}, () => notifySettled());

// scnfit's run over the scene: each file's outcome beside its name, every
// output to download, and all of them in one zip.
function showSceneResult(result) {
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
  sceneOutcome = { says };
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

function requestRun(soon) {
  clearTimeout(runTimer);
  runTimer = setTimeout(() => {
    runTimer = 0;
    run();
  }, soon ? 0 : 150);
}

function showResult(result, problem) {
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

// ---- Waiting for quiet (for the test) ---------------------------------------------

let settledWaiters = [];
function notifySettled() {
  if (requestMap.going() || run.going() || runTimer || opening) return;
  const waiters = settledWaiters;
  settledWaiters = [];
  for (const resolve of waiters) resolve();
}
// Resolves once no map and no run is pending.
async function settled() {
  for (;;) {
    if (align) await align.settled();
    await new Promise((resolve) => {
      settledWaiters.push(resolve);
      notifySettled();
    });
    if (!align || align.idle()) return;
  }
}

// ---- Wiring -----------------------------------------------------------------------

// The Align panel, asking scnfit about the files of the command line.
let align = null;

// scnfit's center: the typed /N and /E, in FS units, or the header's.
function fitCenterArgs() {
  const north = Number.parseFloat($("north").value);
  const east = Number.parseFloat($("east").value);
  return Number.isFinite(north) && Number.isFinite(east) ? [`--center=${north / kInternalPerFs},${east / kInternalPerFs}`] : [];
}

function fitSwitchArgs() {
  const args = [];
  if ($("radius").value !== "") args.push(`--radius=${$("radius").value}`);
  if (exclusions() !== "") args.push(`--exclude=${exclusions()}`);
  return args;
}

// The files scnfit turns: those of the command line, the dynamic one with /D.
function fitFiles() {
  if (chosen.scene) return sceneFiles();
  if (!chosen.main) return null;
  const files = runFiles();
  if (!$("dynamic").checked) {
    for (const name of Object.keys(files)) if (name !== nameBytes(chosen.main.name)) delete files[name];
  }
  return files;
}

// The fit's answer: the angle, and the center when the fit chose it.
function setFit(result) {
  $("angle").value = result.angle_text;
  setSliderFromAngle();
  if (result.center === "fit") {
    $("north").value = String(result.north);
    $("east").value = String(result.east);
    showTypedCenter();
  }
  changed();
}

function changed({ drag = false } = {}) {
  showCommand();
  if (!chosen.main) return;
  requestMap();
  requestRun(!drag);
}

function setAngleFromSlider() {
  $("angle").value = $("angle-slider").value;
  changed({ drag: true });
}

function setSliderFromAngle() {
  const value = Number.parseFloat($("angle").value);
  if (Number.isFinite(value)) $("angle-slider").value = String(Math.max(-360, Math.min(360, value)));
}

// Arrow keys in the angle field: 1 degree, 10 with Shift, 0.1 with Alt.
function nudgeAngle(event) {
  if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
  event.preventDefault();
  const by = (event.shiftKey ? 10 : event.altKey ? 0.1 : 1) * (event.key === "ArrowUp" ? 1 : -1);
  const value = Number.parseFloat($("angle").value);
  const next = Math.round(((Number.isFinite(value) ? value : 0) + by) * 1e6) / 1e6;
  $("angle").value = String(next);
  setSliderFromAngle();
  changed({ drag: true });
}

// Files being read: until they are in, the page is not settled.
let opening = 0;

async function openChosen(reading) {
  ++opening;
  try {
    choose(await reading);
    changed();
    await align.filesChanged();
  } finally {
    --opening;
    notifySettled();
  }
}

const openFiles = (fileList) => openChosen(readFiles(fileList));

function openSample() {
  $("files").value = "";
  return openChosen(sampleFiles());
}

function wire() {
  wireMapView((e) => {
    if (align) align.onMapClick(e);
  });
  $("files").addEventListener("change", (e) => e.target.files.length && openFiles(e.target.files));
  // A folder: its scenery files, by name (not its sub-folders').
  $("folder").addEventListener("change", (e) => {
    const own = [...e.target.files].filter((f) => (f.webkitRelativePath || f.name).split("/").length <= 2 &&
                                                  /\.(sc1|dy1)$/i.test(f.name));
    own.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    if (own.length) openFiles(own);
  });
  // The dynamic file of a pair, turned on its own about the center of /N and /E.
  $("dynamic-alone").addEventListener("click", () => {
    chosen.main = chosen.dynamic;
    chosen.dynamic = null;
    $("dynamic").disabled = true;
    $("dynamic").checked = false;
    describeFiles([]);
    showHeaderCenter();
    changed();
  });
  $("sample").addEventListener("click", () => openSample().catch((error) => showResult(null, String(error))));
  const drop = $("drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    if (e.dataTransfer.files.length) openFiles(e.dataTransfer.files);
  });
  $("angle-slider").addEventListener("input", setAngleFromSlider);
  $("angle-slider").addEventListener("change", () => changed());
  $("angle").addEventListener("input", () => {
    setSliderFromAngle();
    changed({ drag: true });
  });
  $("angle").addEventListener("keydown", nudgeAngle);
  for (const id of ["north", "east", "radius"]) $(id).addEventListener("input", () => changed({ drag: true }));
  for (const input of document.querySelectorAll("#exclusions input, #dynamic, #listing, #frame")) {
    input.addEventListener("change", () => changed());
  }
  $("north").addEventListener("input", showTypedCenter);
  $("east").addEventListener("input", showTypedCenter);
  wireFindBox();
  $("copy").addEventListener("click", copyCommand);
}

// The typed center in FS units, as the program reads a number's leading part.
function showTypedCenter() {
  const parts = [["N", $("north").value], ["E", $("east").value]]
    .filter(([, text]) => text !== "")
    .map(([axis, text]) => {
      const value = Number.parseFloat(text);
      return `${axis} ${Number.isFinite(value) ? listedPositionText(value) : "?"}`;
    });
  $("typed-center").textContent = parts.length ? `Typed: ${parts.join(", ")} FS units.` : "";
}

async function copyCommand() {
  const text = $("command").textContent;
  try {
    await navigator.clipboard.writeText(text);
    $("status").textContent = "Command line copied.";
  } catch {
    const range = document.createRange();
    range.selectNodeContents($("command"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    $("status").textContent = "Command line selected: copy it with the keyboard.";
  }
}

wire();
align = wireAlign({ page, files: fitFiles, centerArgs: fitCenterArgs, switchArgs: fitSwitchArgs, setFit });
window.addEventListener("resize", () => {
  if (page.mapSize && $("map-sheet")) fitSheet(...page.mapSize);
  align.placePicture();
});
showCommand();
page.ready = (async () => {
  const start = performance.now();
  await loadPrograms();
  page.loadMs = performance.now() - start;
  $("status").textContent = `Ready (program loaded in ${Math.round(page.loadMs)} ms). Open a scenery file.`;
  // For tests and tools: every program the page uses is loaded.
  document.documentElement.dataset.ready = "";
})().catch((error) => {
  const why = typeof WebAssembly === "undefined" ? "this browser runs no WebAssembly" : String(error);
  $("status").textContent = `The program could not be loaded: ${why}.`;
  throw error;
});
