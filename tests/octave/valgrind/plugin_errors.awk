# Reads the XML output of valgrind's memcheck (--xml=yes) and prints every error with
# a plug-in in its stack (a frame whose object is a .mex file), with its first frames; the
# other errors, Octave's own that the suppressions do not cover, are only counted.
# Exits 1 when a plug-in error was found, 2 when the file is no complete memcheck
# output (a run that ended early), 0 otherwise.
#   awk -f plugin_errors.awk <file.xml>
function text_of(line) {
  sub(/^[ \t]*<[a-z]+>/, "", line)
  sub(/<\/[a-z]+>[ \t]*$/, "", line)
  gsub(/&lt;/, "<", line); gsub(/&gt;/, ">", line); gsub(/&quot;/, "\"", line)
  gsub(/&apos;/, "'", line); gsub(/&amp;/, "\\&", line)
  return line
}
/<error>/ { in_error = 1; in_supp = 0; plugin = 0; kind = ""; what = ""; frames = ""; depth = 0; next }
in_error && /<suppression>/ { in_supp = 1 }
in_error && /<\/suppression>/ { in_supp = 0; next }
in_error && in_supp { next }
in_error && /<kind>/ { kind = text_of($0) }
in_error && (/<text>/ || /<what>/) && what == "" { what = text_of($0) }
in_error && /<frame>/ { fn = "?"; obj = "?"; file = ""; line = ""; ++depth }
in_error && /<fn>/ { fn = text_of($0) }
in_error && /<obj>/ { obj = text_of($0); if (obj ~ /\.mex$/) plugin = 1 }
in_error && /<file>/ { file = text_of($0) }
in_error && /<line>/ { line = text_of($0) }
in_error && /<\/frame>/ && depth <= 12 {
  frames = frames "\n      " fn (file != "" ? " " file ":" line : "") "  (" obj ")"
}
/<\/error>/ {
  in_error = 0
  if (plugin) {
    ++found
    printf "  %s: %s%s\n", kind, what, frames
  } else {
    ++others
  }
}
/<\/valgrindoutput>/ { complete = 1 }
END {
  if (!complete) {
    printf "  %s: not a complete memcheck output\n", FILENAME
    exit 2
  }
  printf "  %d error(s) with a plug-in frame, %d of Octave's own not suppressed\n", found + 0, others + 0
  exit found > 0
}
