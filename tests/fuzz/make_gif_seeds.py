#!/usr/bin/env python3
"""Writes the hostile GIF seeds of tests/fuzz/gif/: small files that claim far more picture
memory than their bytes stand for. Run from the repository's top folder; the files are checked
in, so this is only needed to make them again.

  hostile_many_frames.gif  20,000 frames of 256 x 256 with one code of data each
  hostile_huge_frame.gif   one 16,384 x 16,384 frame with 25 KB of data
  hostile_huge_screen.gif  a 65,535 x 65,535 logical screen around a 1 x 1 frame
  hostile_far_frame.gif    a 1 x 1 frame placed at (65,534, 65,534) on a 1 x 1 screen
  hostile_budget.gif       9 interlaced frames of 8,192 x 8,192, each fully described
  large_screen_disposals.gif  an 8,192 x 8,192 logical screen composed through three 1 x 1
                           frames: restored to background, transparent, restored to previous
"""
import os
import struct

OUT = os.path.join("tests", "fuzz", "gif")
# Seeds that take seconds each: replayed by the test, left out of live fuzzing.
SLOW = os.path.join("tests", "fuzz", "replay_only", "gif")


def header(width, height):
    # Global table of 4 colours (code size 2).
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) +
            bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255]))


def sub_blocks(data):
    out = bytearray()
    for at in range(0, len(data), 255):
        chunk = data[at:at + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\0")


def image(left, top, width, height, data, interlaced=False, code_size=2):
    flags = 0x40 if interlaced else 0
    return (b"," + struct.pack("<HHHHB", left, top, width, height, flags) +
            bytes([code_size]) + sub_blocks(data))


class Codes:
    """Packs codes least significant bit first at the width a decoder reads them."""

    def __init__(self, code_size):
        self.clear = 1 << code_size
        self.width = code_size + 1
        self.next_free = self.clear + 2
        self.have_previous = False
        self.acc = 0
        self.bits = 0
        self.out = bytearray()

    def put(self, code, adds_entry=True):
        self.acc |= code << self.bits
        self.bits += self.width
        while self.bits >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.bits -= 8
        if adds_entry and self.have_previous and self.next_free < 4096:
            self.next_free += 1
            if self.next_free == (1 << self.width) and self.width < 12:
                self.width += 1
        self.have_previous = code != self.clear

    def finish(self):
        self.put(self.clear + 1, adds_entry=False)
        if self.bits:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def longest_strings(pixels, code_size=2):
    """Clear, a literal, then each code the one just being defined (one pixel longer than the
    one before) until the table is full, then its last entry over and over: the fewest bytes
    that describe this many pixels."""
    c = Codes(code_size)
    c.put(c.clear, adds_entry=False)
    c.put(0)
    done, length = 1, 1
    while done < pixels:
        if c.next_free < 4096:
            code = c.next_free
            length += 1
        else:
            code = 4095
        c.put(code)
        done += length
    return c.finish()


def control(disposal, transparent_index=None):
    flags = disposal << 2 | (1 if transparent_index is not None else 0)
    return bytes([0x21, 0xF9, 4, flags, 0, 0, transparent_index or 0, 0])


def write(name, data, folder=OUT):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def main():
    one_code = Codes(2)
    one_code.put(one_code.clear, adds_entry=False)
    one_code.put(0)
    tiny = one_code.finish()
    write("hostile_many_frames.gif",
          header(256, 256) + image(0, 0, 256, 256, tiny) * 20000 + b";")

    write("hostile_huge_frame.gif",
          header(16384, 16384) + image(0, 0, 16384, 16384, longest_strings(68_000_000)) + b";")

    write("hostile_huge_screen.gif", header(65535, 65535) + image(0, 0, 1, 1, tiny) + b";")

    write("hostile_far_frame.gif", header(1, 1) + image(65534, 65534, 1, 1, tiny) + b";")

    side = 8192
    write("large_screen_disposals.gif",
          header(side, side) + control(2) + image(0, 0, 1, 1, tiny) + control(1, 0) +
          image(5, 5, 1, 1, tiny) + control(3) + image(9, 9, 1, 1, tiny) + b";", SLOW)

    full = longest_strings(side * side)
    write("hostile_budget.gif",
          header(side, side) + image(0, 0, side, side, full, interlaced=True) * 9 + b";", SLOW)


if __name__ == "__main__":
    main()
