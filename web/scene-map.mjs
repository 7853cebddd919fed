// One map of a scene: the maps scnplot draws of each file, in one frame,
// made one drawing under one title, one legend and one panel, without the
// page. Texts are the maps' bytes one character each, as the page reads them.

const escapeXml = (text) => text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);

// The drawing of a map: what lies inside its <g id="map" ...> element.
function drawingOf(svg) {
  const open = /<g id="map"[^>]*>\n/.exec(svg);
  const close = svg.lastIndexOf('</g>\n<g class="scale">');
  return open && close > open.index ? svg.slice(open.index + open[0].length, close) : null;
}

// The panel's lines of a map, each a <text> element.
const panelLines = (svg) => {
  const panel = /<g class="panel">\n([^]*?)<\/g>\n<\/svg>/.exec(svg);
  return panel ? panel[1].split("\n").filter((line) => line.startsWith("<text")) : [];
};

/**
 * The scene's one map: the first map's frame, scale and legend, every map's
 * drawing, one title, and one panel with each file's counts (named) and
 * every runway's row. Null where a map is no map of scnplot's.
 * @param {string[]} maps scnplot's maps of the files, drawn in one frame
 * @param {string[]} names the files' names, as the title and the panel give them (UTF-8 bytes, one character each)
 * @param {string} title the scene's title (the same)
 * @returns {string | null}
 */
export function sceneMap(maps, names, title) {
  if (maps.length === 1) return maps[0];
  const drawings = maps.map(drawingOf);
  if (drawings.some((d) => d === null)) return null;
  const first = maps[0];
  const head = first.slice(0, /<g id="map"[^>]*>\n/.exec(first).index + /<g id="map"[^>]*>\n/.exec(first)[0].length)
    .replace(/<text class="title"([^>]*)>[^<]*<\/text>/, (_, attributes) => `<text class="title"${attributes}>${escapeXml(title)}</text>`);
  const tail = first.slice(first.lastIndexOf('</g>\n<g class="scale">'), first.indexOf('<g class="panel">'));
  // The panel: each file's counts under its name, then every runway's row,
  // a line each as scnplot spaces them; the map grows to hold them.
  const firstLines = panelLines(first);
  const y0 = firstLines.length ? Number(/ y="([0-9.]+)"/.exec(firstLines[0])[1]) : 0;
  const rows = [];
  maps.forEach((svg, i) => {
    for (const line of panelLines(svg)) {
      if (line.startsWith('<text class="counts"')) rows.push(line.replace(/>([^<]*)<\/text>$/, (_, t) => `>${escapeXml(names[i])}: ${t}</text>`));
      else if (i === 0 || !line.startsWith('<text class="note"')) rows.push(line);  // the note is every map's
    }
  });
  const laid = rows.map((line, n) => line.replace(/ y="[0-9.]+"/, ` y="${(y0 + 16 * n).toFixed(2)}"`));
  const grow = 16 * Math.max(0, rows.length - firstLines.length);
  const sized = head.replace(/ height="([0-9.]+)" viewBox="0 0 ([0-9.]+) ([0-9.]+)"/,
                             (_, h, w, vh) => ` height="${Number(h) + grow}" viewBox="0 0 ${w} ${Number(vh) + grow}"`);
  return `${sized}${drawings.join("")}${tail}<g class="panel">\n${laid.join("\n")}\n</g>\n</svg>\n`;
}
