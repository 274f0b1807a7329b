module jumptask.invalid/bench

go 1.19

require jumptask.example/jumptask v0.0.0

replace jumptask.example/jumptask => ../../bindings/go
