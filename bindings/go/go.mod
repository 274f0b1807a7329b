module jumptask.example/jumptask

go 1.19
