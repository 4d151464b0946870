"""Independent reader and writer of the 137-byte camera record, for the record's tests.

  camera_record.py read FILE    prints the eighteen fields, one per line, as exact hex floats
                                (the flag as 0 or 1)
  camera_record.py write FILE   writes a record of fixed, known values
"""
import struct
import sys

LAYOUT = "<3d9d3d2dB"  # focal, distortion, aspect, rotation, centre, principal x and y, flag

KNOWN = (700.5, -0.125, 1.25, 0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 10.0, -20.0, 30.5, 320.25,
         240.75, 1)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "read":
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != struct.calcsize(LAYOUT):
            print("size", len(data))
            sys.exit(1)
        for value in struct.unpack(LAYOUT, data):
            print(value.hex() if isinstance(value, float) else value)
    else:
        with open(path, "wb") as f:
            f.write(struct.pack(LAYOUT, *KNOWN))


main()
