// The command line panel: the angle, the center and the switches, as
// scnturn's command line and as scnfit's options, and the command shown.
import { kindOf, shellWord } from "./names.mjs";
import { chosen } from "./page-state.mjs";
import { kInternalPerFs, listedPositionText } from "./quantities.mjs";
import { sceneArgs, sceneFiles } from "./scene-panel.mjs";
import { nameBytes, relatedDynamicName } from "./scenery.mjs";

const $ = (id) => document.getElementById(id);

export function exclusions() {
  return [...document.querySelectorAll("#exclusions input:checked")].map((box) => box.value).join("");
}

// The arguments as the command line would have them; /T only for scnturn.
// The file's name goes to the program as its UTF-8 bytes; shown, as it reads.
export function commandArgs(withListing, shown = false) {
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
export function runFiles() {
  const name = nameBytes(chosen.main.name);
  const files = { [name]: chosen.main.bytes };
  if (chosen.dynamic && kindOf(chosen.main) === "static") files[relatedDynamicName(name)] = chosen.dynamic.bytes;
  return files;
}

export function showCommand() {
  if (chosen.scene) {
    $("command").textContent = ["scnfit", ...sceneArgs(), ...chosen.scene.map((f) => f.name)].map(shellWord).join(" ");
    return;
  }
  $("command").textContent = chosen.main ? ["scnturn", ...commandArgs(true, true)].map(shellWord).join(" ") : "";
}

// scnfit's center: the typed /N and /E, in FS units, or the header's.
export function fitCenterArgs() {
  const north = Number.parseFloat($("north").value);
  const east = Number.parseFloat($("east").value);
  return Number.isFinite(north) && Number.isFinite(east) ? [`--center=${north / kInternalPerFs},${east / kInternalPerFs}`] : [];
}

export function fitSwitchArgs() {
  const args = [];
  if ($("radius").value !== "") args.push(`--radius=${$("radius").value}`);
  if (exclusions() !== "") args.push(`--exclude=${exclusions()}`);
  return args;
}

// The files scnfit turns: those of the command line, the dynamic one with /D.
export function fitFiles() {
  if (chosen.scene) return sceneFiles();
  if (!chosen.main) return null;
  const files = runFiles();
  if (!$("dynamic").checked) {
    for (const name of Object.keys(files)) if (name !== nameBytes(chosen.main.name)) delete files[name];
  }
  return files;
}

// The typed center in FS units, as the program reads a number's leading part.
export function showTypedCenter() {
  const parts = [["N", $("north").value], ["E", $("east").value]]
    .filter(([, text]) => text !== "")
    .map(([axis, text]) => {
      const value = Number.parseFloat(text);
      return `${axis} ${Number.isFinite(value) ? listedPositionText(value) : "?"}`;
    });
  $("typed-center").textContent = parts.length ? `Typed: ${parts.join(", ")} FS units.` : "";
}

export function setSliderFromAngle() {
  const value = Number.parseFloat($("angle").value);
  if (Number.isFinite(value)) $("angle-slider").value = String(Math.max(-360, Math.min(360, value)));
}
