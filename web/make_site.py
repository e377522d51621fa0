#!/usr/bin/env python3
"""Makes the web build's site: the folder a host serves, and nothing else in it.

    web/make_site.py BUILD_DIR SITE_DIR [--note TEXT]

From the linked game (BUILD_DIR/deepline.{html,js,wasm,data}), the icons of web/icons and the
manifest and service worker of web/, writes into SITE_DIR (emptied first):
  - deepline.js, .wasm, .data and the icons under names that carry their content's hash
    (deepline.1a2b3c4d5e.wasm), so a host may keep them for a year;
  - deepline.html (and index.html, the same page): the page, pointing at those names; it and
    manifest.webmanifest and sw.js keep their names and are revalidated on every visit;
  - sw.js: the service worker, with the build's version and the list of every file above;
  - NAME.br and NAME.gz beside each file that compresses (brotli and gzip at their best).
BUILD_DIR/site-files.json lists the files and the version (the page's tests read it).
--note puts TEXT into the page's script as a comment: a build with other bytes (the tests'
stand-in for a new deployment).
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = ("icon-192.png", "icon-512.png", "maskable-512.png")
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")
VERSION_MARK = '"@@DEEPLINE_VERSION@@"'  # where the version goes, once it is known


def digest(data):
    return hashlib.sha256(data).hexdigest()[:10]


def hashed(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{digest(data)}{ext}"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def compress(path):
    """Writes PATH.gz and PATH.br beside PATH, each only when it is smaller."""
    data = open(path, "rb").read()
    gz = gzip.compress(data, compresslevel=9, mtime=0)
    if len(gz) < len(data):
        write(path + ".gz", gz)
    subprocess.run(["brotli", "--best", "--force", "--no-copy-stat", "-o", path + ".br", path], check=True)
    if os.path.getsize(path + ".br") >= len(data):
        os.remove(path + ".br")
    else:
        os.chmod(path + ".br", 0o644)


def main():
    args = sys.argv[1:]
    note = None
    if "--note" in args:
        i = args.index("--note")
        note = args[i + 1]
        del args[i:i + 2]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build, site = args
    if shutil.which("brotli") is None:
        print("make_site: brotli is missing (Debian: apt-get install brotli)", file=sys.stderr)
        return 1

    files = {}  # the name the game asks for -> the name it has in the site
    blobs = {}  # site name -> bytes
    for name in ("deepline.wasm", "deepline.data"):
        data = open(os.path.join(build, name), "rb").read()
        files[name] = hashed(name, data)
        blobs[files[name]] = data
    script = open(os.path.join(build, "deepline.js"), "rb").read()
    if note is not None:
        script += f"\n// {note}\n".encode()
    files["deepline.js"] = hashed("deepline.js", script)
    blobs[files["deepline.js"]] = script
    for icon in ICONS:
        data = open(os.path.join(HERE, "icons", icon), "rb").read()
        files["icons/" + icon] = "icons/" + hashed(icon, data)
        blobs[files["icons/" + icon]] = data

    manifest = open(os.path.join(HERE, "manifest.webmanifest"), encoding="utf-8").read()
    for name, target in files.items():
        manifest = manifest.replace(f'"{name}"', f'"{target}"')
    blobs["manifest.webmanifest"] = manifest.encode()

    page = open(os.path.join(build, "deepline.html"), encoding="utf-8").read()
    # The runtime asks for its files by their plain names (Module.locateFile maps them).
    where = {k: v for k, v in files.items() if not k.startswith("icons/")}
    boot = ("<script>var Module = {deeplineBuild: %s, locateFile: function (name) "
            "{ return %s[name] || name; }};</script>\n" % (VERSION_MARK, json.dumps(where)))
    for name, target in files.items():
        if name.startswith("icons/"):
            page = page.replace(f'"{name}"', f'"{target}"')
    # The game's script (and with it the wasm and data downloads) starts once the loading screen
    # has been painted: the page shows at once, and nothing of the game waits for that paint. A
    # page in the background (which paints nothing) and a browser that does not report paints
    # start it at once; a paint that is never reported, after a second.
    loader = ("<script>(function () { var started = false; function load() { if (started) return; "
              "started = true; var s = document.createElement('script'); s.src = %s; "
              "document.body.appendChild(s); } "
              "if (document.hidden || typeof PerformanceObserver === 'undefined' || "
              "(PerformanceObserver.supportedEntryTypes || []).indexOf('paint') < 0) { setTimeout(load, 0); return; } "
              "new PerformanceObserver(function () { setTimeout(load, 0); }).observe({ type: 'paint', buffered: true }); "
              "document.addEventListener('visibilitychange', load); setTimeout(load, 1000); })();</script>"
              % json.dumps(files["deepline.js"]))
    tag = '<script async type="text/javascript" src="deepline.js"></script>'
    if tag not in page:
        print("make_site: the page does not load deepline.js as " + tag, file=sys.stderr)
        return 1
    page = page.replace(tag, boot + loader)

    precached = sorted(list(blobs) + ["deepline.html"])
    worker = open(os.path.join(HERE, "sw.js"), encoding="utf-8").read()
    worker = worker.replace("'{{{ VERSION }}}'", VERSION_MARK)
    worker = worker.replace("'{{{ FILES }}}'", json.dumps(precached))
    if "{{{" in worker:
        print("make_site: web/sw.js has a placeholder left", file=sys.stderr)
        return 1

    # The version names every byte of the site, the page and the worker included (as they are
    # but for the version they name): any change, to the worker alone too, is a new build with
    # a cache of its own.
    named = {n: digest(blobs[n]) for n in blobs}
    named.update({"deepline.html": digest(page.encode()), "sw.js": digest(worker.encode())})
    version = json.dumps(digest("\n".join(f"{n} {named[n]}" for n in sorted(named)).encode()))
    page = page.replace(VERSION_MARK, version)
    worker = worker.replace(VERSION_MARK, version)
    version = json.loads(version)
    blobs["deepline.html"] = page.encode()
    blobs["index.html"] = page.encode()
    blobs["sw.js"] = worker.encode()

    if os.path.isdir(site):
        shutil.rmtree(site)
    os.makedirs(os.path.join(site, "icons"))
    for name, data in blobs.items():
        path = os.path.join(site, name)
        write(path, data)
        if name.endswith(COMPRESSED) or name == "sw.js":
            compress(path)
    with open(os.path.join(build, "site-files.json"), "w", encoding="utf-8") as f:
        json.dump({"version": version, "files": files, "precached": precached}, f, indent=1)
        f.write("\n")
    raw = sum(len(blobs[n]) for n in precached)
    best = 0
    for n in precached:
        p = os.path.join(site, n)
        best += min([os.path.getsize(p)] + [os.path.getsize(p + e) for e in (".br", ".gz") if os.path.exists(p + e)])
    print(f"make_site: {site}: version {version}, {len(precached)} files, {raw} bytes, {best} compressed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
