// Where the interface finds the programs' compiled code: the .wasm file
// beside it, read from disk in Node and fetched in the browser. The page
// built into one file puts its own module of this name in its place, with
// the code inside.

/**
 * The bytes of a program's WebAssembly code.
 * @param {string} program "scnturn", "scnplot" or "scnfit"
 * @returns {Promise<BufferSource>}
 */
export async function programCode(program) {
  const url = new URL(`${program}.wasm`, import.meta.url);
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}
