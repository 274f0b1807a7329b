// The package on Windows (x64 and ia32): jumptask-owner.dll of this process's architecture, from this
// package, through koffi's native module for this platform (an optional dependency, installed on
// Windows only). Every number (record layouts, enumerations, result codes, versions) comes from
// native.js, which the package's staging writes from the C interface's own header; the declarations
// below are checked against it when the module loads. index.js loads this file on Windows only.
'use strict';
const path = require('node:path');
const native = require('./native.js');

const architectures = { x64: 'win32-x64', ia32: 'win32-ia32' };
// Each named in full, so that a bundler sees both.
const koffi = process.arch === 'x64' ? require('@koromix/koffi-win32-x64') : require('@koromix/koffi-win32-ia32');

/** The folder of this package's files: the DLLs and the relay. */
const packageFolder = __dirname;
/** The 32-bit relay shipped in the package: the path a list's relay items start. */
const relayPath = path.join(packageFolder, 'jumptask-relay.exe');
/** The 32-bit opener shipped in the package: the program a file type registered through it starts. */
const openerPath = path.join(packageFolder, 'jumptask-opener.exe');
const dllPath = path.join(packageFolder, architectures[process.arch], 'jumptask-owner.dll');

// ---- Numbers, from the header's tables ------------------------------------------------------------

const resultCodes = Object.fromEntries(native.results.map((row) => [row.constant, row.value]));
const resultNames = new Map(native.results.map((row) => [row.value, row.constant]));
const tables = {};
for (const [table, rows] of Object.entries(native.enumerations)) {
  tables[table] = {
    byName: Object.fromEntries(rows.map((row) => [row.name, row.value])),
    byValue: new Map(rows.map((row) => [row.value, row.name])),
  };
}
const nameOf = (table, value) => tables[table].byValue.get(value) ?? value;
const valueOf = (table, name, what) => {
  const value = tables[table].byName[name];
  if (value === undefined) {
    throw new TypeError(`jumptask: ${what} must be one of ${Object.keys(tables[table].byName).join(', ')}, not ${name}`);
  }
  return value;
};
const versions = native.versions;
const pointerBits = process.arch === 'x64' ? 64n : 32n;
const sizeMaximum = (1n << pointerBits) - 1n;

// ---- Declarations ---------------------------------------------------------------------------------

const size = 'size_t';
const text = 'str16'; // const wchar_t*, 0-terminated UTF-16, from and to JS strings
const handle = 'void *';

const errorRecord = koffi.struct('jumptask_error', {
  version: 'uint32_t',
  result: 'int32_t',
  step: 'uint32_t',
  hresult: 'int32_t',
  category: size,
  item: size,
  path_length: size,
  path: koffi.array('char16_t', native.numbers.ERROR_PATH_CAPACITY, 'String'),
});
const itemRecord = koffi.struct('jumptask_item', {
  title: text,
  description: text,
  task_number: 'uint32_t',
  application_arguments: text,
  working_directory: text,
  icon_path: text,
  icon_index: 'int32_t',
  flags: 'uint32_t',
  file_path: text,
});
const categoryRecord = koffi.struct('jumptask_category', {
  title: text,
  items: koffi.pointer(itemRecord),
  item_count: size,
  known: 'uint32_t',
});
const listRecord = koffi.struct('jumptask_list', {
  version: 'uint32_t',
  tasks: koffi.pointer(itemRecord),
  task_count: size,
  categories: koffi.pointer(categoryRecord),
  category_count: size,
  app_user_model_id: text,
  relay_path: text,
  application_path: text,
});
const placeRecord = koffi.struct('jumptask_item_place', { category: size, item: size });
const leftOutRecord = koffi.struct('jumptask_left_out', { category: size, reason: 'uint32_t', item: size });
const publicationRecord = koffi.struct('jumptask_publication', {
  version: 'uint32_t',
  slots: 'uint32_t',
  removed: 'void *',
  removed_capacity: size,
  removed_count: size,
  left_out: 'void *',
  left_out_capacity: size,
  left_out_count: size,
});
const optionsRecord = koffi.struct('jumptask_receiver_options', {
  version: 'uint32_t',
  app_user_model_id: text,
  list: koffi.pointer(listRecord),
  delivery: 'uint32_t',
  task_callback: 'void *',
  publication_callback: 'void *',
  second_start_callback: 'void *',
  context: 'uintptr_t',
  queued: 'uint32_t',
  hand_over_milliseconds: 'uint32_t',
});
const statusRecord = koffi.struct('jumptask_status', {
  version: 'uint32_t',
  publication: 'void *', // jumptask_error*: room the caller gives
  waiting_tasks: 'uint32_t',
  oldest_wait_milliseconds: 'uint32_t',
});
const closeRecord = koffi.struct('jumptask_close_result', {
  version: 'uint32_t',
  hand_over: 'uint32_t',
  other_process: 'uint32_t',
  publication: 'void *',
});
const startupRecord = koffi.struct('jumptask_startup', {
  version: 'uint32_t',
  action: 'uint32_t',
  task_number: 'uint32_t',
  fault: 'uint32_t',
  other_instance_running: 'uint32_t',
  other_process: 'uint32_t',
  mark: 'void *',
  second_start_outcome: 'uint32_t',
});
const startupOptionsRecord = koffi.struct('jumptask_startup_options', {
  version: 'uint32_t',
  command_line: text,
  working_directory: text,
  data: 'void *',
  data_size: size,
  wait_milliseconds: 'uint32_t',
});
// The callback receiver's records: declared for the check, unused, since this package's receiver is
// the queue receiver (Node's main thread runs no message loop for a callback receiver).
const removedItemRecord = koffi.struct('jumptask_removed_item', {
  place: placeRecord,
  task_number: 'uint32_t',
  file_path: 'void *',
});
const publicationNoticeRecord = koffi.struct('jumptask_publication_notice', {
  version: 'uint32_t',
  form: 'uint32_t',
  error: 'void *', // const jumptask_error*
  slots: 'uint32_t',
  removed: 'void *',
  removed_count: size,
  left_out: 'void *',
  left_out_count: size,
  removed_since_last: 'void *',
  removed_since_last_count: size,
});
const secondStartRecord = koffi.struct('jumptask_second_start', {
  version: 'uint32_t',
  arguments: 'void *',
  argument_count: size,
  working_directory: 'void *',
  data: 'void *',
  data_size: size,
  process: 'uint32_t',
});
const fileTypeRecord = koffi.struct('jumptask_file_type', {
  version: 'uint32_t',
  extension: text,
  prog_id: text,
  type_name: text,
  app_user_model_id: text,
  application_path: text,
  flags: 'uint32_t',
  opener_path: text,
});
// The dry run's records: the texts point into the caller's room, and read back as strings.
const plannedLinkRecord = koffi.struct('jumptask_planned_link', {
  item: size,
  task_number: 'uint32_t',
  flags: 'uint32_t',
  title: text,
  path: text,
  arguments: text,
  working_directory: text,
  description: text,
  icon_path: text,
  icon_index: 'int32_t',
  file_path: text,
});
const plannedCategoryRecord = koffi.struct('jumptask_planned_category', {
  kind: 'uint32_t',
  category: size,
  title: text,
  first_link: size,
  link_count: size,
});
const planRecord = koffi.struct('jumptask_plan', {
  version: 'uint32_t',
  categories: 'void *',
  category_capacity: size,
  category_count: size,
  links: 'void *',
  link_capacity: size,
  link_count: size,
  texts: 'void *',
  text_capacity: size,
  text_length: size,
});
const fileTypeCheckRecord = koffi.struct('jumptask_file_type_check', {
  version: 'uint32_t',
  finding: 'uint32_t',
  found: 'uint32_t',
  prog_id: text,
  app_user_model_id: text,
  open_command: text,
  texts: 'void *',
  text_capacity: size,
  text_length: size,
});
// The shell double's records (testing.js): the DLL's, read until they are freed.
const committedItemRecord = koffi.struct('jumptask_committed_item', {
  title: text,
  path: text,
  arguments: text,
  working_directory: text,
  description: text,
  icon_path: text,
  icon_index: 'int32_t',
  flags: 'uint32_t',
  file_path: text,
});
const committedCategoryRecord = koffi.struct('jumptask_committed_category', {
  kind: 'uint32_t',
  title: text,
  items: 'void *',
  item_count: size,
});
const committedListRecord = koffi.struct('jumptask_committed_list', {
  version: 'uint32_t',
  app_user_model_id: text,
  categories: 'void *',
  category_count: size,
});
const shellActivityRecord = koffi.struct('jumptask_shell_activity', {
  lists_created: 'uint32_t',
  lists_begun: 'uint32_t',
  lists_committed: 'uint32_t',
  lists_aborted: 'uint32_t',
  lists_deleted: 'uint32_t',
});
const records = {
  jumptask_error: errorRecord,
  jumptask_item: itemRecord,
  jumptask_category: categoryRecord,
  jumptask_list: listRecord,
  jumptask_item_place: placeRecord,
  jumptask_left_out: leftOutRecord,
  jumptask_publication: publicationRecord,
  jumptask_receiver_options: optionsRecord,
  jumptask_status: statusRecord,
  jumptask_close_result: closeRecord,
  jumptask_startup: startupRecord,
  jumptask_startup_options: startupOptionsRecord,
  jumptask_removed_item: removedItemRecord,
  jumptask_publication_notice: publicationNoticeRecord,
  jumptask_second_start: secondStartRecord,
  jumptask_file_type: fileTypeRecord,
  jumptask_planned_link: plannedLinkRecord,
  jumptask_planned_category: plannedCategoryRecord,
  jumptask_plan: planRecord,
  jumptask_file_type_check: fileTypeCheckRecord,
  jumptask_committed_item: committedItemRecord,
  jumptask_committed_category: committedCategoryRecord,
  jumptask_committed_list: committedListRecord,
  jumptask_shell_activity: shellActivityRecord,
};

// The queue's record, declared when the DLL's interface has it.
let receivedRecord = null;
if (native.layouts.jumptask_received) {
  if (native.numbers.INFINITE === undefined) throw new Error('jumptask: native.js has no JUMPTASK_INFINITE');
  receivedRecord = koffi.struct('jumptask_received', {
    version: 'uint32_t',
    kind: 'uint32_t',
    task_number: 'uint32_t',
    second_start: 'void *', // const jumptask_second_start*
    publication: 'void *', // const jumptask_publication_notice*
  });
  records.jumptask_received = receivedRecord;
}

const errorOut = koffi.inout(koffi.pointer(errorRecord));
const sizeOut = koffi.out(koffi.pointer(size));
const uint32Out = koffi.out(koffi.pointer('uint32_t'));
// Every export: its return type and parameters, in the header's order.
const signatures = {
  jumptask_version: ['uint32_t', []],
  jumptask_result_name: ['const char *', ['int32_t']],
  jumptask_step_name: ['const char *', ['uint32_t']],
  jumptask_form_name: ['const char *', ['uint32_t']],
  jumptask_known_category_name: ['const char *', ['uint32_t']],
  jumptask_category_kind_name: ['const char *', ['uint32_t']],
  jumptask_left_out_reason_name: ['const char *', ['uint32_t']],
  jumptask_hand_over_name: ['const char *', ['uint32_t']],
  jumptask_received_kind_name: ['const char *', ['uint32_t']],
  jumptask_delivery_name: ['const char *', ['uint32_t']],
  jumptask_startup_task_kind_name: ['const char *', ['uint32_t']],
  jumptask_startup_task_fault_name: ['const char *', ['uint32_t']],
  jumptask_startup_action_name: ['const char *', ['uint32_t']],
  jumptask_second_start_outcome_name: ['const char *', ['uint32_t']],
  jumptask_error_message: ['int32_t', ['int32_t', 'void *', size, sizeOut, errorOut]],
  jumptask_error_init: ['int32_t', [koffi.out(koffi.pointer(errorRecord)), 'uint32_t']],
  // A window as the number it is: a string or an object given for one is refused, never passed as an address.
  jumptask_format_argument: ['int32_t', ['uint32_t', 'uintptr_t', 'void *', size, sizeOut, errorOut]],
  jumptask_format_startup_argument: ['int32_t', ['uint32_t', 'void *', size, sizeOut, errorOut]],
  jumptask_message: ['uint32_t', []],
  jumptask_read_task: ['int32_t', ['uint32_t', 'uintptr_t', 'intptr_t', uint32Out, errorOut]],
  jumptask_allow_messages: ['int32_t', [handle, errorOut]],
  jumptask_list_init: ['int32_t', [koffi.out(koffi.pointer(listRecord)), 'uint32_t']],
  jumptask_publication_init: ['int32_t', [koffi.out(koffi.pointer(publicationRecord)), 'uint32_t']],
  jumptask_publish_list: [
    'int32_t',
    [koffi.pointer(listRecord), 'uint32_t', 'uintptr_t', koffi.inout(koffi.pointer(publicationRecord)), errorOut],
  ],
  jumptask_delete_list: ['int32_t', [text, errorOut]],
  jumptask_plan_init: ['int32_t', [koffi.out(koffi.pointer(planRecord)), 'uint32_t']],
  jumptask_plan_list: ['int32_t', [koffi.pointer(listRecord), 'uint32_t', 'uintptr_t', koffi.inout(koffi.pointer(planRecord)), errorOut]],
  jumptask_receiver_options_init: ['int32_t', [koffi.out(koffi.pointer(optionsRecord)), 'uint32_t']],
  jumptask_receiver_create: ['int32_t', [koffi.pointer(optionsRecord), koffi.out(koffi.pointer(handle)), errorOut]],
  jumptask_receiver_window: ['uintptr_t', [handle]],
  jumptask_status_init: ['int32_t', [koffi.out(koffi.pointer(statusRecord)), 'uint32_t']],
  jumptask_receiver_status: ['int32_t', [handle, koffi.inout(koffi.pointer(statusRecord)), errorOut]],
  jumptask_receiver_last_publication: ['int32_t', [handle, koffi.inout(koffi.pointer(publicationRecord)), errorOut]],
  jumptask_close_result_init: ['int32_t', [koffi.out(koffi.pointer(closeRecord)), 'uint32_t']],
  jumptask_receiver_close: ['int32_t', [handle, koffi.inout(koffi.pointer(closeRecord)), errorOut]],
  jumptask_receiver_destroy: ['void', [handle]],
  jumptask_receiver_update: ['int32_t', [handle, koffi.pointer(listRecord), errorOut]],
  jumptask_receiver_wait_for_publications: ['int32_t', [handle, 'uint32_t', errorOut]],
  jumptask_run_message_loop: ['int32_t', []],
  jumptask_stop_message_loop: ['int32_t', ['uint32_t', 'int32_t', errorOut]],
  jumptask_read_startup_task: ['int32_t', [text, uint32Out, uint32Out, uint32Out, errorOut]],
  jumptask_startup_init: ['int32_t', [koffi.out(koffi.pointer(startupRecord)), 'uint32_t']],
  jumptask_hand_over_startup_task: ['int32_t', [text, text, 'uint32_t', koffi.inout(koffi.pointer(startupRecord)), errorOut]],
  jumptask_startup_options_init: ['int32_t', [koffi.out(koffi.pointer(startupOptionsRecord)), 'uint32_t']],
  jumptask_hand_over_startup: [
    'int32_t',
    [text, koffi.pointer(startupOptionsRecord), koffi.inout(koffi.pointer(startupRecord)), errorOut],
  ],
  jumptask_instance_release: ['void', [handle]],
  jumptask_start_application: [
    'int32_t',
    [
      koffi.pointer(optionsRecord),
      koffi.pointer(startupOptionsRecord),
      koffi.inout(koffi.pointer(startupRecord)),
      koffi.out(koffi.pointer(handle)),
      errorOut,
    ],
  ],
  jumptask_add_to_recent: ['int32_t', [text, text, errorOut]],
  jumptask_clear_recent: ['int32_t', [text, errorOut]],
  jumptask_file_type_init: ['int32_t', [koffi.out(koffi.pointer(fileTypeRecord)), 'uint32_t']],
  jumptask_register_file_type: ['int32_t', [koffi.pointer(fileTypeRecord), sizeOut, errorOut]],
  jumptask_unregister_file_type: ['int32_t', [koffi.pointer(fileTypeRecord), sizeOut, errorOut]],
  jumptask_file_type_check_init: ['int32_t', [koffi.out(koffi.pointer(fileTypeCheckRecord)), 'uint32_t']],
  jumptask_check_file_type: ['int32_t', [text, text, text, koffi.inout(koffi.pointer(fileTypeCheckRecord)), errorOut]],
  // The shell double (testing.js).
  jumptask_test_shell_create: ['int32_t', [koffi.out(koffi.pointer(handle)), errorOut]],
  jumptask_test_shell_destroy: ['void', [handle]],
  jumptask_test_shell_set_slots: ['int32_t', [handle, 'uint32_t', errorOut]],
  jumptask_test_shell_set_recent_tracking: ['int32_t', [handle, 'uint32_t', errorOut]],
  jumptask_test_shell_fail_at: ['int32_t', [handle, 'uint32_t', 'int32_t', 'uint32_t', errorOut]],
  jumptask_test_shell_read: ['int32_t', [handle, text, koffi.out(koffi.pointer(handle)), errorOut]],
  jumptask_committed_list_free: ['void', [handle]],
  jumptask_test_shell_activity: ['int32_t', [handle, koffi.out(koffi.pointer(shellActivityRecord)), errorOut]],
  jumptask_test_shell_remove: ['int32_t', [handle, text, size, size, errorOut]],
  jumptask_test_shell_click: ['int32_t', [handle, text, size, size, 'uint32_t', uint32Out, uint32Out, errorOut]],
};
if (receivedRecord) {
  signatures.jumptask_received_init = ['int32_t', [koffi.out(koffi.pointer(receivedRecord)), 'uint32_t']];
  signatures.jumptask_receiver_wait = [
    'int32_t',
    [handle, 'uint32_t', koffi.inout(koffi.pointer(receivedRecord)), errorOut],
  ];
  signatures.jumptask_receiver_take = ['int32_t', [handle, koffi.inout(koffi.pointer(receivedRecord)), errorOut]];
  signatures.jumptask_receiver_event = [handle, [handle]];
}

// The declarations against the header's numbers: a record whose size or a field whose offset differs
// on this architecture, an export without a declaration or one whose x86 arguments take other bytes
// than the DLL's, stops the module here rather than corrupting memory later.
function checkDeclarations() {
  const problems = [];
  for (const [name, layout] of Object.entries(native.layouts)) {
    const record = records[name];
    if (!record) {
      problems.push(`no declaration of the record ${name}`);
      continue;
    }
    if (koffi.sizeof(record) !== layout.size[process.arch]) {
      problems.push(`${name}: ${koffi.sizeof(record)} bytes, the header says ${layout.size[process.arch]}`);
    }
    for (const [field, offset] of Object.entries(layout.fields)) {
      let actual;
      try {
        actual = koffi.offsetof(record, field);
      } catch {
        actual = 'none';
      }
      if (actual !== offset[process.arch]) {
        problems.push(`${name}.${field}: at ${actual}, the header says ${offset[process.arch]}`);
      }
    }
  }
  const stackBytes = (type) => Math.max(4, Math.ceil(koffi.sizeof(type) / 4) * 4);
  for (const [name, bytes] of Object.entries(native.exports)) {
    const signature = signatures[name];
    if (!signature) {
      problems.push(`no declaration of the export ${name}`);
      continue;
    }
    if (process.arch === 'ia32') {
      const declared = signature[1].reduce((total, type) => total + stackBytes(type), 0);
      if (declared !== bytes) problems.push(`${name}: its parameters take ${declared} bytes, the DLL's ${bytes}`);
    }
  }
  for (const name of Object.keys(signatures)) {
    if (native.exports[name] === undefined) problems.push(`${name} is declared but not exported`);
  }
  return problems;
}
const declarationProblems = checkDeclarations();
if (declarationProblems.length > 0) {
  throw new Error(`jumptask: the declarations disagree with the C interface:\n  ${declarationProblems.join('\n  ')}`);
}

const library = koffi.load(dllPath);
const call = {};
for (const [name, [result, parameters]] of Object.entries(signatures)) {
  call[name] = library.func('__stdcall', name, result, parameters);
}
if (call.jumptask_version() !== native.interfaceVersion) {
  throw new Error(`jumptask: ${dllPath} has interface version ${call.jumptask_version()}, this package ${native.interfaceVersion}`);
}

// ---- Errors ---------------------------------------------------------------------------------------

// A size_t place of an error or a publication: a number, 'tasks' for the Tasks, null for none.
function place(value) {
  const number = BigInt(value);
  if (number === sizeMaximum) return null;
  if (number === sizeMaximum - 1n) return 'tasks';
  return Number(number);
}

/** What a call of the DLL refused or a step that failed, with the DLL's error record. */
class JumpTaskError extends Error {
  constructor(record) {
    const result = resultNames.get(record.result) ?? String(record.result);
    const step = nameOf('STEPS', record.step);
    const stepText = call.jumptask_step_name(record.step);
    const hresult = record.hresult >>> 0;
    const hex = `0x${hresult.toString(16).padStart(8, '0').toUpperCase()}`;
    const pathText = record.path_length > 0 ? String(record.path).slice(0, Number(record.path_length)) : '';
    const failed = record.result === resultCodes.FAILED || record.result === resultCodes.OUT_OF_MEMORY;
    let message = failed
      ? `${stepText || step} failed with HRESULT ${hex}`
      : `${call.jumptask_result_name(record.result)} (${result}), at ${stepText || step}, HRESULT ${hex}`;
    const systemText = systemMessage(record.hresult);
    if (systemText) message += `: ${systemText}`;
    if (pathText) message += ` [${pathText}]`;
    super(message);
    this.name = 'JumpTaskError';
    /** The result code's name: 'FAILED', 'INVALID_ARGUMENT', ... */
    this.result = result;
    /** The step's name, as in enumerations.h: 'setAppId', 'checkRelayPath', ... */
    this.step = step;
    /** The step's text for a log: 'SetAppID', "the relay's path", ... */
    this.stepText = stepText;
    /** The HRESULT as an unsigned 32-bit number: compare with 0x80004001. */
    this.hresult = hresult;
    /** The place in the list the step concerns: a category's index or 'tasks', and the item's index. */
    this.category = place(record.category);
    this.itemIndex = place(record.item);
    /** The path the check looked at, or ''. */
    this.path = pathText;
  }
}

function systemMessage(hresult) {
  const buffer = Buffer.alloc(1024);
  const length = [0];
  const result = call.jumptask_error_message(hresult, buffer, 512, length, null);
  return result === resultCodes.OK ? buffer.toString('utf16le', 0, Number(length[0]) * 2) : '';
}

const newError = () => ({ version: versions.ERROR });
function check(result, error) {
  if (result !== resultCodes.OK) throw new JumpTaskError(error);
}

// ---- Arguments ------------------------------------------------------------------------------------

const noTask = 4294967295;
// A task number as the DLL takes it: a whole number that fits 32 bits unsigned (the DLL itself refuses
// 4294967295, its "no task"). Anything else would be cut or wrapped by the conversion.
function taskNumberOf(value, what = 'a task number') {
  if (!Number.isInteger(value) || value < 0 || value > noTask) {
    throw new RangeError(`jumptask: ${what} must be a whole number from 0 to 4294967294, not ${value}`);
  }
  return value;
}
function textOf(value, what, optional = true) {
  if (value === undefined || value === null) {
    if (optional) return null;
    throw new TypeError(`jumptask: ${what} is required`);
  }
  if (typeof value !== 'string') throw new TypeError(`jumptask: ${what} must be a string`);
  if (value.includes('\0')) throw new TypeError(`jumptask: ${what} must not hold a U+0000`);
  return value;
}
function millisecondsOf(value, what) {
  if (value === undefined) return 0;
  if (!Number.isInteger(value) || value < 0 || value > 0xffffffff) {
    throw new RangeError(`jumptask: ${what} must be a whole number of milliseconds`);
  }
  return value;
}

function itemOf(item, where) {
  if (item === null || typeof item !== 'object') throw new TypeError(`jumptask: ${where} must be an object`);
  let flags = 0;
  if (item.alwaysStartsApplication) flags |= native.numbers.ITEM_ALWAYS_STARTS_APPLICATION;
  if (item.separator) flags |= native.numbers.ITEM_SEPARATOR;
  return {
    title: textOf(item.title, `${where}.title`),
    description: textOf(item.description, `${where}.description`),
    task_number: item.separator && item.taskNumber === undefined ? 0 : taskNumberOf(item.taskNumber, `${where}.taskNumber`),
    application_arguments: textOf(item.applicationArguments, `${where}.applicationArguments`),
    working_directory: textOf(item.workingDirectory, `${where}.workingDirectory`),
    icon_path: textOf(item.iconPath, `${where}.iconPath`),
    icon_index: item.iconIndex === undefined ? 0 : item.iconIndex | 0,
    flags,
    file_path: textOf(item.filePath, `${where}.filePath`),
  };
}

// The list as the DLL's record: the arrays are JS arrays, which koffi lays out for the call's length.
function listOf(list) {
  if (list === null || typeof list !== 'object') throw new TypeError('jumptask: a list must be an object');
  const tasks = (list.tasks ?? []).map((item, index) => itemOf(item, `tasks[${index}]`));
  const categories = (list.categories ?? []).map((category, index) => {
    const where = `categories[${index}]`;
    const items = (category.items ?? []).map((item, itemIndex) => itemOf(item, `${where}.items[${itemIndex}]`));
    return {
      title: textOf(category.title, `${where}.title`),
      items: items.length > 0 ? items : null,
      item_count: items.length,
      known: valueOf('KNOWN_CATEGORIES', category.known ?? 'none', `${where}.known`),
    };
  });
  return {
    version: versions.LIST,
    tasks: tasks.length > 0 ? tasks : null,
    task_count: tasks.length,
    categories: categories.length > 0 ? categories : null,
    category_count: categories.length,
    app_user_model_id: textOf(list.appUserModelId, 'appUserModelId'),
    relay_path: textOf(list.relayPath ?? relayPath, 'relayPath'),
    application_path: textOf(list.applicationPath, 'applicationPath'),
  };
}

// Room for the removed places and left-out categories a publication reports.
const placesRoom = 64;
function newPublication() {
  return {
    record: {
      version: versions.PUBLICATION,
      removed: koffi.alloc(placeRecord, placesRoom),
      removed_capacity: placesRoom,
      left_out: koffi.alloc(leftOutRecord, placesRoom),
      left_out_capacity: placesRoom,
    },
  };
}
function publicationOf({ record }) {
  const removedCount = Math.min(Number(record.removed_count ?? 0), placesRoom);
  const leftOutCount = Math.min(Number(record.left_out_count ?? 0), placesRoom);
  const removed = removedCount > 0 ? koffi.decode(record.removed, placeRecord, removedCount) : [];
  const leftOut = leftOutCount > 0 ? koffi.decode(record.left_out, leftOutRecord, leftOutCount) : [];
  return {
    slots: record.slots,
    removed: removed.map((entry) => ({ category: place(entry.category), item: place(entry.item) })),
    leftOut: leftOut.map((entry) => ({
      category: place(entry.category),
      reason: nameOf('LEFT_OUT_REASONS', entry.reason),
      item: place(entry.item),
    })),
  };
}

// ---- The calls ------------------------------------------------------------------------------------

function textCall(name, ...before) {
  const buffer = Buffer.alloc(64 * 2);
  const length = [0];
  const error = newError();
  check(call[name](...before, buffer, 64, length, error), error);
  return buffer.toString('utf16le', 0, Number(length[0]) * 2);
}

/** The argument that makes the relay deliver `taskNumber` to `window`: "-JMPTASK:<task>$<window>". */
function formatArgument(taskNumber, window) {
  return textCall('jumptask_format_argument', taskNumberOf(taskNumber), windowOf(window));
}

/** The argument an item of the application form starts the application with: "--jump-task=<task>". */
function formatStartupArgument(taskNumber) {
  return textCall('jumptask_format_startup_argument', taskNumberOf(taskNumber));
}

// A window as the DLL takes it: a receiver's, or a handle's value as a whole number (a Number or a
// BigInt, as Electron's getNativeWindowHandle() read with readUInt32LE or readBigUInt64LE gives it).
// Anything else is refused: koffi would pass a string's or an object's address as the window.
let receiverClass = null;
function windowOf(window) {
  if (receiverClass && window instanceof receiverClass) return window.window;
  const fits = (value) => value > 0n && value <= sizeMaximum;
  if (typeof window === 'bigint' && fits(window)) return window;
  if (typeof window === 'number' && Number.isSafeInteger(window) && fits(BigInt(window))) return window;
  throw new TypeError(`jumptask: a window must be a receiver or a handle's value (a whole number above 0), not ${typeof window === 'string' ? JSON.stringify(window) : String(window)}`);
}

/**
 * Publishes `list` in one go. options.form: 'relay' (the default: the items start the relay for
 * options.window, a receiver or its window) or 'application'. Gives what the publication did; throws a
 * JumpTaskError naming the step that failed.
 */
function publishList(list, options = {}) {
  const form = valueOf('FORMS', options.form ?? 'relay', 'options.form');
  const window = form === tables.FORMS.byName.relay ? windowOf(options.window) : 0;
  const publication = newPublication();
  const error = newError();
  check(call.jumptask_publish_list(listOf(list), form, window, publication.record, error), error);
  return publicationOf(publication);
}

// Room for a plan: a category for each described one and the Tasks, a link for each item, and texts
// of a typical size; asked again with the room the DLL said the whole plan takes when it did not fit.
function planRoom(categories, links, texts) {
  return {
    version: versions.PLAN,
    categories: categories > 0 ? koffi.alloc(plannedCategoryRecord, categories) : null,
    category_capacity: categories,
    links: links > 0 ? koffi.alloc(plannedLinkRecord, links) : null,
    link_capacity: links,
    texts: texts > 0 ? koffi.alloc('char16_t', texts) : null,
    text_capacity: texts,
  };
}

/**
 * The dry run: what publishing `list` would hand the shell (options as for publishList), every check
 * made and no shell object touched. Gives its categories in the order the shell gets them, each with
 * its links; throws the JumpTaskError publishing would throw for the list.
 */
function planList(list, options = {}) {
  const form = valueOf('FORMS', options.form ?? 'relay', 'options.form');
  const window = form === tables.FORMS.byName.relay ? windowOf(options.window) : 0;
  const record = listOf(list);
  const items = record.task_count + (list.categories ?? []).reduce((total, category) => total + (category.items ?? []).length, 0);
  let plan = planRoom(record.category_count + 1, items, 4096);
  for (;;) {
    const error = newError();
    check(call.jumptask_plan_list(record, form, window, plan, error), error);
    const counts = [Number(plan.category_count), Number(plan.link_count), Number(plan.text_length)];
    if (counts[0] <= plan.category_capacity && counts[1] <= plan.link_capacity && counts[2] <= plan.text_capacity) break;
    plan = planRoom(...counts);
  }
  const links = Number(plan.link_count) > 0 ? koffi.decode(plan.links, plannedLinkRecord, Number(plan.link_count)) : [];
  const categories = Number(plan.category_count) > 0 ? koffi.decode(plan.categories, plannedCategoryRecord, Number(plan.category_count)) : [];
  return categories.map((category) => {
    const first = Number(category.first_link);
    return {
      kind: nameOf('CATEGORY_KINDS', category.kind),
      category: place(category.category),
      title: category.title,
      links: links.slice(first, first + Number(category.link_count)).map((link) => ({
        item: Number(link.item),
        taskNumber: link.task_number,
        separator: (link.flags & native.numbers.PLANNED_SEPARATOR) !== 0,
        title: link.title,
        path: link.path,
        arguments: link.arguments,
        workingDirectory: link.working_directory,
        description: link.description,
        iconPath: link.icon_path,
        iconIndex: link.icon_index,
        filePath: link.file_path,
      })),
    };
  });
}

/** Removes the Jump List of `appUserModelId` (default: the process's own). */
function deleteList(appUserModelId) {
  const error = newError();
  check(call.jumptask_delete_list(textOf(appUserModelId, 'appUserModelId'), error), error);
}

/** The task of `commandLine` (default: the process's own) in the application form's "--jump-task=N". */
function readStartupTask(commandLine) {
  const kind = [0];
  const taskNumber = [0];
  const fault = [0];
  const error = newError();
  check(call.jumptask_read_startup_task(textOf(commandLine, 'commandLine'), kind, taskNumber, fault, error), error);
  const result = { kind: nameOf('STARTUP_TASK_KINDS', kind[0]) };
  if (result.kind === 'task') result.taskNumber = taskNumber[0];
  if (result.kind === 'malformed') result.fault = nameOf('STARTUP_TASK_FAULTS', fault[0]);
  return result;
}

/**
 * The one call at the very start of the application: reads the start's task, marks this instance and
 * hands the task to a running instance of the same executable. action: 'run', 'runTask', 'handedOver'
 * (end this process), 'malformedTask'. What went wrong on the way is `problem` (a JumpTaskError, else
 * null): the action still says what to do. Keep the result for the life of the process: it holds this
 * instance's mark (release() gives it up).
 */
function handOverStartupTask(appUserModelId, options = {}) {
  const startup = { version: versions.STARTUP };
  const error = newError();
  check(
    call.jumptask_hand_over_startup_task(
      textOf(appUserModelId, 'appUserModelId', false),
      textOf(options.commandLine, 'options.commandLine'),
      millisecondsOf(options.waitMilliseconds, 'options.waitMilliseconds'),
      startup,
      error,
    ),
    error,
  );
  let mark = startup.mark;
  const result = {
    action: nameOf('STARTUP_ACTIONS', startup.action),
    otherInstanceRunning: startup.other_instance_running !== 0,
    problem: problemOf(error),
    release() {
      if (mark) call.jumptask_instance_release(mark);
      mark = null;
    },
  };
  if (result.action === 'runTask' || result.action === 'handedOver') result.taskNumber = startup.task_number;
  if (result.action === 'handedOver') result.otherProcess = startup.other_process;
  if (result.action === 'malformedTask') result.fault = nameOf('STARTUP_TASK_FAULTS', startup.fault);
  return result;
}

// What went wrong on the way of a start the DLL decided on: its error record names a step (a refused ID,
// a mark it could not make) while the action still says what to do.
function problemOf(error) {
  return error.step === tables.STEPS.byName.none ? null : new JumpTaskError({ ...error, result: resultCodes.FAILED });
}

function bytesOf(value, what) {
  if (value === undefined || value === null) return null;
  if (!(value instanceof Uint8Array)) throw new TypeError(`jumptask: ${what} must be a Buffer or a Uint8Array`);
  return value;
}

/**
 * The one call at the very start of a single-instance application: a start with a task does what
 * handOverStartupTask does; any other hands the running instance its whole command line, working
 * directory and options.data (a Buffer, at most 65536 bytes). action 'handedOver' (end this process) or
 * 'run'; secondStart says why: 'notTried', 'handedOver', 'noneRunning', 'closing', 'declined',
 * 'notAnswering'. What went wrong on the way is `problem` (a JumpTaskError, else null): the action
 * still says what to do. Keep the result for the life of the process (release() gives up the mark).
 */
function handOverStartup(appUserModelId, options = {}) {
  const record = startupOptionsOf(options);
  const startup = { version: versions.STARTUP };
  const error = newError();
  check(call.jumptask_hand_over_startup(textOf(appUserModelId, 'appUserModelId', false), record, startup, error), error);
  let mark = startup.mark;
  return {
    ...secondStartupOf(startup),
    problem: problemOf(error),
    release() {
      if (mark) call.jumptask_instance_release(mark);
      mark = null;
    },
  };
}

// The options of a whole start handed over: { commandLine, workingDirectory, data, waitMilliseconds }.
function startupOptionsOf(options) {
  const data = bytesOf(options.data, 'options.data');
  return {
    version: versions.STARTUP_OPTIONS,
    command_line: textOf(options.commandLine, 'options.commandLine'),
    working_directory: textOf(options.workingDirectory, 'options.workingDirectory'),
    data: data && data.length > 0 ? data : null,
    data_size: data ? data.length : 0,
    wait_milliseconds: millisecondsOf(options.waitMilliseconds, 'options.waitMilliseconds'),
  };
}

// How a whole start went, read from the DLL's start-up record.
function secondStartupOf(startup) {
  const result = {
    action: nameOf('STARTUP_ACTIONS', startup.action),
    secondStart: nameOf('SECOND_STARTS', startup.second_start_outcome),
    otherInstanceRunning: startup.other_instance_running !== 0,
  };
  // A task start's number only: a whole start handed over carried none (its taskNumber would read 0).
  const carriedTask = result.action === 'runTask' || (result.action === 'handedOver' && result.secondStart === 'notTried');
  if (carriedTask) result.taskNumber = startup.task_number;
  if (result.action === 'handedOver') result.otherProcess = startup.other_process;
  if (result.action === 'malformedTask') result.fault = nameOf('STARTUP_TASK_FAULTS', startup.fault);
  return result;
}

// ---- Files: the shell's Recent, file types ---------------------------------------------------------

/** Records the existing file `filePath` as opened by the application `appUserModelId` (default the process's own). */
function addToRecent(filePath, appUserModelId) {
  const error = newError();
  check(call.jumptask_add_to_recent(textOf(filePath, 'filePath', false), textOf(appUserModelId, 'appUserModelId'), error), error);
}

/** Removes the application's own entries from its Recent and Frequent categories. */
function clearRecent(appUserModelId) {
  const error = newError();
  check(call.jumptask_clear_recent(textOf(appUserModelId, 'appUserModelId'), error), error);
}

function fileTypeOf(fileType) {
  if (fileType === null || typeof fileType !== 'object') throw new TypeError('jumptask: a file type must be an object');
  return {
    version: versions.FILE_TYPE,
    extension: textOf(fileType.extension, 'extension', false),
    prog_id: textOf(fileType.progId, 'progId', false),
    type_name: textOf(fileType.typeName, 'typeName', false),
    app_user_model_id: textOf(fileType.appUserModelId, 'appUserModelId'),
    application_path: textOf(fileType.applicationPath, 'applicationPath'),
    flags: (fileType.takeOver ? native.numbers.FILE_TYPE_TAKE_OVER : 0) |
      (fileType.throughOpener ? native.numbers.FILE_TYPE_THROUGH_OPENER : 0),
    // The package's own opener unless another is named: it is not beside a Node application's executable.
    opener_path: fileType.throughOpener ? textOf(fileType.openerPath ?? openerPath, 'openerPath') : null,
  };
}

/**
 * Registers a file type for the current user ({ extension, progId, typeName, appUserModelId,
 * applicationPath, takeOver, throughOpener, openerPath }): gives the number of values written, 0 when
 * all was as it should be. Throws at 'foreignFileType' for an extension another ProgID holds (unless
 * takeOver). throughOpener: its files open through the opener (openerPath, default the package's own),
 * which hands a file opened while the application runs to its 'secondStart'.
 */
function registerFileType(fileType) {
  const changed = [0];
  const error = newError();
  check(call.jumptask_register_file_type(fileTypeOf(fileType), changed, error), error);
  return Number(changed[0]);
}

/** Removes exactly what registering `fileType` writes: gives the number of values removed. */
function unregisterFileType(fileType) {
  const changed = [0];
  const error = newError();
  check(call.jumptask_unregister_file_type(fileTypeOf(fileType), changed, error), error);
  return Number(changed[0]);
}

/**
 * What the registration of `extension` lacks for the application `appUserModelId` whose executable
 * is `applicationPath` (optional: not compared), read now as the shell reads it, the user's classes
 * over the machine's: { finding, canShow, progId, progIdRegistered, appUserModelId, openCommand }, each
 * text null where the registry has none. finding: 'complete' (canShow), or the first piece missing.
 */
function checkFileType({ extension, appUserModelId, applicationPath } = {}) {
  const given = [
    textOf(extension, 'extension', false),
    textOf(appUserModelId, 'appUserModelId', false),
    textOf(applicationPath, 'applicationPath'),
  ];
  let room = 1024;
  for (;;) {
    const record = { version: versions.FILE_TYPE_CHECK, texts: koffi.alloc('char16_t', room), text_capacity: room };
    const error = newError();
    check(call.jumptask_check_file_type(...given, record, error), error);
    if (Number(record.text_length) > room) {
      room = Number(record.text_length);
      continue;
    }
    const found = (flag, value) => ((record.found & native.numbers[flag]) !== 0 ? value : null);
    const finding = nameOf('FILE_TYPE_FINDINGS', record.finding);
    return {
      finding,
      canShow: finding === 'complete',
      progId: found('FOUND_PROG_ID', record.prog_id),
      progIdRegistered: (record.found & native.numbers.FOUND_PROG_ID_KEY) !== 0,
      appUserModelId: found('FOUND_APP_USER_MODEL_ID', record.app_user_model_id),
      openCommand: found('FOUND_OPEN_COMMAND', record.open_command),
    };
  }
}

const constants = Object.freeze({
  longestText: native.numbers.LONGEST_TEXT,
  noTask,
  steps: Object.freeze({ ...tables.STEPS.byName }),
  results: Object.freeze({ ...resultCodes }),
});

// The receiver (receiver.js) and the shell double (testing.js) live on these.
const internals = {
  koffi, call, native, tables, nameOf, valueOf, place, versions, resultCodes, records, receivedRecord, errorRecord,
  text, size,
  newError, check, JumpTaskError, textOf, millisecondsOf, listOf, relayPath, dllPath,
  startupOptionsOf, secondStartupOf, problemOf,
  setReceiverClass(value) {
    receiverClass = value;
  },
};

module.exports = {
  internals,
  publishList,
  planList,
  deleteList,
  readStartupTask,
  handOverStartupTask,
  handOverStartup,
  formatArgument,
  formatStartupArgument,
  addToRecent,
  clearRecent,
  registerFileType,
  unregisterFileType,
  checkFileType,
  JumpTaskError,
  relayPath,
  openerPath,
  dllPath,
  constants,
};
