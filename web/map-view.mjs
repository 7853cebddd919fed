// The map's box: a layer that zooms and pans (wheel, drag, keys, buttons),
// holding the sheet, the map's own rectangle fitted into the box, under which
// a picture lies and over which the wanted lines are drawn.
const $ = (id) => document.getElementById(id);

// The map's zoom and pan: a scale about the map box's top left corner and a
// shift, kept while the map is drawn again.
const view = { scale: 1, x: 0, y: 0 };

export function applyView() {
  const layer = $("map-layer");
  if (layer) layer.style.transform = `translate(${view.x}px, ${view.y}px) scale(${view.scale})`;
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

export function wireMapView(onClick) {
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
