#!/usr/bin/env python3
"""An independent reader of QuickTime movie files for the tests: it walks the atoms with struct
and prints one fact per line, so a test can look for lines.

  top <type>                          top-level atoms in file order
  track <n> id=<id> media=<type> enabled=<0|1> width=<w> height=<h> samples=<count>
        scale=<media time scale> duration=<media duration> volume=<v>
  sample <n> <i> size=<bytes> duration=<d> offset=<o>      every sample of track n
  stsd <n> <format> <hex of the entry after its 16-byte header>
  tref <n> <type> <id> <id> ...
  udta <type> <hex>
  movie scale=<s> duration=<d>
  qt <where> <path> id=<id> data=<hex>     every atom of the QT atom containers: the qtvr track's
                                           description (where=world), its sample (node) and the
                                           pano track's sample (pano); path is the types joined by /
  pdat <field>=<value>                     the panorama sample atom decoded field by field
  cuvw <field>=<value>, cufa <i> w=.. x=.. y=.. z=.. cx=.. cy=.. aspect=.. skew=..
  pano1 <field>=<value>                    a version 1 panorama track ('STpn'): its 152-byte sample
                                           description, the header's size and format included
  phdr <field>=<value>                     that track's sample ('pHdr'), angles as degrees
  data <n> <i> <hex>                       with --data: the bytes of every sample
"""
import struct
import sys


def atoms(data, start, end):
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
            header = 16
        elif size == 0:
            size = end - pos
        if size < header or pos + size > end:
            raise ValueError("bad atom at %d" % pos)
        yield kind.decode("latin-1"), pos + header, pos + size
        pos += size


def child(data, start, end, kind):
    for k, s, e in atoms(data, start, end):
        if k == kind:
            return s, e
    return None


def qt_container(data, out, where):
    if len(data) < 32 or data[:10] != b"\0" * 10:
        out.append("qt %s invalid" % where)
        return

    def walk(pos, end, path):
        size, kind, atom_id, _r, count, _r2 = struct.unpack(">I4sIHHI", data[pos:pos + 20])
        if size < 20 or pos + size > end:
            raise ValueError("bad QT atom")
        kind = kind.decode("latin-1")
        # The root ('sean') is left out of the paths.
        here = None if path is None else (path + "/" + kind if path else kind)
        if here is None:
            p = pos + 20
            for _ in range(count):
                s = struct.unpack(">I", data[p:p + 4])[0]
                walk(p, pos + size, "")
                p += s
            return pos + size
        if count == 0:
            out.append("qt %s %s id=%d data=%s" % (where, here, atom_id, data[pos + 20:pos + size].hex()))
        else:
            out.append("qt %s %s id=%d children=%d" % (where, here, atom_id, count))
            p = pos + 20
            for _ in range(count):
                s = struct.unpack(">I", data[p:p + 4])[0]
                walk(p, pos + size, here)
                p += s
        return pos + size

    walk(12, len(data), None)


def decode_pdat(hexdata, out):
    d = bytes.fromhex(hexdata)
    if len(d) != 84:
        out.append("pdat size=%d" % len(d))
        return
    f = struct.unpack(">HHII9fIIHHIIHHI4sI", d)
    names = ["major", "minor", "imageRef", "hotSpotRef", "minPan", "maxPan", "minTilt", "maxTilt",
             "minFov", "maxFov", "defPan", "defTilt", "defFov", "imageSizeX", "imageSizeY",
             "imageFramesX", "imageFramesY", "hotSizeX", "hotSizeY", "hotFramesX", "hotFramesY",
             "flags", "panoType", "reserved"]
    for name, value in zip(names, f):
        if isinstance(value, float):
            value = "%.4f" % value
        elif isinstance(value, bytes):
            value = value.decode("latin-1")
        out.append("pdat %s=%s" % (name, value))


def fixed(value):
    return "%.4f" % (value / 65536.0)


def decode_pano1(entry, out):
    if len(entry) != 152:
        out.append("pano1 size=%d" % len(entry))
        return
    size, fmt = struct.unpack(">I4s", entry[:8])
    out.append("pano1 size=%d" % size)
    out.append("pano1 format=%s" % fmt.decode("latin-1"))
    major, minor, image_id, lowres_id = struct.unpack(">HHII", entry[16:28])
    hot_id = struct.unpack(">I", entry[52:56])[0]
    angles = struct.unpack(">6i", entry[92:116])
    (size_x, size_y, frame_count, _r, frames_x, frames_y, depth, hot_x, hot_y, _r2, hot_frames_x,
     hot_frames_y, hot_depth) = struct.unpack(">IIIHHHHIIHHHH", entry[116:152])
    fields = [("major", major), ("minor", minor), ("imageTrack", image_id), ("lowResTrack", lowres_id),
              ("hotSpotTrack", hot_id)]
    for name, value in zip(["panStart", "panEnd", "tiltTop", "tiltBottom", "minZoom", "maxZoom"], angles):
        fields.append((name, fixed(value)))
    fields += [("imageSizeX", size_x), ("imageSizeY", size_y), ("frameCount", frame_count),
               ("imageFramesX", frames_x), ("imageFramesY", frames_y), ("imageDepth", depth),
               ("hotSizeX", hot_x), ("hotSizeY", hot_y), ("hotFramesX", hot_frames_x),
               ("hotFramesY", hot_frames_y), ("hotDepth", hot_depth),
               ("reservedZero", int(entry[8:14] == b"\0" * 6 and entry[28:52] == b"\0" * 24 and
                                    entry[56:92] == b"\0" * 36 and entry[128:130] == b"\0\0" and
                                    entry[144:146] == b"\0\0"))]
    for name, value in fields:
        out.append("pano1 %s=%s" % (name, value))


def decode_phdr(sample, out):
    if len(sample) != 64:
        out.append("phdr size=%d" % len(sample))
        return
    size, kind, node = struct.unpack(">I4sI", sample[:12])
    angles = struct.unpack(">9i", sample[12:48])
    rest = struct.unpack(">4I", sample[48:64])
    out.append("phdr size=%d" % size)
    out.append("phdr type=%s" % kind.decode("latin-1"))
    out.append("phdr node=%d" % node)
    names = ["defPan", "defTilt", "defZoom", "minPan", "minTilt", "minZoom", "maxPan", "maxTilt", "maxZoom"]
    for name, value in zip(names, angles):
        out.append("phdr %s=%s" % (name, fixed(value)))
        out.append("phdr %sRaw=%d" % (name, value))
    out.append("phdr tail=%s" % " ".join(str(v) for v in rest))


def main(path, with_data=False):
    data = open(path, "rb").read()
    out = []
    tops = list(atoms(data, 0, len(data)))
    for kind, _s, _e in tops:
        out.append("top " + kind)
    moov = [(s, e) for k, s, e in tops if k == "moov"]
    if not moov:
        print("\n".join(out))
        return
    ms, me = moov[0]
    s, e = child(data, ms, me, "mvhd")
    scale, duration = struct.unpack(">II", data[s + 12:s + 20])
    out.append("movie scale=%d duration=%d" % (scale, duration))
    n = 0
    samples_of = {}
    for kind, ts, te in atoms(data, ms, me):
        if kind == "udta":
            for k, s, e in atoms(data, ts, te - 4 if data[te - 4:te] == b"\0\0\0\0" else te):
                out.append("udta %s %s" % (k, data[s:e].hex()))
            continue
        if kind != "trak":
            continue
        n += 1
        s, e = child(data, ts, te, "tkhd")
        flags = struct.unpack(">I", data[s:s + 4])[0] & 0xFFFFFF
        track_id = struct.unpack(">I", data[s + 12:s + 16])[0]
        volume = struct.unpack(">h", data[s + 36:s + 38])[0]
        width, height = struct.unpack(">II", data[s + 76:s + 84])
        tref = child(data, ts, te, "tref")
        if tref:
            for k, rs, re_ in atoms(data, tref[0], tref[1]):
                ids = struct.unpack(">%dI" % ((re_ - rs) // 4), data[rs:re_])
                out.append("tref %d %s %s" % (n, k, " ".join(str(i) for i in ids)))
        mdia = child(data, ts, te, "mdia")
        ms_, me_ = child(data, mdia[0], mdia[1], "mdhd")
        mscale, mduration = struct.unpack(">II", data[ms_ + 12:ms_ + 20])
        hs, he = child(data, mdia[0], mdia[1], "hdlr")
        media = data[hs + 8:hs + 12].decode("latin-1")
        minf = child(data, mdia[0], mdia[1], "minf")
        stbl = child(data, minf[0], minf[1], "stbl")
        ss, se = child(data, stbl[0], stbl[1], "stsd")
        count = struct.unpack(">I", data[ss + 4:ss + 8])[0]
        p = ss + 8
        descriptions = []
        for _ in range(count):
            size, fmt = struct.unpack(">I4s", data[p:p + 8])
            body = data[p + 16:p + size]
            descriptions.append(data[p:p + size])
            out.append("stsd %d %s %s" % (n, fmt.decode("latin-1"), body.hex()))
            p += size
        zs, ze = child(data, stbl[0], stbl[1], "stsz")
        const, nsamples = struct.unpack(">II", data[zs + 4:zs + 12])
        sizes = [const] * nsamples if const else list(struct.unpack(">%dI" % nsamples, data[zs + 12:zs + 12 + 4 * nsamples]))
        tts, tte = child(data, stbl[0], stbl[1], "stts")
        runs = struct.unpack(">I", data[tts + 4:tts + 8])[0]
        durations = []
        for r in range(runs):
            c, d = struct.unpack(">II", data[tts + 8 + 8 * r:tts + 16 + 8 * r])
            durations += [d] * c
        co = child(data, stbl[0], stbl[1], "stco")
        wide = False
        if co is None:
            co = child(data, stbl[0], stbl[1], "co64")
            wide = True
        chunks = struct.unpack(">I", data[co[0] + 4:co[0] + 8])[0]
        offsets = list(struct.unpack(">%d%s" % (chunks, "Q" if wide else "I"),
                                     data[co[0] + 8:co[0] + 8 + (8 if wide else 4) * chunks]))
        scs, sce = child(data, stbl[0], stbl[1], "stsc")
        entries = struct.unpack(">I", data[scs + 4:scs + 8])[0]
        table = [struct.unpack(">III", data[scs + 8 + 12 * i:scs + 20 + 12 * i]) for i in range(entries)]
        positions = []
        for c in range(1, chunks + 1):
            run = [t for t in table if t[0] <= c][-1]
            off = offsets[c - 1]
            for _ in range(run[1]):
                if len(positions) < nsamples:
                    positions.append(off)
                    off += sizes[len(positions) - 1]
        out.append("track %d id=%d media=%s enabled=%d width=%g height=%g samples=%d scale=%d duration=%d volume=%d"
                   % (n, track_id, media, flags & 1, width / 65536.0, height / 65536.0, nsamples, mscale,
                      mduration, volume))
        for i in range(nsamples):
            out.append("sample %d %d size=%d duration=%d offset=%d" % (n, i, sizes[i], durations[i], positions[i]))
        samples_of[media] = [data[positions[i]:positions[i] + sizes[i]] for i in range(nsamples)]
        if with_data:
            for i, sample in enumerate(samples_of[media]):
                out.append("data %d %d %s" % (n, i, sample.hex()))
        if media == "qtvr" and descriptions:
            qt_container(descriptions[0][16:], out, "world")
        if media == "STpn" and descriptions:
            decode_pano1(descriptions[0], out)
            if samples_of[media]:
                decode_phdr(samples_of[media][0], out)
    if samples_of.get("qtvr"):
        qt_container(samples_of["qtvr"][0], out, "node")
    if samples_of.get("pano"):
        qt_container(samples_of["pano"][0], out, "pano")
    for line in list(out):
        if line.startswith("qt pano pdat "):
            decode_pdat(line.split("data=")[1], out)
        if line.startswith("qt pano cuvw "):
            d = bytes.fromhex(line.split("data=")[1])
            names = ["minPan", "maxPan", "minTilt", "maxTilt", "minFov", "maxFov", "defPan", "defTilt", "defFov"]
            for name, value in zip(names, struct.unpack(">9f", d)):
                out.append("cuvw %s=%.4f" % (name, value))
        if line.startswith("qt pano cufa "):
            d = bytes.fromhex(line.split("data=")[1])
            for i in range(len(d) // 32):
                w, x, y, z, cx, cy, a, sk = struct.unpack(">8f", d[32 * i:32 * i + 32])
                out.append("cufa %d w=%.4f x=%.4f y=%.4f z=%.4f cx=%.4f cy=%.4f aspect=%.4f skew=%.4f"
                           % (i, w, x, y, z, cx, cy, a, sk))
    print("\n".join(out))


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--data"]
    main(args[0], "--data" in sys.argv[1:])
