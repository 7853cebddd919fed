// The files panel: what the page has been given, as the command line would
// name it, and what the program will make of each file.
import { kindOf, pairStem } from "./names.mjs";
import { chosen } from "./page-state.mjs";
import { listedPositionText } from "./quantities.mjs";
import { showScene } from "./scene-panel.mjs";
import { headerCenter, kDynamicHeaderLength, kDynamicKind, kindWord, kStaticHeaderLength, kStaticKind, nameBytes,
         relatedDynamicName, shownName } from "./scenery.mjs";

const $ = (id) => document.getElementById(id);

export async function readFiles(fileList) {
  return Promise.all([...fileList].map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
}

// A static file and the dynamic file of the same stem (in any letter case),
// or a dynamic file alone. A dynamic file given after a static one of its
// stem joins it.
export function choose(files) {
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
    return file.bytes.length < kStaticHeaderLength ? `${file.name}: ${size}, too short for a static header: the program refuses it.`
                                  : `${file.name}: static scenery, ${size}.`;
  }
  if (word === kDynamicKind) {
    return file.bytes.length < kDynamicHeaderLength ? `${file.name}: ${size}, too short for a dynamic header: the program refuses it.`
                                  : `${file.name}: dynamic scenery, ${size}.`;
  }
  return `${file.name}: ${size}, with the kind word ${word}, neither static (3) nor dynamic (2): the program refuses it.`;
}

export function describeFiles(notes) {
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
export function showHeaderCenter() {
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
