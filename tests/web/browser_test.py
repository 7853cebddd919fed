#!/usr/bin/python3
"""The page in headless Chromium, driven over the DevTools protocol.

    /usr/bin/python3 tests/web/browser_test.py <web folder> <native build folder> <out folder>

Serves the site from 127.0.0.1 and, on the page: opens the sample pair through
the file input, types 30 degrees, downloads both "@" files and compares them
byte for byte with the native scnturn's; turns the listing on and compares it
with the native listing; opens a damaged file and checks that the message is
shown and nothing is offered; drags the slider and checks that the map
changes and nothing else moves, counting the maps drawn a second; checks
a narrow window; times runScnturn on a file of 65,500 bytes against the
native program; checks what the page says when the programs' code or its own
scripts cannot load; opens index.html from disk, which hands over to
scnturn.html, the page in one file, and turns its sample there as the native
program does. Also: nothing lies over the listing (elementFromPoint) at 1400 and
1920 pixels, and at 400 the map comes early; the dynamic file of a pair turned
alone about its static file's header; a picture placed by two picked pairs; the
Align panel's figures, outlier, ticks, saved and opened constraints file and a
refusal; picking with the keyboard; the scene's one map; the map's text at 11 px
or more with no two labels over each other; a long run off the page's thread,
the page answering meanwhile, and cancelled. Saves screenshots to <out
folder>/web-page.png (1280 by 800), web-page-zoomed.png (the map zoomed in),
web-page-narrow.png, web-page-400.png, web-align.png, web-align-outlier.png and
web-scene.png. Chromium is found on PATH (chromium,
chromium-browser, google-chrome) or in $CHROMIUM. Every wait is bounded.
"""
import asyncio
import base64
import json
import math
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import websockets

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
TIMEOUT = 60


def fail(message):
    print(f"browser test: FAILED: {message}", flush=True)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_chromium():
    if os.environ.get("CHROMIUM"):
        return os.environ["CHROMIUM"]
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    fail("no Chromium: install Debian's chromium, or set CHROMIUM")


def mask_address(text):
    return "\n".join("Scenery buffer allocated at ADDRESS" if line.startswith("Scenery buffer allocated at ")
                     else line for line in text.split("\n"))


def run_native(scnturn, folder, args):
    run = subprocess.run([scnturn, *args], cwd=folder, capture_output=True, timeout=TIMEOUT)
    return run.returncode, run.stdout


class DevTools:
    """One connection to the browser; commands go to the page's session."""

    def __init__(self, socket_):
        self.socket = socket_
        self.next_id = 0
        self.pending = {}
        self.session = None
        self.events = asyncio.Queue()
        self.reader = asyncio.create_task(self.read())

    async def read(self):
        async for text in self.socket:
            message = json.loads(text)
            if "id" in message and message["id"] in self.pending:
                self.pending.pop(message["id"]).set_result(message)
            elif "method" in message:
                self.events.put_nowait(message)

    async def send(self, method, params=None, browser=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session and not browser:
            message["sessionId"] = self.session
        future = asyncio.get_running_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps(message))
        reply = await asyncio.wait_for(future, TIMEOUT)
        if "error" in reply:
            fail(f"{method}: {reply['error']}")
        return reply.get("result", {})

    async def evaluate(self, expression):
        result = await self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                      "returnByValue": True})
        if "exceptionDetails" in result:
            fail(f"page script failed: {expression[:80]}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def settled(self):
        await self.evaluate("window.scnturnPage.settled()")

    async def wait_for(self, condition):
        """Until the page's expression is true, then until the page is settled."""
        await self.evaluate(f"""(async () => {{ const end = performance.now() + {TIMEOUT * 1000};
            while (!({condition})) {{ if (performance.now() > end) throw new Error("timed out");
            await new Promise(r => setTimeout(r, 10)); }} }})()""")
        await self.settled()

    async def wait_for_file(self, name):
        await self.wait_for(f"document.getElementById('file-note').textContent.startsWith({json.dumps(name + ':')})")

    def forget_events(self):
        """Drops the events so far, so that a wait is for one still to come."""
        while not self.events.empty():
            self.events.get_nowait()

    async def wait_event(self, method, predicate=lambda params: True):
        deadline = time.monotonic() + TIMEOUT
        while True:
            left = deadline - time.monotonic()
            check(left > 0, f"no {method} event")
            event = await asyncio.wait_for(self.events.get(), left)
            if event["method"] == method and predicate(event.get("params", {})):
                return event["params"]

    async def set_files(self, selector, paths):
        document = await self.send("DOM.getDocument")
        node = await self.send("DOM.querySelector", {"nodeId": document["root"]["nodeId"], "selector": selector})
        await self.send("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [str(p) for p in paths]})

    async def box(self, selector):
        return await self.evaluate(f"""(() => {{ const e = document.querySelector({json.dumps(selector)});
            e.scrollIntoView({{ block: "nearest" }}); const r = e.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height]; }})()""")

    async def click(self, selector):
        left, top, width, height = await self.box(selector)
        x, y = left + width / 2, top + height / 2
        for kind in ("mousePressed", "mouseReleased"):
            await self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                         "clickCount": 1})

    async def type_into(self, selector, text):
        await self.evaluate(f"document.querySelector({json.dumps(selector)}).select()")
        await self.click(selector)
        await self.evaluate(f"document.querySelector({json.dumps(selector)}).select()")
        await self.send("Input.insertText", {"text": text})


async def test(web, native, out, work):
    scnturn = str(Path(native, "scnturn").resolve())
    port = free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(port),
                               "--directory", web], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    profile = Path(work, "profile")
    downloads = Path(work, "downloads")
    downloads.mkdir()
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
             f"--user-data-dir={profile}", "--window-size=1280,800", "about:blank"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.insert(0, "--no-sandbox")  # Chromium will not start as root without it
    browser = subprocess.Popen([find_chromium(), *flags], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(TIMEOUT * 10):
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    break
            except OSError:
                time.sleep(0.1)
        active = profile / "DevToolsActivePort"
        for _ in range(TIMEOUT * 10):
            if active.exists() and len(active.read_text().split("\n")) >= 2:
                break
            time.sleep(0.1)
        check(active.exists(), "Chromium did not start")
        debug_port, path = active.read_text().split("\n")[:2]
        async with websockets.connect(f"ws://127.0.0.1:{debug_port}{path}", max_size=None) as connection:
            tools = DevTools(connection)
            await run_checks(tools, f"http://127.0.0.1:{port}/", web, scnturn, out, work, downloads)
    finally:
        browser.terminate()
        server.terminate()
        for process in (browser, server):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()


class Session:
    """What the steps share: the browser, the native program and the folders."""

    def __init__(self, tools, url, web, scnturn, out, work, downloads):
        self.tools, self.url, self.web, self.scnturn, self.out, self.work, self.downloads = \
            tools, url, web, scnturn, out, work, downloads
        self.load_ms = None
        self.native_dir = None  # the native program's outputs for the sample
        self.native_listing = None



async def open_page(s):
    tools, url, downloads = s.tools, s.url, s.downloads
    target = await tools.send("Target.createTarget", {"url": "about:blank"})
    attached = await tools.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})
    tools.session = attached["sessionId"]
    await tools.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads),
                                                     "eventsEnabled": True}, browser=True)
    await tools.send("Page.enable")
    await tools.send("Runtime.enable")
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.send("Page.navigate", {"url": url})
    await tools.wait_event("Page.loadEventFired")
    await tools.evaluate("(async () => { while (!window.scnturnPage || !window.scnturnPage.ready) "
                         "await new Promise(r => setTimeout(r, 20)); await window.scnturnPage.ready; })()")
    s.load_ms = await tools.evaluate("window.scnturnPage.loadMs")
    ready = await tools.evaluate("document.documentElement.hasAttribute('data-ready')")
    check(ready, "the page's <html> carries no data-ready once the programs are loaded")


# The native program's outputs for the sample, in a folder of their own.
async def check_sample_downloads(s):
    tools, scnturn, work, downloads = s.tools, s.scnturn, s.work, s.downloads
    native_dir = s.native_dir = Path(work, "native")
    native_dir.mkdir()
    for name in ("AIRPORT.SC1", "AIRPORT.DY1"):
        shutil.copy(EXAMPLES / name, native_dir / name)
    status, _ = run_native(scnturn, native_dir, ["AIRPORT.SC1", "30", "/D"])
    check(status == 0, f"native scnturn exit code {status}")
    expected = {name: (native_dir / name).read_bytes() for name in ("AIRPORT@.SC1", "AIRPORT@.DY1")}

    # The sample pair through the file input, 30 degrees typed, /D on by the pair.
    await tools.set_files("#files", [EXAMPLES / "AIRPORT.SC1", EXAMPLES / "AIRPORT.DY1"])
    await tools.wait_for_file("AIRPORT.SC1")
    await tools.type_into("#angle", "30")
    await tools.settled()
    command = await tools.evaluate("document.getElementById('command').textContent")
    check(command == "scnturn AIRPORT.SC1 30 /D", f"command line shown: {command!r}")
    links = await tools.evaluate("[...document.querySelectorAll('#downloads a')].map(a => a.download)")
    check(sorted(links) == ["AIRPORT@.DY1", "AIRPORT@.SC1"], f"downloads offered: {links}")
    for name in links:
        await tools.click(f'#downloads a[download="{name}"]')
        await tools.wait_event("Browser.downloadProgress", lambda p: p.get("state") == "completed")
    for name, contents in expected.items():
        got = (downloads / name).read_bytes()
        check(got == contents, f"downloaded {name} differs from the native program's ({len(got)} bytes)")
    print("browser test: the sample at 30 degrees with /D: both downloads equal the native outputs", flush=True)


# The listing, against the native listing.
async def check_listing(s):
    tools, scnturn = s.tools, s.scnturn
    await tools.click("#listing")
    await tools.settled()
    listing = await tools.evaluate("document.getElementById('output').textContent")
    _, native_listing = run_native(scnturn, s.native_dir, ["AIRPORT.SC1", "30", "/D", "/T"])
    check(mask_address(listing) == mask_address(native_listing.decode("latin-1")),
          "the listing differs from the native listing")
    stats = await tools.evaluate("document.querySelectorAll('#stats dt').length")
    check(stats > 0, "no record statistics shown")
    await tools.type_into("#find", "Dynamic Obj Hdg")
    found = await tools.evaluate("document.getElementById('find-count').textContent")
    check(found.endswith(f"of {native_listing.decode('latin-1').count('Dynamic Obj Hdg')}"), f"find: {found!r}")
    print(f"browser test: the listing equals the native listing ({len(listing)} characters); "
          f"{stats} record codes in the statistics; find: {found}", flush=True)


# The keyboard: in the angle field, Shift+Up adds 10 degrees and Down
# takes 1; the map and the command line follow.
async def check_arrow_keys(s):
    tools, scnturn = s.tools, s.scnturn
    await tools.click("#angle")
    for key, code, modifiers in (("ArrowUp", 38, 8), ("ArrowDown", 40, 0)):
        for kind in ("keyDown", "keyUp"):
            await tools.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                        "windowsVirtualKeyCode": code, "modifiers": modifiers})
    await tools.settled()
    keyed = await tools.evaluate("[document.getElementById('angle').value, document.getElementById('angle-slider')"
                                 ".value, document.getElementById('command').textContent]")
    check(keyed == ["39", "39", "scnturn AIRPORT.SC1 39 /D /T"], f"the arrow keys: {keyed}")
    check("turned by 39.0000 degrees" in await tools.evaluate("window.scnturnPage.lastSvg"),
          "the map does not follow the arrow keys")
    await tools.type_into("#angle", "30")
    await tools.settled()
    print("browser test: Shift+Up and Down in the angle field give 39 degrees, slider, map and command line "
          "following", flush=True)


# The map zooms and pans by its buttons, the wheel and the keyboard, and
# downloads as the SVG it shows.
async def check_zoom(s):
    tools = s.tools
    transform = "document.getElementById('map-layer').style.transform"
    await tools.click("#zoom-in")
    await tools.click("#zoom-in")
    scale = lambda t: float(re.search(r"scale\(([0-9.]+)\)", t).group(1))
    zoomed = await tools.evaluate(transform)
    check(abs(scale(zoomed) - 1.5625) < 1e-3, f"two clicks on + give {zoomed!r}")
    left, top, width, height = await tools.box("#map")
    await tools.send("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": left + width / 3, "y": top + height / 3,
                                                  "deltaX": 0, "deltaY": -100})
    wheeled = await tools.evaluate(transform)
    check(abs(scale(wheeled) - 1.953125) < 1e-3, f"the wheel gives {wheeled!r}")
    shot = await tools.send("Page.captureScreenshot", {"format": "png"})
    Path(s.out).mkdir(parents=True, exist_ok=True)
    Path(s.out, "web-page-zoomed.png").write_bytes(base64.b64decode(shot["data"]))
    await tools.evaluate("document.getElementById('map').focus()")
    for kind in ("keyDown", "keyUp"):
        await tools.send("Input.dispatchKeyEvent", {"type": kind, "key": "ArrowLeft", "code": "ArrowLeft",
                                                    "windowsVirtualKeyCode": 37})
    panned = await tools.evaluate(transform)
    check(panned != wheeled, "the arrow key does not move the map")
    await tools.click("#zoom-fit")
    fitted = await tools.evaluate(transform)
    check(fitted == "translate(0px, 0px) scale(1)", f"Fit gives {fitted!r}")
    name = await tools.evaluate("document.getElementById('map-download').download")
    same = await tools.evaluate("""(async () => {
        const got = new Uint8Array(await (await fetch(document.getElementById('map-download').href)).arrayBuffer());
        return String.fromCharCode(...got.subarray(0, 4096)) === window.scnturnPage.lastSvg.slice(0, 4096) &&
               got.length === window.scnturnPage.lastSvg.length; })()""")
    check(name == "AIRPORT-30.svg" and same, f"the map downloads as {name!r}, the same bytes: {same}")
    print(f"browser test: the map zooms by buttons, wheel and keys, fits again, and downloads as {name}", flush=True)


# The screenshot, at 1280 by 800, of the sample turned with its listing.
async def take_screenshot(s):
    tools, out = s.tools, s.out
    await tools.evaluate("window.scrollTo(0, 0)")
    shot = await tools.send("Page.captureScreenshot", {"format": "png"})
    Path(out).mkdir(parents=True, exist_ok=True)
    Path(out, "web-page.png").write_bytes(base64.b64decode(shot["data"]))


# The slider: the map changes, and how many maps are drawn a second while
# it is dragged across.
async def check_slider(s):
    tools, downloads = s.tools, s.downloads
    await tools.click("#listing")  # off again: the drag redraws the map only
    await tools.settled()
    before = await tools.evaluate("window.scnturnPage.lastSvg")
    left, top, width, height = await tools.box("#angle-slider")
    y = top + height / 2
    start_x = left + width / 2 + width * 30 / 720  # the thumb at 30 degrees
    await tools.send("Input.dispatchMouseEvent", {"type": "mousePressed", "x": start_x, "y": y, "button": "left",
                                                  "clickCount": 1})
    frames_before = await tools.evaluate("window.scnturnPage.mapFrames.length")
    layout = "['#map', '#angle', '#angle-slider', '#downloads'].map(s => JSON.stringify(document.querySelector(s)" \
             ".getBoundingClientRect()))"
    boxes_before = await tools.evaluate(layout)
    boxes_during = []
    drag_start = await tools.evaluate("performance.now()")
    steps = 120
    for i in range(1, steps + 1):
        x = start_x + (width / 3) * i / steps
        await tools.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y, "button": "left",
                                                      "buttons": 1})
        if i % 20 == 0:
            boxes_during.append(await tools.evaluate(layout))
    drag_end = await tools.evaluate("performance.now()")
    frames = await tools.evaluate(f"window.scnturnPage.mapFrames.filter(t => t >= {drag_start} && t <= {drag_end})"
                                  ".length")
    await tools.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y, "button": "left",
                                                  "clickCount": 1})
    await tools.settled()
    after = await tools.evaluate("window.scnturnPage.lastSvg")
    angle = await tools.evaluate("document.getElementById('angle').value")
    check(frames_before > 0 and after != before, "the map did not change when the slider moved")
    check(f"turned by {float(angle):.4f} degrees" in after, f"the map is not drawn at the slider's {angle} degrees")
    check(all(boxes == boxes_before for boxes in boxes_during) and await tools.evaluate(layout) == boxes_before,
          "the layout moved while the slider was dragged")
    rate = frames / ((drag_end - drag_start) / 1000)
    check(rate >= 20, f"the map was redrawn {rate:.1f} times a second while dragging")
    print(f"browser test: dragging the slider from 30 to {angle} degrees redrew the map {frames} times in "
          f"{drag_end - drag_start:.0f} ms: {rate:.1f} maps a second", flush=True)


# A pair dropped onto the page whose stems differ in letter case: the
# dynamic file goes to the run under the name /D opens, and the outputs
# are the command line's for that name.
async def check_dropped_pair(s):
    tools, scnturn, work, downloads = s.tools, s.scnturn, s.work, s.downloads
    pair_dir = Path(work, "pair")
    pair_dir.mkdir()
    shutil.copy(EXAMPLES / "AIRPORT.SC1", pair_dir / "Field.sc1")
    shutil.copy(EXAMPLES / "AIRPORT.DY1", pair_dir / "FIELD.dy1")
    left, top, width, height = await tools.box("#drop")
    drop = {"items": [], "files": [str(pair_dir / "Field.sc1"), str(pair_dir / "FIELD.dy1")], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        await tools.send("Input.dispatchDragEvent", {"type": kind, "x": left + width / 2, "y": top + height / 2,
                                                     "data": drop})
    await tools.wait_for_file("Field.sc1")
    await tools.type_into("#angle", "-45.2")
    await tools.settled()
    note = await tools.evaluate("document.getElementById('file-note').textContent")
    check("handed to the run as Field.DY1" in note, f"the page does not say how the dynamic file is named: {note!r}")
    native_pair = Path(work, "native-pair")
    native_pair.mkdir()
    shutil.copy(EXAMPLES / "AIRPORT.SC1", native_pair / "Field.sc1")
    shutil.copy(EXAMPLES / "AIRPORT.DY1", native_pair / "Field.DY1")
    status, _ = run_native(scnturn, native_pair, ["Field.sc1", "-45.2", "/D"])
    check(status == 0, "native run of the pair")
    for name in ("Field@.sc1", "Field@.DY1"):
        got = await tools.evaluate(f"""(async () => {{
            const a = document.querySelector('#downloads a[download="{name}"]');
            return a ? [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())] : null; }})()""")
        check(got is not None and bytes(got) == (native_pair / name).read_bytes(),
              f"the dropped pair's {name} differs from the native program's")
    print(f"browser test: a dropped pair Field.sc1 and FIELD.dy1 turned by -45.2 degrees equals the native outputs; "
          f"the page says: {note}", flush=True)


# A file whose name is in another script, cut by the 7+3 rule inside a
# letter: the run gets the name's bytes, the download its letters with "_"
# for the broken one, and the page says so.
async def check_names_as_bytes(s):
    tools, scnturn, work = s.tools, s.scnturn, s.work
    folder = Path(work, "names")
    folder.mkdir()
    name = "\u00e9\u00e8\u00e0\u00e9.sc1"
    shutil.copy(EXAMPLES / "AIRPORT.SC1", folder / name)
    await tools.set_files("#files", [folder / name])
    await tools.wait_for_file(name)
    await tools.type_into("#angle", "30")
    await tools.settled()
    status, _ = run_native(scnturn, folder, [name, "30"])
    check(status == 0, "native run of the name in another script")
    written = [p for p in folder.iterdir() if p.name != name]
    check(len(written) == 1, f"the native program wrote {written}")
    links = await tools.evaluate("[...document.querySelectorAll('#downloads a')].map(a => a.download)")
    check(links == ["\u00e9\u00e8\u00e0_@.sc1"], f"the download is named {links}")
    got = await tools.evaluate("""(async () => {
        const a = document.querySelector('#downloads a');
        return [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())]; })()""")
    check(bytes(got) == written[0].read_bytes(), "the download differs from the native output")
    said = await tools.evaluate("document.getElementById('status').textContent")
    check("cut inside a character" in said, f"the page does not say the name was cut inside a character: {said!r}")
    print(f"browser test: {name} turned by 30 degrees downloads as {links[0]}, the native output's bytes; "
          f"the page says: {said}", flush=True)


# A damaged file: the command line's message, and nothing to download.
async def check_damaged_file(s):
    tools, scnturn, work, downloads = s.tools, s.scnturn, s.work, s.downloads
    damaged = Path(work, "DAMAGED.SC1")
    damaged.write_bytes(b"\x00\x00\x07\x00" + (EXAMPLES / "AIRPORT.SC1").read_bytes()[4:])
    status, message = run_native(scnturn, Path(work), ["DAMAGED.SC1", "30"])
    check(status != 0, "the damaged file is not refused by the native program")
    await tools.set_files("#files", [damaged])
    await tools.wait_for_file("DAMAGED.SC1")
    shown = await tools.evaluate("(() => { const m = document.getElementById('message'); "
                                 "return m.hidden ? null : m.textContent; })()")
    last_line = [line for line in message.decode("latin-1").split("\n") if line.strip()][-1]
    check(shown is not None and last_line in shown, f"the damaged file's message: {shown!r}, wanted {last_line!r}")
    offered = await tools.evaluate("document.querySelectorAll('#downloads a').length")
    check(offered == 0, f"{offered} downloads offered for a damaged file")
    note = await tools.evaluate("document.getElementById('file-note').textContent")
    check("kind word 7, neither static (3) nor dynamic (2)" in note, f"the damaged file is described as {note!r}")
    print(f"browser test: a damaged file shows {last_line!r} (exit code {status}) and offers no download", flush=True)


# A narrow window: one column, nothing wider than the window.
async def check_narrow_window(s):
    tools, out = s.tools, s.out
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 1,
                                                            "mobile": True})
    await tools.click("#sample")
    await tools.wait_for_file("AIRPORT.SC1")
    wide = await tools.evaluate("document.documentElement.scrollWidth")
    check(wide <= 390, f"at 390 pixels the page is {wide} pixels wide")
    await tools.evaluate("window.scrollTo(0, 0)")
    shot = await tools.send("Page.captureScreenshot", {"format": "png"})
    Path(out, "web-page-narrow.png").write_bytes(base64.b64decode(shot["data"]))
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": False})
    print("browser test: at 390 pixels wide the page is one column with nothing wider than the window; "
          "the sample button loads the pair", flush=True)


# The map's text at a size one can read: on a 1400-pixel and a 400-pixel
# window, zoomed out and in, every label over the map is at least 11 px on
# screen and no two shown overlap; zooming in shows labels that waited; the
# title and the key are the page's own text, at least 11 px too.
async def check_map_text(s):
    tools, work = s.tools, s.work
    measure = """(() => { const svg = document.querySelector('#map-sheet svg.map-labels');
        const texts = [...svg.querySelectorAll('text')];
        const boxes = texts.map(t => t.getBoundingClientRect());
        const sizes = texts.map(t => Number(t.getAttribute('font-size')) * svg.getScreenCTM().a);
        let overlaps = 0;
        for (let i = 0; i < boxes.length; ++i) for (let j = 0; j < i; ++j) {
          const a = boxes[i], b = boxes[j];
          if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1) ++overlaps; }
        const page = ['map-title', 'map-key'].map(id => parseFloat(getComputedStyle(document.getElementById(id)).fontSize));
        return { shown: texts.length, least: Math.min(...sizes), overlaps, page: Math.min(...page),
                 inImage: (window.scnturnPage.lastSvg.match(/<text/g) || []).length }; })()"""
    # The largest file, whose runway labels ran together.
    await tools.set_files("#files", [Path(work, "FULL.SC1")])
    await tools.wait_for_file("FULL.SC1")
    figures = []
    for width, height in ((1400, 1000), (400, 800)):
        await tools.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                "deviceScaleFactor": 1, "mobile": width < 500})
        await tools.evaluate("window.dispatchEvent(new Event('resize'))")
        await tools.click("#zoom-fit")
        await tools.settled()
        out = await tools.evaluate(measure)
        for _ in range(8):
            await tools.click("#zoom-in")
        zoomed = await tools.evaluate(measure)
        for m in (out, zoomed):
            check(m["least"] >= 11 and m["overlaps"] == 0 and m["page"] >= 11,
                  f"at {width} pixels the map's text: {m}")
        check(zoomed["shown"] > out["shown"], f"zooming in shows no more labels: {out} then {zoomed}")
        figures.append(f"{width} px: {out['shown']} of the labels shown, {zoomed['shown']} zoomed in, "
                       f"the least {out['least']:.1f} px")
        await tools.click("#zoom-fit")
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.evaluate("window.dispatchEvent(new Event('resize'))")
    await tools.click("#sample")
    await tools.wait_for_file("AIRPORT.SC1")
    print(f"browser test: the map's labels at least 11 px on screen and none over another ({'; '.join(figures)})",
          flush=True)


# Nothing lies under the map: with the listing on, at 1400 by 1000 and 1920
# by 1080 pixels, each point of the listing, its find box and the record
# statistics is the listing's own (elementFromPoint) wherever the page is
# scrolled to show it; at 400 by 800 the map begins within a screen and a
# half of the top, right after the file and the angle.
async def check_layout(s):
    tools, out = s.tools, s.out
    if not await tools.evaluate("document.getElementById('listing').checked"):
        await tools.click("#listing")
    await tools.settled()
    covered = """((ids) => { const panel = document.getElementById('listing-panel'); const bad = [];
        for (const id of ids) { const r = document.getElementById(id).getBoundingClientRect();
          for (const [fx, fy] of [[0.05, 0.1], [0.5, 0.5], [0.95, 0.9], [0.99, 0.5]]) {
            const x = r.left + fx * r.width, y = r.top + fy * r.height;
            if (y < 0 || y >= innerHeight || x < 0 || x >= innerWidth) continue;
            const at = document.elementFromPoint(x, y);
            if (!at || !panel.contains(at)) bad.push(`${id} at ${Math.round(x)},${Math.round(y)}: ${at && (at.id || at.tagName)}`); } }
        return bad; })(["output", "find", "find-prev", "find-next", "find-count", "stats"])"""
    for width, height in ((1400, 1000), (1920, 1080)):
        await tools.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                "deviceScaleFactor": 1, "mobile": False})
        for place in ("start", "center", "end"):
            await tools.evaluate(f"document.getElementById('listing-panel').scrollIntoView({{ block: '{place}' }})")
            bad = await tools.evaluate(covered)
            check(not bad, f"at {width} by {height}, scrolled to the listing's {place}, under something else: {bad}")
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 400, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": True})
    await tools.evaluate("window.scrollTo(0, 0)")
    top = await tools.evaluate("document.getElementById('map').getBoundingClientRect().top + scrollY")
    check(top <= 1200, f"at 400 by 800 the map begins at y = {top}")
    wide = await tools.evaluate("document.documentElement.scrollWidth")
    check(wide <= 400, f"at 400 pixels the page is {wide} pixels wide")
    shot = await tools.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                       "clip": {"x": 0, "y": 0, "width": 400, "height": 1600,
                                                                "scale": 1}})
    Path(out, "web-page-400.png").write_bytes(base64.b64decode(shot["data"]))
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.click("#listing")
    await tools.settled()
    print(f"browser test: with the listing on, nothing lies over it at 1400 by 1000 and 1920 by 1080; at 400 by "
          f"800 the map begins at y = {top:.0f}", flush=True)


# The dynamic file of the open pair, turned alone: the command line names it,
# /N and /E come from the static file's header, said so, and the run gives
# the bytes /D gives it.
async def check_dynamic_alone(s):
    tools = s.tools
    await tools.click("#dynamic-alone")
    await tools.settled()
    command = await tools.evaluate("document.getElementById('command').textContent")
    check(command.startswith("scnturn AIRPORT.DY1 ") and "/N983040000 /E1376256000" in command,
          f"the dynamic file alone: {command!r}")
    said = await tools.evaluate("document.getElementById('header-center').textContent")
    check("from the header of AIRPORT.SC1" in said, f"the dynamic file alone says {said!r}")
    shown = await tools.evaluate("document.getElementById('message').hidden")
    check(shown, "the dynamic file alone is refused")
    got = await tools.evaluate("""(async () => {
        const link = [...document.querySelectorAll('#downloads a')].find(a => a.download === 'AIRPORT@.DY1');
        return link ? Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())) : null; })()""")
    angle = await tools.evaluate("document.getElementById('angle').value")
    alone = Path(s.work, "alone")
    alone.mkdir()
    for name in ("AIRPORT.SC1", "AIRPORT.DY1"):
        shutil.copy(EXAMPLES / name, alone / name)
    run_native(s.scnturn, alone, ["AIRPORT.SC1", angle, "/D"])
    check(got is not None and bytes(got) == Path(alone, "AIRPORT@.DY1").read_bytes(),
          f"the dynamic file alone gives the bytes /D gives it at {angle} degrees")
    print(f"browser test: the pair's dynamic file turned alone, about its static file's header center: {command}",
          flush=True)


# Speed: a file of 65,500 bytes, through runScnturn with the program
# loaded, against the native program on the same file.
async def report_speed(s):
    tools, scnturn, work = s.tools, s.scnturn, s.work
    full = Path(work, "FULL.SC1")
    subprocess.run([str(Path(scnturn).with_name("make_bench_files")), str(work)], check=True, timeout=TIMEOUT,
                   capture_output=True)
    check(full.stat().st_size == 65500, "the 65,500-byte file")
    args = ["FULL.SC1", "30", "/N1073741824", "/E1073741824"]
    data = base64.b64encode(full.read_bytes()).decode()
    await tools.evaluate(f"""(async () => {{
        window.fullFile = Uint8Array.from(atob("{data}"), c => c.charCodeAt(0));
        window.timeRuns = async (count) => {{
          const {{ runScnturn }} = await import("./scnturn-api.mjs");
          const times = [];
          for (let i = 0; i < count; ++i) {{
            const start = performance.now();
            const r = await runScnturn({json.dumps(args)}, {{ "FULL.SC1": window.fullFile }});
            times.push(performance.now() - start);
            if (r.status !== 0 || !r.files["FULL@.SC1"]) throw new Error("run failed: " + r.status);
          }}
          return times;
        }};
        await window.timeRuns(10);  // past the first, slower tiers of compiled code
      }})()""")
    # Rounds of each in turn, so that both see the same machine.
    wasm_times, native_times = [], []
    for _ in range(4):
        wasm_times += await tools.evaluate("window.timeRuns(15)")
        for _ in range(15):
            start = time.perf_counter()
            status, _ = run_native(scnturn, Path(work), args)
            native_times.append((time.perf_counter() - start) * 1000)
            check(status == 0, "native run of the 65,500-byte file")
    wasm_ms = statistics.median(wasm_times)
    native_ms = statistics.median(native_times)
    print(f"browser test: a 65,500-byte file turned in {wasm_ms:.2f} ms in the page (median of {len(wasm_times)}, "
          f"from the call to the result, the program loaded), {native_ms:.2f} ms by the native program "
          f"(median of {len(native_times)}, process included): {wasm_ms / native_ms:.2f} times; the page loaded "
          f"and compiled the programs in {s.load_ms:.0f} ms (a figure, not a check: speed is the bench's)",
          flush=True)

# A long run, off the page's thread: the largest dynamic file's listing
# (179 MB natively), its progress shown while the page keeps answering
# (measured, not asserted as a time), then cancelled.
async def check_long_run(s):
    tools, work = s.tools, s.work
    subprocess.run([str(Path(s.scnturn).with_name("make_bench_files")), str(work)], check=True, timeout=TIMEOUT,
                   capture_output=True)
    await tools.set_files("#files", [Path(work, "OVERLAP.DY1")])
    await tools.wait_for_file("OVERLAP.DY1")
    await tools.type_into("#north", "1073741824")
    await tools.type_into("#east", "1073741824")
    await tools.settled()  # its map drawn: the listing switched on draws it not again
    if not await tools.evaluate("document.getElementById('listing').checked"):
        await tools.click("#listing")
    await tools.evaluate("""(async () => { const end = performance.now() + 60000;
        while (!/MB of output so far/.test(document.getElementById('status').textContent)) {
          if (performance.now() > end) throw new Error("no progress shown");
          await new Promise(r => setTimeout(r, 10)); } })()""")
    status = await tools.evaluate("document.getElementById('status').textContent")
    check(status.startswith("Running scnturn on OVERLAP.DY1: "), f"while the run goes the page says {status!r}")
    # The page's answers while the run goes: the longest wait of a timer
    # asked for every 10 ms over a second.
    longest = await tools.evaluate("""(async () => { let longest = 0, last = performance.now();
        const end = last + 1000;
        while (performance.now() < end) { await new Promise(r => setTimeout(r, 10));
          const now = performance.now(); longest = Math.max(longest, now - last); last = now; }
        return longest; })()""")
    going = await tools.evaluate("!document.getElementById('cancel').hidden")
    check(going, "the run ended within a second: no Cancel to try")
    await tools.click("#cancel")
    await tools.wait_for("document.getElementById('status').textContent.startsWith('Cancelled')")
    check(await tools.evaluate("document.getElementById('cancel').hidden"), "Cancel stays after the run is cancelled")
    check(await tools.evaluate("document.querySelectorAll('#downloads a').length") == 0,
          "a cancelled run offers downloads")
    await tools.click("#listing")
    await tools.evaluate("document.getElementById('north').value = ''; document.getElementById('east').value = ''")
    await tools.click("#sample")
    await tools.wait_for_file("AIRPORT.SC1")
    print(f"browser test: OVERLAP.DY1 with /T ran off the page's thread, its progress shown ({status}); the "
          f"page answered a 10-ms timer within {longest:.0f} ms throughout a second of it (a figure, not a check); "
          "Cancel ended it", flush=True)


# Types the heading a runway of the Align panel should have, as a person
# would, and waits for the fit.
async def want_heading(tools, number, heading):
    field = f'#runways input[data-runway="{number}"]'
    await tools.wait_for(f"document.querySelector({json.dumps(field)})")
    await tools.type_into(field, heading)
    await tools.evaluate(f"document.querySelector({json.dumps(field)}).dispatchEvent(new Event('change'))")
    await tools.settled()


# The Align panel, asked of scnfit: a runway's wanted heading typed gives the
# angle the native scnfit gives; a fit scnfit refuses shows its reason.
async def check_align_runway(s):
    tools = s.tools
    await tools.click("#sample")
    await tools.wait_for_file("AIRPORT.SC1")
    await tools.type_into("#angle", "0")
    await tools.settled()
    await want_heading(tools, 13, "156.562")
    run = subprocess.run([str(Path(s.scnturn).with_name("scnfit")), "--json", "--runway=13:156.562", "AIRPORT.SC1",
                          "AIRPORT.DY1"], cwd=s.native_dir, capture_output=True, timeout=TIMEOUT)
    want = json.loads(run.stdout)["angle_text"]
    angle = await tools.evaluate("document.getElementById('angle').value")
    check(angle == want, f"runway 13 wanted at 156.562: the page's angle {angle!r}, scnfit's {want!r}")
    said = await tools.evaluate("[...document.querySelectorAll('#constraints tbody tr')].map(tr => "
                                "[...tr.cells].map(c => c.textContent).join(' | ')).join('\\n')")
    check("Runway 13 to 156.562 degrees | heading now" in said, f"the constraint's error: {said!r}")
    await tools.click("#fit-center")
    await tools.settled()
    refused = await tools.evaluate("document.getElementById('fit-result').textContent")
    check(refused.startswith("No fit: --center=fit needs two points or more") and "ended with 9" in refused,
          f"a refused fit says {refused!r}")
    await tools.click("#fit-center")
    await tools.evaluate("(() => { for (let b; (b = document.querySelector('#constraints button'));) b.click(); })()")
    await tools.settled()
    print(f"browser test: runway 13 wanted at 156.562 degrees gives {angle} degrees, as scnfit; with the center "
          f"left to a fit of no points: {refused}", flush=True)


# Screen coordinates of a position in FS units on the page's map, and of a
# pixel of the placed picture.
MAP_SCREEN = """((e, n) => { const g = window.scnturnPage.align.geometry;
    const r = document.getElementById('map-sheet').getBoundingClientRect();
    return [r.left + (g.x0 + g.ppf * e) * r.width / g.width, r.top + (g.y0 - g.ppf * n) * r.height / g.height]; })"""
PICTURE_SCREEN = """((x, y) => { const t = window.scnturnPage.pictureTransform;
    const sheet = document.getElementById('map-sheet'); const r = sheet.getBoundingClientRect();
    const k = r.width / sheet.offsetWidth;
    return [r.left + k * (t.a[0] * x - t.a[1] * y + t.b[0]), r.top + k * (t.a[1] * x + t.a[0] * y + t.b[1])]; })"""


async def click_at(tools, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        await tools.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


# A picture of the new map (the sample turned by a known turn, drawn by
# scnplot and made a PNG in the page), placed by two of its points; two
# points picked on the map and clicked where the picture shows them give the
# known turn's angle and center.
async def check_align_picture(s):
    tools, scnturn, work = s.tools, s.scnturn, s.work
    known = {"degrees": 25.0, "north": 15001.0, "east": 20999.5}
    folder = Path(work, "known")
    folder.mkdir()
    shutil.copy(EXAMPLES / "AIRPORT.SC1", folder / "AIRPORT.SC1")
    center = [f"/N{known['north'] * 65536:.0f}", f"/E{known['east'] * 65536:.0f}"]
    check(run_native(scnturn, folder, ["AIRPORT.SC1", "25", *center])[0] == 0, "the known turn")
    shutil.copy(folder / "AIRPORT@.SC1", folder / "NEW.SC1")
    plot = subprocess.run([str(Path(scnturn).with_name("scnplot")), "NEW.SC1", "0", *center], cwd=folder,
                          capture_output=True, timeout=TIMEOUT)
    svg = plot.stdout.decode("latin-1")
    x0, y0, ppf = (float(v) for v in re.search(r'data-x0="([-0-9.]+)" data-y0="([-0-9.]+)" data-pixels-per-fs="'
                                               r'([-0-9.]+)"', svg).groups())
    third = 3  # the picture is the map at a third of its size
    picture_pixel = lambda e, n: ((x0 + ppf * e) / third, (y0 - ppf * n) / third)
    png = await tools.evaluate(f"""(async () => {{
        const image = new Image(); image.src = "data:image/svg+xml;base64,{base64.b64encode(plot.stdout).decode()}";
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = Math.round(image.naturalWidth / {third}); canvas.height = Math.round(image.naturalHeight / {third});
        const c = canvas.getContext("2d"); c.fillStyle = "white"; c.fillRect(0, 0, canvas.width, canvas.height);
        c.drawImage(image, 0, 0, canvas.width, canvas.height);
        return canvas.toDataURL("image/png").split(",")[1]; }})()""")
    Path(folder, "new-map.png").write_bytes(base64.b64decode(png))
    # Stored points and where the known turn takes them, from scnturn's listing.
    listing = subprocess.run([scnturn, "AIRPORT.SC1", "25", *center, "/T"], cwd=folder, capture_output=True,
                             timeout=TIMEOUT).stdout.decode("latin-1")
    pairs = re.findall(r'Original: \(([-0-9.]+),([-0-9.]+)\)[^\n]*\n *Rotated: [^>]*>  \(([-0-9.]+),([-0-9.]+)\)',
                       listing)
    await tools.type_into("#angle", "0")
    await tools.settled()
    await tools.set_files("#picture-file", [Path(folder, "new-map.png")])
    await tools.wait_for("document.getElementById('picture-preview').complete && "
                         "document.getElementById('picture-preview').naturalWidth > 0")
    # Placed by two of its points, typed in FS units. A click lands on a
    # whole CSS pixel: the position typed is the one of the picture's pixel
    # that the click falls on.
    picture_fs = lambda px, py: ((px * third - x0) / ppf, (y0 - py * third) / ppf)

    async def place_typed():
        for fraction in (0.2, 0.8):
            box = await tools.evaluate("""(() => { const i = document.getElementById('picture-preview');
                i.scrollIntoView({block: 'nearest'}); const r = i.getBoundingClientRect();
                return [r.left + i.clientLeft, r.top + i.clientTop, i.clientWidth, i.clientHeight, i.naturalWidth,
                        i.naturalHeight]; })()""")
            left, top, width, height, natural_w, natural_h = box
            x, y = round(left + width * fraction), round(top + height * fraction)
            await click_at(tools, x, y)
            e, n = picture_fs((x - left) * natural_w / width, (y - top) * natural_h / height)
            await tools.type_into("#picture-e", repr(e))
            await tools.type_into("#picture-n", repr(n))
            await tools.click("#picture-typed")
    await place_typed()
    placed = await tools.evaluate("!!window.scnturnPage.pictureTransform && "
                                  "!document.querySelector('#map-sheet img.picture').hidden")
    check(placed, "the picture is not placed under the map: " + str(await tools.evaluate(
        "JSON.stringify({marks: window.scnturnPage.align.picture.marks, note: "
        "document.getElementById('picture-note').textContent})")))
    # A placement with the map's numbers it was made on: the sheet's pixels
    # of one map are not another's.
    placement = """(() => { const g = window.scnturnPage.align.geometry; const sheet = document.getElementById('map-sheet');
        return { ...window.scnturnPage.pictureTransform, x0: g.x0, y0: g.y0, ppf: g.ppf,
                 k: sheet.offsetWidth / g.width }; })()"""
    typed = await tools.evaluate(placement)
    # Two stored points, and where the picture shows them after the known turn.
    # The two farthest apart, for an angle that the clicks' pixels barely move.
    far = max(((a, b) for a in pairs for b in pairs),
              key=lambda ab: math.hypot(float(ab[0][0]) - float(ab[1][0]), float(ab[0][1]) - float(ab[1][1])))
    # The same picture placed by two pairs picked, at the known turn: each
    # point of the picture clicked, then the scene point it shows where the
    # map draws it. The placement is the typed one's, within 2 pixels and
    # 0.3 degrees.
    await tools.type_into("#angle", "25")
    await tools.type_into("#north", center[0][2:])
    await tools.type_into("#east", center[1][2:])
    await tools.settled()
    for e, n, e2, n2 in far:
        px, py = picture_pixel(float(e2), float(n2))
        x, y = await tools.evaluate(f"""(() => {{ const i = document.getElementById('picture-preview');
            i.scrollIntoView({{block: 'nearest'}}); const r = i.getBoundingClientRect();
            return [r.left + i.clientLeft + {px} * i.clientWidth / i.naturalWidth,
                    r.top + i.clientTop + {py} * i.clientHeight / i.naturalHeight]; }})()""")
        await click_at(tools, x, y)
        await tools.click("#picture-scene")
        await tools.evaluate("document.getElementById('map').scrollIntoView({block: 'nearest'})")
        x, y = await tools.evaluate(f"{MAP_SCREEN}({e2}, {n2})")
        await click_at(tools, x, y)
    picked = await tools.evaluate(placement)
    turn_of = lambda t: math.degrees(math.atan2(t["a"][1], t["a"][0]))

    def fs_of(t, x, y):  # a picture pixel, placed, in FS units
        sx, sy = t["a"][0] * x - t["a"][1] * y + t["b"][0], t["a"][1] * x + t["a"][0] * y + t["b"][1]
        return ((sx / t["k"] - t["x0"]) / t["ppf"], (t["y0"] - sy / t["k"]) / t["ppf"])
    corners = [(0, 0), (400, 0), (0, 300), (400, 300)]
    sheet_px = picked["k"] * picked["ppf"]  # of the map the picture lies on now, per FS unit
    off = max(math.dist(fs_of(typed, *c), fs_of(picked, *c)) for c in corners) * sheet_px
    turn_off = abs(turn_of(typed) - turn_of(picked))
    check(off <= 2 and turn_off <= 0.3, f"the picture placed by two picked pairs lies {off:.1f} px and "
          f"{turn_off:.2f} degrees from where the typed ones place it")
    await tools.type_into("#angle", "0")
    await tools.evaluate("document.getElementById('north').value = ''; document.getElementById('east').value = '';"
                         "document.getElementById('north').dispatchEvent(new Event('input'))")
    await tools.settled()
    await place_typed()
    print(f"browser test: the picture placed by two pairs picked on the map at 25 degrees lies within {off:.2f} px "
          f"and {turn_off:.3f} degrees of its typed placement", flush=True)
    for e, n, e2, n2 in far:
        # One point about the header's center fits a turn, which the map then
        # draws: the stored points are clicked on the map drawn unturned.
        await tools.type_into("#angle", "0")
        await tools.settled()
        await tools.evaluate("document.getElementById('map').scrollIntoView({block: 'nearest'})")
        await tools.click("#add-point")
        x, y = await tools.evaluate(f"{MAP_SCREEN}({e}, {n})")
        await click_at(tools, x, y)
        # Zoomed in about where the picture shows it (the wheel keeps that
        # place under the pointer), clicked there, and fitted again.
        px, py = picture_pixel(float(e2), float(n2))
        x, y = await tools.evaluate(f"{PICTURE_SCREEN}({px}, {py})")
        for _ in range(10):
            await tools.send("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0,
                                                          "deltaY": -100})
        x, y = await tools.evaluate(f"{PICTURE_SCREEN}({px}, {py})")
        await click_at(tools, round(x), round(y))
        await tools.click("#zoom-fit")
        await tools.settled()
    await tools.click("#fit-center")
    await tools.settled()
    said = await tools.evaluate("document.getElementById('fit-result').textContent + ' | ' + "
                                "document.getElementById('constraints').textContent + ' | ' + "
                                "document.getElementById('pick-note').textContent")
    check(await tools.evaluate("document.getElementById('north').value !== ''"), f"no center fitted: {said}")
    # The fitted center's error ellipse on the map, where scnfit reports one
    # (a scnfit that writes no center_ellipse draws none).
    ellipse = json.loads(await tools.evaluate("""JSON.stringify((() => { const r = window.scnturnPage.align.result;
        return { reported: !!(r && r.center_ellipse && r.center_ellipse.major > 0),
                 drawn: document.querySelectorAll('#map-sheet svg.center-ellipse ellipse').length }; })())"""))
    check(ellipse["drawn"] == (1 if ellipse["reported"] else 0), f"the center's error ellipse: {ellipse}")
    angle = float(await tools.evaluate("document.getElementById('angle').value"))
    north = int(await tools.evaluate("document.getElementById('north').value")) / 65536
    east = int(await tools.evaluate("document.getElementById('east').value")) / 65536
    check(abs(angle - known["degrees"]) < 0.05 and abs(north - known["north"]) < 0.05 and
          abs(east - known["east"]) < 0.05,
          f"the fit of two clicked pairs gives {angle} degrees about N {north}, E {east}; the known turn is {known}")
    # Four constraints: the two points and both runways.
    await want_heading(tools, 13, "151.562")
    await want_heading(tools, 3, "67.188")
    fit_ms = await tools.evaluate("window.scnturnPage.fitMs")
    # The align flow, tall enough to show the panel beside the map.
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 1500, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.evaluate("document.getElementById('align').scrollIntoView({block: 'start'})")
    await tools.settled()
    await tools.evaluate("window.scnturnPage.align && document.getElementById('map-sheet') && "
                         "window.dispatchEvent(new Event('resize'))")
    shot = await tools.send("Page.captureScreenshot", {"format": "png"})
    Path(s.out, "web-align.png").write_bytes(base64.b64decode(shot["data"]))
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.evaluate("window.dispatchEvent(new Event('resize'))")
    print(f"browser test: a picture placed by two points and two pairs clicked on the map and the picture give "
          f"{angle} degrees about N {north:.5f}, E {east:.5f} (the known turn: 25 about N 15001, E 20999.5); "
          f"with four constraints scnfit answered {fit_ms:.0f} ms after the last change (a figure, not a check)",
          flush=True)
    await tools.evaluate("(() => { for (let b; (b = document.querySelector('#constraints button'));) b.click(); })()")
    await tools.settled()  # the panel's text settles before the next click finds its place
    await tools.click("#fit-center")
    await tools.settled()
    check(not await tools.evaluate("document.getElementById('fit-center').checked"), "the center left to the fit")


# The Align panel shows the fit as scnfit reports it: a constraints file of
# five points, the fourth misread, opened; the figures, the outlier marked
# with the fit without it; its tick taken off leaves it out; the file saved
# as scnfit saves it; a heading that is no number said of the heading; a
# refusal with its best angle.
async def check_align_figures(s):
    tools, work = s.tools, s.work
    rows = ["20996.75,15000.5,20997.44,15002.06", "20997.5,14997,20996.33,14998.65", "20999,15002,21000.13,15002.23",
            "21000.25,15001.5,21001.77,15001.17", "20999.5,14996.875,20998.00,14997.54"]
    text = "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use\n" + \
           "".join(f"point,,{r},,,1\n" for r in rows)
    Path(work, "five.csv").write_text(text)
    await tools.evaluate("document.getElementById('north').value = ''; document.getElementById('east').value = '';"
                         "document.getElementById('north').dispatchEvent(new Event('input'))")
    fit_center = await tools.evaluate("document.getElementById('fit-center').checked")
    check(not fit_center, "the center is still left to the fit after the picture's step")
    await tools.settled()
    await tools.set_files("#constraints-file", [Path(work, "five.csv")])
    await tools.wait_for("document.querySelectorAll('#constraints tbody tr').length === 5")
    await tools.settled()
    result = await tools.evaluate("document.getElementById('fit-result').textContent + ' ' + "
                                  "document.getElementById('fit-figures').textContent")
    check("RMS of the constraints used" in result and re.search(r"Angle[0-9.]+ \u00b1 [0-9.]+ degrees", result),
          f"the fit's figures: {result!r}")
    outliers = await tools.evaluate("[...document.querySelectorAll('#constraints tbody tr')].map(tr => tr.classList.contains('outlier'))")
    texts = await tools.evaluate("[...document.querySelectorAll('#constraints tbody tr')].map(tr => tr.textContent)")
    check(outliers == [False, False, False, True, False], f"the outlier marked: {outliers} {texts} {result}")
    # Each row's sigma, redundancy and standardized residual, as scnfit
    # reports them; empty from a scnfit that writes none; never NaN or null.
    table = json.loads(await tools.evaluate("""JSON.stringify({
        rows: [...document.querySelectorAll('#constraints tbody tr')].map(tr => [...tr.cells].map(c => c.textContent)),
        reported: window.scnturnPage.align.result.constraints })"""))
    for row, c in zip(table["rows"], table["reported"]):
        check(not re.search(r"NaN|null|undefined", " ".join(row)), f"a cell says NaN or null: {row}")
        check((row[3] != "") == isinstance(c.get("sigma"), (int, float)) and
              ("assumed" in row[3]) == (isinstance(c.get("sigma"), (int, float)) and c.get("sigma_assumed") is True),
              f"the sigma's cell {row[3]!r} of {c}")
        for cell, field in ((row[4], "redundancy"), (row[5], "std_residual")):
            value = c.get(field)
            if isinstance(value, (int, float)):
                check(abs(float(cell) - value) <= 0.0051, f"the {field} cell {cell!r} of {c}")
            else:  # none written, or unknown (null) of a constraint in the fit
                want = "unknown" if field in c and c.get("use") is not False else ""
                check(cell == want, f"the {field} cell {cell!r} of {c}")
    fourth = await tools.evaluate("document.querySelectorAll('#constraints tbody tr')[3].textContent")
    check("looks wrong; without it: angle 30.01286910766587 degrees" in fourth, f"the fourth says {fourth!r}; {result}")
    # The Align panel with its outlier, for doc/.
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 1500, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.evaluate("document.getElementById('align').scrollIntoView({block: 'start'})")
    shot = await tools.send("Page.captureScreenshot", {"format": "png"})
    Path(s.out, "web-align-outlier.png").write_bytes(base64.b64decode(shot["data"]))
    await tools.send("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                            "mobile": False})
    await tools.evaluate("document.querySelectorAll('#constraints input[type=checkbox]')[3].click()")
    await tools.settled()
    left = await tools.evaluate("document.querySelectorAll('#constraints tbody tr')[3].textContent")
    check("(left out of the fit)" in left, f"the fourth, its tick off: {left!r}")
    angle = await tools.evaluate("document.getElementById('angle').value")
    check(angle.startswith("30.01"), f"without the fourth the angle is {angle}")
    await tools.click("#save-constraints")
    await tools.wait_for("!!window.scnturnPage.savedConstraints")
    saved = await tools.evaluate("window.scnturnPage.savedConstraints")
    lines = saved.strip().split("\n")
    check(lines[0].startswith("kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use,got_e") and
          len(lines) == 6 and lines[4].split(",")[8] == "0", f"the saved file: {saved!r}")
    # A refusal in full: every point wanted twice as far from the center.
    await tools.evaluate("(() => { for (let b; (b = document.querySelector('#constraints button'));) b.click(); })()")
    wide = "kind,from_e,from_n,want_e,want_n\npoint,20996.75,15000.5,20993.5,15001\npoint,21001,15001.25,21002,15002.5\n"
    Path(work, "wide.csv").write_text(wide)
    await tools.set_files("#constraints-file", [Path(work, "wide.csv")])
    await tools.wait_for("document.getElementById('fit-result').textContent.startsWith('No fit')")
    refused = await tools.evaluate("document.getElementById('fit-result').textContent")
    check("farther apart than the stored ones" in refused and "Best angle:" in refused, f"the refusal: {refused!r}")
    await tools.evaluate("(() => { for (let b; (b = document.querySelector('#constraints button'));) b.click(); })()")
    await tools.settled()
    await want_heading(tools, 13, "abc")
    said = await tools.evaluate("document.getElementById('fit-result').textContent")
    check(said == 'Runway 13: the wanted heading "abc" is no number of degrees.', f"a heading abc: {said!r}")
    await tools.type_into('#runways input[data-runway="13"]', "")
    await tools.evaluate("document.querySelector('#runways input[data-runway=\"13\"]').dispatchEvent(new Event('change'))")
    await tools.type_into("#angle", "0")
    await tools.settled()
    print(f"browser test: the Align panel shows the fit's figures ({result}), marks the misread point with the fit "
          f"without it, leaves it out by its tick (angle {angle}), saves scnfit's file and shows a refusal in "
          f"full ({refused})", flush=True)


async def press(tools, key, times=1):
    codes = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, "Enter": 13}
    for _ in range(times):
        for kind in ("keyDown", "keyUp"):
            await tools.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                        "windowsVirtualKeyCode": codes[key],
                                                        **({"text": "\r"} if key == "Enter" and kind == "keyDown" else {})})


# Picking with the keyboard: on the map, the arrow keys step through the
# drawn points and Enter picks one; where it belongs, they move a cross and
# Enter puts it there; on the picture, they move a cross and Enter marks it.
async def check_keyboard_picking(s):
    tools = s.tools
    await tools.click("#add-point")
    await tools.evaluate("document.getElementById('map').focus()")
    await press(tools, "ArrowRight")
    first = await tools.evaluate("document.getElementById('pick-note').textContent")
    await press(tools, "ArrowRight", 3)
    stepped = await tools.evaluate("document.getElementById('pick-note').textContent")
    check(first != stepped and stepped.endswith("Enter picks it, the arrow keys go on."), f"stepping: {stepped!r}")
    await press(tools, "Enter")
    picked = await tools.evaluate("window.scnturnPage.align.points.length === 1 && "
                                  "window.scnturnPage.align.picking === 'want'")
    check(picked, "Enter picks no point: " + await tools.evaluate("document.getElementById('pick-note').textContent + "
                                                                  "JSON.stringify(window.scnturnPage.align.points) + "
                                                                  "window.scnturnPage.align.picking"))
    await press(tools, "ArrowUp", 5)
    await press(tools, "Enter")
    await tools.settled()
    want = await tools.evaluate("window.scnturnPage.align.points[0].want")
    check(want is not None, "Enter puts no wanted position")
    listed = await tools.evaluate("document.querySelectorAll('#constraints tbody tr').length")
    check(listed == 1, f"{listed} constraints after picking with the keyboard")
    await tools.evaluate("(() => { for (let b; (b = document.querySelector('#constraints button'));) b.click(); })()")
    await tools.settled()
    # The picture: a cross moved and marked.
    await tools.evaluate("document.getElementById('picture-frame').focus()")
    await press(tools, "ArrowLeft", 4)
    await press(tools, "Enter")
    marks = await tools.evaluate("window.scnturnPage.align.picture.marks.map(m => m.pixel)")
    image = await tools.evaluate("[document.getElementById('picture-preview').naturalWidth, "
                                 "document.getElementById('picture-preview').naturalHeight]")
    check(len(marks) >= 1 and abs(marks[-1][0] - (image[0] / 2 - 4)) < 1e-9 and abs(marks[-1][1] - image[1] / 2) < 1e-9,
          f"the picture's cross marks {marks}")
    print(f"browser test: with the keyboard a drawn point picked ({stepped.split(':')[0]}), its place given by the "
          "cross, and a point of the picture marked", flush=True)


# A scene of three files, opened together: one zip of every output, each the
# bytes of the command line's.
async def check_scene_zip(s):
    tools, scnturn, work = s.tools, s.scnturn, s.work
    folder = Path(work, "scene")
    folder.mkdir()
    for name, source in (("AIRPORT.SC1", "AIRPORT.SC1"), ("AIRPORT.DY1", "AIRPORT.DY1"), ("TOWER2.SC1", "AIRPORT.SC1")):
        shutil.copy(EXAMPLES / source, folder / name)
    await tools.set_files("#files", [folder / "AIRPORT.SC1", folder / "AIRPORT.DY1", folder / "TOWER2.SC1"])
    await tools.wait_for("document.getElementById('file-note').textContent.startsWith('A scene of 3 files')")
    await tools.evaluate("document.getElementById('north').value = ''; document.getElementById('east').value = ''")
    await tools.type_into("#angle", "30")
    await tools.settled()
    await tools.wait_for("document.getElementById('download-all')")
    got = await tools.evaluate("""(async () => [...new Uint8Array(await (await fetch(
        document.getElementById('download-all').href)).arrayBuffer())])()""")
    import io
    import zipfile
    entries = {i.filename: zipfile.ZipFile(io.BytesIO(bytes(got))).read(i) for i in
               zipfile.ZipFile(io.BytesIO(bytes(got))).infolist()}
    report = json.loads(subprocess.run([str(Path(scnturn).with_name("scnfit")), "--json", "--angle=30", "AIRPORT.SC1",
                                        "AIRPORT.DY1", "TOWER2.SC1"], cwd=folder, capture_output=True,
                                       timeout=TIMEOUT).stdout)
    for f in report["files"]:
        check(run_native(scnturn, folder, f["command"])[0] == 0, f"scnturn {f['command']}")
    expected = {name: (folder / name).read_bytes() for name in ("AIRPORT@.SC1", "AIRPORT@.DY1", "TOWER2@.SC1")}
    check(sorted(entries) == sorted(expected), f"the zip holds {sorted(entries)}")
    for name, contents in expected.items():
        check(entries[name] == contents, f"the zip's {name} differs from the command line's")
    # One map of the scene: one title naming it, one legend, one panel with
    # each file's counts, every file's drawing; the SVG download is that map.
    images = await tools.evaluate("document.querySelectorAll('#map-sheet img.map-image').length")
    check(images == 1, f"the scene shows {images} maps")
    svg = await tools.evaluate("window.scnturnPage.lastSvg")
    titles = re.findall(r'<text class="title"[^>]*>([^<]*)</text>', svg)
    check(titles == ["The scene of 3 files turned by 30 degrees: AIRPORT.SC1, AIRPORT.DY1, TOWER2.SC1"],
          f"the scene's titles: {titles}")
    check(svg.count('<g class="legend">') == 1 and svg.count('<g class="panel">') == 1, "one legend and one panel")
    counts = re.findall(r'<text class="counts"[^>]*>([^:<]*):', svg)
    check(counts == ["AIRPORT.SC1", "AIRPORT.DY1", "TOWER2.SC1"], f"the panel's counts: {counts}")
    one = [subprocess.run([str(Path(scnturn).with_name("scnplot")), name, "30"] +
                          (["/N983040000", "/E1376256000"] if name.endswith("DY1") else []), cwd=folder,
                          capture_output=True, timeout=TIMEOUT).stdout.decode("latin-1").count('<g class="object')
           for name in ("AIRPORT.SC1", "AIRPORT.DY1", "TOWER2.SC1")]
    drawn = svg.count('<g class="object')
    check(drawn == sum(one), f"the scene's map draws {drawn} objects, the files {one}")
    downloaded = await tools.evaluate("""(async () => { const a = document.getElementById('map-download');
        const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer()); const svg = window.scnturnPage.lastSvg;
        return [a.download, bytes.length === svg.length && bytes.every((b, i) => b === svg.charCodeAt(i))]; })()""")
    check(downloaded == ["scene-30.svg", True], f"the map's download: {downloaded}")
    Path(s.out, "web-scene-map.svg").write_text(svg, encoding="latin-1")
    shot = await tools.send("Page.captureScreenshot", {"format": "png"})
    Path(s.out, "web-scene.png").write_bytes(base64.b64decode(shot["data"]))
    maps = len(counts)
    command = await tools.evaluate("document.getElementById('command').textContent")
    # A damaged file among them: its message beside its name, the others turned.
    damaged = folder / "BROKEN.SC1"
    damaged.write_bytes(b"\x00\x00\x07\x00" + (EXAMPLES / "AIRPORT.SC1").read_bytes()[4:])
    await tools.set_files("#files", [folder / "AIRPORT.SC1", folder / "AIRPORT.DY1", folder / "TOWER2.SC1", damaged])
    await tools.wait_for("document.getElementById('file-note').textContent.startsWith('A scene of 4 files')")
    await tools.settled()
    await tools.wait_for("document.getElementById('scene-files').textContent.includes('BROKEN.SC1: static, 777 bytes "
                         "\u2014 not')")
    listed = await tools.evaluate("document.getElementById('scene-files').textContent")
    check("BROKEN.SC1: static, 777 bytes \u2014 not turned (exit 2): unknown file format (7)" in listed and
          "TOWER2.SC1: static, 777 bytes \u2014 turned into TOWER2@.SC1" in listed, f"the scene's files say {listed!r}")
    print(f"browser test: a scene of three files turned by 30 degrees: the zip's {len(entries)} entries equal "
          f"the command line's outputs; the map lays the {maps} files together; {command}; a damaged file among "
          f"them is listed as not turned with scnfit's reason, the others turned", flush=True)


# What cannot load, the page says: the programs' code, and its own scripts.
async def check_what_cannot_load(s):
    tools = s.tools
    await tools.send("Network.enable")
    await tools.send("Network.setCacheDisabled", {"cacheDisabled": True})
    for missing, said in (("scnplot.wasm", "The program could not be loaded: Error: cannot load "),
                          ("app.js", "The page's scripts (app.js and the modules it imports) could not be loaded")):
        await tools.send("Fetch.enable", {"patterns": [{"urlPattern": f"*/{missing}"}]})
        tools.forget_events()
        await tools.send("Page.navigate", {"url": s.url})
        paused = await tools.wait_event("Fetch.requestPaused")
        await tools.send("Fetch.fulfillRequest", {"requestId": paused["requestId"], "responseCode": 404,
                                                  "body": base64.b64encode(b"gone").decode()})
        await tools.send("Fetch.disable")
        # Asked again and again, by Python: the document may still be changing.
        deadline = time.monotonic() + TIMEOUT
        status = None
        while time.monotonic() < deadline:
            reply = await tools.send("Runtime.evaluate", {"expression": "document.getElementById('status')?."
                                                          "textContent", "returnByValue": True})
            status = reply.get("result", {}).get("value")
            if status and status.startswith(said):
                break
            await asyncio.sleep(0.02)
        check(status.startswith(said), f"without {missing} the page says {status!r}")
        check(not await tools.evaluate("document.documentElement.hasAttribute('data-ready')"),
              f"without {missing} the page says it is ready")
        print(f"browser test: without {missing} the page says: {status}", flush=True)
    await tools.send("Network.setCacheDisabled", {"cacheDisabled": False})


# The page opened from disk, with no server: index.html hands over to
# scnturn.html, the page in one file, which loads its programs, opens the
# sample built into it and turns it as the native program does.
async def check_one_file_page(s):
    tools, scnturn, work = s.tools, s.scnturn, s.work
    index = Path(s.web, "index.html").resolve().as_uri()
    tools.forget_events()
    await tools.send("Page.navigate", {"url": index})
    await tools.wait_event("Page.frameNavigated", lambda p: p["frame"]["url"].endswith("/scnturn.html"))
    await tools.wait_event("Page.loadEventFired")
    await tools.evaluate(f"""(async () => {{ const end = performance.now() + {TIMEOUT * 1000};
        while (!document.documentElement.hasAttribute('data-ready')) {{
          if (performance.now() > end) throw new Error(document.getElementById('status').textContent);
          await new Promise(r => setTimeout(r, 20)); }} }})()""")
    where = await tools.evaluate("location.href")
    check(where == Path(s.web, "scnturn.html").resolve().as_uri(), f"opened from disk, the page is {where}")
    await tools.click("#sample")
    await tools.wait_for_file("AIRPORT.SC1")
    await tools.type_into("#angle", "30")
    await tools.settled()
    for name in ("AIRPORT@.SC1", "AIRPORT@.DY1"):
        got = await tools.evaluate(f"""(async () => {{
            const a = document.querySelector('#downloads a[download="{name}"]');
            return a ? [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())] : null; }})()""")
        check(got is not None and bytes(got) == (s.native_dir / name).read_bytes(),
              f"the page opened from disk: {name} differs from the native program's")
    plot = subprocess.run([str(Path(scnturn).with_name("scnplot")), "--frame=turn", "AIRPORT.SC1", "30", "/D"],
                          cwd=s.native_dir, capture_output=True, timeout=TIMEOUT)
    svg = await tools.evaluate("window.scnturnPage.lastSvg")
    check(svg == plot.stdout.decode("latin-1"), "the page opened from disk draws another map than scnplot")
    # scnfit is inside it too: the Align panel answers.
    await tools.type_into("#angle", "0")
    await tools.settled()
    await want_heading(tools, 13, "156.562")
    angle = await tools.evaluate("document.getElementById('angle').value")
    check(angle == "30", f"the page in one file: runway 13 wanted at 156.562 gives {angle!r}")
    size = Path(s.web, "scnturn.html").stat().st_size
    print(f"browser test: opened from disk, index.html hands over to scnturn.html ({size} bytes, no server), "
          "whose sample turned by 30 degrees with /D equals the native outputs and map, and whose Align panel "
          "finds 30 degrees for runway 13 wanted at 156.562", flush=True)


# The page's checks, in order: each step leaves the page as the next expects it.
STEPS = [open_page, check_sample_downloads, check_listing, check_arrow_keys, check_zoom, take_screenshot, check_slider,
         check_dropped_pair, check_names_as_bytes, check_damaged_file, check_narrow_window, check_layout,
         check_dynamic_alone, check_align_runway, check_align_picture, check_align_figures, check_keyboard_picking, check_scene_zip, report_speed,
         check_long_run, check_map_text, check_what_cannot_load,
         check_one_file_page]


async def run_checks(tools, url, web, scnturn, out, work, downloads):
    session = Session(tools, url, web, scnturn, out, work, downloads)
    for step in STEPS:
        await step(session)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    web, native, out = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        asyncio.run(asyncio.wait_for(test(web, native, out, work), 10 * TIMEOUT))
    print(f"browser test: passed; screenshot in {Path(out, 'web-page.png')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
