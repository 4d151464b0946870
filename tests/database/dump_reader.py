"""Independent reader of the database's binary dumps, for their tests.

  dump_reader.py stitch FILE          the stitch's record
  dump_reader.py render-request FILE  the output settings' record

Prints one field a line ("name value"; floats as their repr, which is exact, texts in ASCII escapes) and fails when the
file holds more or less than one whole record.
"""
import struct
import sys

CAMERA = "<3d9d3d2dB"  # focal, distortion, aspect, rotation, centre, principal x and y, flag


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, layout):
        size = struct.calcsize(layout)
        if self.at + size > len(self.data):
            raise ValueError("short record at byte %d" % self.at)
        values = struct.unpack_from(layout, self.data, self.at)
        self.at += size
        return values

    def int32(self):
        return self.take("<i")[0]

    def double(self):
        return repr(self.take("<d")[0])

    def byte(self):
        return self.take("<B")[0]

    def camera(self):
        return " ".join(repr(v) for v in self.take(CAMERA))

    def text(self):
        count = self.int32()
        if count == 0:
            return ascii("")
        units = self.take("<%dH" % (count + 1))
        if units[-1] != 0:
            raise ValueError("text without its terminating zero")
        return ascii(self.take_units(units[:-1]).decode("utf-16-le"))

    @staticmethod
    def take_units(units):
        return struct.pack("<%dH" % len(units), *units)


def stitch(r):
    print("version", r.int32())
    for _ in range(r.int32()):
        key = r.int32()
        print("member", key, r.int32())
    for _ in range(r.int32()):
        key = r.int32()
        for _ in range(r.int32()):
            other = r.int32()
            print("link", key, other, r.byte())
    print("camera", r.camera())
    print("focal", r.double())
    print("distortion", r.double())
    print("focal-state", r.int32())
    print("distortion-state", r.int32())


def render_request(r):
    for name in ("output-format", "projection", "image-file-type", "cube-face", "block-mode", "orientation"):
        print(name, r.int32())
    print("camera", r.camera())
    print("reference-width", r.int32())
    print("reference-height", r.int32())
    print("reference-focal", r.double())
    print("camera-file", r.byte())
    for name in ("width", "height", "channels", "bits-per-channel"):
        print(name, r.int32())
    print("output-folder", r.text())
    print("output-base-name", r.text())
    print("cube-face-naming", r.int32())
    print("append-extension", r.byte())


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        r = Reader(f.read())
    {"stitch": stitch, "render-request": render_request}[kind](r)
    if r.at != len(r.data):
        print("trailing", len(r.data) - r.at)
        sys.exit(1)


main()
