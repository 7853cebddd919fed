// The sample airfield, built into the page that is one file.
import dynamicFile from "./examples/AIRPORT.DY1";
import staticFile from "./examples/AIRPORT.SC1";

/**
 * The sample pair, static file first.
 * @returns {Promise<{name: string, bytes: Uint8Array}[]>}
 */
export async function sampleFiles() {
  return [{ name: "AIRPORT.SC1", bytes: staticFile }, { name: "AIRPORT.DY1", bytes: dynamicFile }];
}
