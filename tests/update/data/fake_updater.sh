#!/bin/sh
# Stands in for the updater in the tests: records where and with what it was started.
{ pwd; printf '%s\n' "$@"; } > started.tmp && mv started.tmp started.txt
