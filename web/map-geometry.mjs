// What a map drawn by scnplot says of itself, read in one place: where it
// puts FS units, its drawing box, its size and every point it draws; and
// the page's arithmetic over maps (frames, pixels, a picture's placement),
// without the page.

/**
 * The map's numbers: x = x0 + ppf E, y = y0 - ppf N in its pixels; the
 * drawing box inside its margin; its size; and each point it draws, with its
 * object's type. Null for text that is no map of scnplot's.
 * @param {string} svg the map's text (its head is enough for all but the points)
 * @returns {{x0: number, y0: number, ppf: number, box: number[], width: number, height: number, points: object[]} | null}
 */
export function mapGeometry(svg) {
  const frame = /data-x0="([-0-9.]+)" data-y0="([-0-9.]+)" data-pixels-per-fs="([-0-9.]+)" data-drawing-box="([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)"/.exec(svg);
  const size = mapSize(svg);
  if (!frame || !size) return null;
  const points = [];
  let type = "";
  const pattern = /<g class="object ([a-z-]+)">|<g class="point ([a-z-]+)[^"]*" data-code="([0-9A-F]{2})" data-before="([-0-9.]+),([-0-9.]+)" data-after="([-0-9.]+),([-0-9.]+)"/g;
  for (const m of svg.matchAll(pattern)) {
    if (m[1]) {
      type = m[1];
      continue;
    }
    points.push({ type, kind: m[2], code: m[3], before: [Number(m[4]), Number(m[5])], after: [Number(m[6]), Number(m[7])] });
  }
  return { x0: Number(frame[1]), y0: Number(frame[2]), ppf: Number(frame[3]), box: frame.slice(4, 8).map(Number),
           width: size[0], height: size[1], points };
}

/**
 * The map's size in its pixels, [width, height], from its viewBox; null for
 * text that has none.
 * @param {string} svg
 * @returns {number[] | null}
 */
export function mapSize(svg) {
  const size = /viewBox="0 0 ([0-9.]+) ([0-9.]+)"/.exec(svg);
  return size ? [Number(size[1]), Number(size[2])] : null;
}

/** FS units [E, N] to the map's pixels. */
export const toPixels = (g, [east, north]) => [g.x0 + g.ppf * east, g.y0 - g.ppf * north];
/** The map's pixels to FS units [E, N]. */
export const toFs = (g, [x, y]) => [(x - g.x0) / g.ppf, (g.y0 - y) / g.ppf];

/**
 * The FS units each map's drawing box covers, all of them together: the frame
 * "south,west,north,east" that scnplot's --frame takes, or null for none.
 * @param {object[]} geometries from mapGeometry
 * @returns {string | null}
 */
export function frameOfMaps(geometries) {
  let south = Infinity, west = Infinity, north = -Infinity, east = -Infinity;
  for (const g of geometries) {
    const [x, y, width, height] = g.box;
    [west, north] = [Math.min(west, toFs(g, [x, y])[0]), Math.max(north, toFs(g, [x, y])[1])];
    [east, south] = [Math.max(east, toFs(g, [x + width, y + height])[0]), Math.min(south, toFs(g, [x + width, y + height])[1])];
  }
  return Number.isFinite(south) ? `${south},${west},${north},${east}` : null;
}

/**
 * The similarity z -> a z + b (as complex numbers) that carries the picture's
 * pixels p1, p2 onto the map's pixels w1, w2: a turns and scales, b moves.
 * Null when the picture's two points are one.
 */
export function similarity([p1, p2], [w1, w2]) {
  const dz = [p2[0] - p1[0], p2[1] - p1[1]];
  const dw = [w2[0] - w1[0], w2[1] - w1[1]];
  const d = dz[0] * dz[0] + dz[1] * dz[1];
  if (d === 0) return null;
  const a = [(dw[0] * dz[0] + dw[1] * dz[1]) / d, (dw[1] * dz[0] - dw[0] * dz[1]) / d];
  const b = [w1[0] - (a[0] * p1[0] - a[1] * p1[1]), w1[1] - (a[0] * p1[1] + a[1] * p1[0])];
  return { a, b };
}
