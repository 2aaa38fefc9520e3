#!/usr/bin/python3
"""Reads a DXF drawing with ezdxf, audits it and prints a JSON summary.

Usage: dxf_check.py FILE.dxf [FILE.dxf ...]

The summary holds what the C++ tests compare with what they wrote:
  version, encoding, header (a few variables), errors and fixes of the audit,
  layers (name, colour, linetype, lineweight), linetypes with their pattern,
  blocks (user blocks with base point and entities), modelspace entities
  (type, layer, colour, handle, owner, geometry) and the insert nesting tree.
Exit status 0 when the file was read (whatever the audit found), 2 when ezdxf
could not read it at all. With several files (ezdxf is loaded once for all of
them), one summary per file and per line, in the order given, a file that
could not be read giving its {"read_error": ...} line; exit status 0.
"""
import json
import sys

import ezdxf


def vec(v):
    return [float(c) for c in v]


def entity(e):
    d = {
        "type": e.dxftype(),
        "layer": e.dxf.layer,
        "color": int(e.dxf.get("color", 256)),
        "handle": e.dxf.handle,
        "owner": e.dxf.owner,
    }
    t = d["type"]
    if t == "LWPOLYLINE":
        d["closed"] = bool(e.closed)
        d["elevation"] = float(e.dxf.get("elevation", 0.0))
        d["points"] = [[float(x), float(y)] for x, y in e.get_points("xy")]
    elif t == "POLYLINE":
        d["closed"] = bool(e.is_closed)
        d["is_3d"] = bool(e.is_3d_polyline)
        d["points"] = [vec(v.dxf.location) for v in e.vertices]
        d["vertex_layers"] = sorted({v.dxf.layer for v in e.vertices})
        d["vertex_owners"] = sorted({v.dxf.owner for v in e.vertices})
    elif t == "3DFACE":
        d["points"] = [vec(e.dxf.get(f"vtx{i}")) for i in range(4)]
    elif t == "LINE":
        d["start"] = vec(e.dxf.start)
        d["end"] = vec(e.dxf.end)
    elif t in ("ARC", "CIRCLE"):
        d["center"] = vec(e.dxf.center)
        d["radius"] = float(e.dxf.radius)
        if t == "ARC":
            d["start_angle"] = float(e.dxf.start_angle)
            d["end_angle"] = float(e.dxf.end_angle)
    elif t == "INSERT":
        d["name"] = e.dxf.name
        d["insert"] = vec(e.dxf.insert)
        d["xscale"] = float(e.dxf.get("xscale", 1.0))
        d["yscale"] = float(e.dxf.get("yscale", 1.0))
        d["zscale"] = float(e.dxf.get("zscale", 1.0))
        d["rotation"] = float(e.dxf.get("rotation", 0.0))
    return d


def file_handseed(path):
    """$HANDSEED as written in the file: objects with a handle at or above it
    were made by the reader itself (ezdxf adds a few it needs on loading)."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8", "replace").splitlines()
    for i, line in enumerate(lines):
        if line.strip() == "$HANDSEED" and i + 2 < len(lines):
            try:
                return int(lines[i + 2].strip(), 16)
            except ValueError:
                return None
    return None


def insert_tree(doc, entities, depth=0):
    out = []
    for e in entities:
        if e.dxftype() != "INSERT":
            continue
        node = {"name": e.dxf.name, "layer": e.dxf.layer, "children": []}
        blk = doc.blocks.get(e.dxf.name)
        if blk is not None and depth < 64:
            node["children"] = insert_tree(doc, blk, depth + 1)
        out.append(node)
    return out


def summarise(path):
    """The summary of one file, or None after printing its read error."""
    try:
        doc = ezdxf.readfile(path)
    except Exception as exc:  # the tests show the reader's own words
        print(json.dumps({"read_error": f"{type(exc).__name__}: {exc}"}))
        return None

    seed = file_handseed(path)

    def from_file(e):
        return seed is None or int(e.dxf.handle, 16) < seed

    reader_added = [
        f"{e.dxftype()} {e.dxf.name if e.dxf.is_supported('name') else ''}".strip()
        for h, e in doc.entitydb.items()
        if seed is not None and int(h, 16) >= seed
    ]
    auditor = doc.audit()
    summary = {
        "version": doc.dxfversion,
        "encoding": doc.encoding,
        "header": {
            k: str(doc.header.get(k, ""))
            for k in ("$ACADVER", "$DWGCODEPAGE", "$HANDSEED", "$INSUNITS")
        },
        "errors": [{"code": int(x.code), "message": str(x.message)} for x in auditor.errors],
        "fixes": [{"code": int(x.code), "message": str(x.message)} for x in auditor.fixes],
        "layers": [
            {
                "name": layer.dxf.name,
                "color": int(layer.dxf.color),
                "linetype": layer.dxf.linetype,
                "lineweight": int(layer.dxf.get("lineweight", -3)),
            }
            for layer in doc.layers
            if from_file(layer)
        ],
        "reader_added": sorted(reader_added),
        "linetypes": [
            {
                "name": lt.dxf.name,
                "pattern": [float(x) for x in (lt.pattern_tags.tags and
                                               [t.value for t in lt.pattern_tags.tags if t.code in (40, 49)] or [])],
            }
            for lt in doc.linetypes
        ],
        "blocks": [
            {
                "name": blk.name,
                "base_point": vec(blk.block.dxf.base_point),
                "entities": [entity(e) for e in blk],
            }
            for blk in doc.blocks
            if not blk.name.startswith("*")
        ],
        "modelspace": [entity(e) for e in doc.modelspace()],
        "paperspace_count": len(doc.layout("Layout1")),
        "layouts": list(doc.layouts.names()),
        "insert_tree": insert_tree(doc, doc.modelspace()),
    }
    json.dump(summary, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return summary


def main():
    if len(sys.argv) < 2:
        print("usage: dxf_check.py FILE.dxf [FILE.dxf ...]", file=sys.stderr)
        return 1
    if len(sys.argv) == 2:
        return 0 if summarise(sys.argv[1]) is not None else 2
    for path in sys.argv[1:]:
        summarise(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
