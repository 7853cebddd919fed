// The page's numbers as scnfit's and scnturn's texts write them: the units,
// and one formatter for each kind of quantity. Held to the programs by
// tests/web/api_test.mjs.

/** Internal units to the FS unit, as the file keeps positions. */
export const kInternalPerFs = 65536;
/** Metres to the FS unit. */
export const kMetresPerFs = 256;

/** A position in FS units, as scnfit's report writes it: "21000.00000". */
export const positionText = (fs) => fs.toFixed(5);
/** A position in internal units, as the listing prints it in FS units: "21000.000". */
export const listedPositionText = (internal) => (internal / kInternalPerFs).toFixed(3);
/** A heading or a heading's error, degrees, as the report writes it: "156.562". */
export const headingText = (degrees) => degrees.toFixed(3);
/** A distance in FS units, as the report writes it: "0.00277". */
export const distanceText = (fs) => fs.toFixed(5);
/** Metres, as the report writes them: "0.7". */
export const metresText = (metres) => metres.toFixed(1);
/** A picture's pixel, whole. */
export const pixelText = (pixel) => pixel.toFixed(0);
/** A ratio without a unit (a redundancy, a standardized residual, a variance factor): "0.62". */
export const ratioText = (ratio) => ratio.toFixed(2);
/** A scale or its standard error, as the report writes it: "1.00012". */
export const scaleText = (scale) => scale.toFixed(5);
