#!/bin/sh
# Draws the media library browser's pictograms into src/Icons/MeiZi with
# ImageMagick. Each is drawn at four times its size and scaled down, which
# gives smooth edges; dates and names are left out so a redraw is byte-stable.
#   scripts/draw-browser-icons.sh        (from the top of the source tree)
set -eu
out=src/Icons/MeiZi
mkdir -p "$out"

# draw <file> <final size> <ImageMagick drawing options at 4x>...
draw() {
    file=$1 size=$2
    shift 2
    big=$((size * 4))
    convert -size "${big}x${big}" xc:none "$@" -filter Lanczos -resize "${size}x${size}" \
        -strip -define png:exclude-chunks=date,time,tIME "PNG32:$out/$file"
}

# Search field decoration: a grey magnifier.
draw search.png 16 -fill none -stroke '#6b6b6b' -strokewidth 7 \
    -draw 'circle 26,26 26,8' -strokewidth 9 -draw 'line 39,39 56,56'

# Tick of a checked search toggle: white on the toggle's blue panel.
draw serachTypeCheck.png 16 -fill none -stroke '#ffffff' -strokewidth 8 \
    -draw 'polyline 12,33 26,47 52,18'

# Drop target page: a dashed tray with an arrow pointing into it.
draw addResourceTip.png 192 -fill none -stroke '#8a8a8a' -strokewidth 12 \
    -draw 'stroke-dasharray 36 20 roundrectangle 60,60 708,708 64,64' \
    -stroke '#4a90d9' -strokewidth 40 -draw 'line 384,190 384,470' \
    -fill '#4a90d9' -stroke none -draw 'polygon 264,430 504,430 384,570' \
    -fill none -stroke '#4a90d9' -strokewidth 28 -draw 'line 220,540 220,620' -draw 'line 220,620 548,620' -draw 'line 548,620 548,540'

# Folder tree kinds.
draw allRes.png 16 -fill '#4a90d9' -stroke none \
    -draw 'roundrectangle 4,4 28,28 4,4' -draw 'roundrectangle 36,4 60,28 4,4' \
    -draw 'roundrectangle 4,36 28,60 4,4' -draw 'roundrectangle 36,36 60,60 4,4'
draw folder.png 16 -fill '#e0a630' -stroke none \
    -draw 'roundrectangle 2,10 28,22 4,4' -draw 'roundrectangle 2,16 62,56 5,5'
draw unClassification.png 16 -fill '#9a9a9a' -stroke none \
    -draw 'roundrectangle 2,10 28,22 4,4' -draw 'roundrectangle 2,16 62,56 5,5' \
    -fill '#ffffff' -draw 'circle 32,36 32,30'
draw Dustbin.png 16 -fill '#7a7a7a' -stroke none \
    -draw 'roundrectangle 6,10 58,18 3,3' -draw 'rectangle 24,4 40,12' \
    -draw 'polygon 12,22 52,22 48,60 16,60' \
    -fill none -stroke '#ffffff' -strokewidth 4 \
    -draw 'line 24,28 25,54' -draw 'line 32,28 32,54' -draw 'line 40,28 39,54'

# Add-folder button: normal, hovered and pressed.
for state in ':#4a90d9' '_hover:#6fb0f0' '_pressed:#2a6099'; do
    suffix=${state%%:*} colour=${state#*:}
    draw "addFolder$suffix.png" 16 -fill "$colour" -stroke none \
        -draw 'roundrectangle 2,2 62,62 10,10' \
        -fill none -stroke '#ffffff' -strokewidth 8 -draw 'line 32,14 32,50' -draw 'line 14,32 50,32'
done

# Label chip delete button: a grey disc with a white cross, darker pressed.
for state in ':#9a9a9a' '_pressed:#5a5a5a'; do
    suffix=${state%%:*} colour=${state#*:}
    draw "labelDel$suffix.png" 16 -fill "$colour" -stroke none -draw 'circle 32,32 32,4' \
        -fill none -stroke '#ffffff' -strokewidth 7 -draw 'line 21,21 43,43' -draw 'line 43,21 21,43'
done

# Label selector rows: an empty box, and a white box with a tick on the
# checked row's dark blue.
draw uncheck.png 16 -fill '#ffffff' -stroke '#6b6b6b' -strokewidth 5 \
    -draw 'roundrectangle 6,6 58,58 8,8'
draw checked.png 16 -fill '#ffffff' -stroke none -draw 'roundrectangle 4,4 60,60 8,8' \
    -fill none -stroke '#111188' -strokewidth 8 -draw 'polyline 15,33 27,45 50,19'
