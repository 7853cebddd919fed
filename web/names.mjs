// The page's rules for names and words, without the page: how files pair
// up and what part each plays, an SVG text's entities, and a word as a
// POSIX shell takes it (the rule of scnfit's report, held to it by
// tests/web/api_test.mjs).
import { kDynamicKind, kindWord, kStaticKind } from "./scenery.mjs";

// The stem by which a static and a dynamic file pair up: before the first dot.
export const pairStem = (name) => name.split(".")[0].toLowerCase();
export const extension = (name) => (name.includes(".") ? name.slice(name.indexOf(".") + 1).toLowerCase() : "");

// A file's part on the page: by its extension, else by its kind word.
export function kindOf(file) {
  const ext = extension(file.name);
  if (ext === "sc1") return "static";
  if (ext === "dy1") return "dynamic";
  const kind = kindWord(file.bytes);
  return kind === kStaticKind ? "static" : kind === kDynamicKind ? "dynamic" : "unknown";
}

// The text of an SVG text element, its five entities undone.
export function decodeEntities(text) {
  const names = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
  return text.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => names[name]);
}

// A word a POSIX shell takes as it stands, or quoted so that it does.
export function shellWord(word) {
  if (/^[A-Za-z0-9_./@%+=:,-]+$/.test(word)) return word;
  return `'${word.replace(/'/g, "'\\''")}'`;
}
