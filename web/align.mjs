// The Align panel: what the author says the scene should become (runway
// headings, points and where they belong), asked of scnfit, whose answer
// sets the angle and the center; and a picture of the new map under the
// map, placed by two of its points. The page fits nothing itself: placing
// the picture is its own drawing arithmetic.
import { constraintArgs, constraintCount, constraintErrors } from "./constraints.mjs";
import { mapGeometry, similarity, toFs, toPixels } from "./map-geometry.mjs";
import { headingText, kInternalPerFs, pixelText, positionText } from "./quantities.mjs";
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
  points: [],         // [{ from: [E, N], label, want: [E, N] | null }]
  picking: null,      // "from" | "want" | "picture-scene"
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
      if (input.value.trim() === "") delete state.wantedHeadings[number];
      else state.wantedHeadings[number] = input.value.trim();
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
  const g = state.geometry;
  const at = sheetPixels(event, g);
  if (state.picking === "from" || state.picking === "picture-scene") {
    const p = nearestPoint(g, at);
    if (!p) {
      say("No drawn point near there: click on one of the file's points.");
      return true;
    }
    const label = `${p.type}, record 0x${p.code}, at E ${positionText(p.before[0])}, N ${positionText(p.before[1])}`;
    if (state.picking === "picture-scene") {
      // The picture is of the new map: the point is where the map draws it,
      // after the turn.
      pictureMarkPosition(p.after, `${p.type}, record 0x${p.code}, drawn at E ${positionText(p.after[0])}, ` +
                                   `N ${positionText(p.after[1])}`);
      return true;
    }
    state.points.push({ from: p.before, label, want: null });
    state.picking = "want";
    say(`Picked ${label}. Now click where it belongs (on the map or the picture), or type it below.`);
    showConstraints();
  } else if (state.picking === "want") {
    setWanted(toFs(g, at));
  }
  return true;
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
  const add = (text, error, remove) => {
    const item = document.createElement("li");
    const span = document.createElement("span");
    span.textContent = text + (error ? `: ${error}` : "");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Remove";
    button.addEventListener("click", remove);
    item.append(span, " ", button);
    list.append(item);
  };
  state.points.forEach((p, i) => {
    const want = p.want ? ` to E ${positionText(p.want[0])}, N ${positionText(p.want[1])}` : " (where it belongs: not yet given)";
    add(`Point ${p.label}${want}`, errors.points[i], () => {
      state.points.splice(i, 1);
      if (state.picking === "want" && i === state.points.length) state.picking = null;
      showConstraints();
      drawLines();
      requestFit();
    });
  });
  for (const [number, text] of Object.entries(state.wantedHeadings)) {
    add(`Runway ${String(number).padStart(2, "0")} to ${text} degrees`, errors.runways[number], () => {
      delete state.wantedHeadings[number];
      showRunways();
      showConstraints();
      requestFit();
    });
  }
}

// ---- The fit ------------------------------------------------------------------------

function fitArgs() {
  return ["--json", ...(fitCenter() ? ["--center=fit"] : hooks.centerArgs()), ...hooks.switchArgs(),
          ...constraintArgs(state.points, state.wantedHeadings)];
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
  const r = await runScnfit([...args, ...Object.keys(files)], files);
  if (r.status !== 0) {
    state.result = null;
    const reason = r.stderr.trim().split("\n").map((line) => line.replace(/^scnfit: /, "")).join(" ");
    $("fit-result").textContent = `No fit: ${reason} (scnfit ended with ${r.status}).`;
    $("fit-result").classList.add("bad");
    showConstraints();
    hooks.page.fitMs = performance.now() - asked;
    return;
  }
  state.result = JSON.parse(latin1(r.stdout));
  $("fit-result").classList.remove("bad");
  const centerFs = `N ${positionText(state.result.north / kInternalPerFs)}, E ${positionText(state.result.east / kInternalPerFs)} FS units`;
  $("fit-result").textContent = `Turn by ${state.result.angle_text} degrees about ${centerFs} (${state.result.center}).`;
  hooks.setFit(state.result);
  showConstraints();
  hooks.page.fitMs = performance.now() - asked;
}

// ---- Lines from each point to where it belongs, over the map ------------------------------

function drawLines() {
  const sheet = $("map-sheet");
  const g = state.geometry;
  if (!sheet || !g) return;
  let svg = sheet.querySelector("svg.wanted-lines");
  if (!svg) {
    svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
    svg.setAttribute("class", "wanted-lines");
    sheet.append(svg);
  }
  svg.setAttribute("viewBox", `0 0 ${g.width} ${g.height}`);
  svg.replaceChildren();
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
  const pic = state.picture;
  const image = $("picture-preview");
  // Inside its border: the picture's own pixels.
  const box = image.getBoundingClientRect();
  const at = [(event.clientX - box.left - image.clientLeft) * image.naturalWidth / image.clientWidth,
              (event.clientY - box.top - image.clientTop) * image.naturalHeight / image.clientHeight];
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
    say("Click a point of the file on the map.");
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
  $("picture-file").addEventListener("change", (e) => e.target.files.length && openPicture(e.target.files[0]));
  $("picture-preview").addEventListener("click", onPreviewClick);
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
