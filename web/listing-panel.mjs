// The listing panel: the run's listing shown (its ends, when it is too long
// to hold), a find box that steps through its matches, and the record
// counts that end it.
import { latin1 } from "./bytes.mjs";

const $ = (id) => document.getElementById(id);

// The most of a listing the page shows: its first and last parts, the whole
// to download. A full file's listing with /T can run to hundreds of megabytes,
// more than a page can hold as text.
export const kListingShown = 4 << 20;
const kListingPart = 1 << 20;

export function shownListing(stdout) {
  if (stdout.length <= kListingShown) return latin1(stdout);
  const left = stdout.length - 2 * kListingPart;
  return `${latin1(stdout.subarray(0, kListingPart))}\n\n... ${left} bytes of the listing left out here: ` +
         `the whole listing is among the downloads ...\n\n${latin1(stdout.subarray(stdout.length - kListingPart))}`;
}

let listingText = "";
let matches = [];
let current = -1;

export function showListing(text) {
  listingText = text;
  findMatches(false);
}

function findMatches(scroll) {
  const query = $("find").value.toLowerCase();
  matches = [];
  if (query !== "") {
    const haystack = listingText.toLowerCase();
    for (let at = haystack.indexOf(query); at >= 0 && matches.length < 100000; at = haystack.indexOf(query, at + query.length)) {
      matches.push(at);
    }
  }
  current = matches.length ? 0 : -1;
  renderListing(scroll);
}

function renderListing(scroll) {
  const output = $("output");
  const query = $("find").value;
  if (current < 0) {
    output.textContent = listingText;
    $("find-count").textContent = query === "" ? "" : "no match";
    return;
  }
  const at = matches[current];
  const mark = document.createElement("mark");
  mark.textContent = listingText.slice(at, at + query.length);
  output.replaceChildren(listingText.slice(0, at), mark, listingText.slice(at + query.length));
  $("find-count").textContent = `${current + 1} of ${matches.length}${matches.length === 100000 ? "+" : ""}`;
  if (scroll) {
    output.scrollTop = Math.max(0, mark.offsetTop - output.offsetTop - output.clientHeight / 2);
  }
}

function step(by) {
  if (matches.length === 0) return;
  current = (current + by + matches.length) % matches.length;
  renderListing(true);
}

// The counts that end a listing: "  0Bh  seen 12 times", then the unexpected.
export function showStats(text) {
  const stats = $("stats");
  const start = text.lastIndexOf("\nRecord Types seen:\n");
  if (start < 0) {
    stats.innerHTML = '<p class="note">With /T the run counts every record code it met.</p>';
    return;
  }
  const rows = [];
  let unexpected = "";
  for (const line of text.slice(start).split("\n")) {
    const seen = /^\s*([0-9A-F]{2})h\s+seen (\d+) times$/.exec(line);
    if (seen) rows.push([seen[1], seen[2]]);
    const other = /^Total unexpected records: (\d+)$/.exec(line);
    if (other) unexpected = other[1];
  }
  // Code and count, pair by pair, in as many columns as the width holds.
  const list = document.createElement("dl");
  list.className = "counts";
  for (const [code, count] of rows) {
    const pair = document.createElement("div");
    const term = document.createElement("dt");
    term.textContent = `${code}h`;
    const value = document.createElement("dd");
    value.textContent = `seen ${count} times`;
    pair.append(term, value);
    list.append(pair);
  }
  const total = document.createElement("p");
  total.className = "note";
  total.textContent = `${rows.length} record codes; unexpected records: ${unexpected || "0"}.`;
  stats.replaceChildren(list, total);
}

// The find box: each key typed finds again, Enter and the buttons step.
export function wireFindBox() {
  $("find").addEventListener("input", () => findMatches(true));
  $("find").addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      step(e.shiftKey ? -1 : 1);
    }
  });
  $("find-next").addEventListener("click", () => step(1));
  $("find-prev").addEventListener("click", () => step(-1));
}
