// jumptask/testing: a double of the Windows shell's Jump List for an application's own tests (the C
// interface's jumptask_test_shell_*, <jumptask/testing.h> says what it does as the platform documents
// its shell). While a TestShell is open, every publication of this process goes to it instead of the
// shell (publishList, deleteList, the receiver's lists), and the test reads back what the shell got,
// removes items as the user would, and clicks them. One at a time in a process. Off Windows its
// constructor throws an UnsupportedError, as every call of the package does there.
'use strict';
const jumptask = require('./index.js');

function windowsTestShell() {
  const { internals } = require('./windows.js');
  const { koffi, call, native, nameOf, valueOf, records, newError, check, JumpTaskError, textOf, millisecondsOf } =
    internals;

  const whole = (value, what, largest = 0xffffffff) => {
    if (!Number.isInteger(value) || value < 0 || value > largest) {
      throw new RangeError(`jumptask: ${what} must be a whole number from 0 to ${largest}, not ${value}`);
    }
    return value;
  };
  const places = (category, item) => [whole(category, 'category', Number.MAX_SAFE_INTEGER), whole(item, 'item', Number.MAX_SAFE_INTEGER)];

  // A committed list as plain objects, copied out of the DLL's records before they are freed.
  function committedOf(pointer) {
    const list = koffi.decode(pointer, records.jumptask_committed_list);
    const count = Number(list.category_count);
    const categories = count > 0 ? koffi.decode(list.categories, records.jumptask_committed_category, count) : [];
    return {
      appUserModelId: list.app_user_model_id,
      categories: categories.map((category) => {
        const itemCount = Number(category.item_count);
        const items = itemCount > 0 ? koffi.decode(category.items, records.jumptask_committed_item, itemCount) : [];
        return {
          kind: nameOf('CATEGORY_KINDS', category.kind),
          title: category.title,
          items: items.map((item) => ({
            title: item.title,
            path: item.path,
            arguments: item.arguments,
            workingDirectory: item.working_directory,
            description: item.description,
            iconPath: item.icon_path,
            iconIndex: item.icon_index,
            separator: (item.flags & native.numbers.COMMITTED_SEPARATOR) !== 0,
            shown: (item.flags & native.numbers.COMMITTED_SHOWN) !== 0,
            filePath: item.file_path,
          })),
        };
      }),
    };
  }

  /** The shell double, in place for this process from construction to close(). */
  class TestShell {
    #handle;

    /** Throws a JumpTaskError at 'placeTestShell' while another TestShell of this process is open. */
    constructor() {
      const made = [null];
      const error = newError();
      check(call.jumptask_test_shell_create(made, error), error);
      this.#handle = made[0];
    }

    #open() {
      if (!this.#handle) throw new Error('jumptask: the test shell is closed');
      return this.#handle;
    }

    /** The slot count BeginList gives from now on: the most destinations the list shows (10 until set). */
    setSlots(slots) {
      const error = newError();
      check(call.jumptask_test_shell_set_slots(this.#open(), whole(slots, 'slots'), error), error);
    }

    /** The user's setting "show recently opened items in Jump Lists" (on until set). */
    setRecentTracking(on) {
      if (typeof on !== 'boolean') throw new TypeError('jumptask: setRecentTracking takes true or false');
      const error = newError();
      check(call.jumptask_test_shell_set_recent_tracking(this.#open(), on ? 1 : 0, error), error);
    }

    /**
     * The `occurrence`-th time from now on (1: the next) the step `step` ('beginList', 'commitList', ...)
     * is taken, it fails with `hresult` (0x80004005 or its signed form), once.
     */
    failAt(step, hresult, occurrence = 1) {
      const stepValue = valueOf('STEPS', step, 'step');
      if (!Number.isInteger(hresult) || hresult < -0x80000000 || hresult > 0xffffffff) {
        throw new RangeError(`jumptask: an HRESULT is a 32-bit number, not ${hresult}`);
      }
      const error = newError();
      check(call.jumptask_test_shell_fail_at(this.#open(), stepValue, hresult | 0, whole(occurrence, 'occurrence'), error), error);
    }

    /**
     * The list committed for `appUserModelId` (default: the one committed last), less what the user
     * removed since: { appUserModelId, categories: [{ kind, title, items }] } in the order the shell got
     * them. Throws a JumpTaskError at 'readCommitted' when none is.
     */
    committed(appUserModelId) {
      const list = [null];
      const error = newError();
      check(call.jumptask_test_shell_read(this.#open(), textOf(appUserModelId, 'appUserModelId'), list, error), error);
      try {
        return committedOf(list[0]);
      } finally {
        call.jumptask_committed_list_free(list[0]);
      }
    }

    /** How often the shell was asked for what: { listsCreated, listsBegun, listsCommitted, listsAborted, listsDeleted }. */
    activity() {
      const activity = {};
      const error = newError();
      check(call.jumptask_test_shell_activity(this.#open(), activity, error), error);
      return {
        listsCreated: activity.lists_created,
        listsBegun: activity.lists_begun,
        listsCommitted: activity.lists_committed,
        listsAborted: activity.lists_aborted,
        listsDeleted: activity.lists_deleted,
      };
    }

    /**
     * The user removes the shown item `item` of the custom category `category` (their places in
     * committed()): the next publication leaves it out and reports it removed.
     */
    remove(category, item, appUserModelId) {
      const error = newError();
      check(
        call.jumptask_test_shell_remove(this.#open(), textOf(appUserModelId, 'appUserModelId'), ...places(category, item), error),
        error,
      );
    }

    /**
     * The user clicks the shown item `item` of the category `category`: its command line starts as the
     * shell starts it (a relay item's relay hands its task to the receiver for real). Resolves once that
     * process ended (up to options.waitMilliseconds, 0: 10000) to { process, exitCode }; rejects with a
     * JumpTaskError (at 'waitForClicked' when it still runs, its `process` then named).
     */
    click(category, item, options = {}) {
      const handle = this.#open();
      const id = textOf(options.appUserModelId, 'options.appUserModelId');
      const [categoryIndex, itemIndex] = places(category, item);
      const wait = millisecondsOf(options.waitMilliseconds, 'options.waitMilliseconds');
      const process = [0];
      const exitCode = [0];
      const error = newError();
      return new Promise((resolve, reject) => {
        call.jumptask_test_shell_click.async(handle, id, categoryIndex, itemIndex, wait, process, exitCode, error, (failure, result) => {
          if (failure) return reject(failure);
          if (result !== internals.resultCodes.OK) {
            const refused = new JumpTaskError(error);
            if (process[0] !== 0) refused.process = process[0];
            return reject(refused);
          }
          return resolve({ process: process[0], exitCode: exitCode[0] });
        });
      });
    }

    /** Takes the double out of place; publications go to the shell again. Again is nothing. */
    close() {
      if (this.#handle) call.jumptask_test_shell_destroy(this.#handle);
      this.#handle = null;
    }
  }
  return TestShell;
}

class UnsupportedTestShell {
  constructor() {
    throw new jumptask.UnsupportedError('TestShell');
  }
}

module.exports = { TestShell: jumptask.supported ? windowsTestShell() : UnsupportedTestShell };
