// Bytes and text, one character a byte: how the interface gives standard
// error, and how a caller reads standard output or a listing byte for byte.

/**
 * Bytes as text, one character a byte (character codes 0 to 255): how
 * standard error is given, and how a caller reads standard output or a
 * listing byte for byte. Part of the interface: the inverse of how arguments
 * are taken.
 * @param {Uint8Array} bytes
 * @returns {string}
 */
export function latin1(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(i + 8192, bytes.length)));
  }
  return text;
}

