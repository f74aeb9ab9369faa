#!/bin/sh
# Installs the Debian packages that the builds named need (sections of scripts/packages.txt:
# demo, tools, tests, fuzz; all of them when none is named), those missing only.
set -eu
here=$(dirname "$0")
builds="${*:-demo tools tests fuzz}"
packages=""
for build in $builds; do
    grep -q "^\[$build\]\$" "$here/packages.txt" || { echo "install-deps.sh: no build '$build' in packages.txt" >&2; exit 2; }
    packages="$packages $(awk -v want="[$build]" '/^\[/ { on = ($0 == want); next } on && NF && !/^#/' "$here/packages.txt")"
done
# One query for them all: those not installed, or unknown to dpkg, are missing.
installed=" $(dpkg-query -W -f='${Package} ${db:Status-Status}\n' $packages 2>/dev/null |
    awk '$2 == "installed" { printf "%s ", $1 }')"
missing=""
for package in $packages; do
    case "$installed" in *" $package "*) ;; *) missing="$missing $package" ;; esac
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends $missing
