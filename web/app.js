// The page: the files and switches of one scnturn command line, the map that
// scnplot draws of it (redrawn while the angle is dragged), the run's listing
// and its "@" files to download.
import { wireAlign } from "./align.mjs";
import { commandArgs, exclusions, fitCenterArgs, fitFiles, fitSwitchArgs, runFiles, setSliderFromAngle, showCommand,
         showTypedCenter } from "./command-panel.mjs";
import { showResult, showSceneResult } from "./downloads.mjs";
import { choose, describeFiles, readFiles, showHeaderCenter } from "./files-panel.mjs";
import { wireFindBox } from "./listing-panel.mjs";
import { mapSize } from "./map-geometry.mjs";
import { applyView, clearMapText, fitSheet, mapSheet, showMapText, wireMapView } from "./map-view.mjs";
import { splitMap } from "./map-text.mjs";
import { decodeEntities } from "./names.mjs";
import { newestOnly } from "./newest-only.mjs";
import { chosen } from "./page-state.mjs";
import { sampleFiles } from "./sample.mjs";
import { sceneMap } from "./scene-map.mjs";
import { sceneArgs, sceneFiles, sceneMaps } from "./scene-panel.mjs";
import { commandStem, headerCenter, kStaticHeaderLength, nameBytes, shownName } from "./scenery.mjs";
import { Cancelled, cancelRun, latin1, loadPrograms, runScnfit, runScnplot, runScnturn } from "./programs.mjs";

const $ = (id) => document.getElementById(id);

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
  mapDrawnFrom = null;
  clearMapText();
}

// What the map on show was drawn from: a change that leaves it (the listing
// switched on, say) draws nothing again.
let mapDrawnFrom = null;
function mapKey() {
  const files = chosen.scene || [chosen.main, chosen.dynamic];
  const args = chosen.scene ? [$("angle").value, $("north").value, $("east").value, $("radius").value, exclusions()]
                            : [$("frame").value, ...commandArgs(false)];
  return { args: JSON.stringify(args), files: [...files] };
}
const sameMap = (a, b) => a !== null && b !== null && a.args === b.args && a.files.length === b.files.length &&
                          a.files.every((f, i) => f === b.files[i]);

const requestMap = newestOnly(async () => {
  if (nameProblem()) return;
  const key = mapKey();
  if (sameMap(key, mapDrawnFrom)) return;
  let result;
  let others = [];
  try {
    if (chosen.scene) {
      const { maps, problem } = await sceneMaps();
      if (problem || maps.length === 0) {
        showNoMap(problem || "no file of the scene could be drawn");
        return;
      }
      // One map of the scene, under one title.
      const names = chosen.scene.map((f) => nameBytes(f.name));
      const title = `The scene of ${names.length} files turned by ${$("angle").value || "0"} degrees: ${names.join(", ")}`;
      const one = sceneMap(maps.map((m) => latin1(m)), names, title);
      result = { stdout: one ? Uint8Array.from(one, (c) => c.charCodeAt(0)) : maps[0], stderr: "", status: 0 };
      others = one ? [] : maps.slice(1);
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
  // The map shows its drawing; its text the page shows itself, at a size
  // one can read. The download is the map whole.
  const text = splitMap(latin1(result.stdout));
  const url = URL.createObjectURL(new Blob([result.stdout], { type: "image/svg+xml" }));
  const drawingUrl = URL.createObjectURL(new Blob([Uint8Array.from(text.drawing, (c) => c.charCodeAt(0))],
                                                  { type: "image/svg+xml" }));
  const image = new Image();
  image.alt = "";
  image.src = drawingUrl;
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
    URL.revokeObjectURL(drawingUrl);
    for (const other of more) URL.revokeObjectURL(other.src);
    return;
  }
  const sheet = mapSheet();
  const svgText = latin1(result.stdout.subarray(0, 4096));
  page.mapSize = mapSize(svgText) || [image.naturalWidth, image.naturalHeight];
  fitSheet(...page.mapSize);
  for (const old of sheet.querySelectorAll("img.map-image")) {
    URL.revokeObjectURL(old.src);
    old.remove();
  }
  const lines = sheet.querySelector("svg");
  for (const i of [image, ...more]) {
    i.draggable = false;
    i.className = "map-image";
    if (lines) sheet.insertBefore(i, lines);
    else sheet.append(i);
  }
  showMapText(text, page.mapSize);
  applyView();
  if (align) align.onMap([result.stdout, ...others]);
  if (mapUrl) URL.revokeObjectURL(mapUrl);
  mapUrl = url;
  const download = $("map-download");
  download.href = url;
  download.download = chosen.scene ? `scene-${$("angle").value || "0"}.svg`
    : `${shownName(commandStem(nameBytes(chosen.main.name))).name}-${$("angle").value || "0"}.svg`;
  download.hidden = false;
  lastMap = result.stdout;
  // The title is among the first lines.
  const title = /<text class="title"[^>]*>([^<]*)<\/text>/.exec(latin1(lastMap.subarray(0, 2048)));
  $("map").setAttribute("aria-label", title ? `Map: ${decodeEntities(title[1])}` : "Map of the rotation");
  page.mapFrames.push(performance.now());
  if (page.mapFrames.length > 1000) page.mapFrames.splice(0, 500);
  mapDrawnFrom = key;
}, () => notifySettled());

// ---- The run: outputs, listing, messages -----------------------------------------

let runTimer = 0;
let runGoing = false;
let runStarted = 0;

// While a run goes: which program on which file, and how much it has
// written; the Cancel button beside it ends it.
function showRunning(what, bytes) {
  const megabytes = bytes >= 1 << 20 ? `: ${(bytes / (1 << 20)).toFixed(1)} MB of output so far` : "";
  $("status").textContent = `Running ${what}${megabytes}…`;
  $("cancel").hidden = false;
}

const run = newestOnly(async () => {
  const problem = nameProblem();
  if (problem) {
    showResult(null, problem);
    return;
  }
  let result;
  runGoing = true;
  runStarted = performance.now();
  try {
    if (chosen.scene) {
      const files = sceneFiles();
      showRunning(`scnfit on the scene's ${chosen.scene.length} files`, 0);
      result = await runScnfit(["--json", ...sceneArgs(), ...Object.keys(files)], files, { lane: "run" });
      showSceneResult(result);
      return;
    }
    const what = `scnturn on ${chosen.main.name}`;
    showRunning(what, 0);
    result = await runScnturn(commandArgs(true), runFiles(), { progress: (bytes) => showRunning(what, bytes) });
  } catch (error) {
    if (error instanceof Cancelled) {
      if (!cancelledByUser) return;  // a newer run took its place
      showResult(null, "");
      $("status").textContent = "Cancelled: nothing to download.";
      return;
    }
    showResult(null, String(error));
    return;
  } finally {
    runGoing = false;
    cancelledByUser = false;
    $("cancel").hidden = true;
  }
  showResult(result, "");
}, () => notifySettled());

let cancelledByUser = false;

function requestRun(soon) {
  clearTimeout(runTimer);
  // A long run of an older command line is of no use: it gives way at once
  // (a short one ends sooner than a new worker would start).
  if (runGoing && performance.now() - runStarted > 250) cancelRun("run");
  runTimer = setTimeout(() => {
    runTimer = 0;
    run();
  }, soon ? 0 : 150);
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
  }, (e) => !!align && align.onMapKey(e));
  $("files").addEventListener("change", (e) => e.target.files.length && openFiles(e.target.files));
  // A folder: its scenery files, by name (not its sub-folders').
  $("folder").addEventListener("change", (e) => {
    const own = [...e.target.files].filter((f) => (f.webkitRelativePath || f.name).split("/").length <= 2 &&
                                                  /\.(sc1|dy1)$/i.test(f.name));
    own.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    if (own.length) openFiles(own);
  });
  // The dynamic file of a pair, turned on its own about the center of /N and
  // /E: filled from the static file's header where they are empty, as /D
  // would have turned it, and said so.
  $("dynamic-alone").addEventListener("click", () => {
    const pair = chosen.main;
    chosen.main = chosen.dynamic;
    chosen.dynamic = null;
    $("dynamic").disabled = true;
    $("dynamic").checked = false;
    describeFiles([]);
    showHeaderCenter();
    const center = pair && pair.bytes.length >= kStaticHeaderLength ? headerCenter(pair.bytes) : null;
    if (center && $("north").value === "" && $("east").value === "") {
      $("north").value = String(center.north);
      $("east").value = String(center.east);
      showTypedCenter();
      $("header-center").textContent = `/N and /E from the header of ${pair.name}, the center /D turns it about.`;
    }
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
  $("cancel").addEventListener("click", () => {
    cancelledByUser = true;
    cancelRun("run");
  });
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
  applyView();  // the labels' size follows the map's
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
