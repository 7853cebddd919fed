// Where the page's worker comes from: the served site starts it from its
// module beside this one. The page built into one file puts its own module
// of this name in its place, with the worker's code inside.

/** @returns {{url: URL|string, options: WorkerOptions}} */
export function workerSource() {
  return { url: new URL("./program-worker.mjs", import.meta.url), options: { type: "module" } };
}
