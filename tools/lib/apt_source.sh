# Debian source packages through an apt configuration of our own, for scripts under tools/ (source it).
# The machine's apt sources are read and turned into deb-src lines for the same archives and suites; nothing of
# the system's apt state is changed. Nothing runs when it is sourced.
#
#   . tools/lib/apt_source.sh
#   jr_apt_prepare "$cache"                 # $cache/apt: the configuration and its lists (fetched weekly)
#   v=$(jr_apt_fetch "$cache" linux)        # the source package into $cache/dl; prints "linux=VERSION"
# tools/console.sh and tools/boot.sh both use it on the same cache, each under the cache's apt.lock.

# Prints deb-src entries for every enabled deb entry of the machine's apt sources into the folder's parts.
jr_apt_sources() {  # apt folder
  local dir=$1 f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f"
  done > "$dir/parts/.from-list.list.new"
  mv "$dir/parts/.from-list.list.new" "$dir/parts/from-list.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: those whose Types name deb (and are not switched off) become deb-src stanzas.
    awk 'BEGIN { RS = ""; FS = "\n" }
      { deb = 0; off = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/ && $i ~ /(^|[ \t])deb([ \t]|$)/) deb = 1
          if ($i ~ /^Enabled:[ \t]*no/) off = 1 }
        if (!deb || off) next
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) print "Types: deb-src"; else print $i }
        print "" }' "$f"
  done > "$dir/parts/.from-sources.sources.new"
  mv "$dir/parts/.from-sources.sources.new" "$dir/parts/from-sources.sources"
}

# Runs an apt command with the cache's configuration.
jr_apt_q() {  # cache, command...
  local cache=$1; shift
  APT_CONFIG=$cache/apt/apt.conf "$@"
}

# Writes the configuration and fetches the source lists unless they are less than a week old. Each file is
# replaced whole, so that another run reading them meanwhile sees the old one or the new one; a caller that
# may run beside another takes the cache's apt.lock around this and jr_apt_fetch.
jr_apt_prepare() {  # cache
  local dir=$1/apt
  mkdir -p "$dir/parts" "$dir/lists/partial" "$dir/cache/archives/partial"
  cat > "$dir/.apt.conf.new" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$dir/parts";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
APT::Sandbox::User "$(id -un)";
EOF
  mv "$dir/.apt.conf.new" "$dir/apt.conf"
  jr_apt_sources "$dir"
  if [ -z "$(find "$dir/lists" -maxdepth 1 -name '*Sources*' -mtime -7 2>/dev/null | head -1)" ]; then
    echo "=== fetching the source package lists" >&2
    jr_apt_q "$1" apt-get update -q >/dev/null
  fi
}

# Downloads the newest version of a source package that the archive actually serves (a security suite may
# list a version whose files are not there) into $cache/dl and prints "package=version"; 1 when none could be.
jr_apt_fetch() {  # cache, package
  local cache=$1 pkg=$2 v
  mkdir -p "$cache/dl"
  for v in $(jr_apt_q "$cache" apt-cache showsrc --only-source "$pkg" 2>/dev/null | sed -n 's/^Version: //p' |
             sort -u -V -r); do
    if ls "$cache/dl/${pkg}_${v#*:}.dsc" >/dev/null 2>&1 && [ -f "$cache/dl/.${pkg}_${v#*:}.ok" ]; then
      echo "$pkg=$v"; return 0
    fi
    if (cd "$cache/dl" && jr_apt_q "$cache" apt-get source -q --download-only "$pkg=$v" >/dev/null 2>&1); then
      touch "$cache/dl/.${pkg}_${v#*:}.ok"
      echo "$pkg=$v"; return 0
    fi
  done
  echo "no version of the source package $pkg could be fetched" >&2
  return 1
}
