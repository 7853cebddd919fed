// The programs' compiled code, built into the page that is one file, so
// that it opens from disk, where a browser fetches nothing.
import scnplot from "./scnplot.wasm";
import scnturn from "./scnturn.wasm";

const code = { scnturn, scnplot };

/**
 * The bytes of a program's WebAssembly code.
 * @param {string} program "scnturn" or "scnplot"
 * @returns {Promise<BufferSource>}
 */
export async function programCode(program) {
  return code[program];
}
