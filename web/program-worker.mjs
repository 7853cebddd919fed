// The programs, run off the page's thread: each message is one run of the
// interface, answered with its result (its buffers handed over, not copied)
// or its error, and while a run writes its standard output, with how much of
// it there is so far.
import { loadPrograms, runScnfit, runScnplot, runScnturn } from "./scnturn-api.mjs";

const runs = { scnturn: runScnturn, scnplot: runScnplot, scnfit: runScnfit };

self.onmessage = async ({ data }) => {
  const { id } = data;
  try {
    if (data.load) {
      await loadPrograms();
      self.postMessage({ id, loaded: true });
      return;
    }
    const progress = (bytes) => self.postMessage({ id, progress: bytes });
    const result = await runs[data.program](data.args, data.files, { progress });
    const buffers = new Set([result.stdout.buffer, ...Object.values(result.files).map((f) => f.buffer)]);
    self.postMessage({ id, result }, [...buffers]);
  } catch (error) {
    self.postMessage({ id, error: { name: error && error.name, message: String(error && error.message) } });
  }
};
