#!/bin/sh
# TAVIO @CPACK_PACKAGE_VERSION@ installer for Linux: a shell header followed by a tar.gz of the
# installation. Installs for the current user (no root needed) into
#   ${XDG_DATA_HOME:-$HOME/.local/share}/tavio   (or --prefix=DIR)
# The new files are unpacked beside the target and swapped in only when complete, so a truncated
# or failing installer leaves the installed version as it was.
TAVIO_INSTALLER_VERSION='@CPACK_PACKAGE_VERSION@'
set -u
umask 022

silent=0
prefix=''
usage() {
  cat <<USAGE
Usage: $0 [--silent] [--prefix=DIR] [--version] [--help]
  --silent      install without questions or messages (used by the application's updater)
  --prefix=DIR  install into DIR instead of \${XDG_DATA_HOME:-\$HOME/.local/share}/tavio
  --version     print the version this installer installs
USAGE
}
for argument in "$@"; do
  case $argument in
    --silent) silent=1 ;;
    --prefix=*) prefix=${argument#--prefix=} ;;
    --version) echo "$TAVIO_INSTALLER_VERSION"; exit 0 ;;
    --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

say() { [ "$silent" = 1 ] || echo "$@"; }
fail() { echo "TAVIO installer: $*" >&2; exit 1; }

if [ -z "$prefix" ]; then
  data_home=${XDG_DATA_HOME:-}
  if [ -z "$data_home" ]; then
    [ -n "${HOME:-}" ] || fail "HOME is not set; pass --prefix=DIR"
    data_home=$HOME/.local/share
  fi
  prefix=$data_home/tavio
fi
case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;
esac
prefix=${prefix%/}
[ -n "$prefix" ] || fail "refusing to install into /"
parent=$(dirname -- "$prefix")
mkdir -p -- "$parent" || fail "cannot create $parent"

if [ "$silent" = 0 ]; then
  say "TAVIO $TAVIO_INSTALLER_VERSION will be installed into: $prefix"
  if [ -t 0 ]; then
    printf 'Continue? [Y/n] '
    read -r answer || answer=n
    case $answer in n* | N*) say "Nothing installed."; exit 1 ;; esac
  fi
fi

staging=$(mktemp -d "$prefix.new.XXXXXX") || fail "cannot create a folder beside $prefix"
cleanup() { rm -rf -- "$staging"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# The archive starts after this header; the number is filled in by the package build.
tail -n +###CPACK_HEADER_LENGTH### -- "$0" | gzip -dc | (cd "$staging" && tar -xf - --no-same-owner) ||
  fail "the installer is damaged (unpacking failed); nothing was changed"
[ -x "$staging/bin/tavio" ] || fail "the installer holds no application; nothing was changed"
printf '%s\n' "$TAVIO_INSTALLER_VERSION" > "$staging/VERSION" || fail "cannot write into $staging"

# Swap: the old installation moves aside, the new one takes its place, then the old one goes.
previous=''
if [ -e "$prefix" ] || [ -L "$prefix" ]; then
  # Only an earlier installation (or an empty folder) is ever replaced.
  if [ ! -f "$prefix/VERSION" ] && [ -n "$(ls -A -- "$prefix" 2>/dev/null)" ]; then
    fail "$prefix exists and is not a TAVIO installation; nothing was changed"
  fi
  previous=$(mktemp -u "$prefix.old.XXXXXX")
  mv -- "$prefix" "$previous" || fail "cannot move the installed version aside; nothing was changed"
fi
if ! mv -- "$staging" "$prefix"; then
  [ -n "$previous" ] && mv -- "$previous" "$prefix"
  fail "cannot put the new version in place; the installed version was kept"
fi
trap - EXIT
[ -n "$previous" ] && rm -rf -- "$previous"

# A menu entry for this user that starts this installation.
applications=${XDG_DATA_HOME:-${HOME:-}/.local/share}/applications
if [ -n "${HOME:-}${XDG_DATA_HOME:-}" ] && mkdir -p -- "$applications" 2>/dev/null; then
  escaped=$(printf '%s' "$prefix" | sed 's/[&|\\]/\\&/g')
  sed "s|^Exec=.*|Exec=\"$escaped/bin/tavio\"|; s|^Icon=.*|Icon=$escaped/share/icons/hicolor/scalable/apps/tavio.svg|" \
    "$prefix/share/applications/tavio.desktop" > "$applications/tavio.desktop" 2>/dev/null || true
fi

say "TAVIO $TAVIO_INSTALLER_VERSION is installed: $prefix/bin/tavio"
exit 0
