#!/usr/bin/env python3
"""Contact sheet of the built images, for reviewing the artwork by eye.

Usage: contact_sheet.py <build>/Resources/res <output.png>

Every PNG below the folder is placed on a dark background (the report logo on
white, as on the page), small images twice as large, each with its name and
size. Writes an SVG next to the output and renders it with rsvg-convert.
Standard library only.
"""
import base64
import os
import struct
import subprocess
import sys


def png_size(path):
    with open(path, 'rb') as f:
        header = f.read(24)
    return struct.unpack('>II', header[16:24])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, output = sys.argv[1], sys.argv[2]
    files = sorted(os.path.join(d, f) for d, _, names in os.walk(root) for f in names if f.endswith('.png'))
    sheet_width, x, y, row_height, body = 1500, 10, 10, 0, []
    for path in files:
        w, h = png_size(path)
        k = 2 if max(w, h) <= 40 else 1
        cell_w, cell_h = max(w * k, 110) + 20, h * k + 34
        if x + cell_w > sheet_width:
            x, y, row_height = 10, y + row_height + 10, 0
        data = base64.b64encode(open(path, 'rb').read()).decode()
        background = '#ffffff' if os.sep + 'pdf' + os.sep in path else '#0c0e11'
        name = os.path.relpath(path, root)[:-4]
        body.append(f'<rect x="{x}" y="{y}" width="{cell_w}" height="{cell_h}" fill="{background}" stroke="#333"/>')
        body.append(f'<image x="{x + 10}" y="{y + 6}" width="{w * k}" height="{h * k}" '
                    f'href="data:image/png;base64,{data}" style="image-rendering:pixelated"/>')
        body.append(f'<text x="{x + 4}" y="{y + cell_h - 6}" font-family="sans-serif" font-size="10" '
                    f'fill="#9aa">{name} {w}x{h}</text>')
        x, row_height = x + cell_w + 10, max(row_height, cell_h)
    sheet_height = y + row_height + 10
    svg_path = os.path.splitext(output)[0] + '.svg'
    with open(svg_path, 'w') as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{sheet_width}" height="{sheet_height}">'
                f'<rect width="{sheet_width}" height="{sheet_height}" fill="#202428"/>\n' + '\n'.join(body) + '</svg>\n')
    subprocess.run(['rsvg-convert', '--output', output, svg_path], check=True)


if __name__ == '__main__':
    main()
