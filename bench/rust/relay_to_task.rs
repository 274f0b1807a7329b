//! Relay start to task in Rust: from just before the relay's process is created to the moment the
//! receiver's Rust closure runs, on one clock (std::time::Instant, QueryPerformanceCounter), the
//! receiving program being this one, on the built jumptask crate. It measures and reports; it asserts
//! nothing.
//!   rust_relay_to_task.exe [ROUNDS]   ROUNDS a positive whole number, default 60, after a warm-up
//!   rust_relay_to_task.exe --listen COUNT   for a timing tool that starts the relays itself: prints
//!       "argument -JMPTASK:0$<window>", then "callback received at <microseconds since 1970> task <n>"
//!       as each of COUNT tasks reaches the closure (the system's clock, which every process shares)
use std::cell::Cell;
use std::process::{Command, ExitCode};
use std::rc::Rc;
use std::time::{Duration, Instant};

/// Prints the argument for the receiver's window, then the time each task reaches the closure.
fn listen(count: usize) -> ExitCode {
    let left = Rc::new(Cell::new(count));
    let seen = Rc::clone(&left);
    let options = jumptask::ReceiverOptions::new("JumpTaskRelay.Bench.Rust");
    let receiver = match jumptask::Receiver::new(&options, move |task| {
        let now = std::time::SystemTime::now().duration_since(std::time::UNIX_EPOCH).unwrap_or_default();
        println!("callback received at {} task {task}", now.as_micros());
        seen.set(seen.get() - 1);
        if seen.get() == 0 {
            let _ = jumptask::stop_message_loop(0);
        }
    }) {
        Ok(receiver) => receiver,
        Err(error) => {
            eprintln!("rust_relay_to_task: no receiver: {error}");
            return ExitCode::FAILURE;
        }
    };
    match jumptask::format_argument(0, receiver.window()) {
        Ok(argument) => println!("argument {argument}"),
        Err(error) => {
            eprintln!("rust_relay_to_task: {error}");
            return ExitCode::FAILURE;
        }
    }
    jumptask::run_message_loop();
    drop(receiver);
    ExitCode::SUCCESS
}

fn main() -> ExitCode {
    let arguments: Vec<String> = std::env::args().skip(1).collect();
    let rounds = match arguments.iter().map(String::as_str).collect::<Vec<_>>()[..] {
        [] => 60,
        ["--listen", count] => match count.parse::<usize>() {
            Ok(count) if count > 0 => return listen(count),
            _ => {
                eprintln!("rust_relay_to_task: --listen needs a positive whole number of tasks, not '{count}'");
                return ExitCode::from(2);
            }
        },
        ["--help"] | ["-h"] => {
            println!("Usage: rust_relay_to_task.exe [ROUNDS]   (a positive whole number, default 60)");
            return ExitCode::SUCCESS;
        }
        [text] => match text.parse::<usize>() {
            Ok(rounds) if rounds > 0 && !text.starts_with(['0', '+']) => rounds,
            _ => {
                eprintln!("rust_relay_to_task: ROUNDS must be a positive whole number, not '{text}'");
                return ExitCode::from(2);
            }
        },
        _ => {
            eprintln!("rust_relay_to_task: one number of rounds only");
            return ExitCode::from(2);
        }
    };
    let handled = Rc::new(Cell::new(None::<Instant>));
    let seen = Rc::clone(&handled);
    let options = jumptask::ReceiverOptions::new("JumpTaskRelay.Bench.Rust");
    let receiver = match jumptask::Receiver::new(&options, move |_| {
        seen.set(Some(Instant::now()));
        let _ = jumptask::stop_message_loop(0);
    }) {
        Ok(receiver) => receiver,
        Err(error) => {
            eprintln!("rust_relay_to_task: no receiver: {error}");
            return ExitCode::FAILURE;
        }
    };
    let relay = jumptask::beside_executable("jumptask-relay.exe").expect("the executable's folder");
    let mut times = Vec::with_capacity(rounds);
    for round in 0..=rounds {
        let argument = jumptask::format_argument(round as u32, receiver.window()).expect("an argument");
        handled.set(None);
        let start = Instant::now();
        let mut child = match Command::new(&relay).arg(&argument).spawn() {
            Ok(child) => child,
            Err(error) => {
                eprintln!("rust_relay_to_task: the relay did not start: {error}");
                return ExitCode::FAILURE;
            }
        };
        jumptask::run_message_loop();
        let _ = child.wait();
        match handled.get() {
            Some(end) if round > 0 => times.push(end - start), // round 0 warms up
            Some(_) => {}
            None => {
                eprintln!("rust_relay_to_task: the loop ended without the task");
                return ExitCode::FAILURE;
            }
        }
    }
    times.sort();
    let milliseconds = |time: Duration| time.as_secs_f64() * 1000.0;
    let median = if rounds % 2 == 1 {
        milliseconds(times[rounds / 2])
    } else {
        (milliseconds(times[rounds / 2 - 1]) + milliseconds(times[rounds / 2])) / 2.0
    };
    println!(
        "relay start to task in Rust, {rounds} rounds: median {median:.2} ms, best {:.2} ms",
        milliseconds(times[0])
    );
    ExitCode::SUCCESS
}
