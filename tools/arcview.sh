#!/bin/sh
# The BBS's archive viewer: shows the caller what an archive holds. The lister runs the
# viewer's command line from CONFIG.RA with "@" replaced by the file's path, for example
#   /usr/share/doc/zovuvara/arcview.sh @
# In a remote call it runs on the caller's line, which may be a socket that adds no CR
# of its own and sends CR for Enter: its lines end in CR LF and it takes CR or LF for
# Enter. The caller is shown the file's name only; where the board keeps its files is
# not the caller's business.
crlf() { awk '{ printf "%s\r\n", $0 }'; }
wait_for_enter() {
    printf '\r\nPress Enter to go back to the file list. '
    while :; do
        key=$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' \n')
        case "$key" in 0d|0a|'') break ;; esac
    done
    printf '\r\n'
}
file="$1"
name=$(basename "$file")
{
    if [ ! -f "$file" ]; then
        echo "$name is not on the disk."
    elif cd "$(dirname "$file")"; then
        case "$name" in
            *.[Zz][Ii][Pp])
                if command -v unzip >/dev/null; then unzip -l "$name" 2>&1
                else echo "$name: $(wc -c < "$name") bytes (no unzip here)."; fi ;;
            *.[Tt][Xx][Tt]) head -c 4096 "$name" | tr -d '\r\000' | head -n 20 ;;
            *) echo "$name: $(wc -c < "$name") bytes; no lister for this kind." ;;
        esac
    fi
} | crlf
wait_for_enter
