module jumptask.invalid/consumer

go 1.19
