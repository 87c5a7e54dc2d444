#!/usr/bin/env bash
# Draws the application's artwork and writes every icon from it: the PNG
# sizes, icon.ico, icon.icns and the page's application picture (JPEG), which
# the page serves as its icon (ui/public) and shows as the sidebar logo
# (ui/src/assets). Reproducible: same ImageMagick, same bytes (metadata
# stripped).
set -euo pipefail
cd "$(dirname "$0")"
picture=corvantis-app-icon.jpg
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
IM=(convert -define png:exclude-chunks=date,time +set date:create +set date:modify)

# Background: a rounded tile with a deep violet to teal diagonal gradient.
convert -size 1024x1024 gradient:'#3a2a8f'-'#0e8f86' -distort SRT 45 "$work/gradient.png"
convert -size 1024x1024 xc:none -fill white -draw "roundrectangle 56,56 967,967 210,210" "$work/mask.png"
convert "$work/gradient.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/tile.png"

# Three stacked skill cards, slightly fanned, with text lines on the front
# one; a four-pointed spark above them.
convert "$work/tile.png" \
  -fill 'rgba(255,255,255,0.28)' -draw "translate 512,560 rotate -14 roundrectangle -250,-170 250,170 44,44" \
  -fill 'rgba(255,255,255,0.50)' -draw "translate 512,560 rotate -6 roundrectangle -250,-170 250,170 44,44" \
  -fill '#fbfaff' -draw "translate 512,565 rotate 2 roundrectangle -250,-170 250,170 44,44" \
  -fill '#3a2a8f' -draw "translate 512,565 rotate 2 roundrectangle -180,-95 60,-55 20,20" \
  -fill '#8c84c4' -draw "translate 512,565 rotate 2 roundrectangle -180,-15 180,15 15,15" \
  -fill '#8c84c4' -draw "translate 512,565 rotate 2 roundrectangle -180,55 110,85 15,15" \
  -fill '#ffc857' -draw "translate 760,250 polygon 0,-130 28,-28 130,0 28,28 0,130 -28,28 -130,0 -28,-28" \
  "$work/master.png"

for size in 32 128 256; do
  "${IM[@]}" "$work/master.png" -filter Lanczos -resize ${size}x${size} -depth 8 -strip "$work/icon-$size.png"
done
cp "$work/icon-32.png" 32x32.png
cp "$work/icon-128.png" 128x128.png
cp "$work/icon-256.png" 128x128@2x.png
for size in 16 24 48 64; do
  "${IM[@]}" "$work/master.png" -filter Lanczos -resize ${size}x${size} -depth 8 -strip "$work/icon-$size.png"
done
convert "$work"/icon-{16,24,32,48,64,256}.png -depth 8 icon.ico
"${IM[@]}" "$work/master.png" -filter Lanczos -resize 512x512 -depth 8 -strip "$work/icon-512.png"
python3 - "$work" <<'PY'
# icns: "icns" + total length, then (type, length, PNG) entries.
import struct, sys
work = sys.argv[1]
entries = b""
for kind, size in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512)):
    data = open(f"{work}/icon-{size}.png", "rb").read()
    entries += kind + struct.pack(">I", 8 + len(data)) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(entries)) + entries)
PY

# The page's picture: the tile on the page's dark background, as JPEG.
convert "$work/master.png" -filter Lanczos -resize 256x256 -background '#0b0b10' -flatten \
  -quality 92 -strip "$picture"
cp "$picture" ../ui/public/corvantis-app-icon.jpg
cp "$picture" ../ui/src/assets/corvantis-app-icon.jpg
