#!/bin/sh
# objcopy as CPack calls it to split the debug information off the package's ELF files: when it
# strips a file, the compilers' version notes (.comment) go too, as Debian's own strip removes
# them; every other call is objcopy's own.
if [ "$#" -eq 2 ] && [ "$1" = --strip-unneeded ]; then
  exec objcopy --strip-unneeded --remove-section=.comment "$2"
fi
exec objcopy "$@"
