//! The receivers: [`Receiver`] (a closure, from the thread's message loop) and [`QueueReceiver`] (taken
//! from any thread), what they give and what closing them did. A module of its own, on the crate's
//! records and helpers.
use super::*;
use std::cell::RefCell;
use std::collections::VecDeque;

/// What a [`Receiver`] is made with.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct ReceiverOptions {
    app_user_model_id: OsString,
    list: Option<List>,
    hand_over_wait: Option<Duration>,
}

impl ReceiverOptions {
    /// A receiver for the application `app_user_model_id` (at most 128 characters), with no list.
    pub fn new(app_user_model_id: impl AsRef<OsStr>) -> ReceiverOptions {
        ReceiverOptions { app_user_model_id: app_user_model_id.as_ref().to_owned(), ..ReceiverOptions::default() }
    }

    /// The list the receiver publishes in the relay form for its window (and in the application form,
    /// or hands to another instance, when it closes).
    pub fn list(mut self, list: List) -> ReceiverOptions {
        self.list = Some(list);
        self
    }

    /// How long closing waits for another instance to take the list (default 5 seconds).
    pub fn hand_over_wait(mut self, wait: Duration) -> ReceiverOptions {
        self.hand_over_wait = Some(wait);
        self
    }
}

/// The closure of a receiver, and the tasks that arrived while it ran (a task is never lost: the
/// outer call runs it after the one it is in).
struct Delivery {
    on_task: RefCell<Box<dyn FnMut(u32)>>,
    waiting: RefCell<VecDeque<u32>>,
}

impl Delivery {
    fn deliver(&self, task: u32) {
        self.waiting.borrow_mut().push_back(task);
        let mut on_task = match self.on_task.try_borrow_mut() {
            Ok(on_task) => on_task,
            Err(_) => return, // inside the closure already: it runs this task when it returns
        };
        loop {
            let next = self.waiting.borrow_mut().pop_front();
            match next {
                Some(task) => (*on_task)(task),
                None => break,
            }
        }
    }
}

unsafe extern "system" fn deliver_task(task_number: usize, context: usize) -> usize {
    // SAFETY: the context is the receiver's Delivery, which lives while the DLL can call this.
    let delivery = &*(context as *const Delivery);
    // A panic must not unwind into the DLL's frames: it ends the process, as an uncaught one would.
    if std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| delivery.deliver(task_number as u32))).is_err() {
        std::process::abort();
    }
    0
}

/// How the receiver is doing.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Status {
    /// The list's last publication: `None` when it was published or none was made, or what failed.
    pub publication: Option<Error>,
    /// Tasks taken, not yet handed to the application.
    pub waiting_tasks: u32,
    /// How long the oldest of them has waited.
    pub oldest_wait: Duration,
}

/// What closing did with the list.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Closed {
    /// Handed to another instance, the application form published, or nothing to publish.
    pub hand_over: HandOver,
    /// The instance that took the list.
    pub other_process: u32,
    /// The application form's publication's failure (Wine's stub refuses it at `Step::SetAppId`):
    /// closing was done all the same, as `hand_over` says.
    pub problem: Option<Error>,
}

/// Takes the relay's tasks for the application's window, on the thread that made it: each task goes to
/// the closure from that thread's message loop (its own, a framework's, or [`run_message_loop`]), one
/// at a time, in arrival order. One receiver per process. Dropping it closes it and frees it.
///
/// A panic in the closure ends the process (it cannot unwind through the DLL).
pub struct Receiver {
    raw: *mut ffi::jumptask_receiver,
    delivery: *mut Delivery,
}

impl Receiver {
    /// Makes the receiver on the calling thread, which must run a message loop and drop the receiver.
    /// A list in the options is published for the receiver's window; its failure does not stop the
    /// receiver (see [`Receiver::status`]), but a list the checks refuse does.
    pub fn new(options: &ReceiverOptions, on_task: impl FnMut(u32) + 'static) -> Result<Receiver> {
        let id = wide(&options.app_user_model_id)?;
        let list = options.list.as_ref().map(LoweredList::new).transpose()?;
        let delivery = Box::into_raw(Box::new(Delivery {
            on_task: RefCell::new(Box::new(on_task)),
            waiting: RefCell::new(VecDeque::new()),
        }));
        let record = ffi::jumptask_receiver_options {
            version: constants::RECEIVER_OPTIONS_VERSION,
            app_user_model_id: id.as_ptr(),
            list: list.as_ref().map_or(ptr::null(), |list| &list.record),
            delivery: DeliveryKind::Callback.value(),
            task_callback: Some(deliver_task),
            publication_callback: None,
            second_start_callback: None,
            context: delivery as usize,
            queued: 0,
            hand_over_milliseconds: options.hand_over_wait.map_or(0, |wait| milliseconds(wait).max(1)),
        };
        let mut raw = ptr::null_mut();
        // SAFETY: the options and what they point to outlive the call (the DLL copies the list).
        let made = checked(|error| unsafe { ffi::jumptask_receiver_create(&record, &mut raw, error) });
        if let Err(error) = made {
            // SAFETY: the DLL made no receiver, so nothing refers to the delivery.
            drop(unsafe { Box::from_raw(delivery) });
            return Err(error);
        }
        Ok(Receiver { raw, delivery })
    }

    /// The window the list's relay items name: the one for [`format_argument`] and [`publish_list`].
    pub fn window(&self) -> Window {
        // SAFETY: the receiver is alive.
        Window(unsafe { ffi::jumptask_receiver_window(self.raw) })
    }

    /// `Ok` while the receiver receives and hands each task on in time; otherwise why not (a lost
    /// window, a stalled application thread), with the last publication and the waiting tasks.
    pub fn status(&self) -> (Result<()>, Status) {
        receiver_status(self.raw)
    }

    /// Gives the receiver a new list, checked and copied whole, and returns at once: the receiver's
    /// publishing thread publishes it for the window, and closing publishes it in the application form.
    /// An error for a list the checks refuse (its step, category and item) or a receiver that is
    /// closing.
    pub fn update(&self, list: &List) -> Result<()> {
        receiver_update(self.raw, list)
    }

    /// Waits up to `wait` (`None`: 10 seconds) until no publication waits or runs: an error
    /// (`Step::WaitForPublication`) when one still does.
    pub fn wait_for_publications(&self, wait: Option<Duration>) -> Result<()> {
        receiver_wait_for_publications(self.raw, wait)
    }

    /// Hands the list to another running instance, or publishes the application form, and stops
    /// receiving: what it did, and that publication's failure in [`Closed::problem`]; an error only
    /// when closing was refused. Closing again gives the same. Dropping the receiver does this too.
    pub fn close(&mut self) -> Result<Closed> {
        receiver_close(self.raw)
    }
}

fn receiver_update(raw: *mut ffi::jumptask_receiver, list: &List) -> Result<()> {
    let lowered = LoweredList::new(list)?;
    // SAFETY: the receiver is alive; the DLL copies the list during the call.
    checked(|error| unsafe { ffi::jumptask_receiver_update(raw, &lowered.record, error) })
}

fn receiver_wait_for_publications(raw: *const ffi::jumptask_receiver, wait: Option<Duration>) -> Result<()> {
    let wait = wait.map_or(0, |wait| milliseconds(wait).max(1));
    // SAFETY: the receiver is alive.
    checked(|error| unsafe { ffi::jumptask_receiver_wait_for_publications(raw, wait, error) })
}

fn receiver_status(raw: *const ffi::jumptask_receiver) -> (Result<()>, Status) {
    let mut last = error_record();
    let mut record = ffi::jumptask_status {
        version: constants::STATUS_VERSION,
        publication: &mut last,
        waiting_tasks: 0,
        oldest_wait_milliseconds: 0,
    };
    // SAFETY: the receiver is alive, the record is of this version and its error record outlives the call.
    let result = checked(|error| unsafe { ffi::jumptask_receiver_status(raw, &mut record, error) });
    let publication = if last.result == Code::Ok.value() {
        None
    } else {
        Some(Error::from_record(&last))
    };
    let status = Status {
        publication,
        waiting_tasks: record.waiting_tasks,
        oldest_wait: Duration::from_millis(u64::from(record.oldest_wait_milliseconds)),
    };
    (result, status)
}

fn receiver_close(raw: *mut ffi::jumptask_receiver) -> Result<Closed> {
    let mut record = ffi::jumptask_close_result {
        version: constants::CLOSE_RESULT_VERSION,
        hand_over: 0,
        other_process: 0,
        publication: ptr::null_mut(),
    };
    let mut failure = error_record();
    // SAFETY: the receiver is alive and the records are of this version.
    let result = unsafe { ffi::jumptask_receiver_close(raw, &mut record, &mut failure) };
    // FAILED and OUT_OF_MEMORY are the application form's publication's: closing was done all the same.
    let problem = match Code::from_value(result) {
        Code::Ok => None,
        Code::Failed | Code::OutOfMemory => {
            failure.result = result;
            Some(Error::from_record(&failure))
        }
        _ => {
            failure.result = result;
            return Err(Error::from_record(&failure));
        }
    };
    Ok(Closed { hand_over: HandOver::from_value(record.hand_over), other_process: record.other_process, problem })
}

impl Drop for Receiver {
    fn drop(&mut self) {
        // SAFETY: the receiver is alive; after this the DLL calls the closure only for tasks it took
        // before, when dropped from inside the closure.
        unsafe { ffi::jumptask_receiver_destroy(self.raw) };
        // SAFETY: the delivery is this receiver's.
        let inside_closure = unsafe { (*self.delivery).on_task.try_borrow_mut().is_err() };
        if !inside_closure {
            // SAFETY: no call of the DLL's refers to it any more.
            drop(unsafe { Box::from_raw(self.delivery) });
        }
        // Dropped from inside its own closure: the tasks the DLL took still come to it, so it stays,
        // as the few bytes the DLL keeps do.
    }
}

/// Another start of the application, handed over by the DLL's `jumptask_hand_over_startup` and taken
/// over by a queue receiver (which takes every start it can hold: see the header), copied out whole.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct SecondStart {
    /// The command line as `CommandLineToArgvW` split it: argument 0 the program.
    pub arguments: Vec<OsString>,
    /// The directory it was started in.
    pub working_directory: OsString,
    /// The bytes the start handed over (none: empty).
    pub data: Vec<u8>,
    /// Its process, which may have ended already.
    pub process: u32,
}

/// A 0-terminated UTF-16 text of the DLL's, copied.
///
/// # Safety
/// `text` is null or points to a text ending in 0.
unsafe fn owned_text(text: *const u16) -> OsString {
    if text.is_null() {
        return OsString::new();
    }
    let mut length = 0;
    // The text ends in 0, so every unit up to it is readable.
    while *text.add(length) != 0 {
        length += 1;
    }
    // The `length` units before the 0.
    OsString::from_wide(std::slice::from_raw_parts(text, length))
}

impl SecondStart {
    /// # Safety
    /// `record` is the DLL's, valid until the next wait or take of its receiver.
    unsafe fn copied(record: &ffi::jumptask_second_start) -> SecondStart {
        let arguments = if record.arguments.is_null() {
            Vec::new()
        } else {
            // `argument_count` texts, as the header says.
            std::slice::from_raw_parts(record.arguments, record.argument_count)
                .iter()
                .map(|&argument| owned_text(argument))
                .collect()
        };
        let data = if record.data.is_null() || record.data_size == 0 {
            Vec::new()
        } else {
            // `data_size` bytes at `data`.
            std::slice::from_raw_parts(record.data.cast::<u8>(), record.data_size).to_vec()
        };
        SecondStart {
            arguments,
            working_directory: owned_text(record.working_directory),
            data,
            process: record.process,
        }
    }
}

/// What a queue receiver gave.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
#[non_exhaustive]
pub enum Next {
    /// A task the relay delivered.
    Task(u32),
    /// Another start of the application, in order with the tasks.
    SecondStart(SecondStart),
    /// Nothing came in the time given.
    NoneWaiting,
    /// The receiver is closed and every item was taken: nothing more will come.
    Closed,
    /// An item of a kind this crate does not know (a later DLL's): skip it.
    Other(ReceivedKind),
}

/// A receiver without a message loop: its own thread (the DLL's) receives, and the application takes
/// the tasks, in arrival order, with [`QueueReceiver::wait`] or [`QueueReceiver::take`], or waits on
/// [`QueueReceiver::event`] among its other handles. Every call works from any thread, also while
/// another waits (two threads taking at once take turns: a second start's record is the DLL's only
/// until the next wait or take); closing wakes a wait. One receiver per process, of either kind.
/// Dropping it closes it and frees it.
pub struct QueueReceiver {
    raw: *mut ffi::jumptask_receiver,
    taking: std::sync::Mutex<()>, // held through each wait or take and the copy of what it gave
}

// SAFETY: the DLL's queue receiver takes every call from any thread, at any time, but destroy, which
// Drop makes once no reference is left.
unsafe impl Send for QueueReceiver {}
// SAFETY: as above.
unsafe impl Sync for QueueReceiver {}

impl QueueReceiver {
    /// Makes the receiver, on a thread of the DLL's own: the calling thread need run no message loop.
    pub fn new(options: &ReceiverOptions) -> Result<QueueReceiver> {
        let id = wide(&options.app_user_model_id)?;
        let list = options.list.as_ref().map(LoweredList::new).transpose()?;
        let record = ffi::jumptask_receiver_options {
            version: constants::RECEIVER_OPTIONS_VERSION,
            app_user_model_id: id.as_ptr(),
            list: list.as_ref().map_or(ptr::null(), |list| &list.record),
            delivery: DeliveryKind::Queue.value(),
            task_callback: None,
            publication_callback: None,
            second_start_callback: None,
            context: 0,
            queued: constants::QUEUE_SECOND_STARTS,
            hand_over_milliseconds: options.hand_over_wait.map_or(0, |wait| milliseconds(wait).max(1)),
        };
        let mut raw = ptr::null_mut();
        // SAFETY: the options and what they point to outlive the call (the DLL copies the list).
        checked(|error| unsafe { ffi::jumptask_receiver_create(&record, &mut raw, error) })?;
        Ok(QueueReceiver { raw, taking: std::sync::Mutex::new(()) })
    }

    fn next(&self, call: impl FnOnce(*mut ffi::jumptask_received, *mut ffi::jumptask_error) -> i32) -> Result<Next> {
        let mut received = ffi::jumptask_received {
            version: constants::RECEIVED_VERSION,
            kind: 0,
            task_number: 0,
            second_start: ptr::null(),
            publication: ptr::null(),
        };
        // A panic of another taker left nothing half-done here: the lock is taken all the same.
        let _turn = self.taking.lock().unwrap_or_else(std::sync::PoisonError::into_inner);
        match checked(|error| call(&mut received, error)) {
            Ok(()) if received.kind == ReceivedKind::Task.value() => Ok(Next::Task(received.task_number)),
            // SAFETY: the DLL's record, valid until this receiver's next wait or take, which waits for
            // `_turn` and so for this copy.
            Ok(()) if received.kind == ReceivedKind::SecondStart.value() && !received.second_start.is_null() => {
                Ok(Next::SecondStart(unsafe { SecondStart::copied(&*received.second_start) }))
            }
            Ok(()) => Ok(Next::Other(ReceivedKind::from_value(received.kind))),
            Err(error) if error.code == Code::NoneWaiting => Ok(Next::NoneWaiting),
            Err(error) if error.code == Code::Closed => Ok(Next::Closed),
            Err(error) => Err(error),
        }
    }

    /// The oldest item not yet taken, waiting up to `timeout` for one (`None`: without limit; a
    /// time-out under a millisecond waits one).
    pub fn wait(&self, timeout: Option<Duration>) -> Result<Next> {
        let timeout =
            timeout.map_or(constants::INFINITE, |timeout| milliseconds(timeout).clamp(1, constants::INFINITE - 1));
        let raw = self.raw;
        // SAFETY: the receiver is alive and the record is of this version.
        self.next(|received, error| unsafe { ffi::jumptask_receiver_wait(raw, timeout, received, error) })
    }

    /// The oldest item not yet taken, without waiting.
    pub fn take(&self) -> Result<Next> {
        let raw = self.raw;
        // SAFETY: the receiver is alive and the record is of this version.
        self.next(|received, error| unsafe { ffi::jumptask_receiver_take(raw, received, error) })
    }

    /// The tasks as they come, each waited for without limit, until the receiver is closed (from
    /// another thread) or a wait fails (its error is the last item).
    pub fn tasks(&self) -> impl Iterator<Item = Result<u32>> + '_ {
        let mut failed = false;
        std::iter::from_fn(move || loop {
            if failed {
                return None;
            }
            match self.wait(None) {
                Ok(Next::Task(task)) => return Some(Ok(task)),
                Ok(Next::Closed) => return None,
                Ok(_) => continue,
                Err(error) => {
                    failed = true;
                    return Some(Err(error));
                }
            }
        })
    }

    /// A manual-reset event (a HANDLE) signalled while an item waits to be taken and from the close
    /// on, for a program that waits on several handles. The receiver owns it: never close it.
    pub fn event(&self) -> *mut c_void {
        // SAFETY: the receiver is alive.
        unsafe { ffi::jumptask_receiver_event(self.raw) }
    }

    /// The window the list's relay items name.
    pub fn window(&self) -> Window {
        // SAFETY: the receiver is alive.
        Window(unsafe { ffi::jumptask_receiver_window(self.raw) })
    }

    /// As [`Receiver::status`].
    pub fn status(&self) -> (Result<()>, Status) {
        receiver_status(self.raw)
    }

    /// Hands the list on or publishes the application form, and stops receiving: a wait in progress
    /// wakes, the items left are still taken, then [`Next::Closed`]. From any thread; again gives the
    /// same.
    pub fn close(&self) -> Result<Closed> {
        receiver_close(self.raw)
    }

    /// As [`Receiver::update`], from any thread.
    pub fn update(&self, list: &List) -> Result<()> {
        receiver_update(self.raw, list)
    }

    /// As [`Receiver::wait_for_publications`], from any thread.
    pub fn wait_for_publications(&self, wait: Option<Duration>) -> Result<()> {
        receiver_wait_for_publications(self.raw, wait)
    }
}

impl Drop for QueueReceiver {
    fn drop(&mut self) {
        // SAFETY: the receiver is alive, and no other call of it runs: nothing else refers to it.
        unsafe { ffi::jumptask_receiver_destroy(self.raw) };
    }
}

/// Runs a message loop on the calling thread until [`stop_message_loop`]: for programs that have none.
/// Gives the exit code.
pub fn run_message_loop() -> i32 {
    // SAFETY: no arguments.
    unsafe { ffi::jumptask_run_message_loop() }
}

/// Stops the message loop of the calling thread (as from the receiver's closure) with `exit_code`.
pub fn stop_message_loop(exit_code: i32) -> Result<()> {
    stop_thread_message_loop(0, exit_code)
}

/// Stops the message loop of the thread `thread_id` with `exit_code`; an error when the thread has no
/// message queue.
pub fn stop_thread_message_loop(thread_id: u32, exit_code: i32) -> Result<()> {
    // SAFETY: plain values.
    checked(|error| unsafe { ffi::jumptask_stop_message_loop(thread_id, exit_code, error) })
}
