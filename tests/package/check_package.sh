#!/usr/bin/env bash
# Checks of the installed program and its Debian package, one per call:
#   check_package.sh STEP BUILD_DIR WORK_DIR VERSION WITH_PREP SOURCE_DIR
# `build` makes the package into WORK_DIR/deb; the package steps after it
# look into that package; `destdir`, `prefix` and `source` install from the
# build folder as someone building from source would; `demo` runs the build
# folder's demo launcher (`make run`).
set -euo pipefail
step=$1 build=$2 work=$3 version=$4 with_prep=$5 src=$6
deb_dir=$work/deb
# The package's version: the program's, and the packaging's revision, as the
# changelog's latest entry names it.
deb_version=$(dpkg-parsechangelog -l "$src/packaging/changelog" -S Version)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need() {
  command -v "$1" >/dev/null || fail "$1 is not installed (scripts/deps installs it)"
}
# A check whose tool is missing is reported as skipped, not as passed.
want() {
  command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (scripts/deps installs it)"; exit 77; }
}
the_deb() {
  local debs=("$deb_dir"/quorvandel_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "no single package in $deb_dir: ${debs[*]}"
  fi
  echo "${debs[0]}"
}
# The package unpacked once per step into a folder of its own.
unpacked() {
  local to=$work/unpacked-$step
  rm -rf "$to"
  dpkg-deb -x "$(the_deb)" "$to"
  echo "$to"
}
expect_eq() {  # what, expected, got
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
# The child of process $1 that runs program $2 (without procps).
child_named() {
  local d
  for d in /proc/[0-9]*; do
    [ "$(awk '{print $4}' "$d/stat" 2>/dev/null)" = "$1" ] || continue
    [ "$(cat "$d/comm" 2>/dev/null)" = "$2" ] && echo "${d#/proc/}" && return
  done
  return 0
}
# The program must answer without any display.
version_of() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$1" --version
}

case $step in
  build)
    need dpkg-deb
    need dpkg-shlibdeps
    rm -rf "$deb_dir"
    mkdir -p "$deb_dir"
    cpack --config "$build/CPackConfig.cmake" -B "$deb_dir" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log"; fail "cpack failed"; }
    deb=$(the_deb)
    [[ $deb_version == "$version"-* ]] || fail "the changelog's version $deb_version is not of version $version"
    expect_eq "package file" "quorvandel_${deb_version}_$(dpkg --print-architecture).deb" "$(basename "$deb")"
    ;;

  contents)
    doc=./usr/share/doc/quorvandel
    expected=(
      ./usr/bin/grblsim
      ./usr/bin/quorvandel
      ./usr/bin/quorvandel-demo
      ./usr/libexec/quorvandel/quorvandel-start
      ./usr/share/applications/quorvandel-demo.desktop
      ./usr/share/applications/quorvandel.desktop
      $doc/README.md
      $doc/changelog.Debian.gz
      $doc/copyright
      $doc/docs/guide.md
      $doc/docs/screenshot.png
      $doc/examples
      ./usr/share/icons/hicolor/128x128/apps/quorvandel.png
      ./usr/share/icons/hicolor/16x16/apps/quorvandel.png
      ./usr/share/icons/hicolor/22x22/apps/quorvandel.png
      ./usr/share/icons/hicolor/24x24/apps/quorvandel.png
      ./usr/share/icons/hicolor/256x256/apps/quorvandel.png
      ./usr/share/icons/hicolor/32x32/apps/quorvandel.png
      ./usr/share/icons/hicolor/48x48/apps/quorvandel.png
      ./usr/share/icons/hicolor/64x64/apps/quorvandel.png
      ./usr/share/icons/hicolor/scalable/apps/quorvandel.svg
      ./usr/share/lintian/overrides/quorvandel
      ./usr/share/man/man1/grblsim.1.gz
      ./usr/share/man/man1/quorvandel-demo.1.gz
      ./usr/share/man/man1/quorvandel.1.gz
      ./usr/share/metainfo/io.github.quorvandel.quorvandel.metainfo.xml
      ./usr/share/mime/packages/quorvandel.xml
    )
    # Every picture of the guide and every example board of the source tree.
    for f in "$src"/docs/guide/*.png; do expected+=("$doc/docs/guide/$(basename "$f")"); done
    for f in "$src"/examples/*.drl; do expected+=("./usr/share/quorvandel/examples/$(basename "$f")"); done
    if [ "$with_prep" = 1 ]; then
      expected+=(./usr/bin/quorvandel-prep ./usr/share/man/man1/quorvandel-prep.1.gz)
    fi
    want=$(printf '%s\n' "${expected[@]}" | sort)
    got=$(dpkg-deb -c "$(the_deb)" | awk '$1 !~ /^d/ {print $6}' | sort)
    if [ "$want" != "$got" ]; then
      diff <(echo "$want") <(echo "$got") >&2 || true
      fail "the package's files differ from the list (< expected, > in the package)"
    fi
    # Programs executable, everything else not; the one link is the
    # documentation's way to the example boards.
    while read -r mode _ _ _ _ path _ target; do
      case $path in
        ./usr/bin/* | ./usr/libexec/*) [[ $mode == -rwxr-xr-x ]] || fail "$path is $mode" ;;
        $doc/examples) expect_eq "$path" "lrwxrwxrwx ../../quorvandel/examples" "$mode $target" ;;
        *) [[ $mode == -rw-r--r-- ]] || fail "$path is $mode" ;;
      esac
    done < <(dpkg-deb -c "$(the_deb)" | awk '$1 !~ /^d/')
    x=$(unpacked)
    # The documentation is the source tree's, the changelog compressed as
    # Debian wants it (no name, no time in the header).
    cmp "$src/README.md" "$x/usr/share/doc/quorvandel/README.md" || fail "README.md differs"
    cmp "$src/docs/guide.md" "$x/usr/share/doc/quorvandel/docs/guide.md" || fail "guide.md differs"
    cmp "$src/packaging/changelog" <(zcat "$x/usr/share/doc/quorvandel/changelog.Debian.gz") ||
      fail "changelog.Debian.gz is not the changelog"
    expect_eq "changelog's gzip header" "0 0" \
      "$(od -An -tu4 -j4 -N4 "$x/usr/share/doc/quorvandel/changelog.Debian.gz" | tr -d ' ') $(( $(od -An -tu1 -j3 -N1 "$x/usr/share/doc/quorvandel/changelog.Debian.gz") & 8 ))"
    [ -f "$x/usr/share/doc/quorvandel/examples/small_board.drl" ] || fail "the examples link leads nowhere"
    # The copyright file in Debian's machine-readable form, GPL-3+ for the
    # program, and the licence's full text in the source tree.
    head -1 "$x/usr/share/doc/quorvandel/copyright" | grep -qx \
      'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright format"
    grep -A2 -x 'Files: \*' "$x/usr/share/doc/quorvandel/copyright" | grep -qx 'License: GPL-3+' ||
      fail "copyright: the program's files are not GPL-3+"
    cmp "$src/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the GPL 3"
    # Every icon picture has the size of its folder.
    x=$(unpacked)
    for png in "$x"/usr/share/icons/hicolor/*x*/apps/quorvandel.png; do
      size=$(basename "$(dirname "$(dirname "$png")")")
      expect_eq "$png" "PNG $size" "$(identify -format '%m %wx%h' "$png")"
    done
    ;;

  depends)
    deb=$(the_deb)
    dpkg-deb --info "$deb"
    expect_eq Package quorvandel "$(dpkg-deb -f "$deb" Package)"
    expect_eq Version "$deb_version" "$(dpkg-deb -f "$deb" Version)"
    expect_eq Maintainer "Quorvandel developers <quorvandel@users.noreply.github.com>" \
      "$(dpkg-deb -f "$deb" Maintainer)"
    # The description names every program the package holds.
    description=$(dpkg-deb -f "$deb" Description)
    for p in quorvandel-prep grblsim quorvandel-demo; do
      grep -qw -- "$p" <<<"$description" || fail "the description does not name $p"
    done
    expect_eq Architecture "$(dpkg --print-architecture)" "$(dpkg-deb -f "$deb" Architecture)"
    depends=$(dpkg-deb -f "$deb" Depends)
    names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort)
    for p in libqt6widgets6 libqt6serialport6 libqt6core6 libqt6gui6 libasound2 qt6-qpa-plugins libc6 libstdc++6; do
      grep -qx "$p" <<<"$names" || fail "Depends lacks $p: $depends"
    done
    ! grep -E -e '-dev$|gtest|gmock|benchmark|xvfb|xdotool|imagemagick' <<<"$names" ||
      fail "Depends holds a build or test package: $depends"
    expect_eq Recommends "fonts-liberation, fonts-dejavu-core" "$(dpkg-deb -f "$deb" Recommends)"
    ;;

  runs)
    x=$(unpacked)
    expect_eq "quorvandel --version" "quorvandel $version" "$(version_of "$x/usr/bin/quorvandel")"
    expect_eq "grblsim --help" "Usage: grblsim --link PATH [options]" "$("$x/usr/bin/grblsim" --help | head -1)"
    if [ "$with_prep" = 1 ]; then
      "$x/usr/bin/quorvandel-prep" --version >/dev/null || fail "quorvandel-prep --version failed"
    fi
    # The menu entry and its launcher name the installed paths, not the
    # folder the package was made in.
    expect_eq "menu entry" "Exec=/usr/libexec/quorvandel/quorvandel-start %f" \
      "$(grep '^Exec=' "$x/usr/share/applications/quorvandel.desktop")"
    expect_eq "launcher" 'exec "/usr/bin/quorvandel" "$@"' "$(tail -1 "$x/usr/libexec/quorvandel/quorvandel-start")"
    # The demo launcher runs the installed programs with the installed boards.
    for line in 'grblsim="/usr/bin/grblsim"' 'program="/usr/bin/quorvandel"' \
                'examples="/usr/share/quorvandel/examples"'; do
      grep -qx "$line" "$x/usr/bin/quorvandel-demo" || fail "quorvandel-demo lacks the line $line"
    done
    expect_eq "quorvandel-demo --help" "Usage: quorvandel-demo [--dir FOLDER] [FILE.drl]" \
      "$("$x/usr/bin/quorvandel-demo" --help | head -1)"
    # The man pages read without warnings and point to the guide the
    # package holds.
    for page in "$x"/usr/share/man/man1/*.1.gz; do
      warnings=$(zcat "$page" | groff -t -man -ww -z -Tutf8 2>&1)
      [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
      zcat "$page" | grep -q '^\.SH NAME' || fail "$(basename "$page") has no NAME section"
      zcat "$page" | grep -qx '\.I /usr/share/doc/quorvandel/docs/guide.md' ||
        fail "$(basename "$page") does not name the guide"
    done
    [ -f "$x/usr/share/doc/quorvandel/docs/guide.md" ] || fail "the guide the man pages name is missing"
    ;;

  desktop)
    need desktop-file-validate
    x=$(unpacked)
    for entry in quorvandel quorvandel-demo; do
      out=$(desktop-file-validate "$x/usr/share/applications/$entry.desktop" 2>&1) || true
      [ -z "$out" ] || fail "desktop-file-validate $entry.desktop: $out"
    done
    # The program opens drill files; the demo entry starts the demo.
    expect_eq "MimeType" "MimeType=application/x-excellon;" \
      "$(grep '^MimeType=' "$x/usr/share/applications/quorvandel.desktop")"
    expect_eq "demo entry" "Exec=/usr/bin/quorvandel-demo" \
      "$(grep '^Exec=' "$x/usr/share/applications/quorvandel-demo.desktop")"
    ;;

  mime)
    # A desktop with the package's file type and menu entries as its only
    # additions: a drill file is recognised by its name or, without a known
    # name, by its first line, and "Open With" offers Quorvandel for it.
    want update-mime-database
    want update-desktop-database
    want gio
    x=$(unpacked)
    data=$work/mime-data files=$work/mime-files
    rm -rf "$data" "$files"
    mkdir -p "$data/mime/packages" "$data/applications" "$files"
    cp "$x/usr/share/mime/packages/quorvandel.xml" "$data/mime/packages/"
    # (The entries run the unpacked launchers: a desktop does not offer an
    # entry whose program is missing.)
    for entry in "$x"/usr/share/applications/*.desktop; do
      sed "s|^Exec=/usr/|Exec=$x/usr/|" "$entry" >"$data/applications/$(basename "$entry")"
    done
    update-mime-database "$data/mime"
    update-desktop-database "$data/applications"
    type_of() {
      XDG_DATA_HOME=$data XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$1" |
        sed -n 's/^ *standard::content-type: //p'
    }
    cp "$x/usr/share/quorvandel/examples/small_board.drl" "$files/board.drl"
    cp "$x/usr/share/quorvandel/examples/small_board.drl" "$files/BOARD.XLN"
    cp "$src/tests/data/prep/arduino-uno.drd" "$files/arduino-uno.drd"
    cp "$x/usr/share/quorvandel/examples/small_board.drl" "$files/holes"
    cp "$src/tests/data/prep/arduino-uno.drd" "$files/eagle-holes"
    printf 'M48 is the header of a drill file\n' >"$files/notes"
    for f in board.drl BOARD.XLN arduino-uno.drd holes eagle-holes; do
      expect_eq "type of $f" application/x-excellon "$(type_of "$files/$f")"
    done
    expect_eq "type of notes" text/plain "$(type_of "$files/notes")"
    apps=$(XDG_DATA_HOME=$data XDG_DATA_DIRS=/usr/share gio mime application/x-excellon)
    grep -A1 '^Registered applications:' <<<"$apps" | grep -qx $'\tquorvandel.desktop' ||
      fail "Quorvandel is not offered for drill files: $apps"
    ! grep -q 'quorvandel-demo.desktop' <<<"$apps" || fail "the demo entry is offered for drill files"
    ;;

  lintian)
    want lintian
    # Tags of the levels error and warning; the overrides the package
    # carries are applied.
    rc=0
    out=$(lintian --fail-on error,warning --display-level ">=warning" "$(the_deb)" 2>"$work/lintian.err") || rc=$?
    [ $rc -eq 0 ] && [ -z "$out" ] || fail "lintian (exit $rc): $out $(cat "$work/lintian.err")"
    ;;

  metainfo)
    need appstreamcli
    x=$(unpacked)
    appstreamcli validate --no-net "$x"/usr/share/metainfo/io.github.quorvandel.quorvandel.metainfo.xml ||
      fail "appstreamcli validate"
    # The entry it launches is the one in the package.
    grep -q '<launchable type="desktop-id">quorvandel.desktop</launchable>' \
      "$x"/usr/share/metainfo/io.github.quorvandel.quorvandel.metainfo.xml || fail "launchable"
    ;;

  destdir)
    root=$work/destdir
    rm -rf "$root"
    DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/destdir.log" ||
      { cat "$work/destdir.log"; fail "cmake --install with DESTDIR"; }
    expect_eq "quorvandel --version" "quorvandel $version" "$(version_of "$root/usr/bin/quorvandel")"
    expect_eq "menu entry" "Exec=/usr/libexec/quorvandel/quorvandel-start %f" \
      "$(grep '^Exec=' "$root/usr/share/applications/quorvandel.desktop")"
    ;;

  prefix)
    prefix=$work/prefix home=$work/home here=$work/here
    rm -rf "$prefix" "$home" "$here"
    mkdir -p "$home" "$here"
    cmake --install "$build" --prefix "$prefix" >"$work/prefix.log" ||
      { cat "$work/prefix.log"; fail "cmake --install --prefix"; }
    launcher=$prefix/libexec/quorvandel/quorvandel-start
    expect_eq "menu entry" "Exec=$launcher %f" "$(grep '^Exec=' "$prefix/share/applications/quorvandel.desktop")"
    expect_eq "quorvandel --version" "quorvandel $version" "$(version_of "$prefix/bin/quorvandel")"

    # The launcher makes the user's folder and runs the program in it.
    data=$home/.local/share/quorvandel
    out=$(cd "$here" && env -u XDG_DATA_HOME HOME="$home" "$launcher" --version)
    expect_eq "launcher --version" "quorvandel $version" "$out"
    [ -d "$data" ] || fail "the launcher did not make $data"
    # A relative drill file still means the file beside the folder it was
    # started from.
    rc=0
    err=$(cd "$here" && env -u XDG_DATA_HOME HOME="$home" "$launcher" board.drl 2>&1 >/dev/null) || rc=$?
    expect_eq "launcher, missing file" "1 quorvandel: $here/board.drl: No such file or directory" "$rc $err"
    # Started for real (no display needed offscreen): its working folder.
    (cd "$here" && exec env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen "$launcher") \
      >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
      [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$prefix/bin/quorvandel" ] && break
      sleep 0.05
    done
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
    cwd=$(readlink "/proc/$pid/cwd" 2>/dev/null || true)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    expect_eq "program started by the launcher" "$prefix/bin/quorvandel" "$exe"
    expect_eq "its working folder" "$data" "$cwd"
    # XDG_DATA_HOME, when set, is where the folder goes.
    HOME="$home" XDG_DATA_HOME="$work/xdg" "$launcher" --version >/dev/null
    [ -d "$work/xdg/quorvandel" ] || fail "the launcher did not make \$XDG_DATA_HOME/quorvandel"
    ;;

  source)
    # `make install` and `make uninstall` (scripts/source-install) into a
    # prefix that holds a few folders the install also uses, and another
    # program's file type.
    tool=$src/scripts/source-install
    top=$work/source prefix=$work/source/usr
    rm -rf "$top"
    mkdir -p "$top/usr/share/man/man1" "$top/usr/share/mime/packages"
    printf '<?xml version="1.0"?>\n<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info"/>\n' \
      >"$top/usr/share/mime/packages/other.xml"
    touch "$work/source-start"
    # Twice, as over an earlier version: the second replaces the first.
    for _ in 1 2; do
      "$tool" install "$build" "$prefix" >"$work/source.log" 2>&1 ||
        { cat "$work/source.log"; fail "source-install install"; }
    done
    # Nothing written into the build folder: neither CMake's list of the
    # installed files nor the configured launchers and menu entries.
    expect_eq "files written into the build folder" "" \
      "$(find "$build" \( -name 'install_manifest*' -o -path "$build/packaging/*" \) -newer "$work/source-start")"
    # The same files as the package, below the prefix, and the list of them.
    manifest=$prefix/share/quorvandel/install-manifest
    want=$(dpkg-deb -c "$(the_deb)" | awk '$1 !~ /^d/ {print $6}' | sed "s|^\./usr|$prefix|" | sort)
    got=$(grep '^file ' "$manifest" | cut -d' ' -f2- | sort)
    if [ "$want" != "$got" ]; then
      diff <(echo "$want") <(echo "$got") >&2 || true
      fail "the installed files differ from the package's (< package, > installed)"
    fi
    for f in $got; do [ -e "$f" ] || fail "listed but not installed: $f"; done
    expect_eq "the examples" "$(cd "$src/examples" && ls -- *.drl)" "$(cd "$prefix/share/doc/quorvandel/examples/" && ls)"
    expect_eq "menu entry" "Exec=$prefix/libexec/quorvandel/quorvandel-start %f" \
      "$(grep '^Exec=' "$prefix/share/applications/quorvandel.desktop")"
    expect_eq "quorvandel --version" "quorvandel $version" "$(version_of "$prefix/bin/quorvandel")"
    # The folders it made, and no others: not the prefix's parent, not the
    # folders that were there.
    grep -qx "dir $prefix/share/mime" "$manifest" && fail "share/mime was there before"
    grep -qx "dir $prefix/share/man/man1" "$manifest" && fail "share/man/man1 was there before"
    grep -qx "dir $prefix/share/applications" "$manifest" || fail "share/applications is not listed"
    if command -v update-mime-database >/dev/null; then
      [ -f "$prefix/share/mime/mime.cache" ] || fail "the MIME database was not updated"
    fi

    "$tool" uninstall "$prefix" >>"$work/source.log" 2>&1 ||
      { cat "$work/source.log"; fail "source-install uninstall"; }
    # Only what was there before is left: the folders and the other
    # program's file type (the MIME database made from it is not the
    # install's to remove).
    left=$(cd "$top" && find . \( -path ./usr/share/mime -prune \) -o -print | sort)
    expect_eq "left after uninstall" "$(printf '%s\n' . ./usr ./usr/share ./usr/share/man ./usr/share/man/man1)" "$left"
    [ -f "$top/usr/share/mime/packages/other.xml" ] || fail "the other file type was removed"
    expect_eq "the other file type's folder" "other.xml" "$(ls "$top/usr/share/mime/packages")"
    if [ -f "$top/usr/share/mime/types" ]; then
      ! grep -q excellon "$top/usr/share/mime/types" || fail "the MIME database still knows drill files"
    fi
    # Uninstalling again says there is nothing to remove.
    rc=0
    "$tool" uninstall "$prefix" >/dev/null 2>&1 || rc=$?
    expect_eq "second uninstall" 1 "$rc"
    ;;

  demo)
    # The build folder's demo launcher (`make run`) in a demo folder that
    # holds settings and a changed example of an earlier demo.
    demo=$work/demo
    rm -rf "$demo"
    mkdir -p "$demo"
    printf ';Settings\r\n;CNC is connected to Port:\r\nCOMport=/dev/ttyUSB0\r\nXYspeed=F123\r\n' >"$demo/QUORVANDEL.SET"
    printf 'M48\r\n;mine\r\n' >"$demo/small_board.drl"
    (exec env QT_QPA_PLATFORM=offscreen "$build/quorvandel-demo" --dir "$demo") >"$work/demo.log" 2>&1 &
    launcher=$!
    link=$demo/grbl-port program=
    for _ in $(seq 1 200); do
      program=$(child_named "$launcher" quorvandel)
      if [ -n "$program" ] && [ -L "$link" ] &&
        ls -l "/proc/$program/fd" 2>/dev/null | grep -q -- "-> $(readlink "$link")\$"; then
        break
      fi
      sleep 0.05
    done
    pty=$(readlink "$link" || true)
    fds=$(ls -l "/proc/$program/fd" 2>/dev/null || true)
    cwd=$(readlink "/proc/$program/cwd" || true)
    sim=$(child_named "$launcher" grblsim)
    [ -n "$program" ] && kill "$program" 2>/dev/null
    wait "$launcher" 2>/dev/null || true
    [ -n "$pty" ] || { cat "$work/demo.log"; fail "no simulator link in the demo folder"; }
    grep -q -- "-> $pty\$" <<<"$fds" || { cat "$work/demo.log"; fail "the program did not open the simulator's port $pty"; }
    expect_eq "the program's folder" "$demo" "$cwd"
    # The settings keep what the user set; the port is the simulator's.
    expect_eq "settings" "$(printf ';Settings\r\n;CNC is connected to Port:\r\nCOMport=%s\r\nXYspeed=F123\r' "$link")" \
      "$(cat "$demo/QUORVANDEL.SET")"
    # FILE's dialog opens first where the example boards are.
    expect_eq "FILE's first folder" "$demo" "$(cat "$demo/QUORVANDEL-FOLDER.TXT")"
    # The changed example stays; the others are there.
    expect_eq "changed example" "$(printf 'M48\r\n;mine\r')" "$(cat "$demo/small_board.drl")"
    for f in "$src"/examples/*.drl; do
      [ "$(basename "$f")" = small_board.drl ] || cmp "$f" "$demo/$(basename "$f")" || fail "example $f"
    done
    # The simulator ended with the program and took its link away.
    [ ! -e "$link" ] && [ ! -L "$link" ] || fail "the simulator's link is still there"
    [ -z "$sim" ] || ! kill -0 "$sim" 2>/dev/null || fail "grblsim $sim still runs"
    ;;

  *)
    fail "unknown step $step"
    ;;
esac
echo "ok: $step"
