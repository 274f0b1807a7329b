// The jump-task relay's owner half for Node and Electron's main process. On Windows (x64 and ia32) it is
// jumptask-owner.dll through koffi (windows.js, receiver.js); everywhere else the package loads all the
// same, so that a cross-platform application can depend on it, and each call throws an UnsupportedError
// (`supported` is false): there is no Jump List there.
'use strict';
const path = require('node:path');
const native = require('./native.js');

/** True where the package works: Windows, x64 or ia32. */
const supported = process.platform === 'win32' && (process.arch === 'x64' || process.arch === 'ia32');

// The calls, the same on every platform.
const functionNames = [
  'createReceiver',
  'startApplication',
  'publishList',
  'planList',
  'deleteList',
  'readStartupTask',
  'handOverStartupTask',
  'handOverStartup',
  'formatArgument',
  'formatStartupArgument',
  'addToRecent',
  'clearRecent',
  'registerFileType',
  'unregisterFileType',
  'checkFileType',
];

/** What every call throws where the package has no DLL to call: off Windows, or on another processor. */
class UnsupportedError extends Error {
  constructor(what) {
    super(`jumptask: ${what} needs Windows on x64 or ia32, not ${process.platform} on ${process.arch}`);
    this.name = 'UnsupportedError';
    this.code = 'ERR_JUMPTASK_UNSUPPORTED';
  }
}

const steps = Object.freeze(Object.fromEntries(native.enumerations.STEPS.map((row) => [row.name, row.value])));
const constants = Object.freeze({
  longestText: native.numbers.LONGEST_TEXT,
  noTask: 4294967295,
  steps,
  results: Object.freeze(Object.fromEntries(native.results.map((row) => [row.constant, row.value]))),
});

function unsupportedPackage() {
  const calls = Object.fromEntries(
    functionNames.map((name) => [
      name,
      () => {
        throw new UnsupportedError(name);
      },
    ]),
  );
  class Receiver {
    constructor() {
      throw new UnsupportedError('Receiver');
    }
  }
  /** A failure of the DLL's; never made where there is none. */
  class JumpTaskError extends Error {}
  return {
    ...calls,
    Receiver,
    JumpTaskError,
    relayPath: path.join(__dirname, 'jumptask-relay.exe'),
    openerPath: path.join(__dirname, 'jumptask-opener.exe'),
    dllPath: null,
    constants,
  };
}

function windowsPackage() {
  const { internals, ...windows } = require('./windows.js');
  const receiver = require('./receiver.js');
  const made = { ...windows, ...receiver };
  const missing = functionNames.filter((name) => typeof made[name] !== 'function');
  if (missing.length > 0) throw new Error(`jumptask: windows.js gives no ${missing.join(', ')}`);
  return made;
}

module.exports = { ...(supported ? windowsPackage() : unsupportedPackage()), supported, UnsupportedError };
