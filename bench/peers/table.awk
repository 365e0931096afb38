# The table of bench/peers.sh from its "= SIZE|ROW|TOOL|VALUE" and
# "! SIZE|ROW|TOOL" lines: per size and row, median (min–max) per tool, and
# Stillmark's median over the best peer's. Lower is better on every row.
# Variables: tools (column order), available (tools that were installed).

function sortNumbers(list, n,    i, j, v) {
    for (i = 2; i <= n; i++) {
        v = list[i]
        for (j = i - 1; j >= 1 && list[j] > v; j--)
            list[j + 1] = list[j]
        list[j + 1] = v
    }
}

function median(key,    n, i, list) {
    n = count[key]
    for (i = 1; i <= n; i++)
        list[i] = values[key, i] + 0
    sortNumbers(list, n)
    low[key] = list[1]
    high[key] = list[n]
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
}

function number(v, row) {
    return sprintf(row ~ /^rss/ ? "%.1f" : "%.0f", v)
}

# Pads to a width counted in characters: the dash is three bytes.
function pad(text, width,    shown, copy) {
    copy = text
    shown = length(text) - 2 * gsub(/–/, "", copy)
    while (shown++ < width)
        text = text " "
    return text
}

BEGIN {
    nTools = split(tools, column, " ")
    split(available, installed, " ")
    for (i in installed)
        isInstalled[installed[i]] = 1
    nRows = split("hotkey offered read full rss_rest rss_open rss_after", rowOrder, " ")
    label["hotkey"] = "hot key to frozen screen painted, ms"
    label["offered"] = "Enter to image/png offered, ms"
    label["read"] = "Enter to PNG read by xclip, ms"
    label["full"] = "whole screen to PNG file, ms"
    label["rss_rest"] = "memory at rest after start, MiB"
    label["rss_open"] = "memory with a capture open, MiB"
    label["rss_after"] = "memory at rest after the runs, MiB"
    name["stillmark"] = "Stillmark"
    name["flameshot"] = "Flameshot"
    name["scrot"] = "scrot"
    name["maim"] = "maim"
}

{
    size = substr($1, 3)
    if (!(size in seenSize))
        sizes[++nSizes] = size
    seenSize[size] = 1
    key = size SUBSEP $2 SUBSEP $3
    if (substr($1, 1, 1) == "!")
        failures[key]++
    else
        values[key, ++count[key]] = $4
}

END {
    labelWidth = 40
    cellWidth = 24
    line = pad("", labelWidth)
    for (c = 1; c <= nTools; c++)
        line = line pad(name[column[c]], cellWidth)
    print line "Stillmark / best peer"
    for (s = 1; s <= nSizes; s++) {
        print sizes[s]
        for (r = 1; r <= nRows; r++) {
            row = rowOrder[r]
            line = pad("  " label[row], labelWidth)
            best = ""
            ours = ""
            for (c = 1; c <= nTools; c++) {
                tool = column[c]
                key = sizes[s] SUBSEP row SUBSEP tool
                cell = "–"
                if (count[key] > 0) {
                    m = median(key)
                    cell = number(m, row) " (" number(low[key], row) "–" number(high[key], row) ")"
                    if (tool == "stillmark")
                        ours = m
                    else if (best == "" || m < best)
                        best = m
                } else if (!(tool in isInstalled)) {
                    cell = "– (not installed)"
                }
                if (failures[key] > 0)
                    cell = cell " " failures[key] " failed"
                line = line pad(cell, cellWidth - 1) " "
            }
            ratio = (ours != "" && best != "" && best > 0) ? sprintf("%.2f", ours / best) : "–"
            print line ratio
        }
    }
}
