use jumptask::{Item, List, QueueReceiver, ReceiverOptions, StartupAction};
fn main() -> jumptask::Result<()> {
    let id = "JumpTaskRelay.RustQuickStart";
    let startup = jumptask::hand_over_startup_task(id, None, None)?; // keep it: it marks this instance
    if startup.action == StartupAction::HandedOver {
        return Ok(()); // the running instance took this start's task
    }
    let list = List::new(vec![Item::task("Say hello", 1), Item::task("Quit", 2)]);
    let receiver = QueueReceiver::new(&ReceiverOptions::new(id).list(list))?;
    for task in receiver.tasks().take_while(|task| *task != Ok(2)) {
        println!("task {}", task?);
    }
    Ok(())
}
