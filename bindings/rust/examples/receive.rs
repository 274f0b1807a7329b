use jumptask::{Item, List, Receiver, ReceiverOptions, StartupAction};
fn main() -> jumptask::Result<()> {
    let id = "JumpTaskRelay.RustQuickStart";
    let startup = jumptask::hand_over_startup_task(id, None, None)?; // keep it: it marks this instance
    if startup.action == StartupAction::HANDED_OVER {
        return Ok(()); // the running instance took this start's task
    }
    let list = List::new(vec![Item::task("Say hello", 1), Item::task("Quit", 2)]);
    let _receiver = Receiver::new(&ReceiverOptions::new(id).list(list), |task| match task {
        2 => drop(jumptask::stop_message_loop(0)),
        _ => println!("task {task}"),
    })?;
    jumptask::run_message_loop();
    Ok(())
}
