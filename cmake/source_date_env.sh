#!/bin/sh
# Runs COMMAND with SOURCE_DATE_EPOCH set to the sources' time (cmake/package_version.cmake: the
# environment's, else the time of the commit built), so that the dates it writes are the
# sources', not the build's; without either, as it is.
#   source_date_env.sh CMAKE SOURCE COMMAND [ARGUMENT...]
set -e
cmake=$1 source=$2
shift 2
epoch=$("$cmake" -DSOURCE="$source" -DWHAT=epoch -P "$(dirname "$0")/package_version.cmake")
[ -z "$epoch" ] || export SOURCE_DATE_EPOCH="$epoch"
exec "$@"
