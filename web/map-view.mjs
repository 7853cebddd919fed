// The map's box: a layer that zooms and pans (wheel, drag, keys, buttons),
// holding the sheet, the map's own rectangle fitted into the box, under which
// a picture lies and over which the wanted lines are drawn.
import { clearOfOthers, kLeastTextPx, labelSize } from "./map-text.mjs";

const $ = (id) => document.getElementById(id);

// The map's zoom and pan: a scale about the map box's top left corner and a
// shift, kept while the map is drawn again.
const view = { scale: 1, x: 0, y: 0 };

export function applyView() {
  const layer = $("map-layer");
  if (layer) layer.style.transform = `translate(${view.x}px, ${view.y}px) scale(${view.scale})`;
  drawLabels();
}

// ---- The map's text -----------------------------------------------------------------

// The text of the map on show (from splitMap) and its size in its pixels.
let mapText = null;
const utf8 = (bytes) => new TextDecoder().decode(Uint8Array.from(bytes, (c) => c.charCodeAt(0)));
const svgNs = "http://www.w3.org/2000/svg";

/**
 * The map's title above it and its key (legend and counts) under it, as the
 * page's own text, and its labels over it at a size one can read.
 * @param {object} text splitMap's parts
 * @param {number[]} size the map's [width, height] in its pixels
 */
export function showMapText(text, size) {
  mapText = { ...text, size };
  $("map-title").textContent = [text.title, text.subtitle].filter((t) => t).map(utf8).join(". ");
  const legend = $("map-legend");
  legend.replaceChildren();
  for (const item of text.legend) {
    const entry = document.createElement("li");
    const swatch = document.createElementNS(svgNs, "svg");
    // The item's shapes stand left of its words, as scnplot draws them.
    Object.entries({ viewBox: `${item.x - 18} ${item.y - 12} 16 16`, width: 16, height: 16, "aria-hidden": "true" })
      .forEach(([k, v]) => swatch.setAttribute(k, v));
    swatch.innerHTML = item.shapes;
    entry.append(swatch, ` ${utf8(item.text)}`);
    legend.append(entry);
  }
  $("map-counts").replaceChildren(...text.panel.map((line) => {
    const p = document.createElement("p");
    p.textContent = utf8(line.text);
    return p;
  }));
  $("map-key").hidden = text.legend.length === 0 && text.panel.length === 0;
  drawLabels();
}

/** Takes the map's text away with its map. */
export function clearMapText() {
  mapText = null;
  $("map-title").textContent = "";
  $("map-key").hidden = true;
}

let drawnText = null;

/**
 * A drawing over the map, in its pixels: the sheet's SVG of class `name`,
 * made where there is none, its contents left as they are; null without a map.
 * @param {string} name
 * @param {number[]} size the map's [width, height]
 * @returns {SVGSVGElement | null}
 */
export function sheetOverlay(name, [width, height]) {
  const sheet = $("map-sheet");
  if (!sheet) return null;
  let svg = sheet.querySelector(`svg.${name}`);
  if (!svg) {
    svg = document.createElementNS(svgNs, "svg");
    svg.setAttribute("class", name);
    sheet.append(svg);
  }
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  return svg;
}

// The labels over the map, each at least kLeastTextPx on screen at the
// present zoom; one that would overlap another waits until one zooms in.
function drawLabels() {
  const svg = mapText && sheetOverlay("map-labels", mapText.size);
  if (!svg) return;
  const scale = ($("map-sheet").offsetWidth / mapText.size[0]) * view.scale;
  // A pan leaves them as they are.
  if (svg.dataset.drawnFor === `${scale}` && drawnText === mapText) return;
  svg.dataset.drawnFor = `${scale}`;
  drawnText = mapText;
  const size = labelSize(scale);
  svg.replaceChildren();
  const texts = mapText.labels.map((label) => {
    const text = document.createElementNS(svgNs, "text");
    Object.entries({ x: label.x, y: label.y, "font-size": size.toFixed(2), class: label.kind })
      .forEach(([k, v]) => text.setAttribute(k, v));
    if (label.bold) text.setAttribute("font-weight", "bold");
    text.textContent = utf8(label.text);
    svg.append(text);
    return text;
  });
  // Each as the browser sets it, with a margin; the scale's always shown.
  const margin = 1 / scale;
  const boxes = texts.map((t) => {
    const b = t.getBBox();
    return { x: b.x - margin, y: b.y - margin, width: b.width + 2 * margin, height: b.height + 2 * margin };
  });
  const clear = clearOfOthers(boxes);
  texts.forEach((t, i) => {
    if (!clear[i] && mapText.labels[i].kind !== "scale") t.remove();
  });
  svg.dataset.leastPx = String(kLeastTextPx);
}

// The map's layer: the whole box, zoomed and panned; in it the sheet, the
// map's own rectangle, holding the picture under the map, the map, and the
// lines of what is wanted over it, all in the map's pixels.
export function mapSheet() {
  let layer = $("map-layer");
  if (!layer) {
    layer = document.createElement("div");
    layer.id = "map-layer";
    const sheet = document.createElement("div");
    sheet.id = "map-sheet";
    layer.append(sheet);
    $("map").replaceChildren(layer);
  }
  return $("map-sheet");
}

// The sheet fitted into the box at the map's proportions, as an image's
// "contain" would fit it.
export function fitSheet(width, height) {
  const sheet = mapSheet();
  const box = $("map").getBoundingClientRect();
  const scale = Math.min(box.width / width, box.height / height);
  Object.assign(sheet.style, { width: `${width * scale}px`, height: `${height * scale}px`,
                               left: `${(box.width - width * scale) / 2}px`,
                               top: `${(box.height - height * scale) / 2}px` });
}

// Zooms by `factor` about the point (px, py) of the map box.
function zoomAt(factor, px, py) {
  const scale = Math.min(40, Math.max(1, view.scale * factor));
  view.x = px - (px - view.x) * (scale / view.scale);
  view.y = py - (py - view.y) * (scale / view.scale);
  view.scale = scale;
  if (scale === 1) view.x = view.y = 0;
  applyView();
}

function zoomAtCenter(factor) {
  const box = $("map").getBoundingClientRect();
  zoomAt(factor, box.width / 2, box.height / 2);
}

function pan(dx, dy) {
  if (view.scale === 1) return;
  view.x += dx;
  view.y += dy;
  applyView();
}

/**
 * Wires the map's box: `onClick(event)` hears a click that did not drag,
 * `onKey(event)` each key first (true where it took the key: the Align
 * panel picking with the keyboard).
 */
export function wireMapView(onClick, onKey = () => false) {
  const map = $("map");
  map.addEventListener("wheel", (e) => {
    e.preventDefault();
    const box = map.getBoundingClientRect();
    zoomAt(e.deltaY < 0 ? 1.25 : 0.8, e.clientX - box.left, e.clientY - box.top);
  }, { passive: false });
  let drag = null;
  let moved = 0;
  map.addEventListener("pointerdown", (e) => {
    drag = { x: e.clientX, y: e.clientY };
    moved = 0;
    map.setPointerCapture(e.pointerId);
  });
  map.addEventListener("pointermove", (e) => {
    if (!drag) return;
    moved += Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y);
    pan(e.clientX - drag.x, e.clientY - drag.y);
    drag = { x: e.clientX, y: e.clientY };
  });
  // A click that did not drag: the Align panel may be picking a point.
  map.addEventListener("click", (e) => {
    if (moved < 4) onClick(e);
  });
  const stop = () => {
    drag = null;
  };
  map.addEventListener("pointerup", stop);
  map.addEventListener("pointercancel", stop);
  map.addEventListener("keydown", (e) => {
    if (onKey(e)) {
      e.preventDefault();
      return;
    }
    const keys = { "+": () => zoomAtCenter(1.25), "=": () => zoomAtCenter(1.25), "-": () => zoomAtCenter(0.8),
                   "0": () => zoomAtCenter(0), ArrowLeft: () => pan(40, 0), ArrowRight: () => pan(-40, 0),
                   ArrowUp: () => pan(0, 40), ArrowDown: () => pan(0, -40) };
    if (!keys[e.key]) return;
    e.preventDefault();
    keys[e.key]();
  });
  $("zoom-in").addEventListener("click", () => zoomAtCenter(1.25));
  $("zoom-out").addEventListener("click", () => zoomAtCenter(0.8));
  $("zoom-fit").addEventListener("click", () => zoomAtCenter(0));
}
