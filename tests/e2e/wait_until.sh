# Shared by the runs that end the demo themselves (sourced): wait_until CONDITION polls the
# shell command CONDITION until it succeeds (0) or the process $demo has ended (1), within a
# bound for a loaded machine (2).
wait_until() {
    for _ in $(seq 1200); do
        eval "$1" && return 0
        kill -0 "$demo" 2>/dev/null || return 1
        sleep 0.05
    done
    return 2
}
