# Helpers of bench/show-bench.sh: show_probe measures a running queuesaver from
# outside; wait_idle measures what the paced wait costs on its own.
