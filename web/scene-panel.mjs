// A scene: many files, one turn about one center, their maps laid together
// in one frame, each file's outcome beside its name.
import { exclusions, fitCenterArgs, fitSwitchArgs } from "./command-panel.mjs";
import { frameOfMaps, mapGeometry } from "./map-geometry.mjs";
import { kindOf } from "./names.mjs";
import { chosen } from "./page-state.mjs";
import { headerCenter, kStaticHeaderLength, nameBytes } from "./scenery.mjs";
import { latin1, runScnplot } from "./programs.mjs";

const $ = (id) => document.getElementById(id);

// scnfit's options for the scene's turn: the angle as typed, the center of
// the fields (else the first static file's header), /R and /X.
export function sceneArgs() {
  return [`--angle=${$("angle").value || "0"}`, ...fitCenterArgs(), ...fitSwitchArgs(), "--apply"];
}

export function sceneFiles() {
  return Object.fromEntries(chosen.scene.map((f) => [nameBytes(f.name), f.bytes]));
}

// The center every file of the scene turns about, internal units: the
// fields, else the first static file's header.
export function sceneCenter() {
  const north = Number.parseFloat($("north").value);
  const east = Number.parseFloat($("east").value);
  if (Number.isFinite(north) && Number.isFinite(east)) return { north, east };
  const first = chosen.scene.find((f) => kindOf(f) === "static");
  return first && first.bytes.length >= kStaticHeaderLength ? headerCenter(first.bytes) : null;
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
export async function sceneMaps() {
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
/** What scnfit said of each file of the scene, by its name's bytes. */
export function setSceneOutcome(outcome) {
  sceneOutcome = outcome;
}
export function showScene() {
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
