// What the page must know of the scenery format and of scnturn's names, in
// one module without the page: the same rules as the program's, held to the
// native program by tests/web/api_test.mjs.

/**
 * The stem scnturn keeps of a name: before its first dot, at most 7 characters.
 * @param {string} name a file name, one character a byte
 * @returns {string}
 */
export function commandStem(name) {
  return name.split(".")[0].slice(0, 7);
}

/**
 * The related dynamic file that /D opens after a static file.
 * @param {string} name the static file's name
 * @returns {string}
 */
export function relatedDynamicName(name) {
  return `${commandStem(name)}.DY1`;
}

/**
 * The kind word at offset 2: 3 for static scenery, 2 for dynamic, anything
 * else refused; null for a file too short to hold it.
 * @param {Uint8Array} bytes
 * @returns {number | null}
 */
export function kindWord(bytes) {
  return bytes.length >= 4 ? bytes[2] | (bytes[3] << 8) : null;
}

/** The kind words. */
export const kStaticKind = 3;
export const kDynamicKind = 2;

/** A static file's header: 34 bytes, the boundary center's East at 26 and North at 30. */
export const kStaticHeaderLength = 34;
const kBoundaryEastOffset = 26;
const kBoundaryNorthOffset = 30;
/** A dynamic file's header: 12 bytes. */
export const kDynamicHeaderLength = 12;

/**
 * The boundary center of a static file's header, in internal units (FS units
 * x 65536): East at offset 26, North at 30, each a little-endian 32-bit word
 * plus the bias 0x40000000, modulo 2^32. Null when the header is too short.
 * @param {Uint8Array} bytes
 * @returns {{ north: number, east: number } | null}
 */
export function headerCenter(bytes) {
  if (bytes.length < kStaticHeaderLength) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const unbias = (offset) => (view.getUint32(offset, true) + 0x40000000) % 2 ** 32;
  return { east: unbias(kBoundaryEastOffset), north: unbias(kBoundaryNorthOffset) };
}

/**
 * A file name as the program takes it: its UTF-8 bytes, one character each.
 * @param {string} name a name as the browser or the system gives it
 * @returns {string}
 */
export function nameBytes(name) {
  return String.fromCharCode(...new TextEncoder().encode(name));
}

/**
 * A name the program wrote (its bytes, one character each) as a person and a
 * download read it: its UTF-8 letters, with "_" for each broken character
 * (a 7+3 cut that fell inside one); `whole` tells whether there was none.
 * @param {string} bytes
 * @returns {{ name: string, whole: boolean }}
 */
export function shownName(bytes) {
  const raw = Uint8Array.from(bytes, (c) => c.charCodeAt(0));
  try {
    return { name: new TextDecoder("utf-8", { fatal: true }).decode(raw), whole: true };
  } catch {
    return { name: new TextDecoder("utf-8").decode(raw).replace(/\uFFFD/g, "_"), whole: false };
  }
}
