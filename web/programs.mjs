// The page's programs, each run in a Web Worker so that the page answers
// while it goes: the interface's calls, with a run's progress reported and a
// run that can be cancelled. Runs go in lanes, a worker each, so that the
// map redrawn while the angle is dragged never waits behind a long listing:
// "map" (scnplot), "run" (the command line's run) and "fit" (scnfit's
// questions from the Align panel).
import { workerSource } from "./worker-url.mjs";

export { latin1 } from "./bytes.mjs";

/** A run stopped by cancelRun before it ended. */
export class Cancelled extends Error {
  constructor() {
    super("cancelled");
    this.name = "Cancelled";
  }
}

class Lane {
  constructor() {
    this.worker = null;
    this.loaded = null;
    this.pending = new Map();  // id -> { resolve, reject, progress }
    this.nextId = 1;
  }

  start() {
    if (this.worker) return;
    const { url, options } = workerSource();
    this.worker = new Worker(url, options);
    this.worker.onmessage = ({ data }) => this.answer(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(new Error(`the programs' worker failed: ${event.message || "it could not start"}`));
    };
    this.loaded = this.ask({ load: true });
  }

  answer(data) {
    const waiting = this.pending.get(data.id);
    if (!waiting) return;
    if (data.progress !== undefined) {
      if (waiting.progress) waiting.progress(data.progress);
      return;
    }
    this.pending.delete(data.id);
    if (data.error) {
      const error = data.error.name === "TypeError" ? new TypeError(data.error.message) : new Error(data.error.message);
      waiting.reject(error);
    } else {
      waiting.resolve(data.result);
    }
  }

  ask(message, progress = null) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, progress });
      this.worker.postMessage({ id, ...message });
    });
  }

  // Every run of the lane ends with `error`; the next run starts a new worker.
  fail(error) {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const w of waiting) w.reject(error);
  }

  async run(program, args, files, progress) {
    this.start();
    await this.loaded;
    return this.ask({ program, args, files }, progress);
  }
}

const lanes = { map: new Lane(), run: new Lane(), fit: new Lane() };
const laneOf = { scnplot: "map", scnturn: "run", scnfit: "fit" };

function runIn(program, args, files, options = {}) {
  return lanes[options.lane || laneOf[program]].run(program, args, files, options.progress || null);
}

/**
 * The interface's runs, off the page's thread. `options.lane` picks the
 * worker ("map", "run" or "fit"; by default the program's own), and
 * `options.progress(bytes)` hears how much standard output there is so far.
 */
export const runScnturn = (args, files = {}, options = {}) => runIn("scnturn", args, files, options);
export const runScnplot = (args, files = {}, options = {}) => runIn("scnplot", args, files, options);
export const runScnfit = (args, files = {}, options = {}) => runIn("scnfit", args, files, options);

/** Starts every lane's worker and compiles the programs in each. */
export async function loadPrograms() {
  for (const lane of Object.values(lanes)) lane.start();
  await Promise.all(Object.values(lanes).map((lane) => lane.loaded));
}

/** Ends the runs of a lane at once: they reject with Cancelled. */
export function cancelRun(lane = "run") {
  lanes[lane].fail(new Cancelled());
}
