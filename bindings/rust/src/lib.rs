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

use std::ffi::{OsStr, OsString};
use std::fmt;
use std::os::raw::c_void;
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
        pub error: *const jumptask_error,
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
        pub version: u32,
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
        pub publication: *mut jumptask_error,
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
        pub second_start_outcome: u32,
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
        pub opener_path: *const u16,
    }

    // The shell double's records (jumptask_test_shell_read, jumptask_test_shell_activity).
    #[repr(C)]
    pub struct jumptask_committed_item {
        pub title: *const u16,
        pub path: *const u16,
        pub arguments: *const u16,
        pub working_directory: *const u16,
        pub description: *const u16,
        pub icon_path: *const u16,
        pub icon_index: i32,
        pub flags: u32,
        pub file_path: *const u16,
    }

    #[repr(C)]
    pub struct jumptask_committed_category {
        pub kind: u32,
        pub title: *const u16,
        pub items: *const jumptask_committed_item,
        pub item_count: usize,
    }

    #[repr(C)]
    pub struct jumptask_committed_list {
        pub version: u32,
        pub app_user_model_id: *const u16,
        pub categories: *const jumptask_committed_category,
        pub category_count: usize,
    }

    #[repr(C)]
    pub struct jumptask_shell_activity {
        pub lists_created: u32,
        pub lists_begun: u32,
        pub lists_committed: u32,
        pub lists_aborted: u32,
        pub lists_deleted: u32,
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
        pub fn jumptask_hand_over_startup(
            app_user_model_id: *const u16,
            options: *const jumptask_startup_options,
            startup: *mut jumptask_startup,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_instance_release(mark: *mut jumptask_instance);
        pub fn jumptask_register_file_type(
            file_type: *const jumptask_file_type,
            changed: *mut usize,
            error: *mut jumptask_error,
        ) -> jumptask_result;
        pub fn jumptask_unregister_file_type(
            file_type: *const jumptask_file_type,
            changed: *mut usize,
            error: *mut jumptask_error,
        ) -> jumptask_result;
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

include!(concat!(env!("OUT_DIR"), "/numbers.rs"));

/// # Safety
/// `text` is null or a static, 0-terminated text.
#[cfg(test)]
unsafe fn static_text(text: *const std::os::raw::c_char) -> &'static str {
    if text.is_null() {
        return "";
    }
    std::ffi::CStr::from_ptr(text).to_str().unwrap_or("")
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
            code: Code::from_value(record.result),
            step: Step::from_value(record.step),
            hresult: record.hresult,
            category: place(record.category),
            item: place(record.item),
            path,
        }
    }

    /// A refusal of this crate's own, before the DLL is called: as the DLL's checks give it.
    fn invalid_argument() -> Error {
        Error {
            code: Code::InvalidArgument,
            step: Step::CheckArguments,
            hresult: E_INVALIDARG,
            category: None,
            item: None,
            path: None,
        }
    }

    /// The C interface's result code: `Code::Failed` when a step failed, or one of its own checks.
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
        if self.code != Code::Failed {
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
        result: Code::Ok.value(),
        step: Step::None.value(),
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
    if result == Code::Ok.value() {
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
        Err(error) if error.code == Code::BufferTooSmall && length >= buffer.len() => {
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
/// (`Code::TextTooLong`).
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
/// Refused (`Code::InvalidArgument`): the task number 4294967295 and windows no relay can name.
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
        Category { title: Some(title.as_ref().to_owned()), items, known: KnownCategory::None }
    }

    /// The shell's Recent category, in this place.
    pub fn recent() -> Category {
        Category { title: None, items: Vec::new(), known: KnownCategory::Recent }
    }

    /// The shell's Frequent category, in this place.
    pub fn frequent() -> Category {
        Category { title: None, items: Vec::new(), known: KnownCategory::Frequent }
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
                known: category.known.value(),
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
    /// For `LeftOutReason::NotRegistered` the category's first file item.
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
                    reason: LeftOutReason::from_value(left.reason),
                    item: if left.item == constants::NO_PLACE { None } else { Some(left.item) },
                })
                .collect(),
        }
    }
}

/// Publishes `list` in one go: in `Form::Relay` its items start the relay for `window` (while the
/// window exists); in `Form::Application` they start the application (`window` is not used). Checks
/// first, then SetAppID, BeginList, the categories, the Tasks and CommitList; a failure names its step
/// (and the category and item it concerns). The calling thread enters a single-threaded COM
/// apartment for the call when it is in none.
pub fn publish_list(list: &List, form: Form, window: Option<Window>) -> Result<Publication> {
    let lowered = LoweredList::new(list)?;
    let items = list.tasks.len() + list.categories.iter().map(|category| category.items.len()).sum::<usize>();
    let mut room = PublicationRoom::new(items, list.categories.len());
    let window = window.map_or(ptr::null_mut(), |window| window.0);
    // SAFETY: the list's records and the room outlive the call.
    checked(|error| unsafe {
        ffi::jumptask_publish_list(&lowered.record, form.value(), window, &mut room.record, error)
    })?;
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

// ---- The receiver (receiver.rs) ----------------------------------------------------------------

mod receiver;
pub use receiver::{
    run_message_loop, stop_message_loop, stop_thread_message_loop, Closed, Next, QueueReceiver, Receiver,
    ReceiverOptions, SecondStart, Status,
};

// ---- A start of the application -----------------------------------------------------------------

/// The task of a command line in the application form's "--jump-task=N".
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct StartupTask {
    /// None, one (`StartupKind::Given`), or malformed.
    pub kind: StartupKind,
    /// The task, for `StartupKind::Given`.
    pub task_number: u32,
    /// What is wrong, for `StartupKind::Malformed`.
    pub fault: StartupFault,
}

/// Reads the task of `command_line` (`None`: the process's own), split as the platform splits it.
pub fn read_startup_task(command_line: Option<&OsStr>) -> Result<StartupTask> {
    let line = optional_wide(command_line)?;
    let (mut kind, mut task_number, mut fault) = (0, 0, 0);
    // SAFETY: the text and the fields outlive the call.
    checked(|error| unsafe {
        ffi::jumptask_read_startup_task(pointer(&line), &mut kind, &mut task_number, &mut fault, error)
    })?;
    Ok(StartupTask { kind: StartupKind::from_value(kind), task_number, fault: StartupFault::from_value(fault) })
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
    /// How the whole command line fared ([`hand_over_startup`]; `NotTried` for a task's start).
    pub second_start: SecondStartOutcome,
    /// What went wrong on the way while the action still says what to do (an ID refused, a mark not
    /// made): follow the action whatever this says.
    pub problem: Option<Error>,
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
        second_start_outcome: 0,
    };
    let wait = wait.map_or(0, |wait| milliseconds(wait).max(1));
    let mut problem = error_record();
    // SAFETY: the texts and the records outlive the call.
    let result =
        unsafe { ffi::jumptask_hand_over_startup_task(id.as_ptr(), pointer(&line), wait, &mut record, &mut problem) };
    decided(result, &record, &mut problem)
}

/// A start the DLL decided on (`OK`, or `FAILED` with what went wrong on the way, its error record
/// naming the step) as a Startup; any other result decided nothing.
fn decided(
    result: ffi::jumptask_result,
    record: &ffi::jumptask_startup,
    problem: &mut ffi::jumptask_error,
) -> Result<Startup> {
    if result != Code::Ok.value() && result != Code::Failed.value() {
        problem.result = result;
        return Err(Error::from_record(problem));
    }
    let problem = if problem.step == Step::None.value() {
        None
    } else {
        problem.result = Code::Failed.value();
        Some(Error::from_record(problem))
    };
    Ok(Startup {
        action: StartupAction::from_value(record.action),
        task_number: record.task_number,
        fault: StartupFault::from_value(record.fault),
        other_instance_running: record.other_instance_running != 0,
        other_process: record.other_process,
        second_start: SecondStartOutcome::from_value(record.second_start_outcome),
        problem,
        mark: InstanceMark(record.mark),
    })
}

/// What [`hand_over_startup`] hands over besides the command line, and how long it waits.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct StartupOptions {
    /// The command line (`None`: the process's own).
    pub command_line: Option<OsString>,
    /// The working directory (`None`: the process's current directory).
    pub working_directory: Option<OsString>,
    /// Bytes of the application's own for the running instance, at most 65536.
    pub data: Vec<u8>,
    /// How long to wait for an instance that is still starting (`None`: 10 seconds).
    pub wait: Option<Duration>,
}

/// The one call at the very start of a single-instance application: a start with a task does what
/// [`hand_over_startup_task`] does; any other hands the running instance its whole command line,
/// working directory and data. `HandedOver`: end this process; `Run` otherwise, and
/// [`Startup::second_start`] says why. An error for data over 65536 bytes or a text holding U+0000.
pub fn hand_over_startup(app_user_model_id: impl AsRef<OsStr>, options: &StartupOptions) -> Result<Startup> {
    let id = wide(app_user_model_id.as_ref())?;
    let line = optional_wide(options.command_line.as_deref())?;
    let folder = optional_wide(options.working_directory.as_deref())?;
    let record = ffi::jumptask_startup_options {
        version: constants::STARTUP_OPTIONS_VERSION,
        command_line: pointer(&line),
        working_directory: pointer(&folder),
        data: if options.data.is_empty() { ptr::null() } else { options.data.as_ptr().cast() },
        data_size: options.data.len(),
        wait_milliseconds: options.wait.map_or(0, |wait| milliseconds(wait).max(1)),
    };
    let mut startup = ffi::jumptask_startup {
        version: constants::STARTUP_VERSION,
        action: 0,
        task_number: 0,
        fault: 0,
        other_instance_running: 0,
        other_process: 0,
        mark: ptr::null_mut(),
        second_start_outcome: 0,
    };
    let mut problem = error_record();
    // SAFETY: the texts, the data and the records outlive the call.
    let result = unsafe { ffi::jumptask_hand_over_startup(id.as_ptr(), &record, &mut startup, &mut problem) };
    decided(result, &startup, &mut problem)
}

// ---- File types ---------------------------------------------------------------------------------

/// A file type registered for the current user, under `HKEY_CURRENT_USER\Software\Classes`: the shell
/// keeps a file in the application's Recent, and takes a file item in its list, only for a type the
/// application is registered for.
#[derive(Clone, Debug, Default, PartialEq, Eq)]
pub struct FileType {
    /// With its dot: ".proj".
    pub extension: OsString,
    /// "Vendor.App.proj".
    pub prog_id: OsString,
    /// "Example project".
    pub type_name: OsString,
    /// The ID the application runs and publishes its list with.
    pub app_user_model_id: Option<OsString>,
    /// Default: the process's executable.
    pub application_path: Option<PathBuf>,
    /// Take the extension over when another ProgID holds it (otherwise `Step::ForeignFileType`).
    pub take_over: bool,
    /// Open its files through `jumptask-opener.exe`: a file opened while the application runs reaches
    /// its second-start callback without a second start of the application. Needs the ID.
    pub through_opener: bool,
    /// Default: `jumptask-opener.exe` beside the application.
    pub opener_path: Option<PathBuf>,
}

fn apply_file_type(
    file_type: &FileType,
    call: unsafe extern "system" fn(*const ffi::jumptask_file_type, *mut usize, *mut ffi::jumptask_error) -> i32,
) -> Result<usize> {
    let extension = wide(&file_type.extension)?;
    let prog_id = wide(&file_type.prog_id)?;
    let type_name = wide(&file_type.type_name)?;
    let id = optional_wide(file_type.app_user_model_id.as_deref())?;
    let application = optional_wide(file_type.application_path.as_deref().map(Path::as_os_str))?;
    let opener = optional_wide(file_type.opener_path.as_deref().map(Path::as_os_str))?;
    let record = ffi::jumptask_file_type {
        version: constants::FILE_TYPE_VERSION,
        extension: extension.as_ptr(),
        prog_id: prog_id.as_ptr(),
        type_name: type_name.as_ptr(),
        app_user_model_id: pointer(&id),
        application_path: pointer(&application),
        flags: if file_type.take_over { constants::FILE_TYPE_TAKE_OVER } else { 0 }
            | if file_type.through_opener { constants::FILE_TYPE_THROUGH_OPENER } else { 0 },
        opener_path: pointer(&opener),
    };
    let mut changed = 0;
    // SAFETY: the texts and the record outlive the call.
    checked(|error| unsafe { call(&record, &mut changed, error) })?;
    Ok(changed)
}

/// Writes the registration, leaving alone what is already as it should be: the number of values
/// written, 0 on a second run. An extension another ProgID holds is refused (`Step::ForeignFileType`),
/// unless `take_over`; a bad field is `Step::CheckRegistration`.
pub fn register_file_type(file_type: &FileType) -> Result<usize> {
    apply_file_type(file_type, ffi::jumptask_register_file_type)
}

/// Removes exactly what registering writes, each value only while it holds what registering wrote:
/// the number of values removed.
pub fn unregister_file_type(file_type: &FileType) -> Result<usize> {
    apply_file_type(file_type, ffi::jumptask_unregister_file_type)
}

/// A path beside the running executable: where the relay and the DLL ship.
pub fn beside_executable(file_name: impl AsRef<Path>) -> Option<PathBuf> {
    Some(std::env::current_exe().ok()?.parent()?.join(file_name))
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn the_generated_texts_are_the_dlls() {
        for value in (0..=120).chain([u32::MAX]) {
            let step = Step::from_value(value);
            // SAFETY: the DLL gives a static text, or null.
            assert_eq!(step.text(), unsafe { static_text(ffi::jumptask_step_name(value)) }, "{step:?}");
        }
        for value in -2..=12 {
            let code = Code::from_value(value);
            // SAFETY: as above.
            assert_eq!(code.text(), unsafe { static_text(ffi::jumptask_result_name(value)) }, "{code:?}");
        }
        assert_eq!(version(), INTERFACE_VERSION);
    }

    #[test]
    fn every_value_comes_back_as_its_variant_and_its_number() {
        // (the variant's number, its text, the number it is the variant of)
        let rows: [(u32, &str, u32); 6] = [
            (Step::SetAppId.value(), Step::SetAppId.text(), 8),
            (Step::ForeignFileType.value(), Step::ForeignFileType.text(), 105),
            (StartupAction::HandedOver.value(), StartupAction::HandedOver.text(), 2),
            (SecondStartOutcome::Declined.value(), SecondStartOutcome::Declined.text(), 4),
            (ReceivedKind::SecondStart.value(), ReceivedKind::SecondStart.text(), 1),
            (HandOver::NothingToPublish.value(), HandOver::NothingToPublish.text(), 3),
        ];
        let texts = [
            "SetAppID",
            "another application's file type",
            "handed over: end this process",
            "the running instance refused or declined it",
            "a second start",
            "nothing to publish",
        ];
        for ((value, text, wanted), wanted_text) in rows.into_iter().zip(texts) {
            assert_eq!((value, text), (wanted, wanted_text));
        }
        assert_eq!(StartupAction::from_value(2), StartupAction::HandedOver);
        assert_eq!(Step::from_value(8).to_string(), "SetAppID");
        assert_eq!(Step::from_value(55), Step::Unknown(55));
        assert_eq!(Step::Unknown(55).value(), 55);
        assert_eq!(Step::Unknown(55).to_string(), "");
        assert_eq!(Code::from_value(-3), Code::Unknown(-3));
        assert_eq!(Code::from_value(7), Code::Failed);
    }

    #[test]
    fn records_are_laid_out_as_the_header_says() {
        assert_eq!(layout_faults(), Vec::<String>::new());
    }

    #[test]
    fn an_error_record_reads_back_whole_and_its_text_names_the_step() {
        let mut record = error_record();
        record.result = Code::Failed.value();
        record.step = Step::CheckRelayPath.value();
        record.hresult = 0x8007_0002_u32 as i32;
        record.category = TASKS_CATEGORY;
        record.item = 2;
        let path: Vec<u16> = OsStr::new("C:\\no\\relay.exe").encode_wide().collect();
        record.path[..path.len()].copy_from_slice(&path);
        record.path_length = path.len();
        let error = Error::from_record(&record);
        assert_eq!(error.code(), Code::Failed);
        assert_eq!(error.step(), Step::CheckRelayPath);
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
        record.result = Code::Failed.value();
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
