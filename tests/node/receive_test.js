// The package as an application gets it, installed from its tarball, under Windows Node (x64 or ia32):
// one process runs every case, since each start of Node under Wine costs seconds. With --hand-over it is
// instead the second start of the application, handing its --jump-task to the first, then starting
// again without a task, which hands its whole command line over.
// With --listen COUNT it is the receiver for a timing tool that starts the relays itself: it prints
// "argument -JMPTASK:0$<window>", then "callback received at <microseconds since 1970> task <n>" as each
// of COUNT tasks reaches the 'task' listener (the system's clock, which every process shares).
// Usage: node receive_test.js APP_USER_MODEL_ID [--hand-over | --listen COUNT]
'use strict';
const assert = require('node:assert/strict');
const { execFile, spawn } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');
const jumptask = require('jumptask');
assert.equal(jumptask.supported, true);

const appUserModelId = process.argv[2];
if (process.argv.includes('--hand-over')) {
  const startup = jumptask.handOverStartupTask(appUserModelId, { waitMilliseconds: 10000 });
  startup.release();
  const second = jumptask.handOverStartup(appUserModelId, {
    commandLine: 'app.exe "notes 1.txt"',
    workingDirectory: 'C:\\',
    data: Buffer.from([0, 1, 255]),
    waitMilliseconds: 10000,
  });
  second.release();
  process.stdout.write(JSON.stringify({ ...startup, problem: startup.problem?.message ?? null, second: { ...second, problem: second.problem?.message ?? null } }));
  process.exit(0);
}

if (process.argv.includes('--listen')) {
  let left = Number(process.argv[process.argv.indexOf('--listen') + 1]);
  if (!Number.isInteger(left) || left < 1) throw new RangeError('--listen needs a positive whole number of tasks');
  const receiver = jumptask.createReceiver({ appUserModelId });
  console.log(`argument ${jumptask.formatArgument(0, receiver)}`);
  receiver.on('task', (taskNumber) => {
    const microseconds = Math.round((performance.timeOrigin + performance.now()) * 1000);
    console.log(`callback received at ${microseconds} task ${taskNumber}`);
    if (--left === 0) receiver.close();
  });
  return;
}

const runRelay = (argument) =>
  new Promise((resolve, reject) => {
    execFile(jumptask.relayPath, [argument], (error) => (error && error.code !== 0 ? reject(error) : resolve()));
  });
const delay = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// The tasks a receiver emits, and a way to wait for the next ones.
function collect(receiver) {
  const tasks = [];
  let wake = null;
  const starts = [];
  receiver.on('task', (taskNumber) => {
    tasks.push(taskNumber);
    if (wake) wake();
  });
  receiver.on('secondStart', (start) => {
    starts.push({ ...start, after: [...tasks] });
    if (wake) wake();
  });
  return {
    tasks,
    starts,
    async untilStarts(count, milliseconds = 20000) {
      const limit = Date.now() + milliseconds;
      while (starts.length < count) {
        if (Date.now() > limit) throw new Error(`${starts.length} of ${count} second starts arrived`);
        await new Promise((resolve) => {
          wake = resolve;
          setTimeout(resolve, 100);
        });
      }
    },
    async until(count, milliseconds = 20000) {
      const limit = Date.now() + milliseconds;
      while (tasks.length < count) {
        if (Date.now() > limit) throw new Error(`${tasks.length} of ${count} tasks arrived: ${tasks}`);
        await new Promise((resolve) => {
          wake = resolve;
          setTimeout(resolve, 100);
        });
      }
    },
  };
}

const isJumpTaskError = (fields) => (error) => {
  assert.ok(error instanceof jumptask.JumpTaskError, `not a JumpTaskError: ${error}`);
  assert.ok(error instanceof Error);
  for (const [name, value] of Object.entries(fields)) assert.equal(error[name], value, `${name} of ${error.message}`);
  return true;
};

const cases = [];
const test = (name, run) => cases.push({ name, run });

test('the package is the one installed from the tarball, with both DLLs, the relay and the declarations', () => {
  const folder = path.dirname(require.resolve('jumptask'));
  assert.equal(folder, path.join(__dirname, 'node_modules', 'jumptask'));
  for (const file of ['win32-x64/jumptask-owner.dll', 'win32-ia32/jumptask-owner.dll', 'jumptask-relay.exe', 'jumptask-opener.exe', 'index.d.ts']) {
    assert.ok(fs.existsSync(path.join(folder, file)), file);
  }
  assert.equal(jumptask.dllPath, path.join(folder, process.arch === 'x64' ? 'win32-x64' : 'win32-ia32', 'jumptask-owner.dll'));
});

let receiver;
let received;
let startup;
test('the first start finds no other instance and runs', () => {
  startup = jumptask.handOverStartupTask(appUserModelId, { commandLine: 'app.exe' });
  assert.equal(startup.action, 'run');
  receiver = jumptask.createReceiver({ appUserModelId, list: { tasks: [{ title: 'New window', taskNumber: 1 }] } });
  received = collect(receiver);
});

test('while the receiver waits for tasks a 10 ms interval keeps ticking', async () => {
  // The wait blocks a worker thread, never this one. Only the wait is timed: starting a process
  // (the relays below) holds this thread up in Windows itself.
  let ticks = 0;
  const interval = setInterval(() => ticks++, 10);
  const started = performance.now();
  await delay(1000);
  const elapsed = performance.now() - started;
  clearInterval(interval);
  const expected = Math.floor(elapsed / 10);
  console.log(`# ${ticks} ticks of ${expected} expected over ${Math.round(elapsed)} ms`);
  // A wait on this thread would stop the interval outright (a tick or none); half the ticks is the
  // bound, as a machine busy with other builds delays timers here by more than a tenth.
  assert.ok(ticks >= 0.5 * expected, `${ticks} ticks of ${expected}`);
});

test('three tasks through the relay arrive in order', async () => {
  const sent = [7, 0, 4294967294];
  const started = performance.now();
  for (const taskNumber of sent) await runRelay(jumptask.formatArgument(taskNumber, receiver));
  await received.until(3);
  console.log(`# three relays to three tasks in ${Math.round(performance.now() - started)} ms`);
  assert.deepEqual(received.tasks, sent);
});

test('the receiver\'s list and a published one fail at SetAppID, Wine\'s stub, naming the step', () => {
  assert.equal(receiver.status().lastPublication?.step, 'setAppId');
  assert.throws(
    () => jumptask.publishList({ appUserModelId, tasks: [{ title: 'New window', taskNumber: 1 }] }, { window: receiver }),
    isJumpTaskError({ result: 'FAILED', step: 'setAppId', stepText: 'SetAppID', hresult: 0x80004001 }),
  );
  // The application form takes no window: it reaches the shell as well.
  assert.throws(
    () => jumptask.publishList({ appUserModelId, tasks: [{ title: 'New window', taskNumber: 1 }] }, { form: 'application' }),
    isJumpTaskError({ step: 'setAppId', hresult: 0x80004001 }),
  );
});

test('the dry run gives what publishing would hand the shell, in either form, and refuses what publishing refuses', () => {
  const list = {
    appUserModelId,
    categories: [{ title: 'Projects', items: [{ title: 'Project A', taskNumber: 11, description: 'a.proj' }] }, { known: 'recent' }],
    tasks: [{ title: 'New window', taskNumber: 1 }, { separator: true }],
  };
  const plan = jumptask.planList(list, { window: receiver });
  assert.deepEqual(
    plan.map((category) => [category.kind, category.category, category.title, category.links.length]),
    [['custom', 0, 'Projects', 1], ['recent', 1, '', 0], ['tasks', 'tasks', '', 2]],
  );
  const [project] = plan[0].links;
  assert.equal(project.path.toLowerCase(), jumptask.relayPath.toLowerCase());
  assert.equal(project.arguments, jumptask.formatArgument(11, receiver));
  assert.deepEqual([project.item, project.taskNumber, project.description, project.separator], [0, 11, 'a.proj', false]);
  assert.deepEqual([plan[2].links[1].separator, plan[2].links[1].title, plan[2].links[1].item], [true, '', 1]);
  const application = jumptask.planList(list, { form: 'application' });
  assert.equal(application[0].links[0].arguments, '--jump-task=11');
  assert.equal(application[0].links[0].path.toLowerCase(), process.execPath.toLowerCase());
  // More text than the first room holds: asked again with the room the whole plan takes.
  const long = { tasks: Array.from({ length: 40 }, (_, index) => ({ title: `Task ${index}`, taskNumber: index, description: 'd'.repeat(1000) })) };
  const whole = jumptask.planList(long, { window: receiver })[0].links;
  assert.deepEqual([whole.length, whole[39].title, whole[39].description.length], [40, 'Task 39', 1000]);
  assert.throws(
    () => jumptask.planList({ tasks: [{ title: 'A', taskNumber: 1 }, { taskNumber: 2 }] }, { window: receiver }),
    isJumpTaskError({ step: 'setTitle', category: 'tasks', itemIndex: 1, hresult: 0x80070057 }),
  );
  assert.throws(() => jumptask.planList(list, { window: '0x1A4' }), TypeError);
});

test('deleting the list fails at DeleteList, also Wine\'s stub', () => {
  assert.throws(() => jumptask.deleteList(appUserModelId), isJumpTaskError({ step: 'deleteList', hresult: 0x80004001 }));
});

test('a list naming a relay that is not there fails before any shell call, with the path', () => {
  const relayPath = 'C:\\no such folder\\jumptask-relay.exe';
  assert.throws(
    () => jumptask.publishList({ appUserModelId, relayPath, tasks: [{ title: 'A', taskNumber: 1 }] }, { window: receiver }),
    isJumpTaskError({ step: 'checkRelayPath', path: relayPath }),
  );
});

test('task numbers out of range are errors, never wrapped into another task', () => {
  for (const bad of [-1, 4294967296, 1.5, Number.NaN, '7', 7n, undefined]) {
    assert.throws(() => jumptask.formatArgument(bad, receiver), RangeError, String(bad));
    assert.throws(() => jumptask.formatStartupArgument(bad), RangeError, String(bad));
  }
  // The relay's "no task": the DLL's own refusal, in an argument and in a list's second item.
  assert.throws(() => jumptask.formatStartupArgument(4294967295), isJumpTaskError({ result: 'INVALID_ARGUMENT', step: 'checkArguments' }));
  assert.throws(
    () => jumptask.publishList({ tasks: [{ title: 'A', taskNumber: 1 }, { title: 'B', taskNumber: 4294967295 }] }, { window: receiver }),
    isJumpTaskError({ step: 'formatArgument', category: 'tasks', itemIndex: 1, hresult: 0x80070057 }),
  );
  assert.equal(jumptask.formatStartupArgument(4294967294), '--jump-task=4294967294');
});

test('a list that is not a list object is refused, never published as an empty one', () => {
  for (const list of [5, true, 'tasks', [{ title: 'A', taskNumber: 1 }]]) {
    assert.throws(() => jumptask.createReceiver({ appUserModelId: `${appUserModelId}.List`, list }), TypeError, String(list));
    assert.throws(() => receiver.update(list), TypeError, String(list));
  }
});

test('a window is a receiver or a handle\'s value, never a string or an object passed as an address', () => {
  const rows = [
    [0x1a4, '-JMPTASK:7$1A4'],
    [0x1a4n, '-JMPTASK:7$1A4'],
    [0x7fff0010, '-JMPTASK:7$7FFF0010'],
  ];
  for (const [window, wanted] of rows) assert.equal(jumptask.formatArgument(7, window), wanted, String(window));
  assert.equal(jumptask.formatArgument(7, receiver), jumptask.formatArgument(7, receiver.window));
  for (const window of ['0x1A4', '420', {}, { window: 0x1a4 }, [0x1a4], 0, -1, 1.5, 2 ** 64, 2n ** 64n, null, undefined]) {
    assert.throws(() => jumptask.formatArgument(7, window), TypeError, String(window));
    assert.throws(() => jumptask.publishList({ tasks: [{ title: 'A', taskNumber: 1 }] }, { window }), TypeError, String(window));
  }
});

test('a start with a refused ID still says what to do, and reports the refusal', () => {
  const refused = jumptask.handOverStartupTask('x'.repeat(129), { commandLine: 'app.exe --jump-task=3', waitMilliseconds: 1 });
  assert.equal(refused.action, 'runTask');
  assert.equal(refused.taskNumber, 3);
  isJumpTaskError({ result: 'FAILED', step: 'handOver', hresult: 0x80070057 })(refused.problem);
  refused.release();
  const fine = jumptask.handOverStartupTask(`${appUserModelId}.Alone`, { commandLine: 'app.exe' });
  assert.equal(fine.problem, null);
  assert.equal(fine.taskNumber, undefined, 'a start without a task has no task number');
  fine.release();
});

test('file types are registered field by field for the user and removed exactly', () => {
  const extension = `.jtnode${process.pid}`;
  const fileType = { extension, progId: `JumpTask.Test.Node${extension}`, typeName: 'Node test file', appUserModelId, applicationPath: process.execPath };
  assert.equal(jumptask.registerFileType(fileType), 5);
  const value = (key, name) => {
    const { execFileSync } = require('node:child_process');
    try {
      const output = execFileSync('reg', ['query', `HKCU\\Software\\Classes\\${key}`, ...(name ? ['/v', name] : ['/ve'])], { encoding: 'utf8' });
      return /REG_\w+\s+(.*)$/m.exec(output)?.[1].trim() ?? '(none)';
    } catch {
      return '(none)';
    }
  };
  assert.equal(value(extension), fileType.progId);
  assert.equal(value(fileType.progId), 'Node test file');
  assert.equal(value(fileType.progId, 'AppUserModelID'), appUserModelId);
  assert.equal(jumptask.registerFileType(fileType), 0, 'a second run changes nothing');
  const other = { ...fileType, progId: `JumpTask.Test.NodeOther${extension}` };
  assert.throws(() => jumptask.registerFileType(other), isJumpTaskError({ step: 'foreignFileType', hresult: 0x800700b7 }));
  assert.equal(value(extension), fileType.progId);
  jumptask.registerFileType({ ...other, takeOver: true });
  assert.equal(value(extension), other.progId);
  assert.equal(jumptask.unregisterFileType(fileType), 4, 'all but the extension the other holds');
  assert.equal(jumptask.unregisterFileType(other), 5);
  assert.equal(value(extension), '(none)');
  assert.equal(jumptask.checkFileType(fileType).finding, 'noProgId', 'gone again');
  assert.throws(() => jumptask.registerFileType({ ...fileType, extension: '.two words' }), isJumpTaskError({ step: 'checkRegistration' }));
  assert.throws(() => jumptask.registerFileType({ ...fileType, progId: undefined }), TypeError);

  // Through the opener: the package's own, which names this application and its ID.
  const opened = { ...fileType, throughOpener: true };
  assert.equal(jumptask.registerFileType(opened), 5);
  assert.equal(value(`${fileType.progId}\\shell\\open\\command`),
    `"${jumptask.openerPath}" --app-id "${appUserModelId}" --application "${process.execPath}" -- "%1"`);
  assert.throws(() => jumptask.registerFileType({ ...opened, openerPath: `${jumptask.openerPath}.gone` }),
    isJumpTaskError({ step: 'checkOpenerPath' }));
  assert.equal(jumptask.unregisterFileType(opened), 5);
});

test('a file type\'s check says what its registration lacks for the application, and what it found', () => {
  const extension = `.jtnodecheck${process.pid}`;
  const fileType = { extension, progId: `JumpTask.Test.NodeCheck${process.pid}`, typeName: 'Node check file', appUserModelId, applicationPath: process.execPath };
  const none = { finding: 'noProgId', canShow: false, progId: null, progIdRegistered: false, appUserModelId: null, openCommand: null };
  assert.deepEqual(jumptask.checkFileType(fileType), none);
  jumptask.registerFileType(fileType);
  try {
    assert.deepEqual(jumptask.checkFileType(fileType), {
      finding: 'complete',
      canShow: true,
      progId: fileType.progId,
      progIdRegistered: true,
      appUserModelId,
      openCommand: `"${process.execPath}" "%1"`,
    });
    assert.equal(jumptask.checkFileType({ ...fileType, appUserModelId: 'Other.App' }).finding, 'otherAppUserModelId');
    assert.equal(jumptask.checkFileType({ ...fileType, applicationPath: 'C:\\Other\\other.exe' }).finding, 'otherProgram');
    assert.equal(jumptask.checkFileType({ extension, appUserModelId }).finding, 'complete', 'the program not given, not compared');
  } finally {
    jumptask.unregisterFileType(fileType);
  }
  assert.throws(() => jumptask.checkFileType({ ...fileType, extension: 'no dot' }), isJumpTaskError({ step: 'checkRegistration', hresult: 0x80070057 }));
  assert.throws(() => jumptask.checkFileType({ extension }), TypeError, 'an ID is required');
});

test('Recent takes an existing file, names a missing one, and clearing meets Wine\'s stub at a named step', () => {
  const file = path.join(__dirname, 'node recent.txt');
  fs.writeFileSync(file, 'notes');
  jumptask.addToRecent(file, appUserModelId);
  const missing = `${file}.gone`;
  assert.throws(() => jumptask.addToRecent(missing, appUserModelId), isJumpTaskError({ step: 'checkFile', path: missing }));
  try {
    jumptask.clearRecent(appUserModelId);
  } catch (error) {
    assert.ok(['createDestinations', 'setAppId', 'removeDestinations'].includes(error.step), String(error));
  }
  fs.rmSync(file);
});

test('texts and options the DLL cannot take are refused in JavaScript', () => {
  assert.throws(() => jumptask.readStartupTask('app.exe\0--jump-task=1'), TypeError);
  assert.throws(() => jumptask.publishList({ tasks: [] }, { form: 'shortcut', window: receiver }), TypeError);
  assert.throws(() => jumptask.createReceiver({}), TypeError);
  // One receiver per process: a second is the DLL's error.
  assert.throws(() => jumptask.createReceiver({ appUserModelId }), isJumpTaskError({ step: 'alreadyInProcess' }));
});

test('an update is published on the DLL\'s thread, and Wine\'s stub refuses it at SetAppID; the list\'s own refusal comes first', async () => {
  receiver.update({ tasks: [{ title: 'Other window', taskNumber: 2 }] });
  const published = await receiver.publications(10000);
  assert.ok(published instanceof jumptask.JumpTaskError, `the update's publication: ${published}`);
  isJumpTaskError({ step: 'setAppId', hresult: 0x80004001 })(published);
  assert.throws(() => receiver.update({ tasks: [{ title: 'A', taskNumber: 4294967296 }] }), RangeError);
  assert.throws(() => receiver.update(null), TypeError);
  await assert.rejects(receiver.publications(-1), RangeError);
});

test('a start-up\'s data the DLL cannot take is refused before any instance is looked for', () => {
  assert.throws(
    () => jumptask.handOverStartup(appUserModelId, { commandLine: 'app.exe', data: Buffer.alloc(65537) }),
    isJumpTaskError({ result: 'INVALID_ARGUMENT', step: 'checkArguments' }),
  );
  assert.throws(() => jumptask.handOverStartup(appUserModelId, { commandLine: 'app.exe', data: 'bytes' }), TypeError);
  assert.throws(() => jumptask.handOverStartup(appUserModelId, { commandLine: 'app.exe', workingDirectory: 5 }), TypeError);
});

test("an application's start the DLL cannot take is refused before any instance is looked for", () => {
  const refused = [
    [null, TypeError],
    [{}, TypeError],
    [{ appUserModelId, list: 'tasks' }, TypeError],
    [{ appUserModelId, list: { tasks: [{ title: 'A', taskNumber: 4294967296 }] } }, RangeError],
    [{ appUserModelId, data: 'bytes' }, TypeError],
    [{ appUserModelId, workingDirectory: 5 }, TypeError],
    [{ appUserModelId, waitMilliseconds: -1 }, RangeError],
    [{ appUserModelId, commandLine: 'app.exe', data: Buffer.alloc(65537) }, isJumpTaskError({ result: 'INVALID_ARGUMENT', step: 'checkArguments' })],
  ];
  for (const [index, [options, expected]] of refused.entries()) assert.throws(() => jumptask.startApplication(options), expected, `row ${index}`);
});

test('start-up tasks are read from command lines', () => {
  const lines = [
    ['app.exe --jump-task=5', { kind: 'task', taskNumber: 5 }],
    ['app.exe', { kind: 'none' }],
    ['app.exe --jump-task=4294967295', { kind: 'malformed', fault: 'outOfRange' }],
    ['app.exe --jump-task=1 --jump-task=2', { kind: 'malformed', fault: 'severalTasks' }],
    ['app.exe --jump-task=07', { kind: 'malformed', fault: 'valueForm' }],
    ['"C:\\A B\\app.exe" "--jump-task=9"', { kind: 'task', taskNumber: 9 }],
  ];
  for (const [line, expected] of lines) assert.deepEqual(jumptask.readStartupTask(line), expected, line);
});

// The README's program, as pasted: started by a click while the application was closed, it runs that
// task; each later start hands its task or its file over (the running one prints it) and ends, printing
// nothing.
test("the README's program runs a closed application's click, and takes later starts' tasks and files", async () => {
  const readme = fs.readFileSync(path.join(path.dirname(require.resolve('jumptask/package.json')), 'README.md'), 'utf8');
  const program = /```js\n([^`]*)```/.exec(readme)[1];
  assert.ok(program.split('\n').length - 1 <= 15, `the README's program has more than 15 lines:\n${program}`);
  const file = path.join(__dirname, 'readme_program.js');
  fs.writeFileSync(file, program);
  const start = (argument) => {
    const child = spawn(process.execPath, [file, argument], { stdio: ['ignore', 'pipe', 'inherit'] });
    const started = { child, output: '', ended: new Promise((resolve) => child.on('exit', resolve)) };
    child.stdout.on('data', (chunk) => (started.output += chunk));
    return started;
  };
  const printed = async (started, text) => {
    for (const limit = Date.now() + 30000; !started.output.includes(text) && Date.now() < limit; ) await delay(100);
    return started.output;
  };
  const instance = start('--jump-task=1');
  try {
    assert.equal(await printed(instance, '\n'), 'task 1\n', "the closed application's click");
    // Each later start, and what the instance prints for it after what it printed before.
    const laterStarts = [
      ['--jump-task=2', 'task 2\n'],
      ['C:\\notes\\notes 1.txt', 'open C:\\notes\\notes 1.txt\n'],
      ['--jump-task=0', 'task 0\n'],
    ];
    let expected = 'task 1\n';
    for (const [argument, line] of laterStarts) {
      const later = start(argument);
      const status = await Promise.race([later.ended, delay(60000).then(() => 'still running')]);
      if (status === 'still running') later.child.kill();
      assert.equal(status, 0, `the start with ${argument} was not handed over and did not end`);
      assert.equal(later.output, '', argument);
      expected += line;
      assert.equal(await printed(instance, expected), expected, argument);
    }
  } finally {
    instance.child.kill();
    await instance.ended;
  }
});

let secondStart;
test('a second start hands its task over to this running instance and is told to end', async () => {
  const child = spawn(process.execPath, [__filename, appUserModelId, '--hand-over', '--jump-task=5'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  const status = await new Promise((resolve) => child.on('exit', resolve));
  assert.equal(status, 0);
  const result = JSON.parse(output);
  assert.equal(result.action, 'handedOver');
  assert.equal(result.taskNumber, 5);
  assert.equal(result.otherProcess, process.pid);
  await received.until(4);
  assert.equal(received.tasks[3], 5);
  secondStart = result.second;
});

test('a start without a task is handed over to this queue receiver, whose secondStart event has it whole', async () => {
  const { action, secondStart: outcome, otherInstanceRunning, problem, taskNumber } = secondStart;
  assert.deepEqual({ action, outcome, otherInstanceRunning, problem, taskNumber }, { action: 'handedOver', outcome: 'handedOver', otherInstanceRunning: true, problem: null, taskNumber: undefined });
  // Accepted means queued: the event comes after the task the same child handed over first.
  await received.untilStarts(1);
  assert.equal(received.starts.length, 1);
  const [start] = received.starts;
  assert.deepEqual(start.arguments, ['app.exe', 'notes 1.txt']);
  assert.equal(start.workingDirectory, 'C:\\');
  assert.ok(Buffer.isBuffer(start.data));
  assert.deepEqual([...start.data], [0, 1, 255]);
  assert.deepEqual(start.after, [7, 0, 4294967294, 5], 'in order with the tasks');
  assert.deepEqual(received.tasks, [7, 0, 4294967294, 5], 'nothing of it came as a task');
});

test('the shell double gets every publication while it is open: read back, removed items, refused categories, failed steps, a click', async () => {
  const { TestShell } = require('jumptask/testing');
  const shell = new TestShell();
  try {
    assert.throws(() => new TestShell(), isJumpTaskError({ step: 'placeTestShell', hresult: 0x800700b7 }), 'one at a time');
    const list = {
      appUserModelId,
      categories: [{ title: 'Projects', items: [{ title: 'Project A', taskNumber: 11 }, { title: 'Project B', taskNumber: 12 }] }],
      tasks: [{ title: 'New window', taskNumber: 1 }],
    };
    shell.setSlots(1);
    assert.equal(jumptask.publishList(list, { window: receiver }).slots, 1);
    const committed = shell.committed(appUserModelId);
    assert.equal(committed.appUserModelId, appUserModelId);
    assert.deepEqual(
      committed.categories.map((category) => [category.kind, category.title, category.items.map((item) => [item.title, item.shown])]),
      [['custom', 'Projects', [['Project A', true], ['Project B', false]]], ['tasks', '', [['New window', true]]]],
    );
    const [task] = committed.categories[1].items;
    assert.equal(task.arguments, jumptask.formatArgument(1, receiver));
    assert.equal(task.path.toLowerCase(), jumptask.relayPath.toLowerCase());

    // The user removes Project A: the next publication leaves it out and says so.
    shell.setSlots(10);
    shell.remove(0, 0, appUserModelId);
    assert.deepEqual(jumptask.publishList(list, { window: receiver }).removed, [{ category: 0, item: 0 }]);
    assert.deepEqual(shell.committed().categories[0].items.map((item) => item.title), ['Project B']);
    // Recent items turned off: the custom category is left out, the Tasks published.
    shell.setRecentTracking(false);
    assert.deepEqual(jumptask.publishList(list, { window: receiver }).leftOut, [{ category: 0, reason: 'privacySettings', item: null }]);
    assert.deepEqual(shell.committed().categories.map((category) => category.kind), ['tasks']);
    shell.setRecentTracking(true);
    // A step made to fail, once: the list is abandoned, not half committed.
    shell.failAt('commitList', 0x80004005);
    assert.throws(() => jumptask.publishList(list, { window: receiver }), isJumpTaskError({ step: 'commitList', hresult: 0x80004005 }));
    assert.deepEqual(shell.activity(), { listsCreated: 4, listsBegun: 4, listsCommitted: 3, listsAborted: 1, listsDeleted: 0 });
    assert.throws(() => shell.failAt('noSuchStep', 0x80004005), TypeError);

    // The user clicks the task (the committed list is the one without Projects): the relay hands it to
    // this receiver for real.
    const before = received.tasks.length;
    const clicked = await shell.click(0, 0, { appUserModelId });
    assert.ok(clicked.process > 0 && clicked.exitCode === 0, JSON.stringify(clicked));
    await received.until(before + 1);
    assert.equal(received.tasks.at(-1), 1);
    await assert.rejects(shell.click(7, 0), isJumpTaskError({ step: 'findCommittedItem', hresult: 0x80070490 }));
    assert.throws(() => shell.remove(0, 0), isJumpTaskError({ step: 'findCommittedItem', hresult: 0x80070057 }), 'a task cannot be removed');
  } finally {
    shell.close();
  }
  shell.close();
  assert.throws(() => shell.committed(), /closed/);
  // Out of place: publications reach Wine's stub again.
  assert.throws(
    () => jumptask.publishList({ appUserModelId, tasks: [{ title: 'A', taskNumber: 1 }] }, { window: receiver }),
    isJumpTaskError({ step: 'setAppId' }),
  );
});

test('publications() waits already on the pool\'s threads keep the receiver until they end', async () => {
  // The receiver's own wait holds one of the pool's four threads; work of about a second holds the other
  // three, so that the waits below are still queued when closing ends the receiver's wait (a fixed
  // amount of work took 66 ms here, and the case then tested nothing).
  // What it tests holds only while that work outlasts the close: checked below, so that a machine fast
  // enough to finish it first fails here rather than pass without testing anything.
  assert.ok([undefined, '4'].includes(process.env.UV_THREADPOOL_SIZE), 'a pool of four threads');
  // The work is sized by this machine's own pace: a second of it, measured here.
  const { pbkdf2, pbkdf2Sync } = require('node:crypto');
  const measuredFrom = performance.now();
  pbkdf2Sync('x', 'y', 20000, 32, 'sha256');
  const iterations = Math.ceil((20000 * 1000) / Math.max(performance.now() - measuredFrom, 1));
  let firstBusyEnd = null;
  const busy = Array.from({ length: 3 }, () => new Promise((resolve) =>
    pbkdf2('x', 'y', iterations, 32, 'sha256', () => resolve((firstBusyEnd ??= performance.now())))));
  let settled = 0;
  const waits = Array.from({ length: 3 }, () =>
    receiver.publications(10000).then(
      (value) => (settled++, value),
      (error) => (settled++, error),
    ),
  );
  let settledAtClose = null;
  receiver.once('close', () => (settledAtClose = settled));
  const closedAt = performance.now();
  const closing = receiver.close();
  await Promise.all(busy);
  for (const outcome of await Promise.all(waits)) {
    assert.ok(outcome === null || (outcome instanceof jumptask.JumpTaskError && outcome.step === 'setAppId'), `a wait gave ${outcome}`);
  }
  await closing;
  assert.ok(firstBusyEnd - closedAt > 100, `the pool's threads were free ${Math.round(firstBusyEnd - closedAt)} ms after the close: more work, or this tests nothing`);
  assert.equal(settledAtClose, waits.length, 'the receiver was freed before every wait on it had ended');
});

test('closing ends the wait and frees the receiver, and keeps what it did when the application form fails', async () => {
  // No other instance takes the list, so closing publishes the application form: Wine's stub again.
  const failsAtSetAppId = isJumpTaskError({ step: 'setAppId', hresult: 0x80004001 });
  const first = await receiver.close();
  assert.equal(first.handOver, 'applicationFormFailed');
  failsAtSetAppId(first.problem);
  assert.equal(await receiver.close(), first, 'closing again gives the same');
  assert.throws(() => receiver.status(), /closed/);
  await assert.rejects(receiver.publications(), /closed/);
  startup.release();
});

(async () => {
  let failures = 0;
  for (const { name, run } of cases) {
    try {
      await run();
      console.log(`ok - ${name}`);
    } catch (error) {
      failures++;
      console.log(`not ok - ${name}\n  ${String(error.stack).replace(/\n/g, '\n  ')}`);
    }
  }
  console.log(`# ${process.arch}: ${cases.length - failures} of ${cases.length} passed`);
  process.exitCode = failures > 0 ? 1 : 0;
})();
