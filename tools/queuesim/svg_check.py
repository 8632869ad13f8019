#!/usr/bin/env python3
"""Reads queuesim's plots as a viewer shows them, for the command-line test.

  svg_check.py points FILE ID     the polyline ID's points in data units, one "t L" a
                                  line, mapped from the page's pixels through the axes'
                                  own ticks (each tick's mark and its label)
  svg_check.py strokes FILE       fails when a stroked element lies under a transform
                                  that scales (a viewer would scale its line width)
  svg_check.py lines PNG          of a rendered plot: the share of its pixels in the exact
                                  curve's red, the median height of the red in a column
                                  of the plot's left part (the line's width where it is
                                  flat), and the pixels in the simulated curve's blue

The PNG reader takes the 8-bit RGB and RGBA images rsvg-convert and Chromium write.
"""
import re
import statistics
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def axis_map(root, axis):
    """The affine map from a page coordinate to data along one axis, from its ticks."""
    pairs = []
    for tick in axis_element(root, axis).findall(SVG + "g"):
        if tick.get("class") != "tick":
            continue
        mark = tick.findall(SVG + "line")[-1]
        label = tick.find(SVG + "text")
        pixel = float(mark.get("x1") if axis == "x" else mark.get("y1"))
        pairs.append((pixel, float(label.text)))
    if len(pairs) < 2:
        sys.exit(f"{axis} axis: fewer than two ticks")
    (p0, v0), (p1, v1) = pairs[0], pairs[-1]
    scale = (v1 - v0) / (p1 - p0)
    for p, v in pairs:  # every tick on the same line
        if abs(v0 + (p - p0) * scale - v) > 1e-9 * max(1.0, abs(v1)):
            sys.exit(f"{axis} axis: tick {v} at {p} is off the line of the others")
    return lambda pixel: v0 + (pixel - p0) * scale


def axis_element(root, axis):
    for g in root.iter(SVG + "g"):
        if g.get("id") == axis + "-axis":
            return g
    sys.exit(f"no {axis}-axis group")


def points(path, ident):
    root = ET.parse(path).getroot()
    to_t, to_l = axis_map(root, "x"), axis_map(root, "y")
    for line in root.iter(SVG + "polyline"):
        if line.get("id") == ident:
            for pair in line.get("points").split():
                x, y = pair.split(",")
                print(repr(to_t(float(x))), repr(to_l(float(y))))
            return
    sys.exit(f"no polyline {ident}")


def scales(transform):
    """Whether a transform attribute scales lengths."""
    for name, args in re.findall(r"(\w+)\s*\(([^)]*)\)", transform or ""):
        values = [float(v) for v in re.split(r"[\s,]+", args.strip()) if v]
        if name == "scale" and any(abs(v) != 1 for v in values):
            return True
        if name == "matrix" and (abs(values[0] * values[3] - values[1] * values[2]) != 1 or values[1] or values[2]):
            return True
    return False


def strokes(path):
    bad = []

    def walk(element, scaled):
        scaled = scaled or scales(element.get("transform"))
        if scaled and element.get("stroke") not in (None, "none"):
            bad.append(element.get("id") or element.tag)
        for child in element:
            walk(child, scaled)

    walk(ET.parse(path).getroot(), False)
    if bad:
        sys.exit("stroked under a scaling transform: " + ", ".join(bad[:5]))


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: only 8-bit RGB or RGBA without interlace is read here")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def lines(path):
    width, height, channels, rows = read_png(path)
    scale = width / 860.0  # the page is 860 pixels wide
    red = lambda r, g, b: r > 150 and g < 110 and b < 110
    blue = lambda r, g, b: b > 140 and r < 110 and 80 < g < 160
    reds = blues = 0
    heights = []
    left, right = int(85 * scale), int(500 * scale)  # the plot's left part, clear of the legend
    top, bottom = int(60 * scale), int(440 * scale)
    column = [0] * width
    for y, row in enumerate(rows):
        for x in range(width):
            r, g, b = row[x * channels], row[x * channels + 1], row[x * channels + 2]
            if red(r, g, b):
                reds += 1
                if left <= x < right and top <= y < bottom:
                    column[x] += 1
            elif blue(r, g, b):
                blues += 1
    heights = [column[x] for x in range(left, right) if column[x] > 0]
    median = statistics.median(heights) if heights else 0
    print(f"red {reds / (width * height):.5f} median_height {median} columns {len(heights)} blue {blues}")


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "points" and len(sys.argv) == 4:
        points(sys.argv[2], sys.argv[3])
    elif command == "strokes" and len(sys.argv) == 3:
        strokes(sys.argv[2])
    elif command == "lines" and len(sys.argv) == 3:
        lines(sys.argv[2])
    else:
        sys.exit(__doc__)
