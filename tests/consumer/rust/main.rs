//! A Rust program on the jumptask crate, built as a user's program is: it sees only the built crate
//! (libjumptask.rlib) and the DLL's import library, never the crate's sources. Beside it at run time:
//! jumptask-owner.dll and the 32-bit jumptask-relay.exe. It receives three tasks through the relay, in
//! order; publishes a list (Wine's destination list refuses it at a named step); hands a start's task
//! over to itself, the running instance, from a second process of its own; and gives bad input.
//!
//! Run with no argument. Exit status 0 when all went as it should, 1 otherwise, 2 for arguments it does
//! not take. `--hand-over --jump-task=N` is the second start it makes of itself.
use jumptask::{
    Code, Error, Form, HandOver, Item, List, Next, QueueReceiver, Receiver, ReceiverOptions, StartupAction,
    StartupFault, StartupKind, Step, TASKS_CATEGORY,
};
use std::cell::RefCell;
use std::ffi::OsStr;
use std::path::PathBuf;
use std::process::{Command, ExitCode};
use std::rc::Rc;
use std::sync::mpsc;
use std::time::Duration;

const APP_ID: &str = "JumpTaskRelay.Test.Rust";
const E_NOTIMPL: i32 = 0x8000_4001_u32 as i32;
const E_INVALIDARG: i32 = 0x8007_0057_u32 as i32;
const NO_TASK: u32 = u32::MAX;

#[link(name = "kernel32")]
extern "system" {
    fn GetCurrentThreadId() -> u32;
}

struct Checks {
    failures: usize,
}

impl Checks {
    fn check(&mut self, good: bool, what: impl FnOnce() -> String) {
        if !good {
            self.failures += 1;
            println!("rust consumer: FAILED: {}", what());
        }
    }

    /// An error as wanted: its code, its step and its HRESULT.
    fn expect_error<T: std::fmt::Debug>(
        &mut self,
        what: &str,
        got: &jumptask::Result<T>,
        code: Code,
        step: Step,
        hresult: i32,
    ) {
        let good =
            matches!(got, Err(error) if error.code() == code && error.step() == step && error.hresult() == hresult);
        self.check(good, || format!("{what}: wanted {code} at {step}, 0x{:08X}; got {got:?}", hresult as u32));
    }
}

/// Stops this thread's message loop with `code` unless `done` says first that all came (a watchdog:
/// a receiver that never gets its task must not hang the test).
fn watchdog(done: mpsc::Receiver<()>, wait: Duration, code: i32) -> std::thread::JoinHandle<()> {
    // SAFETY: no arguments.
    let thread = unsafe { GetCurrentThreadId() };
    std::thread::spawn(move || {
        if done.recv_timeout(wait).is_err() {
            let _ = jumptask::stop_thread_message_loop(thread, code);
        }
    })
}

fn relay_path() -> PathBuf {
    jumptask::beside_executable("jumptask-relay.exe").expect("the executable's folder")
}

/// The second start without a task: hands its whole command line, directory and bytes over.
fn hand_over_start() -> ExitCode {
    let options = jumptask::StartupOptions {
        command_line: Some("app.exe \"notes 1.txt\"".into()),
        working_directory: Some("C:\\".into()),
        data: vec![0, 1, 255],
        wait: Some(Duration::from_secs(20)),
    };
    match jumptask::hand_over_startup(APP_ID, &options) {
        Ok(startup)
            if startup.action == StartupAction::HandedOver
                && startup.second_start == jumptask::SecondStartOutcome::HandedOver
                && startup.problem.is_none() =>
        {
            ExitCode::SUCCESS
        }
        other => {
            println!("rust consumer: the whole start was not handed over: {other:?}");
            ExitCode::FAILURE
        }
    }
}

/// The second start: hands its task to the running instance and says what happened.
fn hand_over() -> ExitCode {
    match jumptask::hand_over_startup_task(APP_ID, None, Some(Duration::from_secs(20))) {
        Ok(startup) if startup.action == StartupAction::HandedOver => ExitCode::SUCCESS,
        Ok(startup) => {
            println!("rust consumer: the second start did not hand over: {startup:?}");
            ExitCode::FAILURE
        }
        Err(error) => {
            println!("rust consumer: the second start failed: {error}");
            ExitCode::FAILURE
        }
    }
}

/// A receiver without a message loop: three tasks through the relay, taken in order by this thread;
/// nothing more waiting; a close from another thread wakes a wait without limit.
fn queue_receiver(checks: &mut Checks) {
    let receiver = match QueueReceiver::new(&ReceiverOptions::new(APP_ID)) {
        Ok(receiver) => receiver,
        Err(error) => return checks.check(false, || format!("the queue receiver did not start: {error}")),
    };
    let second = QueueReceiver::new(&ReceiverOptions::new(APP_ID));
    checks.check(matches!(&second, Err(error) if error.step() == Step::AlreadyInProcess), || {
        format!("a second queue receiver gave {:?}", second.as_ref().err())
    });
    checks.check(receiver.take() == Ok(Next::NoneWaiting), || "a task was waiting before any was sent".into());
    // A queue receiver updates its list too, on the DLL's thread, where Wine's stub refuses it.
    let updated = receiver.update(&List::new(vec![Item::task("Queued", 9)]).relay_path(relay_path()));
    let waited = receiver.wait_for_publications(Some(Duration::from_secs(30)));
    let (_, status) = receiver.status();
    checks.check(
        updated.is_ok()
            && waited.is_ok()
            && matches!(&status.publication, Some(error) if error.step() == Step::SetAppId),
        || format!("the queue receiver's update gave {updated:?}, its wait {waited:?}, the status {status:?}"),
    );
    checks.check(!receiver.event().is_null(), || "the queue receiver has no event".into());
    let tasks = [0, 7, 4_294_967_294];
    for task in tasks {
        let argument = jumptask::format_argument(task, receiver.window()).expect("an argument for the window");
        let status = Command::new(relay_path()).arg(&argument).status();
        checks.check(matches!(status, Ok(status) if status.success()), || format!("the relay {argument}: {status:?}"));
    }
    let mut taken = Vec::new();
    for _ in tasks {
        match receiver.wait(Some(Duration::from_secs(30))) {
            Ok(Next::Task(task)) => taken.push(task),
            other => checks.check(false, || format!("waiting for a task gave {other:?}")),
        }
    }
    checks.check(taken == tasks, || format!("the queue gave {taken:?} of {tasks:?}"));
    println!("rust consumer: took {taken:?} from the queue");
    checks.check(receiver.take() == Ok(Next::NoneWaiting), || "a fourth task was waiting".into());

    // A second start's task reaches the queue as the relay's do.
    let here = std::env::current_exe().expect("this program's path");
    let ended = Command::new(&here).args(["--hand-over", "--jump-task=31"]).status();
    let waited = receiver.wait(Some(Duration::from_secs(30)));
    checks.check(waited == Ok(Next::Task(31)) && matches!(ended, Ok(status) if status.success()), || {
        format!("the hand-over to the queue: {waited:?}, the second start {ended:?}")
    });
    // A second start without a task: its whole command line, directory and bytes, after that task. It is
    // handed over when the queue gives it, so it still runs while this thread waits.
    let started = Command::new(&here).arg("--hand-over-start").spawn();
    let waited = receiver.wait(Some(Duration::from_secs(30)));
    let ended = started.and_then(|mut child| child.wait());
    let good = matches!(&waited, Ok(Next::SecondStart(start)) if start.arguments == ["app.exe", "notes 1.txt"]
        && start.working_directory == "C:\\" && start.data == [0, 1, 255] && start.process != 0);
    checks.check(good && matches!(ended, Ok(status) if status.success()), || {
        format!("the whole start to the queue: {waited:?}, the second start {ended:?}")
    });
    for wait in [Duration::from_millis(20), Duration::from_micros(10)] {
        let waited = receiver.wait(Some(wait));
        checks.check(waited == Ok(Next::NoneWaiting), || format!("a wait of {wait:?} gave {waited:?}"));
    }

    // Closed from another thread, during this one's wait without limit or before it: the wait ends
    // with Closed, and so do the tasks.
    let receiver = std::sync::Arc::new(receiver);
    let closer = {
        let receiver = std::sync::Arc::clone(&receiver);
        std::thread::spawn(move || receiver.close())
    };
    let waited = receiver.wait(None);
    let closed = closer.join().expect("the closing thread");
    checks.check(waited == Ok(Next::Closed) && receiver.tasks().next().is_none(), || {
        format!("a wait while another thread closed gave {waited:?}")
    });
    checks.check(
        matches!(&closed, Ok(closed) if closed.hand_over == HandOver::ApplicationFormFailed
            && matches!(&closed.problem, Some(error) if error.step() == Step::SetAppId)),
        || {
            format!(
                "closing from another thread gave {closed:?}: the updated list's application form, which Wine refuses"
            )
        },
    );
}

/// A value of the user's classes, as `reg` reads it; "(none)" when there is none.
fn users_class(key: &str, name: Option<&str>) -> String {
    let key = format!("HKCU\\Software\\Classes\\{key}");
    let mut command = Command::new("reg");
    command.args(["query", &key]);
    match name {
        Some(name) => command.args(["/v", name]),
        None => command.arg("/ve"),
    };
    let output = match command.output() {
        Ok(output) if output.status.success() => String::from_utf8_lossy(&output.stdout).into_owned(),
        _ => return "(none)".into(),
    };
    output
        .lines()
        .find_map(|line| line.split_once("REG_SZ").map(|(_, value)| value.trim().to_owned()))
        .unwrap_or_else(|| "(none)".into())
}

/// File types written field by field and removed exactly; Recent; a start whose ID is refused.
fn files(checks: &mut Checks) {
    let program = std::env::current_exe().expect("this program's path");
    let extension = format!(".jtrust{}", std::process::id());
    let file_type = jumptask::FileType {
        extension: extension.clone().into(),
        prog_id: format!("JumpTask.Test.Rust{extension}").into(),
        type_name: "Rust test file".into(),
        app_user_model_id: Some(APP_ID.into()),
        application_path: Some(program.clone()),
        take_over: false,
        through_opener: false,
        opener_path: None,
    };
    let prog_id = file_type.prog_id.to_string_lossy().into_owned();
    let registered = jumptask::register_file_type(&file_type);
    checks.check(registered == Ok(5), || format!("registering gave {registered:?}"));
    for (key, name, wanted) in [
        (extension.as_str(), None, prog_id.as_str()),
        (prog_id.as_str(), None, "Rust test file"),
        (prog_id.as_str(), Some("AppUserModelID"), APP_ID),
    ] {
        let got = users_class(key, name);
        checks.check(got == wanted, || format!("{key} {name:?} is {got:?}, not {wanted:?}"));
    }
    checks.check(jumptask::register_file_type(&file_type) == Ok(0), || "a second run changed values".into());
    let other =
        jumptask::FileType { prog_id: format!("JumpTask.Test.RustOther{extension}").into(), ..file_type.clone() };
    let foreign = jumptask::register_file_type(&other);
    checks.check(matches!(&foreign, Err(error) if error.step() == Step::ForeignFileType), || {
        format!("another ProgID's extension gave {foreign:?}")
    });
    let taken = jumptask::register_file_type(&jumptask::FileType { take_over: true, ..other.clone() });
    checks.check(taken.is_ok() && users_class(&extension, None) == other.prog_id.to_string_lossy(), || {
        format!("taking over gave {taken:?}")
    });
    checks.check(jumptask::unregister_file_type(&file_type) == Ok(4), || "unregistering the first".into());
    checks.check(jumptask::unregister_file_type(&other) == Ok(5), || "unregistering the other".into());
    checks.check(users_class(&extension, None) == "(none)", || "the extension stayed".into());

    // Through the opener beside this program: its command names the program and the ID.
    let opened = jumptask::FileType { through_opener: true, ..file_type.clone() };
    checks.check(jumptask::register_file_type(&opened) == Ok(5), || "registering through the opener".into());
    let opener = jumptask::beside_executable("jumptask-opener.exe").expect("this program's folder");
    let wanted = format!("\"{}\" --app-id \"{APP_ID}\" --application \"{}\" -- \"%1\"", opener.display(), program.display());
    let got = users_class(&format!("{prog_id}\\shell\\open\\command"), None);
    checks.check(got.eq_ignore_ascii_case(&wanted), || format!("the command through the opener is {got:?}, not {wanted:?}"));
    let missing = jumptask::FileType { opener_path: Some(opener.with_extension("gone")), ..opened.clone() };
    let refused = jumptask::register_file_type(&missing);
    checks.check(matches!(&refused, Err(error) if error.step() == Step::CheckOpenerPath), || {
        format!("an opener that is not there gave {refused:?}")
    });
    checks.check(jumptask::unregister_file_type(&opened) == Ok(5), || "unregistering through the opener".into());

    let file = program.with_file_name("rust recent.txt");
    std::fs::write(&file, "notes").expect("a file for Recent");
    checks.check(jumptask::add_to_recent(&file, Some(OsStr::new(APP_ID))).is_ok(), || "adding to Recent".into());
    let missing = file.with_extension("gone");
    let refused = jumptask::add_to_recent(&missing, Some(OsStr::new(APP_ID)));
    checks.check(
        matches!(&refused, Err(error) if error.step() == Step::CheckFile && error.path().map(PathBuf::from) == Some(missing.clone())),
        || format!("a missing file gave {refused:?}"),
    );
    let _ = std::fs::remove_file(&file);

    let refused = jumptask::hand_over_startup_task("x".repeat(129), Some(OsStr::new("app.exe --jump-task=3")), None);
    checks.check(
        matches!(&refused, Ok(startup) if startup.action == StartupAction::RunTask && startup.task_number == 3
            && matches!(&startup.problem, Some(error) if error.step() == Step::HandOver && error.hresult() == E_INVALIDARG)),
        || format!("a start with a refused ID gave {refused:?}"),
    );
}

fn main() -> ExitCode {
    let arguments: Vec<String> = std::env::args().skip(1).collect();
    match arguments.iter().map(String::as_str).collect::<Vec<_>>()[..] {
        [] => {}
        ["--hand-over", task] if task.starts_with("--jump-task=") => return hand_over(),
        ["--hand-over-start"] => return hand_over_start(),
        _ => {
            println!("rust consumer: usage: rust_consumer.exe (no arguments)");
            return ExitCode::from(2);
        }
    }
    let mut checks = Checks { failures: 0 };
    checks.check(jumptask::version() == jumptask::INTERFACE_VERSION, || {
        format!("the DLL's interface is {}, the crate's {}", jumptask::version(), jumptask::INTERFACE_VERSION)
    });

    // This instance's start: no task, nothing running yet; the mark lets the second start find it.
    let startup = match jumptask::hand_over_startup_task(APP_ID, Some(OsStr::new("app.exe")), None) {
        Ok(startup) => startup,
        Err(error) => {
            println!("rust consumer: the start failed: {error}");
            return ExitCode::FAILURE;
        }
    };
    checks.check(startup.action == StartupAction::Run && !startup.other_instance_running, || {
        format!("the first start says {startup:?}")
    });

    let received = Rc::new(RefCell::new(Vec::new()));
    let wanted = Rc::new(RefCell::new(0usize));
    let (into, watch) = (Rc::clone(&received), Rc::clone(&wanted));
    let options = ReceiverOptions::new(APP_ID);
    let mut receiver = match Receiver::new(&options, move |task| {
        into.borrow_mut().push(task);
        if into.borrow().len() == *watch.borrow() {
            jumptask::stop_message_loop(0).expect("stopping the loop");
        }
    }) {
        Ok(receiver) => receiver,
        Err(error) => {
            println!("rust consumer: the receiver did not start: {error}");
            return ExitCode::FAILURE;
        }
    };
    let window = receiver.window();

    // A second receiver in the process is refused, and names its step.
    let second = Receiver::new(&options, |_| {});
    checks.check(matches!(&second, Err(error) if error.step() == Step::AlreadyInProcess), || {
        format!("a second receiver gave {:?}", second.as_ref().err())
    });

    // Three tasks, one relay after another: each has handed its task over when it ends, so that they
    // wait in the receiver in this order until the loop runs.
    let tasks = [11, 12, 4_294_967_294];
    for task in tasks {
        let argument = jumptask::format_argument(task, window).expect("an argument for the window");
        let status = Command::new(relay_path()).arg(&argument).status();
        checks.check(matches!(status, Ok(status) if status.success()), || format!("the relay {argument}: {status:?}"));
    }
    *wanted.borrow_mut() = tasks.len();
    let (done, done_watch) = mpsc::channel();
    let guard = watchdog(done_watch, Duration::from_secs(60), 3);
    let code = jumptask::run_message_loop();
    let _ = done.send(());
    guard.join().expect("the watchdog");
    checks.check(code == 0 && *received.borrow() == tasks, || {
        format!("the loop ended with {code}, having received {:?} of {tasks:?}", received.borrow())
    });
    println!("rust consumer: received {:?} through the relay", received.borrow());

    // A second start of this program with a task hands it over to this instance.
    received.borrow_mut().clear();
    *wanted.borrow_mut() = 1;
    let here = std::env::current_exe().expect("this program's path");
    let child = Command::new(&here).args(["--hand-over", "--jump-task=21"]).spawn();
    let (done, done_watch) = mpsc::channel();
    let guard = watchdog(done_watch, Duration::from_secs(60), 3);
    let code = jumptask::run_message_loop();
    let _ = done.send(());
    guard.join().expect("the watchdog");
    let ended = child.and_then(|mut child| child.wait());
    checks.check(code == 0 && *received.borrow() == [21] && matches!(ended, Ok(status) if status.success()), || {
        format!(
            "the hand-over: the loop ended with {code}, received {:?}, the second start {ended:?}",
            received.borrow()
        )
    });
    println!("rust consumer: a second start handed over task {:?}", received.borrow());

    // A list for the receiver's window: Wine's destination list refuses it at SetAppID.
    let list = List::new(vec![
        Item::task("Rust task", 3).description("From Rust"),
        Item::separator(),
        Item::task("Another", 4),
    ])
    .category(jumptask::Category::custom("Rust projects", vec![Item::task("A project", 5)]))
    .category(jumptask::Category::recent())
    .app_user_model_id(APP_ID)
    .relay_path(relay_path());
    let published = jumptask::publish_list(&list, Form::Relay, Some(window));
    checks.expect_error("publishing", &published, Code::Failed, Step::SetAppId, E_NOTIMPL);
    if let Err(error) = &published {
        checks
            .check(error.to_string().starts_with("SetAppID failed: 0x80004001"), || format!("the error says {error}"));
        println!("rust consumer: publishing failed as Wine makes it: {error} ({})", error.message());
    }

    // The start's task, read from command lines.
    for (line, kind, task, fault) in [
        ("app.exe --jump-task=12", StartupKind::Given, 12, StartupFault::None),
        ("app.exe", StartupKind::None, 0, StartupFault::None),
        ("app.exe --jump-task=4294967295", StartupKind::Malformed, 0, StartupFault::OutOfRange),
        ("app.exe --jump-task=1 --jump-task=2", StartupKind::Malformed, 0, StartupFault::SeveralTasks),
    ] {
        let read = jumptask::read_startup_task(Some(OsStr::new(line)));
        let good = matches!(read, Ok(got) if got.kind == kind && got.fault == fault && (kind != StartupKind::Given || got.task_number == task));
        checks.check(good, || format!("{line:?} reads as {read:?}"));
    }

    // Bad input: each an error that names its step.
    let missing = relay_path().with_file_name("no-such-relay.exe");
    let bad_lists: [(&str, List, Step, Option<usize>, Option<usize>); 3] = [
        (
            "a missing relay",
            List::new(vec![Item::task("Task", 1)]).relay_path(&missing),
            Step::CheckRelayPath,
            None,
            None,
        ),
        (
            "a task number out of range in the Tasks",
            List::new(vec![Item::task("Task", 1), Item::task("No task", NO_TASK)]).relay_path(relay_path()),
            Step::FormatArgument,
            Some(TASKS_CATEGORY),
            Some(1),
        ),
        (
            "a task number out of range in a category",
            List::new(vec![Item::task("Task", 1)])
                .category(jumptask::Category::custom("Projects", vec![Item::task("No task", NO_TASK)]))
                .relay_path(relay_path()),
            Step::FormatArgument,
            Some(0),
            Some(0),
        ),
    ];
    for (what, list, step, category, item) in bad_lists {
        let published = jumptask::publish_list(&list, Form::Relay, Some(window));
        let good = matches!(&published, Err(error) if error.code() == Code::Failed && error.step() == step
            && error.category() == category && error.item() == item);
        checks.check(good, || format!("{what}: wanted {step} at {category:?} {item:?}, got {published:?}"));
        if step == Step::CheckRelayPath {
            let named = published.as_ref().err().and_then(Error::path).map(PathBuf::from);
            checks.check(named.as_ref() == Some(&missing), || format!("{what}: the error names {named:?}"));
        }
    }
    checks.expect_error(
        "the argument for no task",
        &jumptask::format_argument(NO_TASK, window),
        Code::InvalidArgument,
        Step::CheckArguments,
        E_INVALIDARG,
    );
    checks.expect_error(
        "the start-up argument for no task",
        &jumptask::format_startup_argument(NO_TASK),
        Code::InvalidArgument,
        Step::CheckArguments,
        E_INVALIDARG,
    );
    checks.expect_error(
        "an ID holding a 0",
        &jumptask::delete_list(Some(OsStr::new("JumpTaskRelay\0Other"))),
        Code::InvalidArgument,
        Step::CheckArguments,
        E_INVALIDARG,
    );
    let long_id = "x".repeat(jumptask::LONGEST_TEXT + 1);
    let too_long = jumptask::delete_list(Some(OsStr::new(&long_id)));
    checks.check(matches!(&too_long, Err(error) if error.code() == Code::TextTooLong), || {
        format!("an ID of {} code units gave {too_long:?}", long_id.len())
    });

    // A list given to the running receiver: refused at once when a check fails, otherwise published
    // on the receiver's own thread, where Wine's stub refuses it at SetAppID as above.
    let refused = receiver.update(&List::new(vec![Item::task("No task", NO_TASK)]).relay_path(relay_path()));
    checks.check(matches!(&refused, Err(error) if error.step() == Step::FormatArgument), || {
        format!("an update with no task number gave {refused:?}")
    });
    let updated = receiver.update(&List::new(vec![Item::task("Updated", 8)]).relay_path(relay_path()));
    let waited = receiver.wait_for_publications(Some(Duration::from_secs(30)));
    let (_, status) = receiver.status();
    checks.check(
        updated.is_ok()
            && waited.is_ok()
            && matches!(&status.publication, Some(error) if error.step() == Step::SetAppId && error.hresult() == E_NOTIMPL),
        || format!("the update gave {updated:?}, its wait {waited:?}, the status {status:?}"),
    );

    // Closing: the updated list's application form, which Wine refuses as it refused the relay form.
    let closed = receiver.close();
    checks.check(
        matches!(&closed, Ok(closed) if closed.hand_over == HandOver::ApplicationFormFailed
            && matches!(&closed.problem, Some(error) if error.step() == Step::SetAppId && error.hresult() == E_NOTIMPL)),
        || format!("closing gave {closed:?}"),
    );
    checks.check(receiver.close() == closed, || "closing again gave another result".into());

    files(&mut checks);
    drop(receiver);
    queue_receiver(&mut checks);
    drop(startup);

    if checks.failures > 0 {
        println!("rust consumer: {} checks failed", checks.failures);
        return ExitCode::FAILURE;
    }
    println!("rust consumer: ok");
    ExitCode::SUCCESS
}
