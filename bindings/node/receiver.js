// The receiver, on Windows: the queue receiver of jumptask-owner.dll, its waits on worker threads of
// Node's pool. One file of its own, on the internals of windows.js.
'use strict';
const { EventEmitter } = require('node:events');
const { internals } = require('./windows.js');

const { koffi, call, native, tables, nameOf, versions, resultCodes, receivedRecord, errorRecord, text, size } = internals;
const { newError, check, JumpTaskError, textOf, millisecondsOf, listOf, startupOptionsOf, secondStartupOf } = internals;

// A second start the queue gave, copied out of the DLL's record: its arguments (argument 0 the program),
// working directory and bytes. Read through a record of the same layout whose texts are strings.
const secondStartTexts = koffi.struct('jumptask_second_start_texts', {
  version: 'uint32_t',
  arguments: 'void *',
  argument_count: size,
  working_directory: text,
  data: 'void *',
  data_size: size,
  process: 'uint32_t',
});
function secondStartOf(pointer) {
  const start = koffi.decode(pointer, secondStartTexts);
  const count = Number(start.argument_count);
  const bytes = Number(start.data_size);
  return {
    arguments: count > 0 ? koffi.decode(start.arguments, text, count) : [],
    workingDirectory: start.working_directory ?? '',
    data: bytes > 0 ? Buffer.from(koffi.decode(start.data, koffi.array('uint8_t', bytes))) : Buffer.alloc(0),
  };
}

// The wait on the worker thread has no time limit: closing the receiver wakes it.
const waitMilliseconds = native.numbers.INFINITE;

// options.list: absent, or a list object; a number, a boolean, a string or an array is a mistake that a
// spread would turn into an empty list, published over the application's own.
function optionalListOf(list, appUserModelId) {
  if (list === undefined || list === null) return null;
  if (typeof list !== 'object' || Array.isArray(list)) {
    throw new TypeError(`jumptask: options.list must be a list object ({ tasks, categories }), not ${JSON.stringify(list)}`);
  }
  return listOf({ ...list, appUserModelId });
}

// The DLL's receiver options of { appUserModelId, list, handOverMilliseconds }.
function receiverOptionsOf(options) {
  if (!receivedRecord) throw new Error(`jumptask: ${internals.dllPath} has no task queue (jumptask_receiver_wait)`);
  if (options === null || typeof options !== 'object') throw new TypeError('jumptask: options must be an object');
  const appUserModelId = textOf(options.appUserModelId, 'options.appUserModelId', false);
  return {
    version: versions.RECEIVER_OPTIONS,
    app_user_model_id: appUserModelId,
    list: optionalListOf(options.list, appUserModelId),
    // A queue receiver: the DLL's thread receives, the pool's threads wait; second starts come with
    // the tasks.
    delivery: tables.DELIVERIES.byName.queue,
    task_callback: null,
    publication_callback: null,
    second_start_callback: null,
    context: 0,
    queued: native.numbers.QUEUE_SECOND_STARTS,
    hand_over_milliseconds: millisecondsOf(options.handOverMilliseconds, 'options.handOverMilliseconds'),
  };
}

// The key under which startApplication gives the constructor the receiver the DLL made: a symbol of
// this file's, so that no caller hands the constructor an address of its own.
const startedHandle = Symbol('started receiver');

/**
 * Receives the relay's tasks for this process (one receiver per process). Its waits run on a worker
 * thread of Node's pool, so the event loop goes on; each task is emitted as 'task' (taskNumber) on the
 * main thread, in arrival order. A wait that fails is emitted as 'error' (a JumpTaskError); 'close'
 * once the receiver is closed and freed.
 */
class Receiver extends EventEmitter {
  #handle;
  #appUserModelId;
  #closing = null;
  #finished = null;
  // The DLL calls on the pool's threads besides the wait (publications()): the receiver is freed only
  // once none runs, or a worker thread would be handed a freed receiver.
  #running = 0;
  #waitEnded = false;

  constructor(options, started = undefined) {
    super();
    const record = receiverOptionsOf(options);
    let handle = started?.[startedHandle];
    if (!handle) {
      const receiver = [null];
      const error = newError();
      check(call.jumptask_receiver_create(record, receiver, error), error);
      handle = receiver[0];
    }
    this.#handle = handle;
    this.#appUserModelId = record.app_user_model_id;
    /** The window the list's relay items name (its handle's value: give it to formatArgument or publishList). */
    this.window = call.jumptask_receiver_window(this.#handle);
    if (typeof options.onTask === 'function') this.on('task', options.onTask);
    if (typeof options.onSecondStart === 'function') this.on('secondStart', options.onSecondStart);
    this.#finished = new Promise((resolve) => {
      this.once('finished', resolve);
    });
    this.#wait();
  }

  // Waits until closing has ended the wait and every item was taken: the DLL gives those, then CLOSED.
  #wait() {
    const received = { version: versions.RECEIVED };
    const error = newError();
    call.jumptask_receiver_wait.async(this.#handle, waitMilliseconds, received, error, (failure, result) => {
      if (failure) {
        this.emit('error', failure);
        return this.#finish();
      }
      if (result === resultCodes.CLOSED) return this.#finish();
      if (result === resultCodes.OK) {
        // The next wait first, so that a listener that throws loses no later task.
        setImmediate(() => this.#wait());
        // A second start's record is the DLL's until the next wait: read whole before it (above, the
        // next wait is only scheduled). A kind a later DLL adds is neither: skipped.
        if (received.kind === tables.RECEIVED_KINDS.byName.task) this.emit('task', received.task_number, 'task');
        else if (received.kind === tables.RECEIVED_KINDS.byName.secondStart && received.second_start) {
          this.emit('secondStart', secondStartOf(received.second_start));
        }
        return undefined;
      }
      if (result === resultCodes.NONE_WAITING) return this.#wait();
      // A wait the DLL refused would be refused again: the receiver ends.
      const reported = new JumpTaskError(error);
      this.#finish();
      if (this.listenerCount('error') > 0) this.emit('error', reported);
      return undefined;
    });
    return undefined;
  }

  // The wait has ended: the receiver is freed once no other call of it runs on the pool.
  #finish() {
    this.#waitEnded = true;
    if (this.#running > 0 || !this.#handle) return;
    call.jumptask_receiver_destroy(this.#handle);
    this.#handle = null;
    this.emit('finished');
    this.emit('close');
  }

  /**
   * How the receiver is doing: throws a JumpTaskError for a lost window or a stalled application; a
   * list that could not be published is lastPublication (the DLL's status fails with it too, when
   * nothing else is wrong).
   */
  status() {
    if (!this.#handle) throw new Error('jumptask: the receiver is closed and freed');
    const room = koffi.alloc(errorRecord, 1); // the last publication's error record, which the DLL writes
    let publication;
    let status;
    let result;
    const error = newError();
    try {
      koffi.encode(room, errorRecord, newError());
      status = { version: versions.STATUS, publication: room };
      result = call.jumptask_receiver_status(this.#handle, status, error);
      publication = koffi.decode(room, errorRecord);
    } finally {
      koffi.free(room);
    }
    status.publication = publication;
    const lastPublication = status.publication.result === resultCodes.OK ? null : new JumpTaskError(status.publication);
    const onlyThePublication =
      lastPublication !== null && error.step === status.publication.step && error.hresult === status.publication.hresult;
    if (!onlyThePublication) check(result, error);
    return { lastPublication, waitingTasks: status.waiting_tasks, oldestWaitMilliseconds: status.oldest_wait_milliseconds };
  }

  /**
   * Gives the receiver a new list, checked and copied whole as at creation (its appUserModelId is the
   * receiver's), and returns at once: the DLL's publishing thread publishes it, the latest of several
   * updates in a row only, and closing publishes it in the application form. Throws the list's
   * refusal, or a JumpTaskError at 'checkOptions' once the receiver is closing.
   */
  update(list) {
    if (!this.#handle) throw new Error('jumptask: the receiver is closed and freed');
    // Checked before the spread, which would make an empty list of null.
    if (list === null || typeof list !== 'object' || Array.isArray(list)) {
      throw new TypeError('jumptask: a list must be a list object ({ tasks, categories })');
    }
    const record = listOf({ ...list, appUserModelId: this.#appUserModelId });
    const error = newError();
    check(call.jumptask_receiver_update(this.#handle, record, error), error);
  }

  /**
   * Resolves once no publication waits or runs, the wait on a worker thread (up to `milliseconds`, 0:
   * the DLL's 10000): to null when the last publication of the relay form succeeded, to its
   * JumpTaskError otherwise. Rejects when publications still ran at the end of the wait. The receiver
   * is not freed while such a wait runs.
   */
  publications(milliseconds = 0) {
    if (!this.#handle || this.#waitEnded) return Promise.reject(new Error('jumptask: the receiver is closed and freed'));
    if (!Number.isInteger(milliseconds) || milliseconds < 0 || milliseconds > 0xffffffff) {
      return Promise.reject(new RangeError('jumptask: milliseconds must be a whole number from 0 to 4294967295'));
    }
    const error = newError();
    this.#running++;
    return new Promise((resolve, reject) => {
      call.jumptask_receiver_wait_for_publications.async(this.#handle, milliseconds, error, (failure, result) => {
        try {
          if (failure) return reject(failure);
          check(result, error);
          return resolve(this.status().lastPublication);
        } catch (refused) {
          return reject(refused);
        } finally {
          this.#running--;
          // After the promise's reactions, which may still use the receiver.
          if (this.#waitEnded) setImmediate(() => this.#finish());
        }
      });
    });
  }

  /**
   * Hands the list to another running instance or publishes the application form, stops receiving, and
   * frees the receiver once its wait has ended. Resolves to what was done: { handOver, otherProcess,
   * problem }, problem the application form's JumpTaskError or null (what closing did is kept even when
   * that publication fails, as under Wine, whose Jump List is a stub). Closing again gives the same.
   */
  close() {
    if (this.#closing) return this.#closing;
    if (!this.#handle) return Promise.resolve({ handOver: 'notClosed', otherProcess: 0, problem: null });
    const closed = { version: versions.CLOSE_RESULT };
    const error = newError();
    const result = call.jumptask_receiver_close(this.#handle, closed, error);
    const outcome = {
      handOver: nameOf('HAND_OVERS', closed.hand_over),
      otherProcess: closed.other_process,
      problem: result === resultCodes.OK ? null : new JumpTaskError(error),
    };
    this.#closing = this.#finished.then(() => outcome);
    return this.#closing;
  }
}
internals.setReceiverClass(Receiver);

/** Makes the receiver: new Receiver(options). */
function createReceiver(options) {
  return new Receiver(options);
}

/**
 * The whole start of a single-instance application, first thing in the program. A start while an
 * instance runs hands it its task or its whole command line (as handOverStartup) and gives
 * { handedOver: true, ... }: end this process. Otherwise this process is the instance: it sets the
 * process's AppUserModelID and gives its running Receiver (handedOver false), which holds the
 * instance mark until it is closed and whose first 'task' is that of a click made while the
 * application was closed. receiver.problem is what could not be set up (a JumpTaskError, else null):
 * the receiver receives all the same. Throws the refusals of createReceiver and handOverStartup.
 */
function startApplication(options) {
  const record = receiverOptionsOf(options);
  const given = startupOptionsOf(options);
  const startup = { version: versions.STARTUP };
  const made = [null];
  const error = newError();
  const result = call.jumptask_start_application(record, given, startup, made, error);
  if (result === resultCodes.HANDED_OVER) return { handedOver: true, ...secondStartupOf(startup) };
  if (!made[0]) check(result, error);
  const receiver = new Receiver(options, { [startedHandle]: made[0] });
  receiver.handedOver = false;
  receiver.startup = secondStartupOf(startup);
  receiver.problem = result === resultCodes.OK ? null : new JumpTaskError(error);
  return receiver;
}

module.exports = { Receiver, createReceiver, startApplication };
