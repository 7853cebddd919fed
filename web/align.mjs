// The Align panel: what the author says the scene should become (runway
// headings, points and where they belong), asked of scnfit, whose answer
// sets the angle and the center; and a picture of the new map under the
// map, placed by two of its points. The page fits nothing itself: placing
// the picture is its own drawing arithmetic.
import { constraintCount, constraintErrors, constraintsCsv, readConstraintsCsv } from "./constraints.mjs";
import { mapGeometry, similarity, toFs, toPixels } from "./map-geometry.mjs";
import { sheetOverlay } from "./map-view.mjs";
import { distanceText, headingText, kInternalPerFs, metresText, pixelText, positionText } from "./quantities.mjs";
import { latin1, runScnfit } from "./programs.mjs";

const $ = (id) => document.getElementById(id);

// A click on the sheet, in the map's pixels.
function sheetPixels(event, g) {
  const box = $("map-sheet").getBoundingClientRect();
  return [(event.clientX - box.left) * g.width / box.width, (event.clientY - box.top) * g.height / box.height];
}

// ---- The panel ----------------------------------------------------------------------------

// The panel's state; one panel a page.
let hooks = null;
const state = {
  geometry: null,
  runways: [],        // [{ file, number, heading, at }] from scnfit
  wantedHeadings: {}, // number -> text typed
  runwayUse: {},      // number -> false where left out of the fit
  origin: "",         // a constraints file's origin ("LAT,LON:N,E"), for its positions in degrees
  variation: "",      // and its magnetic variation ("6.5E"), for its magnetic headings
  points: [],         // [{ from: [E, N], label, want: [E, N] | null, use, sigma }]
  picking: null,      // "from" | "want" | "picture-scene"
  cursor: null,       // the keyboard's place on the map: { point, at: map pixels }
  result: null,       // scnfit's JSON of the latest fit
  picture: { url: null, image: null, marks: [], placed: null },
};

const fitCenter = () => $("fit-center").checked;

// The runways, from scnfit's report of the files at no angle.
async function listRunways() {
  const files = hooks.files();
  if (!files) {
    state.runways = [];
    showRunways();
    return;
  }
  const r = await runScnfit(["--json", "--angle=0", ...hooks.centerArgs(), ...Object.keys(files)], files);
  state.runways = r.status === 0 ? JSON.parse(latin1(r.stdout)).runways : [];
  showRunways();
}

function showRunways() {
  const body = $("runways").querySelector("tbody");
  body.replaceChildren();
  const numbers = [...new Set(state.runways.map((w) => w.number))];
  if (numbers.length === 0) {
    const row = body.insertRow();
    row.insertCell().textContent = "No runways.";
    return;
  }
  for (const number of numbers) {
    const row = body.insertRow();
    const label = String(number).padStart(2, "0");
    row.insertCell().textContent = label;
    row.insertCell().textContent = state.runways.filter((w) => w.number === number).map((w) => headingText(w.heading)).join(", ");
    const input = document.createElement("input");
    input.type = "text";
    input.inputMode = "decimal";
    input.size = 8;
    input.dataset.runway = String(number);
    input.setAttribute("aria-label", `Wanted heading of runway ${label}`);
    input.value = state.wantedHeadings[number] || "";
    input.addEventListener("change", () => {
      const text = input.value.trim();
      // A heading that is no number is said of the heading, before scnfit
      // would read the option.
      if (text !== "" && !/^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/.test(text)) {
        input.setAttribute("aria-invalid", "true");
        $("fit-result").textContent = `Runway ${label}: the wanted heading "${text}" is no number of degrees.`;
        $("fit-result").classList.add("bad");
        return;
      }
      input.removeAttribute("aria-invalid");
      if (text === "") delete state.wantedHeadings[number];
      else state.wantedHeadings[number] = text;
      requestFit();
    });
    row.insertCell().append(input);
  }
}

// ---- Points: clicked on the map, then where they belong --------------------------------

function nearestPoint(g, at) {
  let best = null;
  let bestDistance = Infinity;
  for (const p of g.points) {
    const [x, y] = toPixels(g, p.after);
    const d = Math.hypot(x - at[0], y - at[1]);
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return bestDistance <= 15 ? best : null;
}

function say(text) {
  $("pick-note").textContent = text;
}

// A click on the map, where the panel is picking something.
function onMapClick(event) {
  if (!state.picking || !state.geometry) return false;
  pickAt(sheetPixels(event, state.geometry));
  return true;
}

// What is picked at the map's pixel `at` (a click, or Enter on the point or
// the cross the arrow keys moved).
function pickAt(at, chosen = null) {
  const g = state.geometry;
  state.cursor = null;
  drawCursor();
  if (state.picking === "from" || state.picking === "picture-scene") {
    const p = chosen || nearestPoint(g, at);
    if (!p) {
      say("No drawn point near there: click on one of the file's points.");
      return;
    }
    const label = `${p.type}, record 0x${p.code}, at E ${positionText(p.before[0])}, N ${positionText(p.before[1])}`;
    if (state.picking === "picture-scene") {
      // The picture is of the new map: the point is where the map draws it,
      // after the turn.
      pictureMarkPosition(p.after, `${p.type}, record 0x${p.code}, drawn at E ${positionText(p.after[0])}, ` +
                                   `N ${positionText(p.after[1])}`);
      return;
    }
    state.points.push({ from: p.before, label, want: null });
    state.picking = "want";
    say(`Picked ${label}. Now click where it belongs (on the map or the picture), or type it below.`);
    showConstraints();
  } else if (state.picking === "want") {
    setWanted(toFs(g, at));
  }
}

// ---- The keyboard: arrow keys step through the drawn points, or move a
// cross where a position is wanted; Enter picks -----------------------------------------------

const kArrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

// The nearest drawn point from `from` (map pixels) in the arrow's direction
// (within 45 degrees of it); the first drawn where there is none yet.
function stepPoint(g, from, [dx, dy]) {
  let best = null;
  let bestDistance = Infinity;
  for (const p of g.points) {
    const [x, y] = toPixels(g, p.after);
    const along = (x - from[0]) * dx + (y - from[1]) * dy;
    const across = Math.abs((x - from[0]) * dy - (y - from[1]) * dx);
    if (along <= 0 || across > along) continue;
    const d = Math.hypot(x - from[0], y - from[1]);
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return best;
}

function onMapKey(event) {
  const g = state.geometry;
  if (!state.picking || !g || !(event.key in kArrows || event.key === "Enter")) return false;
  const pickingPoint = state.picking === "from" || state.picking === "picture-scene";
  if (event.key === "Enter") {
    if (!state.cursor) return true;
    pickAt(state.cursor.at, state.cursor.point);
    return true;
  }
  const [dx, dy] = kArrows[event.key];
  if (pickingPoint) {
    const p = state.cursor ? stepPoint(g, state.cursor.at, [dx, dy]) : g.points[0];
    if (!p) return true;
    state.cursor = { point: p, at: toPixels(g, p.after) };
    say(`${p.type}, record 0x${p.code}, at E ${positionText(p.before[0])}, N ${positionText(p.before[1])}: ` +
        "Enter picks it, the arrow keys go on.");
  } else {
    // The cross: a map pixel a press, ten with Shift.
    const step = event.shiftKey ? 10 : 1;
    const at = state.cursor ? state.cursor.at : [g.width / 2, g.height / 2];
    state.cursor = { point: null, at: [at[0] + dx * step, at[1] + dy * step] };
    const fs = toFs(g, state.cursor.at);
    say(`The cross at E ${positionText(fs[0])}, N ${positionText(fs[1])}: Enter puts the point there.`);
  }
  drawCursor();
  return true;
}

// A drawing of the panel's own over the map, in the map's pixels, emptied:
// null while there is no map.
function overlay(name) {
  const svg = state.geometry && sheetOverlay(name, [state.geometry.width, state.geometry.height]);
  if (svg) svg.replaceChildren();
  return svg;
}

// The keyboard's place on the map: a ring about the point, or a cross.
function drawCursor() {
  const svg = overlay("map-cursor");
  if (!svg || !state.cursor) return;
  const [x, y] = state.cursor.at;
  const mark = document.createElementNS("http://www.w3.org/2000/svg", state.cursor.point ? "circle" : "path");
  const shape = state.cursor.point ? { cx: x, cy: y, r: 9 } : { d: `M${x - 12},${y} h24 M${x},${y - 12} v24` };
  Object.entries({ ...shape, fill: "none", stroke: "#d00", "stroke-width": 2 }).forEach(([k, v]) => mark.setAttribute(k, v));
  svg.append(mark);
}

// The picture's cross: the arrow keys move it a pixel of the picture (ten
// with Shift), Enter marks the picture's point there as a click would.
function onPictureKey(event) {
  const pic = state.picture;
  const image = $("picture-preview");
  if (!pic.url || !image.naturalWidth || !(event.key in kArrows || event.key === "Enter")) return;
  event.preventDefault();
  if (!pic.cross) pic.cross = [image.naturalWidth / 2, image.naturalHeight / 2];
  if (event.key === "Enter") {
    markPicture(pic.cross);
    return;
  }
  const [dx, dy] = kArrows[event.key];
  const step = event.shiftKey ? 10 : 1;
  pic.cross = [Math.min(image.naturalWidth, Math.max(0, pic.cross[0] + dx * step)),
               Math.min(image.naturalHeight, Math.max(0, pic.cross[1] + dy * step))];
  const cross = $("picture-cross");
  cross.hidden = false;
  cross.style.left = `${image.offsetLeft + image.clientLeft + (pic.cross[0] * image.clientWidth) / image.naturalWidth}px`;
  cross.style.top = `${image.offsetTop + image.clientTop + (pic.cross[1] * image.clientHeight) / image.naturalHeight}px`;
  $("picture-note").textContent = `The cross at (${pixelText(pic.cross[0])}, ${pixelText(pic.cross[1])}) of the picture: ` +
                                  "Enter marks it.";
}

function setWanted(position) {
  const p = state.points[state.points.length - 1];
  if (!p || p.want) return;
  p.want = position;
  state.picking = null;
  say(`Wanted at E ${positionText(position[0])}, N ${positionText(position[1])}.`);
  showConstraints();
  drawLines();
  requestFit();
}

function showConstraints() {
  const list = $("constraints");
  list.replaceChildren();
  const errors = constraintErrors(state.result, state.points);
  // Each with its tick (in the fit, or only its residual reported), what
  // the fit left of it, and a mark where it stands out.
  const add = (text, error, use, setUse, outlier, remove) => {
    const item = document.createElement("li");
    const tick = document.createElement("input");
    tick.type = "checkbox";
    tick.checked = use;
    tick.setAttribute("aria-label", `Use in the fit: ${text}`);
    tick.addEventListener("change", () => {
      setUse(tick.checked);
      requestFit();
    });
    const span = document.createElement("span");
    span.textContent = text + (error ? `: ${error}` : "") + (use ? "" : " (left out of the fit)");
    if (outlier) item.classList.add("outlier");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Remove";
    button.addEventListener("click", remove);
    item.append(tick, " ", span, " ", button);
    list.append(item);
  };
  state.points.forEach((p, i) => {
    const want = p.wantGeo ? ` to ${p.wantGeo.join(", ")}`
      : p.want ? ` to E ${positionText(p.want[0])}, N ${positionText(p.want[1])}` : " (where it belongs: not yet given)";
    add(`Point ${p.label}${want}`, errors.points[i], p.use !== false, (use) => {
      p.use = use;
    }, errors.outliers.has(`point ${i}`), () => {
      state.points.splice(i, 1);
      if (state.picking === "want" && i === state.points.length) state.picking = null;
      showConstraints();
      drawLines();
      requestFit();
    });
  });
  for (const [number, text] of Object.entries(state.wantedHeadings)) {
    add(`Runway ${String(number).padStart(2, "0")} to ${text} degrees`, errors.runways[number],
        state.runwayUse[number] !== false, (use) => {
          state.runwayUse[number] = use;
        }, errors.outliers.has(`runway ${number}`), () => {
          delete state.wantedHeadings[number];
          delete state.runwayUse[number];
          showRunways();
          showConstraints();
          requestFit();
        });
  }
}

// ---- The fit ------------------------------------------------------------------------

// The constraints go to scnfit as its constraints file, which carries each
// one's tick; it lies in the run's folder beside the scenery files.
const kConstraintsFile = "align.csv";
function fitArgs() {
  return ["--json", ...(fitCenter() ? ["--center=fit"] : hooks.centerArgs()), ...hooks.switchArgs(),
          `--constraints=${kConstraintsFile}`];
}
function fitFiles(files) {
  const csv = new TextEncoder().encode(constraintsCsv(state.points, state.wantedHeadings, state.runwayUse,
                                                      state.origin, state.variation));
  return { ...files, [kConstraintsFile]: csv };
}

let fitting = Promise.resolve();
let fitsPending = 0;
function requestFit() {
  const asked = performance.now();
  ++fitsPending;
  fitting = fitting.then(() => fit(asked)).catch((error) => {
    $("fit-result").textContent = `No fit: ${error}`;
  }).finally(() => {
    --fitsPending;
  });
  return fitting;
}

async function fit(asked) {
  const files = hooks.files();
  const args = fitArgs();
  const asking = constraintCount(state.points, state.wantedHeadings);
  if (!files || asking === 0) {
    state.result = null;
    $("fit-result").textContent = files ? "Nothing to fit yet: type a runway's heading or pick a point." : "";
    $("fit-result").classList.remove("bad");
    showConstraints();
    return;
  }
  const r = await runScnfit([...args, ...Object.keys(files)], fitFiles(files));
  let report = null;
  try {
    report = JSON.parse(latin1(r.stdout));
  } catch {
    report = null;  // no report: a file that could not be read, a refused option
  }
  showFigures(r, report);
  state.result = report;
  if (r.status === 0 && report) hooks.setFit(report);
  showConstraints();
  hooks.page.fitMs = performance.now() - asked;
}

// What the fit found, as scnfit reports it: the turn and its figures, or
// the refusal in full, with the best angle and every warning.
function showFigures(r, report) {
  const result = $("fit-result");
  const warnings = $("fit-warnings");
  warnings.replaceChildren();
  result.classList.toggle("bad", r.status !== 0);
  if (!report) {
    const reason = r.stderr.trim().split("\n").map((line) => line.replace(/^scnfit: /, "")).join(" ");
    result.textContent = `No fit: ${reason} (scnfit ended with ${r.status}).`;
    return;
  }
  const figures = [];
  if (report.rms !== null) figures.push(`RMS ${distanceText(report.rms)} FS units (${metresText(report.rms * 256)} m)`);
  if (report.angle_se !== null) figures.push(`the angle's standard error ${headingText(report.angle_se)} degrees`);
  if (report.sigma0 !== null) figures.push(`sigma0 ${distanceText(report.sigma0)} FS units`);
  if (report.center_se !== null) {
    const [north, east] = report.center_se;
    figures.push(`the center's North ${distanceText(north)}, East ${distanceText(east)} FS units`);
  }
  const said = figures.length ? ` ${figures.join("; ")}.` : "";
  if (r.status !== 0) {
    const best = report.angle !== null ? ` Best angle: ${report.angle} degrees, not applied.` : "";
    result.textContent = `No fit: ${report.refusal || "scnfit refused"} (scnfit ended with ${r.status}).${best}${said}`;
    for (const w of report.warnings.filter((w) => w !== report.refusal)) {
      const item = document.createElement("li");
      item.textContent = w;
      warnings.append(item);
    }
    return;
  }
  const centerFs = `N ${positionText(report.north / kInternalPerFs)}, E ${positionText(report.east / kInternalPerFs)} FS units`;
  result.textContent = `Turn by ${report.angle_text} degrees about ${centerFs} (${report.center}).${said}`;
  for (const w of report.warnings) {
    const item = document.createElement("li");
    item.textContent = w;
    warnings.append(item);
  }
}

// ---- The constraints file ----------------------------------------------------------------

async function openConstraints(file) {
  const read = readConstraintsCsv(new TextDecoder().decode(await file.arrayBuffer()));
  if (read.error) {
    say(`${file.name}: ${read.error}`);
    return;
  }
  state.points = read.points;
  state.wantedHeadings = read.wantedHeadings;
  state.runwayUse = read.runwayUse;
  state.origin = read.origin;  // where the file gives positions in degrees
  state.variation = read.variation;  // and magnetic headings
  say(`${file.name}: ${read.points.length} points and ${Object.keys(read.wantedHeadings).length} runways.`);
  showRunways();
  showConstraints();
  drawLines();
  await requestFit();
}

// scnfit's own saved file: every constraint with where the fit left it.
async function saveConstraints() {
  const files = hooks.files();
  if (!files || constraintCount(state.points, state.wantedHeadings) === 0) {
    say("Nothing to save yet: type a runway's heading or pick a point.");
    return;
  }
  const r = await runScnfit([...fitArgs(), "--save-constraints=constraints.csv", ...Object.keys(files)], fitFiles(files));
  const saved = r.files["constraints.csv"];
  if (!saved) {
    say(`The constraints could not be saved: ${r.stderr.trim()}`);
    return;
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([saved], { type: "text/csv" }));
  link.download = "constraints.csv";
  link.id = "constraints-download";
  document.body.append(link);
  link.click();
  link.remove();
  hooks.page.savedConstraints = new TextDecoder().decode(saved);
  say("Saved constraints.csv: every constraint, with where the fit leaves it.");
}

// ---- Lines from each point to where it belongs, over the map ------------------------------

function drawLines() {
  const g = state.geometry;
  const svg = overlay("wanted-lines");
  if (!svg) return;
  const line = (from, to, dashed) => {
    const l = document.createElementNS("http://www.w3.org/2000/svg", "line");
    const [x1, y1] = toPixels(g, from);
    const [x2, y2] = toPixels(g, to);
    Object.entries({ x1, y1, x2, y2, stroke: "#0b5cad", "stroke-width": 1.5 }).forEach(([k, v]) => l.setAttribute(k, v));
    if (dashed) l.setAttribute("stroke-dasharray", "4 3");
    svg.append(l);
    const ring = document.createElementNS("http://www.w3.org/2000/svg", "circle");
    Object.entries({ cx: x2, cy: y2, r: 5, fill: "none", stroke: "#0b5cad", "stroke-width": 1.5 }).forEach(([k, v]) => ring.setAttribute(k, v));
    svg.append(ring);
  };
  for (const p of state.points) {
    if (!p.want) continue;
    // From where the map now draws the point.
    const drawn = g.points.find((q) => q.before[0] === p.from[0] && q.before[1] === p.from[1]);
    line(drawn ? drawn.after : p.from, p.want, false);
  }
  placePicture();
}

// ---- The picture ------------------------------------------------------------------

function openPicture(file) {
  const pic = state.picture;
  if (pic.url) URL.revokeObjectURL(pic.url);
  pic.url = URL.createObjectURL(file);
  pic.marks = [];
  pic.placed = null;
  $("picture-preview").src = pic.url;
  $("picture-preview").hidden = false;
  $("picture-tools").hidden = false;
  $("picture-note").textContent = "Click a point on the picture, then give its position; twice.";
  placePicture();
}

// A click on the preview: a point of the picture, in its own pixels.
function onPreviewClick(event) {
  const image = $("picture-preview");
  // Inside its border: the picture's own pixels.
  const box = image.getBoundingClientRect();
  const at = [(event.clientX - box.left - image.clientLeft) * image.naturalWidth / image.clientWidth,
              (event.clientY - box.top - image.clientTop) * image.naturalHeight / image.clientHeight];
  markPicture(at);
}

// A point of the picture marked, in its own pixels.
function markPicture(at) {
  const pic = state.picture;
  if (pic.marks.length >= 2 || (pic.marks.length && !pic.marks[pic.marks.length - 1].fs)) pic.marks = [];
  pic.marks.push({ pixel: at, fs: null });
  pic.placed = null;
  $("picture-note").textContent = `Picture point ${pic.marks.length} at (${pixelText(at[0])}, ${pixelText(at[1])}): ` +
                                  "type its E and N, or pick the scene point it shows.";
  placePicture();
}

function pictureMarkPosition(fs, label) {
  const pic = state.picture;
  const mark = pic.marks[pic.marks.length - 1];
  state.picking = null;
  if (!mark || mark.fs) return;
  mark.fs = fs;
  $("picture-note").textContent = `Picture point ${pic.marks.length} is E ${positionText(fs[0])}, N ${positionText(fs[1])}` +
                                  (label ? ` (${label})` : "") + (pic.marks.length < 2 ? ". Now a second point." : ": placed.");
  if (pic.marks.length === 2) pic.placed = pic.marks.map((m) => ({ ...m }));
  placePicture();
}

function placePicture() {
  const pic = state.picture;
  const sheet = $("map-sheet");
  const g = state.geometry;
  if (!sheet) return;
  let image = sheet.querySelector("img.picture");
  if (!pic.url || !pic.placed || !g) {
    if (image) image.hidden = true;
    return;
  }
  if (!image) {
    image = document.createElement("img");
    image.className = "picture";
    image.alt = "The picture of the new map, under the map";
    image.draggable = false;
    sheet.prepend(image);
  }
  if (image.src !== pic.url) image.src = pic.url;
  // The map's pixels to the sheet's (its own width, before the zoom).
  const k = sheet.offsetWidth / g.width;
  const targets = pic.placed.map((m) => toPixels(g, m.fs).map((v) => v * k));
  const t = similarity(pic.placed.map((m) => m.pixel), targets);
  if (!t) return;
  image.style.transform = `matrix(${t.a[0]}, ${t.a[1]}, ${-t.a[1]}, ${t.a[0]}, ${t.b[0]}, ${t.b[1]})`;
  image.style.opacity = String(Number($("picture-opacity").value) / 100);
  image.hidden = $("picture-hide").getAttribute("aria-pressed") === "true";
  hooks.page.pictureTransform = t;
}

// ---- Wiring ---------------------------------------------------------------------

// The panel's controls.
function wireControls() {
  $("add-point").addEventListener("click", () => {
    state.picking = "from";
    state.cursor = null;
    say("Click a point of the file on the map, or step through them with the arrow keys on the map and press Enter.");
  });
  $("want-typed").addEventListener("click", () => {
    const e = Number.parseFloat($("want-e").value);
    const n = Number.parseFloat($("want-n").value);
    if (!Number.isFinite(e) || !Number.isFinite(n)) {
      say("Type the wanted East and North in FS units.");
      return;
    }
    if (!state.points.length || state.points[state.points.length - 1].want) {
      say("Pick a point on the map first.");
      return;
    }
    setWanted([e, n]);
  });
  $("fit-center").addEventListener("change", () => requestFit());
  $("constraints-file").addEventListener("change", (e) => e.target.files.length && openConstraints(e.target.files[0]));
  $("save-constraints").addEventListener("click", () => saveConstraints());
  $("picture-file").addEventListener("change", (e) => e.target.files.length && openPicture(e.target.files[0]));
  $("picture-preview").addEventListener("click", onPreviewClick);
  $("picture-frame").addEventListener("keydown", onPictureKey);
  $("picture-typed").addEventListener("click", () => {
    const e = Number.parseFloat($("picture-e").value);
    const n = Number.parseFloat($("picture-n").value);
    if (Number.isFinite(e) && Number.isFinite(n)) pictureMarkPosition([e, n], "");
  });
  $("picture-scene").addEventListener("click", () => {
    state.picking = "picture-scene";
    say("Click the scene point that the picture point shows.");
  });
  $("picture-opacity").addEventListener("input", placePicture);
  $("picture-hide").addEventListener("click", () => {
    const hidden = $("picture-hide").getAttribute("aria-pressed") === "true";
    $("picture-hide").setAttribute("aria-pressed", String(!hidden));
    $("picture-hide").textContent = hidden ? "Hide the picture" : "Show the picture";
    placePicture();
  });
}

/**
 * Wires the Align panel to the page: `given` holds what the page lends it
 * (its files, its center and switch arguments, setFit, page); returns what
 * the page calls on it.
 */
export function wireAlign(given) {
  hooks = given;
  hooks.page.align = state;
  wireControls();
  return {
    onMapClick,
    onMapKey,
    // New maps (a scene's files each have one, in one frame): their numbers,
    // and the lines and the picture follow them.
    onMap(maps) {
      const all = maps.map((bytes) => mapGeometry(latin1(bytes))).filter((g) => g);
      state.geometry = all.length ? { ...all[0], points: all.flatMap((g) => g.points) } : null;
      drawLines();
    },
    filesChanged() {
      state.points = [];
      state.wantedHeadings = {};
      state.runwayUse = {};
      state.origin = "";
      state.variation = "";
      state.result = null;
      $("fit-result").textContent = "";
      showConstraints();
      return listRunways();
    },
    requestFit,
    placePicture,
    settled: () => fitting,
    idle: () => fitsPending === 0,
  };
}
