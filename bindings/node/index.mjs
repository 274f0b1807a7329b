// The ES module view of the CommonJS entry: the same objects.
import jumptask from './index.js';

export const {
  createReceiver,
  Receiver,
  publishList,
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
  JumpTaskError,
  UnsupportedError,
  supported,
  relayPath,
  openerPath,
  dllPath,
  constants,
} = jumptask;
export default jumptask;
