#!/usr/bin/env python3
"""Writes the digit display's pictures D0.xpm .. D13.xpm (7 x 13 pixels, red on black).

The cells are drawn from seven segments on a fixed grid so that they can be regenerated
exactly; run this script from its own folder after changing a segment. The display
recolours the pure red and pure black pixels, so only those two colours are used.

    D0 .. D9   the digits        D11  ","
    D10        a blank cell      D12  "."
                                 D13  ":"
"""

WIDTH, HEIGHT = 7, 13

SEGMENTS = {
    "a": [(x, 1) for x in range(2, 5)],
    "b": [(5, y) for y in range(2, 6)],
    "c": [(5, y) for y in range(7, 11)],
    "d": [(x, 11) for x in range(2, 5)],
    "e": [(1, y) for y in range(7, 11)],
    "f": [(1, y) for y in range(2, 6)],
    "g": [(x, 6) for x in range(2, 5)],
}

DIGITS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]

EXTRA = {
    10: [],
    11: [(3, 11), (3, 12), (2, 12)],
    12: [(3, 11)],
    13: [(3, 4), (3, 8)],
}


def cell_pixels(index):
    if index < 10:
        points = []
        for segment in DIGITS[index]:
            points += SEGMENTS[segment]
        return set(points)
    return set(EXTRA[index])


def write_xpm(index):
    on = cell_pixels(index)
    name = "D%d" % index
    rows = []
    for y in range(HEIGHT):
        rows.append("".join("r" if (x, y) in on else "k" for x in range(WIDTH)))
    with open(name + ".xpm", "w", encoding="ascii", newline="\n") as out:
        out.write("/* XPM */\n")
        out.write("static const char* %s[] = {\n" % name)
        out.write('"%d %d 2 1",\n' % (WIDTH, HEIGHT))
        out.write('"k c #000000",\n')
        out.write('"r c #FF0000",\n')
        out.write(",\n".join('"%s"' % row for row in rows))
        out.write("};\n")


if __name__ == "__main__":
    for i in range(14):
        write_xpm(i)
