#!/bin/sh
# The BBS's archive viewer: lists what an archive holds. The lister runs the viewer's
# command line from CONFIG.RA, with "@" replaced by the archive's path, for example
#   /usr/share/doc/zovuvara/arcview.sh @
# on the caller's line: what it prints goes to the caller.
echo "Contents of $1:"
if command -v unzip >/dev/null 2>&1; then unzip -l "$1" 2>/dev/null || ls -l "$1";
else ls -l "$1"; fi
printf 'Press Enter to go back to the file list. '
read -r _
