#!/usr/bin/env python3
"""Draws QueueSaver.ico: the saver's scene in miniature (a queue walking to two
server cells above a cyan step graph, on black), at 16, 32 and 48 pixels.
Run it again after changing the drawing; the .ico it writes is kept in the tree."""
import struct
import sys

WARM = (255, 214, 140)
CYAN = (0, 255, 255)
BLACK = (0, 0, 0)


def scene(size):
    px = [[BLACK] * size for _ in range(size)]
    u = size / 16.0

    def box(x1, y1, x2, y2, c):
        for y in range(int(y1 * u), max(int(y2 * u), int(y1 * u) + 1)):
            for x in range(int(x1 * u), max(int(x2 * u), int(x1 * u) + 1)):
                if 0 <= x < size and 0 <= y < size:
                    px[y][x] = c

    # Two server cells at the top right, with their edge.
    box(11, 1, 14, 4, WARM)
    box(11, 5.5, 14, 8.5, WARM)
    box(14.5, 1, 15, 8.5, WARM)
    # Customers waiting in the queue row.
    for x in (2, 5, 8):
        box(x, 3.5, x + 2, 6, WARM)
    # Axes and the step graph of the number in system.
    box(1, 15, 16, 15.6, WARM)
    box(1, 9.5, 1.6, 15.6, WARM)
    level = [13, 13, 11, 11, 12, 10, 10, 12, 13, 11, 11, 12, 12, 13]
    for i, y in enumerate(level):
        box(2 + i, y, 3 + i, y + 0.6, CYAN)
        if i + 1 < len(level) and level[i + 1] != y:
            a, b = sorted((y, level[i + 1]))
            box(3 + i - 0.6, a, 3 + i, b + 0.6, CYAN)
    return px


def bmp_image(size):
    px = scene(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, size * size * 4, 0, 0, 0, 0)
    rows = b''.join(bytes(v for (r, g, b) in px[y] for v in (b, g, r, 255)) for y in reversed(range(size)))
    mask_row = b'\0' * (((size + 31) // 32) * 4)
    return header + rows + mask_row * size


def main(path):
    sizes = (16, 32, 48)
    images = [bmp_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'QueueSaver.ico')
