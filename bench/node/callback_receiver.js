// A receiving program for bench/start_to_callback in JavaScript, on the Node package as an application
// installs it: the receiver's 'task' listener, on Node's main thread, sets the event named by
// JUMPTASK_BENCH_EVENT; its AppUserModelID is JUMPTASK_BENCH_APP_ID. It runs until it is ended. It
// runs from a folder into which the package's tarball was installed.
'use strict';
const jumptask = require('jumptask');
// koffi's native module, as the package itself loads it: installed with the package for this platform.
const koffi = require(process.arch === 'x64' ? '@koromix/koffi-win32-x64' : '@koromix/koffi-win32-ia32');

const kernel32 = koffi.load('kernel32.dll');
const OpenEventW = kernel32.func('__stdcall', 'OpenEventW', 'void *', ['uint32_t', 'int', 'str16']);
const SetEvent = kernel32.func('__stdcall', 'SetEvent', 'int', ['void *']);
const EVENT_MODIFY_STATE = 0x0002;

const event = OpenEventW(EVENT_MODIFY_STATE, 0, process.env.JUMPTASK_BENCH_EVENT ?? '');
if (event === null) {
  console.error('callback_receiver: JUMPTASK_BENCH_EVENT names no event');
  process.exit(2);
}
const receiver = jumptask.createReceiver({ appUserModelId: process.env.JUMPTASK_BENCH_APP_ID });
receiver.on('task', () => SetEvent(event));
receiver.on('secondStart', () => SetEvent(event));
