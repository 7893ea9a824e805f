# SPDX-License-Identifier: MIT
# Sourced by the scripts that need the demo shop, from the repository's root, once the demo preset
# has built it.

# start_demo_shop PORT FOLDER: starts the demo shop in the background on PORT, with its CA in
# FOLDER/ca and its log in FOLDER/shop.log, and waits until it serves (at most 10 s). Sets
# demo_shop_pid. A shop that does not come up is stopped, its log shown, and the call fails.
start_demo_shop() {
    local port=$1 folder=$2
    build/demo/tests/testshop/kavri-demo-shop "$port" "$folder/ca" >"$folder/shop.log" 2>&1 &
    demo_shop_pid=$!
    for _ in $(seq 1 100); do
        grep -q "Demo shop at" "$folder/shop.log" && return 0
        kill -0 "$demo_shop_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$demo_shop_pid" 2>/dev/null || true
    cat "$folder/shop.log" >&2
    return 1
}
