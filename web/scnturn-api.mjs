// scnturn, scnplot and scnfit in WebAssembly, for the page and for Node (18
// and later): the same command lines, the same bytes.
//
//   import { runScnturn, runScnplot } from "./scnturn-api.mjs";
//   const { status, stdout, stderr, files } =
//     await runScnturn(["AIRPORT.SC1", "30", "/D"], { "AIRPORT.SC1": bytes, "AIRPORT.DY1": dy1 });
//
// `args` is the argument list without the program's name; each character
// code from 0 to 255 is one byte of it, as a command line's bytes are. `files`
// maps names, or "/"-separated relative paths, to Uint8Array contents: the
// folder the run works in. The result holds the exit code, standard output's
// exact bytes, standard error as text (one character per byte) and every file
// the run wrote or replaced, keyed the same way.
//
// Every call is a run of its own: a new instance of the program, with its own
// memory and its own files, which nothing outlives but the result. The
// program's exit is caught; nothing here ends the host.
import { latin1 } from "./bytes.mjs";
import { programCode } from "./program-code.mjs";
import createScnfit from "./scnfit.mjs";
import createScnplot from "./scnplot.mjs";
import createScnturn from "./scnturn.mjs";

const programs = {
  scnturn: { name: "scnturn", create: createScnturn, compiled: null },
  scnplot: { name: "scnplot", create: createScnplot, compiled: null },
  scnfit: { name: "scnfit", create: createScnfit, compiled: null },
};

// The folder of the run, in the instance's own file system.
const kRunFolder = "/scenery";
// A run that ends the way an abort ends a process.
const kCrashStatus = 134;

/**
 * What a run gives back.
 * @typedef {object} RunResult
 * @property {number} status the exit code (134 for a run that ended abnormally)
 * @property {Uint8Array} stdout standard output's exact bytes
 * @property {string} stderr standard error, one character a byte
 * @property {Object<string, Uint8Array>} files every file the run wrote or replaced, by its "/"-separated path
 */

/**
 * Runs scnturn in a fresh instance of its own.
 * @param {string[]} args the arguments without the program's name; each character code 0 to 255 is one byte
 * @param {Object<string, Uint8Array>} [files] the run's folder: names, or "/"-separated relative paths, to contents; a name's characters are its bytes, as an argument's are
 * @param {{progress?: function(number): void}} [options] `progress(bytes)` is called, from inside the run, each time standard output has grown by another MiB (a worker can post it on while the run goes)
 * @returns {Promise<RunResult>} rejects with a TypeError, before anything runs, for arguments or files it cannot take
 */
export function runScnturn(args, files = {}, options = {}) {
  return run(programs.scnturn, "scnturn", args, files, options);
}

/**
 * Runs scnplot as runScnturn runs scnturn: the map is its standard output.
 * @param {string[]} args
 * @param {Object<string, Uint8Array>} [files]
 * @param {{progress?: function(number): void}} [options]
 * @returns {Promise<RunResult>}
 */
export function runScnplot(args, files = {}, options = {}) {
  return run(programs.scnplot, "scnplot", args, files, options);
}

/**
 * Runs scnfit as runScnturn runs scnturn: its report is the standard output
 * (with --json one JSON object), and with --apply `files` holds the turned
 * files. --out, --svg and --save-constraints name a place inside the run's folder (a relative
 * path with no "..", at most 255 characters and 16 folders; --svg=- is
 * standard output), so that every file the run writes comes back in `files`;
 * any other place rejects the call with a TypeError before anything runs.
 * @param {string[]} args
 * @param {Object<string, Uint8Array>} [files]
 * @param {{progress?: function(number): void}} [options]
 * @returns {Promise<RunResult>}
 */
export function runScnfit(args, files = {}, options = {}) {
  return run(programs.scnfit, "scnfit", args, files, options, checkScnfitWrites);
}

/**
 * Compiles the three programs ahead of the first run; each run instantiates the
 * compiled module anew, which holds code only, never a run's state.
 * @returns {Promise<WebAssembly.Module[]>}
 */
export function loadPrograms() {
  return Promise.all(Object.values(programs).map(compiled));
}

function compiled(program) {
  if (!program.compiled) {
    program.compiled = programCode(program.name).then((bytes) => WebAssembly.compile(bytes));
    program.compiled.catch(() => {
      program.compiled = null;  // a failed load is tried again by the next call
    });
  }
  return program.compiled;
}

// The argument bytes, checked before anything runs.
function argumentBytes(args) {
  if (!Array.isArray(args)) throw new TypeError("args must be an array of strings");
  return args.map((arg, n) => {
    if (typeof arg !== "string") throw new TypeError(`args[${n}] is not a string`);
    const bytes = new Uint8Array(arg.length);
    for (let i = 0; i < arg.length; ++i) {
      const code = arg.charCodeAt(i);
      if (code === 0) {
        // The program would read the argument only up to it.
        throw new TypeError(`args[${n}] holds the character U+0000, which ends an argument`);
      }
      if (code > 255) {
        throw new TypeError(`args[${n}] has the character U+${code.toString(16).toUpperCase().padStart(4, "0")}, ` +
                            "beyond the codes 0 to 255 that a byte holds");
      }
      bytes[i] = code;
    }
    return bytes;
  });
}

// The most a path may hold, far past what the program's 79-character
// arguments can reach: the runtime's file system takes time that grows
// with the cube of a path's depth.
const kPathBytes = 255;
const kPathFolders = 16;

// A name as the runtime's file system holds it. That file system reads the
// program's names as UTF-8 and would lose a byte that is no part of a UTF-8
// character, so the program's platform layer hands it each byte 0x80 to 0xFF,
// and '%' itself, as "%HH"; the files are laid out and read back the same way.
function systemName(name) {
  return name.replace(/[%\x80-\xff]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`);
}
function programName(listed) {
  return listed.replace(/%([0-9A-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
}

// Where scnfit's --out, --svg and --save-constraints would write, checked before anything runs:
// inside the run's folder, which is all that comes back, and no deeper than
// its files may lie. After "--" every argument is a path to read.
function checkScnfitWrites(args) {
  for (const [n, arg] of args.entries()) {
    if (arg === "--") return;
    const option = /^--(out|svg|save-constraints)=([^]+)$/.exec(arg);
    if (!option || (option[1] === "svg" && option[2] === "-")) continue;
    const place = option[2];
    const parts = place.split("/");
    if (place.startsWith("/") || parts.includes("..")) {
      throw new TypeError(`args[${n}] ${JSON.stringify(arg.slice(0, 60))} writes outside the run's folder: ` +
                          "give a relative path without \"..\"");
    }
    if (place.length > kPathBytes || parts.length - 1 > kPathFolders) {
      throw new TypeError(`args[${n}] ${JSON.stringify(arg.slice(0, 60))}... is longer than ${kPathBytes} characters ` +
                          `or ${kPathFolders} folders`);
    }
  }
}

// The run's files as [path, contents] pairs, checked before anything runs.
// A path is relative and "/"-separated, and each of its characters is one
// byte (codes 1 to 255), as an argument's are; it holds at most 255 bytes
// and 16 folders; no part of it is empty, "." or "..", nor a name that plain
// objects already hold ("constructor", "hasOwnProperty", ...), which the
// runtime's file system, keeping names in such objects, cannot.
function fileEntries(files) {
  const prototype = files === null || typeof files !== "object" ? undefined : Object.getPrototypeOf(files);
  if (prototype !== Object.prototype && prototype !== null) {
    throw new TypeError("files must be a plain object of names and Uint8Array contents");
  }
  const paths = new Set(Object.keys(files));
  return Object.entries(files).map(([path, contents]) => {
    if (!/^[\x01-\xff]+$/.test(path)) {
      throw new TypeError(`file name ${JSON.stringify(path)} has a character beyond the codes 1 to 255 that a byte of a name holds`);
    }
    const parts = path.split("/");
    if (parts.some((part) => part === "" || part === "." || part === "..")) {
      throw new TypeError(`file name ${JSON.stringify(path)} is not a relative path of names`);
    }
    if (path.length > kPathBytes || parts.length - 1 > kPathFolders) {
      throw new TypeError(`file name ${JSON.stringify(path.slice(0, 40))}... is longer than ${kPathBytes} characters ` +
                          `or ${kPathFolders} folders`);
    }
    const held = parts.find((part) => systemName(part) in Object.prototype);
    if (held !== undefined) {
      throw new TypeError(`file name ${JSON.stringify(path)}: "${held}" is a name the runtime's file system cannot hold`);
    }
    for (let i = 1; i < parts.length; ++i) {
      const folder = parts.slice(0, i).join("/");
      if (paths.has(folder)) throw new TypeError(`file name ${JSON.stringify(folder)} is also the folder of ${JSON.stringify(path)}`);
    }
    if (!(contents instanceof Uint8Array)) throw new TypeError(`files[${JSON.stringify(path)}] is not a Uint8Array`);
    return [path, contents];
  });
}

// Bytes written to a stream, one at a time, as the runtime hands them over.
class ByteSink {
  constructor() {
    this.bytes = new Uint8Array(4096);
    this.length = 0;
  }
  push(byte) {
    if (this.length === this.bytes.length) {
      const larger = new Uint8Array(this.bytes.length * 2);
      larger.set(this.bytes);
      this.bytes = larger;
    }
    this.bytes[this.length++] = byte & 0xff;
  }
  result() {
    return this.bytes.slice(0, this.length);
  }
  text() {
    return latin1(this.bytes.subarray(0, this.length));
  }
}

export { latin1 };

// The memory a run starts with, in WebAssembly pages of 64 KiB, and the most
// it may grow to. Each run gets a memory of its own, all zeros, as a new
// instance would; one that a run left at its first size is zeroed and kept
// for a later run, since making a memory costs more than the run itself.
const kMemoryPages = 32;
const kMemoryMostPages = 32768;
const spareMemories = [];
let memoriesInRuns = 0;
let mostMemoriesHeld = 0;

/**
 * How many memories the interface holds, those of the runs going and those
 * kept for later runs: now, and the most at any one time since it loaded.
 * Never more than the four runs that go at once, however many are started.
 * @returns {{now: number, most: number}}
 */
export function memoriesHeld() {
  return { now: memoriesInRuns + spareMemories.length, most: mostMemoriesHeld };
}

function freshMemory() {
  const memory = spareMemories.pop() || new WebAssembly.Memory({ initial: kMemoryPages, maximum: kMemoryMostPages });
  ++memoriesInRuns;
  mostMemoriesHeld = Math.max(mostMemoriesHeld, memoriesInRuns + spareMemories.length);
  return memory;
}

// A run's memory, kept where `spare` and it allow, dropped otherwise.
function releaseMemory(memory, spare) {
  --memoriesInRuns;
  if (spare) spareMemory(memory);
}

function spareMemory(memory) {
  if (memory.buffer.byteLength !== kMemoryPages * 65536 || spareMemories.length >= kRunsAtOnce) return;
  new Uint8Array(memory.buffer).fill(0);
  spareMemories.push(memory);
}

// Runs at once, at most. A run's work is one call into the instance, which
// holds the thread, so more at once would only hold more instances' memory
// (a caller may start thousands together).
const kRunsAtOnce = 4;
let runsGoing = 0;
const runsWaiting = [];

async function run(program, name, args, files, options, checkWrites = () => {}) {
  const argv = argumentBytes(args);
  checkWrites(args);
  const entries = fileEntries(files);
  const progress = options && typeof options.progress === "function" ? options.progress : null;
  if (runsGoing < kRunsAtOnce) {
    ++runsGoing;
  } else {
    await new Promise((resolve) => runsWaiting.push(resolve));  // handed the slot of a run that ended
  }
  try {
    return await runOnce(program, name, argv, entries, progress);
  } finally {
    const next = runsWaiting.shift();
    if (next) next();
    else --runsGoing;
  }
}

async function runOnce(program, name, argv, entries, progress) {
  const module = await compiled(program);
  const memory = freshMemory();
  let spare = false;
  try {
    const { result, returned } = await runIn(memory, module, program, name, argv, entries, progress);
    spare = returned;  // never the memory of a run that ended abnormally
    return result;
  } finally {
    releaseMemory(memory, spare);
  }
}

// One run in `memory`; `returned` tells whether main returned.
async function runIn(memory, module, program, name, argv, entries, progress) {
  const stdout = new ByteSink();
  const toStdout = progress
    ? (byte) => {
        stdout.push(byte);
        if ((stdout.length & 0xfffff) === 0) progress(stdout.length);
      }
    : (byte) => stdout.push(byte);
  const stderr = new ByteSink();
  const instance = await new Promise((resolve, reject) => {
    program.create({
      noInitialRun: true,
      locateFile: (file) => file,  // never used: the code is handed over below
      thisProgram: name,
      wasmMemory: memory,
      instantiateWasm(imports, receive) {
        // At once where the host allows it: an instance made in the
        // background arrives when the host gets round to it, which under
        // load is many times the run's own time.
        let made;
        try {
          made = new WebAssembly.Instance(module, imports);
        } catch (error) {
          if (!(error instanceof RangeError)) throw error;
          WebAssembly.instantiate(module, imports).then(receive, reject);
          return {};
        }
        receive(made);
        return made.exports;
      },
      stdin: () => null,
      stdout: toStdout,
      stderr: (byte) => stderr.push(byte),
      print: () => {},
      printErr: () => {},
      quit: (status, thrown) => {
        throw thrown;
      },
    }).then(resolve, reject);
  });
  const FS = instance.FS;
  FS.mkdir(kRunFolder);
  FS.chdir(kRunFolder);
  const laidOut = new Map();  // path -> the node and the contents the run was given
  for (const [path, contents] of entries) {
    const system = systemName(path);
    const slash = system.lastIndexOf("/");
    if (slash > 0) FS.mkdirTree(`${kRunFolder}/${system.slice(0, slash)}`);
    FS.writeFile(system, contents);
    laidOut.set(path, { ino: FS.stat(system).ino, contents });
  }

  let status;
  let returned = false;
  try {
    status = instance._main(argv.length + 1, argumentVector(instance, [new TextEncoder().encode(name), ...argv]));
    instance._fflush(0);
    returned = true;
  } catch (thrown) {
    if (thrown && thrown.name === "ExitStatus") {
      status = thrown.status;
    } else {
      status = kCrashStatus;
      for (const byte of new TextEncoder().encode(`${name}: the run ended abnormally: ${thrown}\n`)) stderr.push(byte);
    }
  }

  const written = {};
  collectWritten(FS, kRunFolder, "", laidOut, written);
  return { result: { status, stdout: stdout.result(), stderr: stderr.text(), files: written }, returned };
}

// argv in the instance's memory: each argument's bytes and a terminating 0,
// then the array of pointers and a null pointer.
function argumentVector(instance, argv) {
  const pointers = argv.map((bytes) => {
    const at = instance._malloc(bytes.length + 1);
    instance.HEAPU8.set(bytes, at);
    instance.HEAPU8[at + bytes.length] = 0;
    return at;
  });
  const vector = instance._malloc(4 * (pointers.length + 1));
  const view = new DataView(instance.HEAPU8.buffer);
  pointers.forEach((at, i) => view.setUint32(vector + 4 * i, at, true));
  view.setUint32(vector + 4 * pointers.length, 0, true);
  return vector;
}

// Every regular file under the run's folder that the run made, replaced or
// wrote to: a path it was not given, one whose node is no longer the one laid
// out, or one whose contents changed.
function collectWritten(FS, folder, prefix, laidOut, written) {
  for (const entry of FS.readdir(folder)) {
    if (entry === "." || entry === "..") continue;
    const path = prefix + programName(entry);
    const full = `${folder}/${entry}`;
    const stat = FS.lstat(full);
    if (FS.isDir(stat.mode)) {
      collectWritten(FS, full, `${path}/`, laidOut, written);
    } else if (FS.isFile(stat.mode)) {
      const given = laidOut.get(path);
      const contents = FS.readFile(full);
      if (!given || given.ino !== stat.ino || !sameBytes(given.contents, contents)) written[path] = contents;
    }
  }
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  let i = 0;
  if (a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0) {
    const words = a.length >> 2;
    const wa = new Uint32Array(a.buffer, a.byteOffset, words);
    const wb = new Uint32Array(b.buffer, b.byteOffset, words);
    for (; i < words; ++i) {
      if (wa[i] !== wb[i]) return false;
    }
    i = words << 2;
  }
  for (; i < a.length; ++i) {
    if (a[i] !== b[i]) return false;
  }
  return true;
}
