//! A receiving program for bench/start_to_callback in Rust, on the built jumptask crate: a Receiver
//! whose closure sets the event named by JUMPTASK_BENCH_EVENT; its AppUserModelID is
//! JUMPTASK_BENCH_APP_ID. It runs until it is ended.
use std::ffi::c_void;
use std::process::ExitCode;

const EVENT_MODIFY_STATE: u32 = 0x0002;

#[link(name = "kernel32")]
extern "system" {
    fn OpenEventW(access: u32, inherit: i32, name: *const u16) -> *mut c_void;
    fn SetEvent(event: *mut c_void) -> i32;
}

fn main() -> ExitCode {
    let name: Vec<u16> =
        std::env::var("JUMPTASK_BENCH_EVENT").unwrap_or_default().encode_utf16().chain(Some(0)).collect();
    // SAFETY: the name is a 0-terminated UTF-16 text that lives through the call.
    let event = unsafe { OpenEventW(EVENT_MODIFY_STATE, 0, name.as_ptr()) };
    if event.is_null() {
        eprintln!("callback_receiver: JUMPTASK_BENCH_EVENT names no event");
        return ExitCode::from(2);
    }
    let id = std::env::var("JUMPTASK_BENCH_APP_ID").unwrap_or_default();
    let options = jumptask::ReceiverOptions::new(&id);
    let _receiver = match jumptask::Receiver::new(&options, move |_| {
        // SAFETY: the event stays open for the process's life.
        unsafe { SetEvent(event) };
    }) {
        Ok(receiver) => receiver,
        Err(error) => {
            eprintln!("callback_receiver: no receiver: {error}");
            return ExitCode::FAILURE;
        }
    };
    jumptask::run_message_loop();
    ExitCode::SUCCESS
}
