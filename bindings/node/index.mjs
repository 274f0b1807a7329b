// The ES module view of the CommonJS entry: the same objects.
import jumptask from './index.js';

export const {
  createReceiver,
  startApplication,
  Receiver,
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
  UnsupportedError,
  supported,
  relayPath,
  openerPath,
  dllPath,
  constants,
} = jumptask;
export default jumptask;
