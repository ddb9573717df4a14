# Renders the README's Markdown as plain text for Notepad, with awk:
# headings underlined ("=", "-" and "." by level), code blocks indented
# and without their fences, inline code marks, emphasis and link syntax taken out (a link keeps its
# address after the text, a picture says it is one), tables without the
# rule under their heading. The section headed WINDOWS_SECTION (a "## "
# heading) comes first, right after the opening paragraphs, so that a
# Windows sysop finds it there. Run as
#   awk -v WINDOWS_SECTION=Windows -f markdown_text.awk README.md

function inline(text,    out, start, label, target) {
  out = ""
  # Pictures and links: ![alt](file) and [text](address).
  while (match(text, /!?\[[^]]*\]\([^)]*\)/)) {
    start = substr(text, RSTART, RLENGTH)
    label = start
    sub(/^!?\[/, "", label)
    sub(/\]\(.*$/, "", label)
    target = start
    sub(/^!?\[[^]]*\]\(/, "", target)
    sub(/\)$/, "", target)
    if (substr(start, 1, 1) == "!") {
      label = "(picture: " label ", " target ")"
    } else if (target !~ /^#/ && target != label) {
      label = label " (" target ")"
    }
    out = out substr(text, 1, RSTART - 1) label
    text = substr(text, RSTART + RLENGTH)
  }
  text = out text
  gsub(/`/, "", text)
  gsub(/\*\*/, "", text)
  return text
}

function underline(text, mark,    line) {
  line = text
  gsub(/./, mark, line)
  return text "\n" line
}

function emit(line) {
  if (section == "") {
    opening = opening line "\n"
  } else if (section == WINDOWS_SECTION) {
    windows = windows line "\n"
  } else {
    rest = rest line "\n"
  }
}

BEGIN { inCode = 0; section = ""; opening = ""; windows = ""; rest = "" }

/^```/ { inCode = !inCode; next }

inCode { emit(length($0) ? "    " $0 : ""); next }

/^# / { emit(underline(inline(substr($0, 3)), "=")); next }

/^### / { emit(underline(inline(substr($0, 5)), ".")); next }

/^## / {
  section = substr($0, 4)
  emit(underline(inline(section), "-"))
  next
}

/^\|/ {
  if ($0 ~ /^\|[ :|-]+\|$/) next
  line = $0
  sub(/^\| */, "", line)
  sub(/ *\|$/, "", line)
  gsub(/ *\| */, "  |  ", line)
  emit("  " inline(line))
  next
}

{ emit(inline($0)) }

END { printf "%s%s%s", opening, windows, rest }
