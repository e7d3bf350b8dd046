#!/usr/bin/env python3
"""Turns a picture of the window (PNG, 8-bit RGB or RGBA) into a one-page PDF
for the manual, optionally with named frames drawn over areas of it:

    manual_picture.py window.png window.pdf "Toolbar=0,0,830,28" ...

Each frame is NAME=X,Y,W,H in the picture's pixels (origin top left), its
name on a tab at the frame's top left; NAME=X,Y,W,H,right puts the tab at the
top right and NAME=X,Y,W,H,below under the frame's lower edge. The
output depends only on the input, so the committed PDFs and the manual built
from them stay the same from one run to the next."""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        sys.exit(f"{path}: no image header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        sys.exit(f"{path}: only 8-bit RGB or RGBA pictures without interlacing are read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 255
        rows.append(bytes(line))
        previous = line
    rgb = bytearray()
    for line in rows:
        if channels == 3:
            rgb += line
        else:
            for i in range(0, stride, 4):
                rgb += line[i:i + 3]
    return width, height, bytes(rgb)


def frame_commands(frames, height):
    """Frames in a light accent colour with their name on a dark tab."""
    out = []
    size = 11
    for name, (x, y, w, h), anchor in frames:
        out.append(f"1 0.78 0.25 RG 2 w {x + 1} {height - y - h + 1} {w - 2} {h - 2} re S")
        tab_w = len(name) * size * 0.62 + 8
        tab_x = x + w - 1 - tab_w if anchor == "right" else x + 1
        tab_y = height - y - h - size - 6 if anchor == "below" else height - y - size - 7
        out.append(f"1 0.78 0.25 rg {tab_x} {tab_y} {tab_w:.1f} {size + 6} re f")
        text = name.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        out.append(f"0.08 0.08 0.1 rg BT /F1 {size} Tf {tab_x + 4} {tab_y + 4} Td ({text}) Tj ET")
    return "\n".join(out)


def write_pdf(path, width, height, rgb, frames):
    image = zlib.compress(rgb, 9)
    content = (f"q {width} 0 0 {height} 0 0 cm /Im1 Do Q\n" + frame_commands(frames, height)).encode("ascii")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] "
        f"/Resources << /XObject << /Im1 4 0 R >> /Font << /F1 6 0 R >> >> /Contents 5 0 R >>".encode("ascii"),
        f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} /ColorSpace /DeviceRGB "
        f"/BitsPerComponent 8 /Filter /FlateDecode /Length {len(image)} >>\nstream\n".encode("ascii")
        + image + b"\nendstream",
        f"<< /Length {len(content)} >>\nstream\n".encode("ascii") + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode("ascii") + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode("ascii")
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode("ascii")
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode("ascii")
    with open(path, "wb") as f:
        f.write(out)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    frames = []
    for spec in argv[3:]:
        name, _, box = spec.partition("=")
        fields = box.split(",")
        anchor = fields.pop() if len(fields) == 5 else "left"
        if not name or len(fields) != 4 or anchor not in ("left", "right", "below"):
            sys.exit(f"bad frame {spec!r}: NAME=X,Y,W,H[,right|below]")
        frames.append((name, tuple(int(n) for n in fields), anchor))
    width, height, rgb = read_png(argv[1])
    write_pdf(argv[2], width, height, rgb, frames)


if __name__ == "__main__":
    main(sys.argv)
