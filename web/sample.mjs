// The sample airfield, from the site's examples folder. The page built into
// one file puts its own module of this name in its place, with the files
// inside.

/**
 * The sample pair, static file first.
 * @returns {Promise<{name: string, bytes: Uint8Array}[]>}
 */
export function sampleFiles() {
  return Promise.all(["AIRPORT.SC1", "AIRPORT.DY1"].map(async (name) => {
    const response = await fetch(`examples/${name}`);
    if (!response.ok) throw new Error(`cannot load the sample ${name}: ${response.status}`);
    return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
  }));
}
