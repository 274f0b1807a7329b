//! Jump List tasks for a Windows application, through the jump-task relay: safe wrappers over
//! `jumptask-owner.dll` (the C interface, `<jumptask/jumptask.h>`), for `x86_64-pc-windows-gnu`.
//!
//! - [`Receiver`] takes the relay's tasks for the application's window and hands each to a closure,
//!   on the thread that made it, from that thread's message loop ([`run_message_loop`]). Dropping it
//!   closes it (the list handed to another instance, or published in the application form).
//! - [`publish_list`] and [`delete_list`] publish and remove a Jump List ([`List`], [`Item`],
//!   [`Category`]).
//! - [`hand_over_startup_task`] is the one call at the very start of the application: a start that
//!   carries `--jump-task=N` hands the task to the running instance.
//!
//! Every call that can fail gives a [`Result`] whose [`Error`] names the step that failed and its
//! HRESULT (`SetAppID`, `0x80004001`), as the C interface's error record does. Texts are taken as
//! anything that is an [`OsStr`] (a `&str`, a `Path`) and given back as `String` or
//! [`std::ffi::OsString`]. The numbers of the records, steps and codes are generated from the C headers
//! when the crate is built (build.rs), so that none of them is copied by hand.
//!
//! The program links `jumptask-owner.dll` (its import library, or the DLL itself) and ships it beside
//! its executable, with `jumptask-relay.exe`.
#![cfg(windows)]
#![warn(missing_docs)]

use std::cell::RefCell;
use std::collections::VecDeque;
use std::ffi::{CStr, OsStr, OsString};
use std::fmt;
use std::os::raw::{c_char, c_void};
use std::os::windows::ffi::{OsStrExt, OsStringExt};
use std::path::{Path, PathBuf};
use std::ptr;
use std::time::Duration;

/// The C interface's records and functions, as `<jumptask/jumptask.h>` declares them.
#[allow(non_camel_case_types, dead_code)]
mod ffi {
    use std::os::raw::{c_char, c_void};

    pub type jumptask_result = i32;
    pub type jumptask_task_callback = Option<unsafe extern "system" fn(usize, usize) -> usize>;

    #[repr(C)]
    pub struct jumptask_error {
        pub version: u32,
        pub result: jumptask_result,
        pub step: u32,
        pub hresult: i32,
        pub category: usize,
        pub item: usize,
        pub path_length: usize,
        pub path: [u16; crate::constants::ERROR_PATH_CAPACITY],
    }

    #[repr(C)]
    pub struct jumptask_item {
        pub title: *const u16,
        pub description: *const u16,
        pub task_number: u32,
        pub application_arguments: *const u16,
        pub working_directory: *const u16,
        pub icon_path: *const u16,
        pub icon_index: i32,
        pub flags: u32,
        pub file_path: *const u16,
    }

    #[repr(C)]
    pub struct jumptask_category {
        pub title: *const u16,
        pub items: *const jumptask_item,
        pub item_count: usize,
        pub known: u32,
    }

    #[repr(C)]
    pub struct jumptask_list {
        pub version: u32,
        pub tasks: *const jumptask_item,
        pub task_count: usize,
        pub categories: *const jumptask_category,
        pub category_count: usize,
        pub app_user_model_id: *const u16,
        pub relay_path: *const u16,
        pub application_path: *const u16,
    }

    #[repr(C)]
    #[derive(Clone, Copy)]
    pub struct jumptask_item_place {
        pub category: usize,
        pub item: usize,
    }

    #[repr(C)]
    #[derive(Clone, Copy)]
    pub struct jumptask_left_out {
        pub category: usize,
        pub reason: u32,
        pub item: usize,
    }

    #[repr(C)]
    pub struct jumptask_publication {
        pub version: u32,
        pub slots: u32,
        pub removed: *mut jumptask_item_place,
        pub removed_capacity: usize,
        pub removed_count: usize,
        pub left_out: *mut jumptask_left_out,
        pub left_out_capacity: usize,
        pub left_out_count: usize,
    }

    #[repr(C)]
    pub struct jumptask_removed_item {
        pub place: jumptask_item_place,
        pub task_number: u32,
        pub file_path: *const u16,
    }

    #[repr(C)]
    pub struct jumptask_publication_notice {
        pub version: u32,
        pub form: u32,
        pub error: jumptask_error,
        pub slots: u32,
        pub removed: *const jumptask_item_place,
        pub removed_count: usize,
        pub left_out: *const jumptask_left_out,
        pub left_out_count: usize,
        pub removed_since_last: *const jumptask_removed_item,
        pub removed_since_last_count: usize,
    }

    pub type jumptask_publication_callback = Option<unsafe extern "system" fn(usize, usize) -> usize>;

    #[repr(C)]
    pub struct jumptask_second_start {
        pub arguments: *const *const u16,
        pub argument_count: usize,
        pub working_directory: *const u16,
        pub data: *const c_void,
        pub data_size: usize,
        pub process: u32,
    }

    pub type jumptask_second_start_callback = Option<unsafe extern "system" fn(usize, usize) -> usize>;

    #[repr(C)]
    pub struct jumptask_startup_options {
        pub version: u32,
        pub command_line: *const u16,
        pub working_directory: *const u16,
        pub data: *const c_void,
        pub data_size: usize,
        pub wait_milliseconds: u32,
    }

    pub enum jumptask_receiver {}
    pub enum jumptask_instance {}

    #[repr(C)]
    pub struct jumptask_receiver_options {
        pub version: u32,
        pub app_user_model_id: *const u16,
        pub list: *const jumptask_list,
        pub delivery: u32,
        pub task_callback: jumptask_task_callback,
        pub publication_callback: jumptask_publication_callback,
        pub second_start_callback: jumptask_second_start_callback,
        pub context: usize,
        pub queued: u32,
        pub hand_over_milliseconds: u32,
    }

    #[repr(C)]
    pub struct jumptask_status {
        pub version: u32,
        pub publication: jumptask_error,
        pub waiting_tasks: u32,
        pub oldest_wait_milliseconds: u32,
    }

    #[repr(C)]
    pub struct jumptask_close_result {
        pub version: u32,
        pub hand_over: u32,
        pub other_process: u32,
        pub publication: *mut jumptask_publication,
    }

    #[repr(C)]
    pub struct jumptask_received {
        pub version: u32,
        pub kind: u32,
        pub task_number: u32,
        pub second_start: *const jumptask_second_start,
        pub publication: *const jumptask_publication_notice,
    }

    #[repr(C)]
    pub struct jumptask_startup {
        pub version: u32,
        pub action: u32,
        pub task_number: u32,
        pub fault: u32,
        pub other_instance_running: u32,
        pub other_process: u32,
        pub mark: *mut jumptask_instance,
        pub second_start: u32,
    }

    #[repr(C)]
    pub struct jumptask_file_type {
        pub version: u32,
        pub extension: *const u16,
        pub prog_id: *const u16,
        pub type_name: *const u16,
        pub app_user_model_id: *const u16,
        pub application_path: *const u16,
        pub flags: u32,
    }

    #[link(name = "jumptask-owner")]
    extern "system" {
        pub fn jumptask_version() -> u32;
        pub fn jumptask_result_name(result: jumptask_result) -> *const c_char;
        pub fn jumptask_step_name(step: u32) -> *const c_char;
        pub fn jumptask_error_message(
            hresult: i32,
            buffer: *mut u16,
            capacity: usize,
            length: *mut usize,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_error_init(record: *mut jumptask_error, version: u32) -> jumptask_result;
        pub fn jumptask_format_argument(
            task_number: u32,
            window: *mut c_void,
            buffer: *mut u16,
            capacity: usize,
            length: *mut usize,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_format_startup_argument(
            task_number: u32,
            buffer: *mut u16,
            capacity: usize,
            length: *mut usize,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_message() -> u32;
        pub fn jumptask_allow_messages(window: *mut c_void, error: *mut jumptask_error) -> jumptask_result;
        pub fn jumptask_list_init(record: *mut jumptask_list, version: u32) -> jumptask_result;
        pub fn jumptask_publication_init(record: *mut jumptask_publication, version: u32) -> jumptask_result;
        pub fn jumptask_publish_list(
            list: *const jumptask_list,
            form: u32,
            window: *mut c_void,
            publication: *mut jumptask_publication,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_delete_list(app_user_model_id: *const u16, error: *mut jumptask_error) -> jumptask_result;
        pub fn jumptask_receiver_create(
            options: *const jumptask_receiver_options,
            receiver: *mut *mut jumptask_receiver,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_window(receiver: *const jumptask_receiver) -> *mut c_void;
        pub fn jumptask_receiver_status(
            receiver: *const jumptask_receiver,
            status: *mut jumptask_status,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_update(
            receiver: *mut jumptask_receiver,
            list: *const jumptask_list,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_wait_for_publications(
            receiver: *const jumptask_receiver,
            milliseconds: u32,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_close(
            receiver: *mut jumptask_receiver,
            closed: *mut jumptask_close_result,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_destroy(receiver: *mut jumptask_receiver);
        pub fn jumptask_receiver_wait(
            receiver: *mut jumptask_receiver,
            timeout_milliseconds: u32,
            received: *mut jumptask_received,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_take(
            receiver: *mut jumptask_receiver,
            received: *mut jumptask_received,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_receiver_event(receiver: *const jumptask_receiver) -> *mut c_void;
        pub fn jumptask_run_message_loop() -> i32;
        pub fn jumptask_stop_message_loop(
            thread_id: u32,
            exit_code: i32,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_read_startup_task(
            command_line: *const u16,
            kind: *mut u32,
            task_number: *mut u32,
            fault: *mut u32,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_hand_over_startup_task(
            app_user_model_id: *const u16,
            command_line: *const u16,
            wait_milliseconds: u32,
            startup: *mut jumptask_startup,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_instance_release(mark: *mut jumptask_instance);
        pub fn jumptask_add_to_recent(
            path: *const u16,
            app_user_model_id: *const u16,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_clear_recent(app_user_model_id: *const u16, error: *mut jumptask_error) -> jumptask_result;
    }
}

// The header's table of layouts, expanded by the generated code below: every record's size is checked
// at compile time; the offsets, which Rust 1.63 cannot take in a constant, by the unit tests.
macro_rules! record_sizes {
    ($($record:ident $x86:literal $x64:literal,)*) => {
        $(const _: () = assert!(
            std::mem::size_of::<ffi::$record>() == if cfg!(target_pointer_width = "64") { $x64 } else { $x86 },
            concat!("the size of ", stringify!($record), " is not that of the header's JUMPTASK_LAYOUTS")
        );)*
    };
}

macro_rules! field_offsets {
    ($($record:ident $field:ident $x86:literal $x64:literal,)*) => {
        /// Every field's offset in the Rust record against the header's table: the faults, as text.
        #[cfg(test)]
        pub(crate) fn layout_faults() -> Vec<String> {
            let mut faults = Vec::new();
            $({
                let record = std::mem::MaybeUninit::<ffi::$record>::uninit();
                let start = record.as_ptr();
                // SAFETY: the address of a field of an uninitialised record; nothing is read.
                let field = unsafe { std::ptr::addr_of!((*start).$field) };
                let offset = field as usize - start as usize;
                let wanted: usize = if cfg!(target_pointer_width = "64") { $x64 } else { $x86 };
                if offset != wanted {
                    faults.push(format!("{}.{} is at {} here, at {} in the header's table",
                        stringify!($record), stringify!($field), offset, wanted));
                }
            })*
            faults
        }
    };
}

/// A step an operation can fail at (`Step::SET_APP_ID`): one numbering for publishing, the receiver, a
/// start and the C interface's own checks, `JUMPTASK_STEPS` of `<jumptask/enumerations.h>`.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct Step(pub u32);

/// The C interface's result codes (`Code::FAILED`: a step failed), `JUMPTASK_RESULTS`.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct Code(pub i32);

/// What a start should do (`StartupAction::HANDED_OVER`: end this process).
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct StartupAction(pub u32);

/// What is wrong with a start's malformed `--jump-task`.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct StartupFault(pub u32);

/// The task a command line carries: none, one (`StartupKind::GIVEN`), or a malformed one.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct StartupKind(pub u32);

/// What closing a receiver did with the list.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct HandOver(pub u32);

/// Why a category was left out of an otherwise published list.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct LeftOutReason(pub u32);

/// The shell's own categories a list may place (`KnownCategory::RECENT`), or `NONE` for a custom one.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct KnownCategory(pub u32);

/// What a list's items start: the relay for a window (`Form::RELAY`), or the application itself.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct Form(pub u32);

/// What a queue receiver's item is (`ReceivedKind::TASK`).
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct ReceivedKind(pub u32);

/// How a receiver hands its items to the program (`DeliveryKind::QUEUE`).
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct DeliveryKind(pub u32);

include!(concat!(env!("OUT_DIR"), "/numbers.rs"));

macro_rules! display_as_text {
    ($($type_name:ident),*) => {$(
        impl fmt::Display for $type_name {
            fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
                formatter.write_str(self.text())
            }
        }
    )*};
}
display_as_text!(
    Code,
    StartupAction,
    StartupFault,
    StartupKind,
    HandOver,
    LeftOutReason,
    KnownCategory,
    Form,
    ReceivedKind,
    DeliveryKind
);

impl Step {
    /// The step's name as the DLL gives it for a log ("SetAppID", "the relay's path"); "" for a number
    /// no step has.
    pub fn name(self) -> &'static str {
        // SAFETY: the DLL gives a static text, or null.
        unsafe { static_text(ffi::jumptask_step_name(self.0)) }
    }
}

impl fmt::Display for Step {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str(self.name())
    }
}

/// # Safety
/// `text` is null or a static, 0-terminated text.
unsafe fn static_text(text: *const c_char) -> &'static str {
    if text.is_null() {
        return "";
    }
    CStr::from_ptr(text).to_str().unwrap_or("")
}

/// HRESULTs this crate gives for input it refuses itself, as the C interface does for its own checks.
const E_INVALIDARG: i32 = 0x8007_0057_u32 as i32;

/// What failed: the result code, the step and its HRESULT, and where they apply the place in the list
/// (category and item) and the path a check looked at (the relay's, the application's).
#[derive(Clone, PartialEq, Eq, Debug)]
pub struct Error {
    code: Code,
    step: Step,
    hresult: i32,
    category: Option<usize>,
    item: Option<usize>,
    path: Option<OsString>,
}

/// A call's outcome: its value, or what failed.
pub type Result<T> = std::result::Result<T, Error>;

impl Error {
    fn from_record(record: &ffi::jumptask_error) -> Error {
        let place = |value: usize| if value == constants::NO_PLACE { None } else { Some(value) };
        let kept = record.path_length.min(record.path.len() - 1);
        let path = if record.path_length == 0 {
            None
        } else {
            let end = record.path[..kept].iter().position(|&unit| unit == 0).unwrap_or(kept);
            Some(OsString::from_wide(&record.path[..end]))
        };
        Error {
            code: Code(record.result),
            step: Step(record.step),
            hresult: record.hresult,
            category: place(record.category),
            item: place(record.item),
            path,
        }
    }

    /// A refusal of this crate's own, before the DLL is called: as the DLL's checks give it.
    fn invalid_argument() -> Error {
        Error {
            code: Code::INVALID_ARGUMENT,
            step: Step::CHECK_ARGUMENTS,
            hresult: E_INVALIDARG,
            category: None,
            item: None,
            path: None,
        }
    }

    /// The C interface's result code: `Code::FAILED` when a step failed, or one of its own checks.
    pub fn code(&self) -> Code {
        self.code
    }

    /// The step that failed.
    pub fn step(&self) -> Step {
        self.step
    }

    /// The step's HRESULT, as a signed 32-bit number (`0x80004001_u32 as i32` is E_NOTIMPL).
    pub fn hresult(&self) -> i32 {
        self.hresult
    }

    /// The category of the list the failure concerns: its index, or `Some(TASKS_CATEGORY)` for the
    /// Tasks; `None` when it concerns none.
    pub fn category(&self) -> Option<usize> {
        self.category
    }

    /// The item in that category, when the failure concerns one.
    pub fn item(&self) -> Option<usize> {
        self.item
    }

    /// The path a check looked at, when there was one (cut to the error record's room).
    pub fn path(&self) -> Option<&OsStr> {
        self.path.as_deref()
    }

    /// The system's message for the HRESULT, without the line end; "" when it has none.
    pub fn message(&self) -> String {
        read_text(64, |buffer, capacity, length, error| {
            // SAFETY: the buffer has room for `capacity` code units; the other pointers are valid.
            unsafe { ffi::jumptask_error_message(self.hresult, buffer, capacity, length, error) }
        })
        .map(|text| text.to_string_lossy().into_owned())
        .unwrap_or_default()
    }
}

/// The place of the Tasks in [`Error::category`] and [`ItemPlace::category`].
pub const TASKS_CATEGORY: usize = constants::TASKS_CATEGORY;

impl fmt::Display for Error {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(formatter, "{} failed: 0x{:08X}", self.step, self.hresult as u32)?;
        if self.code != Code::FAILED {
            write!(formatter, " ({})", self.code)?;
        }
        match self.category {
            Some(TASKS_CATEGORY) => write!(formatter, ", in the Tasks")?,
            Some(category) => write!(formatter, ", in category {category}")?,
            None => {}
        }
        if let Some(item) = self.item {
            write!(formatter, ", item {item}")?;
        }
        if let Some(path) = &self.path {
            write!(formatter, ", path {}", Path::new(path).display())?;
        }
        Ok(())
    }
}

impl std::error::Error for Error {}

fn error_record() -> ffi::jumptask_error {
    ffi::jumptask_error {
        version: constants::ERROR_VERSION,
        result: Code::OK.0,
        step: Step::NONE.0,
        hresult: 0,
        category: constants::NO_PLACE,
        item: constants::NO_PLACE,
        path_length: 0,
        path: [0; constants::ERROR_PATH_CAPACITY],
    }
}

/// Runs `call` with an error record, and turns a result other than OK into the record's error.
fn checked(call: impl FnOnce(*mut ffi::jumptask_error) -> ffi::jumptask_result) -> Result<()> {
    let mut record = error_record();
    let result = call(&mut record);
    if result == Code::OK.0 {
        return Ok(());
    }
    record.result = result; // the record says the same; the result is the call's word
    Err(Error::from_record(&record))
}

/// A text of the DLL's, into a buffer of this crate's: asked again with the length the DLL gave when
/// the first buffer was too small.
fn read_text(
    capacity: usize,
    call: impl Fn(*mut u16, usize, *mut usize, *mut ffi::jumptask_error) -> ffi::jumptask_result,
) -> Result<OsString> {
    let mut buffer = vec![0u16; capacity];
    let mut length = 0usize;
    let first = checked(|error| call(buffer.as_mut_ptr(), buffer.len(), &mut length, error));
    match first {
        Err(error) if error.code == Code::BUFFER_TOO_SMALL && length >= buffer.len() => {
            buffer = vec![0u16; length + 1];
            checked(|error| call(buffer.as_mut_ptr(), buffer.len(), &mut length, error))?;
        }
        other => other?,
    }
    Ok(OsString::from_wide(&buffer[..length.min(buffer.len())]))
}

/// A text as the DLL reads it: UTF-16 with its 0. A text holding a 0 is refused (the DLL would read
/// only the part before it).
fn wide(text: &OsStr) -> Result<Vec<u16>> {
    let mut units: Vec<u16> = text.encode_wide().collect();
    if units.contains(&0) {
        return Err(Error::invalid_argument());
    }
    units.push(0);
    Ok(units)
}

fn optional_wide(text: Option<&OsStr>) -> Result<Option<Vec<u16>>> {
    text.map(wide).transpose()
}

fn pointer(text: &Option<Vec<u16>>) -> *const u16 {
    text.as_ref().map_or(ptr::null(), |units| units.as_ptr())
}

fn milliseconds(wait: Duration) -> u32 {
    u32::try_from(wait.as_millis()).unwrap_or(u32::MAX)
}

/// The interface version of the DLL that was loaded.
pub fn version() -> u32 {
    // SAFETY: no arguments.
    unsafe { ffi::jumptask_version() }
}

/// The longest text the DLL reads, in UTF-16 code units: a command line's. Longer ones are refused
/// (`Code::TEXT_TOO_LONG`).
pub const LONGEST_TEXT: usize = constants::LONGEST_TEXT;

/// The interface version this crate was built for (`JUMPTASK_VERSION`).
pub const INTERFACE_VERSION: u32 = constants::VERSION;

/// A window's handle (HWND), as the receiver gives it and the relay's argument names it.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct Window(pub *mut c_void);

// SAFETY: a window's handle is a value any thread may hold and pass on; nothing here dereferences it.
unsafe impl Send for Window {}
// SAFETY: as above.
unsafe impl Sync for Window {}

/// The argument that makes the relay deliver `task_number` to `window`: "-JMPTASK:<task>$<window>".
/// Refused (`Code::INVALID_ARGUMENT`): the task number 4294967295 and windows no relay can name.
pub fn format_argument(task_number: u32, window: Window) -> Result<String> {
    read_text(32, |buffer, capacity, length, error| {
        // SAFETY: the buffer has room for `capacity` code units.
        unsafe { ffi::jumptask_format_argument(task_number, window.0, buffer, capacity, length, error) }
    })
    .map(|text| text.to_string_lossy().into_owned())
}

/// The argument with which an item of the application form starts the application: "--jump-task=<task>".
pub fn format_startup_argument(task_number: u32) -> Result<String> {
    read_text(32, |buffer, capacity, length, error| {
        // SAFETY: the buffer has room for `capacity` code units.
        unsafe { ffi::jumptask_format_startup_argument(task_number, buffer, capacity, length, error) }
    })
    .map(|text| text.to_string_lossy().into_owned())
}

/// The registered window message the relay sends as WM_COPYDATA's wParam; 0 if it could not be
/// registered.
pub fn message() -> u32 {
    // SAFETY: no arguments.
    unsafe { ffi::jumptask_message() }
}

/// For an elevated application: lets the relay's WM_COPYDATA through `window`'s message filter.
pub fn allow_messages(window: Window) -> Result<()> {
    // SAFETY: the DLL checks the handle itself.
    checked(|error| unsafe { ffi::jumptask_allow_messages(window.0, error) })
}

// ---- The Jump List ------------------------------------------------------------------------------

/// One entry of a category or of the Tasks: a task the relay delivers, a separator, or a file.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct Item {
    title: Option<OsString>,
    description: Option<OsString>,
    task_number: u32,
    application_arguments: Option<OsString>,
    working_directory: Option<OsString>,
    icon_path: Option<OsString>,
    icon_index: i32,
    flags: u32,
    file_path: Option<OsString>,
}

impl Item {
    /// A task: `title` (may be "@app.dll,-102") and the number the relay delivers for it.
    pub fn task(title: impl AsRef<OsStr>, task_number: u32) -> Item {
        Item { title: Some(title.as_ref().to_owned()), task_number, ..Item::default() }
    }

    /// A line between tasks, in the Tasks only.
    pub fn separator() -> Item {
        Item { flags: constants::ITEM_SEPARATOR, ..Item::default() }
    }

    /// An existing file, in a custom category only: the shell shows it with its own name and icon and
    /// opens it with the program registered for its type.
    pub fn file(path: impl AsRef<Path>) -> Item {
        Item { file_path: Some(path.as_ref().as_os_str().to_owned()), ..Item::default() }
    }

    /// The tooltip.
    pub fn description(mut self, text: impl AsRef<OsStr>) -> Item {
        self.description = Some(text.as_ref().to_owned());
        self
    }

    /// The arguments the application form starts the application with (default "--jump-task=<task>").
    pub fn application_arguments(mut self, arguments: impl AsRef<OsStr>) -> Item {
        self.application_arguments = Some(arguments.as_ref().to_owned());
        self
    }

    /// The folder the item starts in.
    pub fn working_directory(mut self, folder: impl AsRef<Path>) -> Item {
        self.working_directory = Some(folder.as_ref().as_os_str().to_owned());
        self
    }

    /// The icon: a file and the index of an icon in it (default the application's executable).
    pub fn icon(mut self, path: impl AsRef<Path>, index: i32) -> Item {
        self.icon_path = Some(path.as_ref().as_os_str().to_owned());
        self.icon_index = index;
        self
    }

    /// The item starts the application in the relay form too ("New window in a new process").
    pub fn always_starts_application(mut self) -> Item {
        self.flags |= constants::ITEM_ALWAYS_STARTS_APPLICATION;
        self
    }
}

/// A category above the Tasks: a custom one with a title and items, or the shell's Recent or Frequent.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Category {
    title: Option<OsString>,
    items: Vec<Item>,
    known: KnownCategory,
}

impl Category {
    /// A category of the application's own.
    pub fn custom(title: impl AsRef<OsStr>, items: Vec<Item>) -> Category {
        Category { title: Some(title.as_ref().to_owned()), items, known: KnownCategory::NONE }
    }

    /// The shell's Recent category, in this place.
    pub fn recent() -> Category {
        Category { title: None, items: Vec::new(), known: KnownCategory::RECENT }
    }

    /// The shell's Frequent category, in this place.
    pub fn frequent() -> Category {
        Category { title: None, items: Vec::new(), known: KnownCategory::FREQUENT }
    }
}

/// A whole Jump List: the Tasks, the categories above them, and whose list it is.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct List {
    tasks: Vec<Item>,
    categories: Vec<Category>,
    app_user_model_id: Option<OsString>,
    relay_path: Option<OsString>,
    application_path: Option<OsString>,
}

impl List {
    /// A list of these tasks, with no category.
    pub fn new(tasks: Vec<Item>) -> List {
        List { tasks, ..List::default() }
    }

    /// A category, shown above the Tasks after the ones added before it.
    pub fn category(mut self, category: Category) -> List {
        self.categories.push(category);
        self
    }

    /// The AppUserModelID of the list (default the process's own).
    pub fn app_user_model_id(mut self, id: impl AsRef<OsStr>) -> List {
        self.app_user_model_id = Some(id.as_ref().to_owned());
        self
    }

    /// The relay the items start (default jumptask-relay.exe beside the application).
    pub fn relay_path(mut self, path: impl AsRef<Path>) -> List {
        self.relay_path = Some(path.as_ref().as_os_str().to_owned());
        self
    }

    /// The application the application form starts (default the process's executable).
    pub fn application_path(mut self, path: impl AsRef<Path>) -> List {
        self.application_path = Some(path.as_ref().as_os_str().to_owned());
        self
    }
}

/// A list as the DLL reads it: the records, and the texts and arrays they point into, which stay where
/// they are as long as this lives (moving it moves none of the heap blocks).
struct LoweredList {
    record: ffi::jumptask_list,
    _texts: Vec<Vec<u16>>,
    _items: Vec<Vec<ffi::jumptask_item>>,
    _categories: Vec<ffi::jumptask_category>,
}

impl LoweredList {
    fn new(list: &List) -> Result<LoweredList> {
        let mut texts: Vec<Vec<u16>> = Vec::new();
        let mut text = |value: &Option<OsString>| -> Result<*const u16> {
            match value {
                None => Ok(ptr::null()),
                Some(value) => {
                    let units = wide(value)?;
                    let at = units.as_ptr();
                    texts.push(units);
                    Ok(at)
                }
            }
        };
        let mut lower_items = |items: &[Item]| -> Result<Vec<ffi::jumptask_item>> {
            items
                .iter()
                .map(|item| {
                    Ok(ffi::jumptask_item {
                        title: text(&item.title)?,
                        description: text(&item.description)?,
                        task_number: item.task_number,
                        application_arguments: text(&item.application_arguments)?,
                        working_directory: text(&item.working_directory)?,
                        icon_path: text(&item.icon_path)?,
                        icon_index: item.icon_index,
                        flags: item.flags,
                        file_path: text(&item.file_path)?,
                    })
                })
                .collect()
        };
        let mut items = vec![lower_items(&list.tasks)?];
        for category in &list.categories {
            items.push(lower_items(&category.items)?);
        }
        let mut categories = Vec::with_capacity(list.categories.len());
        for (category, its_items) in list.categories.iter().zip(&items[1..]) {
            categories.push(ffi::jumptask_category {
                title: text(&category.title)?,
                items: its_items.as_ptr(),
                item_count: its_items.len(),
                known: category.known.0,
            });
        }
        let record = ffi::jumptask_list {
            version: constants::LIST_VERSION,
            tasks: items[0].as_ptr(),
            task_count: items[0].len(),
            categories: categories.as_ptr(),
            category_count: categories.len(),
            app_user_model_id: text(&list.app_user_model_id)?,
            relay_path: text(&list.relay_path)?,
            application_path: text(&list.application_path)?,
        };
        Ok(LoweredList { record, _texts: texts, _items: items, _categories: categories })
    }
}

/// An item's place in a list: its category ([`TASKS_CATEGORY`] or the category's index) and index.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct ItemPlace {
    /// [`TASKS_CATEGORY`] or the category's index.
    pub category: usize,
    /// The item's index in it.
    pub item: usize,
}

/// A category left out of an otherwise published list, and why.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct LeftOut {
    /// The category's index.
    pub category: usize,
    /// Why.
    pub reason: LeftOutReason,
    /// For `LeftOutReason::NOT_REGISTERED` the category's first file item.
    pub item: Option<usize>,
}

/// What a publication did besides succeeding.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct Publication {
    /// What the shell said the list shows.
    pub slots: u32,
    /// The items the user removed, left out: stop offering them.
    pub removed: Vec<ItemPlace>,
    /// The categories left out.
    pub left_out: Vec<LeftOut>,
}

/// Room for what a publication reports: as many places as the list has items, and its categories.
struct PublicationRoom {
    record: ffi::jumptask_publication,
    removed: Vec<ffi::jumptask_item_place>,
    left_out: Vec<ffi::jumptask_left_out>,
}

impl PublicationRoom {
    fn new(items: usize, categories: usize) -> PublicationRoom {
        let mut removed = vec![ffi::jumptask_item_place { category: 0, item: 0 }; items];
        let mut left_out = vec![ffi::jumptask_left_out { category: 0, reason: 0, item: 0 }; categories];
        let record = ffi::jumptask_publication {
            version: constants::PUBLICATION_VERSION,
            slots: 0,
            removed: removed.as_mut_ptr(),
            removed_capacity: removed.len(),
            removed_count: 0,
            left_out: left_out.as_mut_ptr(),
            left_out_capacity: left_out.len(),
            left_out_count: 0,
        };
        PublicationRoom { record, removed, left_out }
    }

    fn publication(&self) -> Publication {
        let removed = self.record.removed_count.min(self.removed.len());
        let left_out = self.record.left_out_count.min(self.left_out.len());
        Publication {
            slots: self.record.slots,
            removed: self.removed[..removed]
                .iter()
                .map(|place| ItemPlace { category: place.category, item: place.item })
                .collect(),
            left_out: self.left_out[..left_out]
                .iter()
                .map(|left| LeftOut {
                    category: left.category,
                    reason: LeftOutReason(left.reason),
                    item: if left.item == constants::NO_PLACE { None } else { Some(left.item) },
                })
                .collect(),
        }
    }
}

/// Publishes `list` in one go: in `Form::RELAY` its items start the relay for `window` (while the
/// window exists); in `Form::APPLICATION` they start the application (`window` is not used). Checks
/// first, then SetAppID, BeginList, the categories, the Tasks and CommitList; a failure names its step
/// (and the category and item it concerns). The calling thread enters a single-threaded COM
/// apartment for the call when it is in none.
pub fn publish_list(list: &List, form: Form, window: Option<Window>) -> Result<Publication> {
    let lowered = LoweredList::new(list)?;
    let items = list.tasks.len() + list.categories.iter().map(|category| category.items.len()).sum::<usize>();
    let mut room = PublicationRoom::new(items, list.categories.len());
    let window = window.map_or(ptr::null_mut(), |window| window.0);
    // SAFETY: the list's records and the room outlive the call.
    checked(|error| unsafe { ffi::jumptask_publish_list(&lowered.record, form.0, window, &mut room.record, error) })?;
    Ok(room.publication())
}

/// Removes the Jump List of `app_user_model_id` (`None`: the process's own).
pub fn delete_list(app_user_model_id: Option<&OsStr>) -> Result<()> {
    let id = optional_wide(app_user_model_id)?;
    // SAFETY: the text outlives the call.
    checked(|error| unsafe { ffi::jumptask_delete_list(pointer(&id), error) })
}

/// Records the existing file `path` as opened by the application (`None`: the process's own ID), for
/// its Recent category and the user's Recent Items.
pub fn add_to_recent(path: impl AsRef<Path>, app_user_model_id: Option<&OsStr>) -> Result<()> {
    let path = wide(path.as_ref().as_os_str())?;
    let id = optional_wide(app_user_model_id)?;
    // SAFETY: the texts outlive the call.
    checked(|error| unsafe { ffi::jumptask_add_to_recent(path.as_ptr(), pointer(&id), error) })
}

/// Removes the application's entries from its Recent and Frequent categories.
pub fn clear_recent(app_user_model_id: Option<&OsStr>) -> Result<()> {
    let id = optional_wide(app_user_model_id)?;
    // SAFETY: the text outlives the call.
    checked(|error| unsafe { ffi::jumptask_clear_recent(pointer(&id), error) })
}

// ---- The receiver -------------------------------------------------------------------------------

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
            delivery: DeliveryKind::CALLBACK.0,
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
        let lowered = LoweredList::new(list)?;
        // SAFETY: the receiver is alive; the DLL copies the list during the call.
        checked(|error| unsafe { ffi::jumptask_receiver_update(self.raw, &lowered.record, error) })
    }

    /// Waits up to `wait` (`None`: 10 seconds) until no publication waits or runs: an error
    /// (`Step::WAIT_FOR_PUBLICATION`) when one still does.
    pub fn wait_for_publications(&self, wait: Option<Duration>) -> Result<()> {
        let wait = wait.map_or(0, |wait| milliseconds(wait).max(1));
        // SAFETY: the receiver is alive.
        checked(|error| unsafe { ffi::jumptask_receiver_wait_for_publications(self.raw, wait, error) })
    }

    /// Hands the list to another running instance, or publishes the application form, and stops
    /// receiving. Closing again gives the same. Dropping the receiver does this too.
    pub fn close(&mut self) -> Result<Closed> {
        receiver_close(self.raw)
    }
}

fn receiver_status(raw: *const ffi::jumptask_receiver) -> (Result<()>, Status) {
    let mut record = ffi::jumptask_status {
        version: constants::STATUS_VERSION,
        publication: error_record(),
        waiting_tasks: 0,
        oldest_wait_milliseconds: 0,
    };
    // SAFETY: the receiver is alive and the record is of this version.
    let result = checked(|error| unsafe { ffi::jumptask_receiver_status(raw, &mut record, error) });
    let publication =
        if record.publication.result == Code::OK.0 { None } else { Some(Error::from_record(&record.publication)) };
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
    // SAFETY: the receiver is alive and the record is of this version.
    checked(|error| unsafe { ffi::jumptask_receiver_close(raw, &mut record, error) })?;
    Ok(Closed { hand_over: HandOver(record.hand_over), other_process: record.other_process })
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
            delivery: DeliveryKind::QUEUE.0,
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
            Ok(()) if received.kind == ReceivedKind::TASK.0 => Ok(Next::Task(received.task_number)),
            // SAFETY: the DLL's record, valid until this receiver's next wait or take, which waits for
            // `_turn` and so for this copy.
            Ok(()) if received.kind == ReceivedKind::SECOND_START.0 && !received.second_start.is_null() => {
                Ok(Next::SecondStart(unsafe { SecondStart::copied(&*received.second_start) }))
            }
            Ok(()) => Ok(Next::Other(ReceivedKind(received.kind))),
            Err(error) if error.code == Code::NONE_WAITING => Ok(Next::NoneWaiting),
            Err(error) if error.code == Code::CLOSED => Ok(Next::Closed),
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

// ---- A start of the application -----------------------------------------------------------------

/// The task of a command line in the application form's "--jump-task=N".
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct StartupTask {
    /// None, one (`StartupKind::GIVEN`), or malformed.
    pub kind: StartupKind,
    /// The task, for `StartupKind::GIVEN`.
    pub task_number: u32,
    /// What is wrong, for `StartupKind::MALFORMED`.
    pub fault: StartupFault,
}

/// Reads the task of `command_line` (`None`: the process's own), split as the platform splits it.
pub fn read_startup_task(command_line: Option<&OsStr>) -> Result<StartupTask> {
    let line = optional_wide(command_line)?;
    let mut task = StartupTask { kind: StartupKind::NONE, task_number: 0, fault: StartupFault::NONE };
    // SAFETY: the text and the fields outlive the call.
    checked(|error| unsafe {
        ffi::jumptask_read_startup_task(
            pointer(&line),
            &mut task.kind.0,
            &mut task.task_number,
            &mut task.fault.0,
            error,
        )
    })?;
    Ok(task)
}

/// This instance's mark, which later starts look for: keep it for the life of the process (dropping
/// it gives the mark up).
#[derive(Debug)]
pub struct InstanceMark(*mut ffi::jumptask_instance);

impl Drop for InstanceMark {
    fn drop(&mut self) {
        // SAFETY: the mark is this object's; a null one is nothing to do.
        unsafe { ffi::jumptask_instance_release(self.0) }
    }
}

/// What a start should do, and this instance's mark.
#[derive(Debug)]
#[must_use = "the mark must be kept for the life of the process, and the action followed"]
pub struct Startup {
    /// `RUN` (no task), `RUN_TASK`, `HANDED_OVER` (a running instance took the task: end this process),
    /// `MALFORMED_TASK`.
    pub action: StartupAction,
    /// The task, for `RUN_TASK` and `HANDED_OVER`.
    pub task_number: u32,
    /// What is wrong, for `MALFORMED_TASK`.
    pub fault: StartupFault,
    /// An earlier process of the same executable runs.
    pub other_instance_running: bool,
    /// The instance that took the task.
    pub other_process: u32,
    /// This instance's mark: keep it.
    pub mark: InstanceMark,
}

/// The one call at the very start of the application, before its window or receiver exist: reads the
/// task of `command_line` (`None`: the process's own), marks this instance, and hands the task to a
/// running instance of the same executable, waiting up to `wait` (`None`: 10 seconds) for one that is
/// still starting. An error only when nothing could be decided; otherwise the action says what to do.
pub fn hand_over_startup_task(
    app_user_model_id: impl AsRef<OsStr>,
    command_line: Option<&OsStr>,
    wait: Option<Duration>,
) -> Result<Startup> {
    let id = wide(app_user_model_id.as_ref())?;
    let line = optional_wide(command_line)?;
    let mut record = ffi::jumptask_startup {
        version: constants::STARTUP_VERSION,
        action: 0,
        task_number: 0,
        fault: 0,
        other_instance_running: 0,
        other_process: 0,
        mark: ptr::null_mut(),
        second_start: 0,
    };
    let wait = wait.map_or(0, |wait| milliseconds(wait).max(1));
    // SAFETY: the texts and the record outlive the call.
    checked(|error| unsafe {
        ffi::jumptask_hand_over_startup_task(id.as_ptr(), pointer(&line), wait, &mut record, error)
    })?;
    Ok(Startup {
        action: StartupAction(record.action),
        task_number: record.task_number,
        fault: StartupFault(record.fault),
        other_instance_running: record.other_instance_running != 0,
        other_process: record.other_process,
        mark: InstanceMark(record.mark),
    })
}

/// A path beside the running executable: where the relay and the DLL ship.
pub fn beside_executable(file_name: impl AsRef<Path>) -> Option<PathBuf> {
    Some(std::env::current_exe().ok()?.parent()?.join(file_name))
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn records_are_laid_out_as_the_header_says() {
        assert_eq!(layout_faults(), Vec::<String>::new());
    }

    #[test]
    fn an_error_record_reads_back_whole_and_its_text_names_the_step() {
        let mut record = error_record();
        record.result = Code::FAILED.0;
        record.step = Step::CHECK_RELAY_PATH.0;
        record.hresult = 0x8007_0002_u32 as i32;
        record.category = TASKS_CATEGORY;
        record.item = 2;
        let path: Vec<u16> = OsStr::new("C:\\no\\relay.exe").encode_wide().collect();
        record.path[..path.len()].copy_from_slice(&path);
        record.path_length = path.len();
        let error = Error::from_record(&record);
        assert_eq!(error.code(), Code::FAILED);
        assert_eq!(error.step(), Step::CHECK_RELAY_PATH);
        assert_eq!(error.category(), Some(TASKS_CATEGORY));
        assert_eq!(error.item(), Some(2));
        assert_eq!(error.path(), Some(OsStr::new("C:\\no\\relay.exe")));
        assert_eq!(
            error.to_string(),
            "the relay's path failed: 0x80070002, in the Tasks, item 2, path C:\\no\\relay.exe"
        );
    }

    #[test]
    fn a_path_longer_than_the_record_holds_is_cut_to_its_room() {
        let mut record = error_record();
        record.result = Code::FAILED.0;
        record.path = [u16::from(b'a'); constants::ERROR_PATH_CAPACITY];
        record.path[constants::ERROR_PATH_CAPACITY - 1] = 0;
        record.path_length = 1000;
        let error = Error::from_record(&record);
        assert_eq!(error.path().map(|path| path.len()), Some(constants::ERROR_PATH_CAPACITY - 1));
    }

    #[test]
    fn texts_holding_a_zero_are_refused_before_the_dll_sees_them() {
        for text in ["App\0Id", "\0", "end\0"] {
            assert_eq!(wide(OsStr::new(text)), Err(Error::invalid_argument()), "{text:?}");
        }
        assert_eq!(wide(OsStr::new("")).unwrap(), vec![0]);
    }
}
