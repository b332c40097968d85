#!/usr/bin/python3
"""Writes THIRD_PARTY_NOTICES.txt: the licence texts of the software the program is made of.

The list comes from the program itself: every shared library that `ldd` reports for the built
program, mapped to the Debian package that installed it (`dpkg -S`), plus the header-only
libraries that are compiled into it and so never show up in `ldd`. For each package the text is
Debian's own /usr/share/doc/<package>/copyright; packages with the same copyright file share one
entry. The licences those files only refer to (/usr/share/common-licenses/...) follow in full, and
the shipped fonts' licence (assets/fonts/OFL.txt) closes the file.

Usage: scripts/third_party_notices.py [--binary build/bin/pelantro] [--output THIRD_PARTY_NOTICES.txt]
       scripts/third_party_notices.py --check   (exit status 1 when the file differs from a new one)
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = "/usr/share/doc"
COMMON = "/usr/share/common-licenses"
RULE = "=" * 78

# Libraries whose code is compiled into the program from their headers: (package, what of it).
COMPILED_IN = [
    ("nlohmann-json3-dev", "nlohmann/json (header-only, compiled in)"),
    ("libstb-dev", "stb_image (header-only, compiled in)"),
]

FONTS = os.path.join("assets", "fonts", "OFL.txt")


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def shared_libraries(binary):
    """The resolved paths of the shared libraries the program loads, in ldd's order."""
    paths = []
    for line in run(["ldd", binary]).splitlines():
        line = line.strip()
        if "=>" in line:
            target = line.split("=>", 1)[1].strip().split(" (", 1)[0].strip()
        else:
            target = line.split(" (", 1)[0].strip()
        if target.startswith("/") and target not in paths:
            paths.append(target)
    return paths


def variants(path):
    """The names dpkg may know a library by: as ldd gives it, resolved, under /lib and /usr/lib."""
    out = []
    for candidate in (path, os.path.realpath(path)):
        for variant in (candidate, re.sub(r"^/lib/", "/usr/lib/", candidate), re.sub(r"^/usr/lib/", "/lib/", candidate)):
            if variant not in out:
                out.append(variant)
    return out


def packages_of(paths):
    """{path: the Debian package that installed it}, for the paths dpkg knows (one dpkg call)."""
    asked = [v for path in paths for v in variants(path)]
    result = subprocess.run(["dpkg", "-S"] + asked, capture_output=True, text=True)
    owner = {}
    for line in result.stdout.splitlines():
        if ": " in line:
            packages, file = line.split(": ", 1)
            owner[file.strip()] = packages.split(",")[0].split(":")[0].strip()
    found = {}
    for path in paths:
        for variant in variants(path):
            if variant in owner:
                found[path] = owner[variant]
                break
    return found


VERSIONS = {}


def version_of(package):
    if package not in VERSIONS:
        VERSIONS[package] = run(["dpkg-query", "-W", "-f=${Version}", package]).strip()
    return VERSIONS[package]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().replace("\r\n", "\n").replace("\r", "\n").rstrip() + "\n"


def collect(binary):
    """[(package, [what it provides])] in order of first appearance."""
    packages = {}
    missing = []
    libraries = shared_libraries(binary)
    owners = packages_of(libraries)
    for library in libraries:
        package = owners.get(library)
        if package is None:
            missing.append(library)
            continue
        packages.setdefault(package, []).append(os.path.basename(library))
    for package, what in COMPILED_IN:
        packages.setdefault(package, []).append(what)
    if missing:
        print("Not from a Debian package, left out: " + ", ".join(missing), file=sys.stderr)
    return list(packages.items())


def notices(binary):
    entries = collect(binary)
    # Packages with one and the same copyright file share an entry.
    groups = []  # [(text, [(package, provides)])]
    for package, provides in entries:
        path = os.path.join(DOC, package, "copyright")
        if not os.path.isfile(path):
            raise SystemExit(f"{package}: no {path}")
        text = read(path)
        for group_text, members in groups:
            if group_text == text:
                members.append((package, provides))
                break
        else:
            groups.append((text, [(package, provides)]))

    referred = []
    for text, _ in groups:
        for name in re.findall(r"common-licenses/([A-Za-z0-9][A-Za-z0-9.+-]*[A-Za-z0-9+])", text):
            real = os.path.realpath(os.path.join(COMMON, name))
            if os.path.isfile(real) and real not in referred:
                referred.append(real)

    out = []
    out.append("Pelantro — third-party notices\n")
    out.append("Pelantro is built with the open-source software below, each part under its own licence.")
    out.append("For every library the program loads or is compiled with, this file gives the copyright")
    out.append("and licence text of the Debian package it comes from; the licence texts those refer to")
    out.append("and the licence of the fonts that Pelantro ships follow at the end.\n")
    out.append("Contents")
    for _, members in groups:
        for package, provides in members:
            out.append(f"  {package} {version_of(package)}: {', '.join(provides)}")
    for path in referred:
        out.append(f"  Licence text: {os.path.basename(path)}")
    out.append("  Fonts: Noto Sans (SIL Open Font License 1.1)")
    out.append("")
    for text, members in groups:
        out.append(RULE)
        for package, provides in members:
            out.append(f"{package} {version_of(package)} — {', '.join(provides)}")
        out.append(RULE)
        out.append("")
        out.append(text)
    for path in referred:
        out.append(RULE)
        out.append(f"Licence text: {os.path.basename(path)} ({path})")
        out.append(RULE)
        out.append("")
        out.append(read(path))
    out.append(RULE)
    out.append("Fonts: Noto Sans, shipped in assets/fonts")
    out.append(RULE)
    out.append("")
    out.append(read(os.path.join(ROOT, FONTS)))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "bin", "pelantro"))
    parser.add_argument("--output", default=os.path.join(ROOT, "THIRD_PARTY_NOTICES.txt"))
    parser.add_argument("--check", action="store_true", help="compare with the file instead of writing it")
    args = parser.parse_args()
    if not os.path.isfile(args.binary):
        raise SystemExit(f"No program at {args.binary}: build it first.")
    text = notices(args.binary)
    if args.check:
        try:
            current = read(args.output)
        except OSError:
            current = None
        if current != text:
            print(f"{args.output} is out of date: run {sys.argv[0]}", file=sys.stderr)
            return 1
        return 0
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
