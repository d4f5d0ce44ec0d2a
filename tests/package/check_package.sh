#!/usr/bin/env bash
# Checks of the installed program and its Debian package, one per call:
#   check_package.sh STEP BUILD_DIR WORK_DIR VERSION WITH_PREP
# `build` makes the package into WORK_DIR/deb; the package steps after it
# look into that package; `destdir` and `prefix` install from the build
# folder as someone building from source would.
set -euo pipefail
step=$1 build=$2 work=$3 version=$4 with_prep=$5
deb_dir=$work/deb

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need() {
  command -v "$1" >/dev/null || fail "$1 is not installed (scripts/deps installs it)"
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
    expect_eq "package file" "quorvandel_${version}_$(dpkg --print-architecture).deb" "$(basename "$deb")"
    ;;

  contents)
    expected=(
      ./usr/bin/grblsim
      ./usr/bin/quorvandel
      ./usr/libexec/quorvandel/quorvandel-start
      ./usr/share/applications/quorvandel.desktop
      ./usr/share/icons/hicolor/128x128/apps/quorvandel.png
      ./usr/share/icons/hicolor/16x16/apps/quorvandel.png
      ./usr/share/icons/hicolor/22x22/apps/quorvandel.png
      ./usr/share/icons/hicolor/24x24/apps/quorvandel.png
      ./usr/share/icons/hicolor/256x256/apps/quorvandel.png
      ./usr/share/icons/hicolor/32x32/apps/quorvandel.png
      ./usr/share/icons/hicolor/48x48/apps/quorvandel.png
      ./usr/share/icons/hicolor/64x64/apps/quorvandel.png
      ./usr/share/icons/hicolor/scalable/apps/quorvandel.svg
      ./usr/share/man/man1/grblsim.1.gz
      ./usr/share/man/man1/quorvandel.1.gz
      ./usr/share/metainfo/io.github.quorvandel.quorvandel.metainfo.xml
    )
    if [ "$with_prep" = 1 ]; then
      expected+=(./usr/bin/quorvandel-prep ./usr/share/man/man1/quorvandel-prep.1.gz)
    fi
    want=$(printf '%s\n' "${expected[@]}" | sort)
    got=$(dpkg-deb -c "$(the_deb)" | awk '$1 !~ /^d/ {print $6}' | sort)
    if [ "$want" != "$got" ]; then
      diff <(echo "$want") <(echo "$got") >&2 || true
      fail "the package's files differ from the list (< expected, > in the package)"
    fi
    # Programs executable, everything else not.
    while read -r mode _ _ _ _ path; do
      case $path in
        ./usr/bin/* | ./usr/libexec/*) [[ $mode == -rwxr-xr-x ]] || fail "$path is $mode" ;;
        *) [[ $mode == -rw-r--r-- ]] || fail "$path is $mode" ;;
      esac
    done < <(dpkg-deb -c "$(the_deb)" | awk '$1 !~ /^d/')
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
    expect_eq Version "$version" "$(dpkg-deb -f "$deb" Version)"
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
    # The man pages read without warnings.
    for page in "$x"/usr/share/man/man1/*.1.gz; do
      warnings=$(zcat "$page" | groff -t -man -ww -z -Tutf8 2>&1)
      [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
      zcat "$page" | grep -q '^\.SH NAME' || fail "$(basename "$page") has no NAME section"
    done
    ;;

  desktop)
    need desktop-file-validate
    x=$(unpacked)
    out=$(desktop-file-validate "$x/usr/share/applications/quorvandel.desktop" 2>&1) || true
    [ -z "$out" ] || fail "desktop-file-validate: $out"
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

  *)
    fail "unknown step $step"
    ;;
esac
echo "ok: $step"
