// The map's text, taken out of its drawing so that the page shows it at a
// size one can read: the title and the key (legend and counts) as the
// page's own text beside the map, the labels over the map at a screen size
// whatever the zoom, those that would overlap held back until one zooms in.
// Without the page; the map's bytes one character each, as the page reads them.
import { decodeEntities } from "./names.mjs";

/** The least size of the map's text on screen, CSS pixels. */
export const kLeastTextPx = 11;

/**
 * The map without its text, and the text apart: the title and subtitle, the
 * legend's items (each its swatch's SVG and its words), the panel's lines,
 * and the labels (the scale's too) with where they stand.
 * @param {string} svg scnplot's map
 */
export function splitMap(svg) {
  const title = /<text class="title"[^>]*>([^<]*)<\/text>\n/.exec(svg);
  const subtitle = /<text x="[0-9.]+" y="[0-9.]+" fill="#555555">([^<]*)<\/text>\n/.exec(svg);
  const legend = /<g class="legend">(.*)<\/g>\n/.exec(svg);
  const panel = /<g class="panel">\n([^]*?)<\/g>\n/.exec(svg);
  const items = legend ? [...legend[1].matchAll(/<g class="legend-item" data-item="([^"]*)">(.*?)<text x="([-0-9.]+)" y="([-0-9.]+)">([^<]*)<\/text><\/g>/g)]
    .map((m) => ({ item: m[1], shapes: m[2], x: Number(m[3]), y: Number(m[4]), text: decodeEntities(m[5]) })) : [];
  const lines = panel ? [...panel[1].matchAll(/<text class="([a-z-]+)"[^>]*>([^<]*)<\/text>/g)]
    .map((m) => ({ kind: m[1], text: decodeEntities(m[2]) })) : [];
  const labels = [];
  let drawing = svg;
  for (const cut of [title, subtitle, legend, panel]) if (cut) drawing = drawing.replace(cut[0], "");
  drawing = drawing.replace(/<text class="(label [a-z-]+)" x="([-0-9.]+)" y="([-0-9.]+)" data-box="([-0-9.,]+)"([^>]*)>([^<]*)<\/text>\n?/g,
    (_, kind, x, y, box, rest, text) => {
      labels.push({ kind, x: Number(x), y: Number(y), box: box.split(",").map(Number), bold: /font-weight="bold"/.test(rest),
                    text: decodeEntities(text) });
      return "";
    });
  drawing = drawing.replace(/(<g class="scale">.*?)<text x="([-0-9.]+)" y="([-0-9.]+)">([^<]*)<\/text>/, (_, before, x, y, text) => {
    labels.push({ kind: "scale", x: Number(x), y: Number(y), box: null, bold: false, text: decodeEntities(text) });
    return before;
  });
  return { drawing, title: title ? decodeEntities(title[1]) : "", subtitle: subtitle ? decodeEntities(subtitle[1]) : "",
           legend: items, panel: lines, labels };
}

/**
 * The labels' size in the map's pixels at `scale` CSS pixels to the map's
 * pixel: at least kLeastTextPx on screen, and 12 of the map's pixels, as
 * scnplot draws them, where that is more.
 * @param {number} scale
 * @returns {number}
 */
export const labelSize = (scale) => Math.max(12, kLeastTextPx / scale);

/**
 * Which boxes stand clear of the ones before them: taken in order, one that
 * would overlap a box kept before it is held back.
 * @param {{x: number, y: number, width: number, height: number}[]} boxes
 * @returns {boolean[]}
 */
export function clearOfOthers(boxes) {
  const kept = [];
  return boxes.map((b) => {
    if (kept.some((k) => b.x < k.x + k.width && k.x < b.x + b.width && b.y < k.y + k.height && k.y < b.y + b.height)) {
      return false;
    }
    kept.push(b);
    return true;
  });
}
