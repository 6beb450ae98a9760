INPUT='' check "version prints the product version" 0 "1.7.0" -- version
INPUT='' check "unknown subcommand is a usage error" 2 "" -- no-such-thing
INPUT='' check "version takes no arguments" 2 "" -- version extra
out=$("$PROBE" help)
case "$out" in
    *"version"*) passed=$((passed + 1)) ;;
    *) failed=$((failed + 1)); echo "FAIL help lists version: $out" ;;
esac
