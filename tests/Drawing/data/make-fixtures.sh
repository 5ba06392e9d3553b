#!/bin/sh
# Makes the image fixtures of the drawing tests with ImageMagick and, beside each image
# that should decode, the pixels ImageMagick reads from it: <file>.rgba, 8 bits per channel
# R, G, B, A, rows top down. Needs ImageMagick and python3. Run it from anywhere:
#     sh tests/Drawing/data/make-fixtures.sh
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rm -f ./*.bmp ./*.gif ./*.tga ./*.pcx ./*.png ./*.jpg ./*.rgba ./*.cmyk

# 13 x 10 pixels, all colours different; odd width so that BMP rows need padding, ten rows so
# that an interlaced GIF uses all four passes. The alpha runs through 0 and 1.
convert -size 13x10 xc:black \
	-channel R -fx 'i/(w-1)' -channel G -fx 'j/(h-1)' -channel B -fx '((i*3+j*5)%7)/6' \
	+channel -depth 8 "$tmp/rgb.png"
convert "$tmp/rgb.png" -alpha set -channel A -fx '((i*7+j*3)%11)/10' +channel -depth 8 "$tmp/rgba.png"

# ImageMagick keeps a TGA's rows in the order they are stored and only records the origin as
# the orientation; -auto-orient puts them in display order (a no-op for every other file here).
dump() { convert "$1" -auto-orient -depth 8 "rgba:$1.rgba"; }

# Sets the 32-bit little-endian field at a byte offset.
patch32() {
	python3 -c 'import struct, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(int(sys.argv[2])); f.write(struct.pack("<I", int(sys.argv[3])))' "$@"
}

# BMP. ImageMagick marks every 16-bit file as BI_BITFIELDS; with the compression field set to
# BI_RGB the same 5-5-5 pixels make a plain 16-bit bitmap.
convert "$tmp/rgb.png" -type TrueColor -define bmp:subtype=RGB555 BMP3:bmp-16.bmp
patch32 bmp-16.bmp 30 0
convert "$tmp/rgb.png" -type TrueColor BMP3:bmp-24.bmp
convert "$tmp/rgba.png" -define bmp3:alpha=true BMP3:bmp-32.bmp
convert "$tmp/rgb.png" -type Palette -compress None BMP3:bmp-8.bmp
convert "$tmp/rgb.png" -type TrueColor -define bmp:subtype=RGB565 BMP3:bmp-16-bitfields.bmp
for f in bmp-16 bmp-24 bmp-32; do dump $f.bmp; done

# GIF. The local-table file is a two-frame animation without its first frame: its only image
# then carries a local colour table that differs from the global one.
convert "$tmp/rgb.png" GIF:gif-89a.gif
convert "$tmp/rgb.png" GIF87:gif-87a.gif
convert "$tmp/rgb.png" -interlace GIF GIF:gif-89a-interlaced.gif
convert "$tmp/rgb.png" -interlace GIF GIF87:gif-87a-interlaced.gif
convert "$tmp/rgb.png" \( "$tmp/rgb.png" -negate \) "$tmp/animation.gif"
python3 - "$tmp/animation.gif" gif-local-table.gif <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
pos = 13 + ((3 << ((data[10] & 7) + 1)) if data[10] & 0x80 else 0)
head, images = data[:pos], []
while data[pos] != 0x3B:
    start = pos
    if data[pos] == 0x2C:
        flags = data[pos + 9]
        pos += 10 + ((3 << ((flags & 7) + 1)) if flags & 0x80 else 0) + 1
    else:
        pos += 2
    while data[pos]:
        pos += data[pos] + 1
    pos += 1
    if data[start] == 0x2C:
        images.append(data[start:pos])
second = images[1]
assert second[9] & 0x80, "the second frame has no local colour table"
open(sys.argv[2], "wb").write(head + second + b";")
PY
for f in gif-89a gif-87a gif-89a-interlaced gif-87a-interlaced gif-local-table; do dump $f.gif; done

# TGA, rows stored bottom-up (ImageMagick's default) and top-down.
convert "$tmp/rgb.png" -colorspace Gray tga-8.tga
convert "$tmp/rgb.png" -colorspace Gray -orient TopLeft tga-8-top.tga
convert "$tmp/rgb.png" -type TrueColor -depth 5 tga-16.tga
convert "$tmp/rgb.png" -type TrueColor -depth 5 -orient TopLeft tga-16-top.tga
convert "$tmp/rgb.png" -type TrueColor tga-24.tga
convert "$tmp/rgb.png" -type TrueColor -orient TopLeft tga-24-top.tga
convert "$tmp/rgba.png" tga-32.tga
convert "$tmp/rgba.png" -orient TopLeft tga-32-top.tga
convert "$tmp/rgb.png" -type TrueColor -compress RLE tga-24-rle.tga
for f in tga-8 tga-8-top tga-16 tga-16-top tga-24 tga-24-top tga-32 tga-32-top; do dump $f.tga; done

# PCX: one 8-bit plane with a palette, and three planes.
convert "$tmp/rgb.png" -type Palette pcx-8.pcx
convert "$tmp/rgb.png" -type TrueColor pcx-24.pcx
dump pcx-8.pcx

# PNG, without ImageMagick's time stamps so that the files stay the same from run to run.
# The 16-bit files hold each 8-bit value v as v * 257.
convert -define png:exclude-chunks=date,time "$tmp/rgb.png" PNG24:png-rgb8.png
convert -define png:exclude-chunks=date,time "$tmp/rgba.png" PNG32:png-rgba8.png
convert -define png:exclude-chunks=date,time "$tmp/rgb.png" -depth 16 PNG48:png-rgb16.png
convert -define png:exclude-chunks=date,time "$tmp/rgba.png" -depth 16 PNG64:png-rgba16.png
convert -define png:exclude-chunks=date,time "$tmp/rgb.png" -interlace PNG PNG24:png-rgb8-interlaced.png
convert -define png:exclude-chunks=date,time "$tmp/rgb.png" PNG8:png-palette.png
convert -define png:exclude-chunks=date,time "$tmp/rgb.png" -colorspace Gray PNG:png-grey.png
convert -define png:exclude-chunks=date,time "$tmp/rgba.png" -colorspace Gray PNG:png-grey-alpha.png
for f in png-rgb8 png-rgba8 png-rgb16 png-rgba16 png-rgb8-interlaced; do dump $f.png; done

# JPEG.
convert "$tmp/rgb.png" -quality 92 jpeg-color.jpg
convert "$tmp/rgb.png" -quality 80 -sampling-factor 2x2 jpeg-color-420.jpg
convert "$tmp/rgb.png" -quality 92 -interlace Plane jpeg-progressive.jpg
convert "$tmp/rgb.png" -colorspace Gray jpeg-grey.jpg
convert "$tmp/rgb.png" -colorspace CMYK jpeg-cmyk.jpg
for f in jpeg-color jpeg-color-420 jpeg-progressive; do dump $f.jpg; done
convert jpeg-cmyk.jpg -depth 8 cmyk:jpeg-cmyk.jpg.cmyk
