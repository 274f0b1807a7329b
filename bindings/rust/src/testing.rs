//! A double of the Windows shell's Jump List, for an application's own tests (`<jumptask/testing.h>`
//! says what it does, as the platform documents its shell): while a [`TestShell`] lives, every
//! publication of this process goes to it instead of the shell ([`publish_list`](crate::publish_list),
//! [`delete_list`](crate::delete_list), the receivers' lists), and the test reads back what the shell
//! got, removes items as the user would, and clicks them. One at a time in a process; any thread may
//! use it.
use super::*;

/// An item as the shell got it: a link's fields, a separator (every text empty), or a file.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct CommittedItem {
    /// As the list shows it.
    pub title: OsString,
    /// What it starts: the relay, or the application.
    pub path: OsString,
    /// What it starts it with.
    pub arguments: OsString,
    /// The folder it starts in.
    pub working_directory: OsString,
    /// The tooltip.
    pub description: OsString,
    /// The icon's file.
    pub icon_path: OsString,
    /// The icon's index in it.
    pub icon_index: i32,
    /// A line between tasks.
    pub separator: bool,
    /// Within the slot count: the user sees it and may click or remove it (every task is).
    pub shown: bool,
    /// A file item's file (every other text empty); empty for a link.
    pub file_path: OsString,
}

/// A category as the shell got it.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct CommittedCategory {
    /// Custom, the shell's Recent or Frequent, or the Tasks.
    pub kind: CategoryKind,
    /// A custom category's title; empty for the others.
    pub title: OsString,
    /// Its items, in order.
    pub items: Vec<CommittedItem>,
}

/// The list committed for an AppUserModelID, less what the user removed since.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct CommittedList {
    /// SetAppID's, or the process's explicit one; empty when it has none.
    pub app_user_model_id: OsString,
    /// In the order the shell got them.
    pub categories: Vec<CommittedCategory>,
}

/// How often the shell was asked for what.
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq)]
pub struct ShellActivity {
    /// Lists made.
    pub lists_created: u32,
    /// Sessions begun (BeginList).
    pub lists_begun: u32,
    /// Sessions committed (CommitList).
    pub lists_committed: u32,
    /// Sessions abandoned (AbortList).
    pub lists_aborted: u32,
    /// Lists deleted.
    pub lists_deleted: u32,
}

/// What a click started, once it ended.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Clicked {
    /// The started process's id.
    pub process: u32,
    /// Its exit code.
    pub exit_code: u32,
}

/// The shell double, in place for this process from [`TestShell::new`] until it is dropped.
#[derive(Debug)]
pub struct TestShell(*mut ffi::jumptask_test_shell);

// SAFETY: the DLL takes calls of a double from any thread, also while a receiver publishes on its own.
unsafe impl Send for TestShell {}
// SAFETY: as above.
unsafe impl Sync for TestShell {}

/// A 0-terminated text of the DLL's, copied; empty for null.
///
/// # Safety
/// `text` is null or points to a 0-terminated text that stays while this runs.
unsafe fn dll_text(text: *const u16) -> OsString {
    if text.is_null() {
        return OsString::new();
    }
    let mut length = 0;
    while *text.add(length) != 0 {
        length += 1;
    }
    OsString::from_wide(std::slice::from_raw_parts(text, length))
}

/// The DLL's array of `count` records at `first`, as a slice; empty for none.
///
/// # Safety
/// `first` is null with a count of 0, or points to `count` records that stay while the slice is used.
unsafe fn dll_records<'a, T>(first: *const T, count: usize) -> &'a [T] {
    if first.is_null() || count == 0 {
        return &[];
    }
    std::slice::from_raw_parts(first, count)
}

impl TestShell {
    /// Puts the double in place. Refused (`Step::PlaceTestShell`) while another one is.
    pub fn new() -> Result<TestShell> {
        let mut shell = ptr::null_mut();
        // SAFETY: the pointer outlives the call.
        checked(|error| unsafe { ffi::jumptask_test_shell_create(&mut shell, error) })?;
        Ok(TestShell(shell))
    }

    /// The slot count BeginList gives from now on: the most destinations the list shows (10 until set).
    pub fn set_slots(&self, slots: u32) -> Result<()> {
        // SAFETY: the double is this object's.
        checked(|error| unsafe { ffi::jumptask_test_shell_set_slots(self.0, slots, error) })
    }

    /// The user's setting "show recently opened items in Jump Lists" (on until set).
    pub fn set_recent_tracking(&self, on: bool) -> Result<()> {
        // SAFETY: the double is this object's.
        checked(|error| unsafe { ffi::jumptask_test_shell_set_recent_tracking(self.0, u32::from(on), error) })
    }

    /// The `occurrence`-th time from now on (1: the next) `step` is taken, it fails with `hresult`
    /// (`0x8000_4005_u32 as i32`), once. Refused: a step number no step has, an HRESULT that is no
    /// failure, an occurrence of 0.
    pub fn fail_at(&self, step: Step, hresult: i32, occurrence: u32) -> Result<()> {
        // SAFETY: the double is this object's.
        checked(|error| unsafe { ffi::jumptask_test_shell_fail_at(self.0, step.value(), hresult, occurrence, error) })
    }

    /// The list committed for `app_user_model_id` (`None`: the one committed last), copied. Refused
    /// (`Step::ReadCommitted`) when none is.
    pub fn committed(&self, app_user_model_id: Option<&OsStr>) -> Result<CommittedList> {
        let id = optional_wide(app_user_model_id)?;
        let mut list = ptr::null_mut();
        // SAFETY: the text and the pointer outlive the call.
        checked(|error| unsafe { ffi::jumptask_test_shell_read(self.0, pointer(&id), &mut list, error) })?;
        // SAFETY: the DLL's records stay until the list is freed, below.
        let copied = unsafe {
            let record = &*list;
            let categories = dll_records(record.categories, record.category_count)
                .iter()
                .map(|category| CommittedCategory {
                    kind: CategoryKind::from_value(category.kind),
                    title: dll_text(category.title),
                    items: dll_records(category.items, category.item_count)
                        .iter()
                        .map(|item| CommittedItem {
                            title: dll_text(item.title),
                            path: dll_text(item.path),
                            arguments: dll_text(item.arguments),
                            working_directory: dll_text(item.working_directory),
                            description: dll_text(item.description),
                            icon_path: dll_text(item.icon_path),
                            icon_index: item.icon_index,
                            separator: item.flags & constants::COMMITTED_SEPARATOR != 0,
                            shown: item.flags & constants::COMMITTED_SHOWN != 0,
                            file_path: dll_text(item.file_path),
                        })
                        .collect(),
                })
                .collect();
            CommittedList { app_user_model_id: dll_text(record.app_user_model_id), categories }
        };
        // SAFETY: the list is the read's, freed once.
        unsafe { ffi::jumptask_committed_list_free(list) };
        Ok(copied)
    }

    /// How often the shell was asked for what.
    pub fn activity(&self) -> Result<ShellActivity> {
        let mut record = ffi::jumptask_shell_activity {
            lists_created: 0,
            lists_begun: 0,
            lists_committed: 0,
            lists_aborted: 0,
            lists_deleted: 0,
        };
        // SAFETY: the record outlives the call.
        checked(|error| unsafe { ffi::jumptask_test_shell_activity(self.0, &mut record, error) })?;
        Ok(ShellActivity {
            lists_created: record.lists_created,
            lists_begun: record.lists_begun,
            lists_committed: record.lists_committed,
            lists_aborted: record.lists_aborted,
            lists_deleted: record.lists_deleted,
        })
    }

    /// The user removes the shown item `item` of the custom category `category` (their places in
    /// [`TestShell::committed`]): the next publication leaves it out and reports it removed.
    pub fn remove(&self, category: usize, item: usize, app_user_model_id: Option<&OsStr>) -> Result<()> {
        let id = optional_wide(app_user_model_id)?;
        // SAFETY: the text outlives the call.
        checked(|error| unsafe { ffi::jumptask_test_shell_remove(self.0, pointer(&id), category, item, error) })
    }

    /// The user clicks the shown item `item` of the category `category`: its command line starts as
    /// the shell starts it (a relay item's relay hands its task to the receiver for real), and the call
    /// waits up to `wait` (`None`: 10 seconds) for that process to end. Refused at
    /// `Step::WaitForClicked` when it still runs.
    pub fn click(
        &self,
        category: usize,
        item: usize,
        app_user_model_id: Option<&OsStr>,
        wait: Option<Duration>,
    ) -> Result<Clicked> {
        let id = optional_wide(app_user_model_id)?;
        let wait = wait.map_or(0, |wait| milliseconds(wait).max(1));
        let (mut process, mut exit_code) = (0, 0);
        // SAFETY: the text and the numbers outlive the call.
        checked(|error| unsafe {
            ffi::jumptask_test_shell_click(
                self.0,
                pointer(&id),
                category,
                item,
                wait,
                &mut process,
                &mut exit_code,
                error,
            )
        })?;
        Ok(Clicked { process, exit_code })
    }
}

impl Drop for TestShell {
    fn drop(&mut self) {
        // SAFETY: the double is this object's, destroyed once.
        unsafe { ffi::jumptask_test_shell_destroy(self.0) }
    }
}
