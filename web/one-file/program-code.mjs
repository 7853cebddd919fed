// The programs' compiled code, built into the page that is one file, so
// that it opens from disk, where a browser fetches nothing.
import scnfit from "./scnfit.wasm";
import scnplot from "./scnplot.wasm";
import scnturn from "./scnturn.wasm";

const code = { scnturn, scnplot, scnfit };

/**
 * The bytes of a program's WebAssembly code.
 * @param {string} program "scnturn", "scnplot" or "scnfit"
 * @returns {Promise<BufferSource>}
 */
export async function programCode(program) {
  return code[program];
}
