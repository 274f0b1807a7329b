// The jump-task relay's owner half for Node and Electron's main process. It works on Windows (x64 and
// ia32); everywhere else it loads, `supported` is false, and every call throws an UnsupportedError.
import { EventEmitter } from 'node:events';

/**
 * A window: a receiver, or a handle's value as a whole number above 0 (a Number, or a BigInt as
 * Electron's getNativeWindowHandle().readBigUInt64LE() gives it). Anything else is a TypeError.
 */
export type Window = number | bigint;

/** True on Windows x64 and ia32, where the package works; false everywhere else. */
export const supported: boolean;

/** What every call throws where the package does not work (supported is false). */
export class UnsupportedError extends Error {
  name: 'UnsupportedError';
  code: 'ERR_JUMPTASK_UNSUPPORTED';
}

/** The step names of the C interface's table (enumerations.h), for JumpTaskError.step. */
export type Step =
  | 'none' | 'locateApplication' | 'checkApplicationPath' | 'checkRelayPath' | 'checkWindow' | 'checkCategory'
  | 'formatArgument' | 'createList' | 'setAppId' | 'beginList' | 'readRemoved' | 'createCollection' | 'createLink'
  | 'setPath' | 'setArguments' | 'setWorkingDirectory' | 'setDescription' | 'setIcon' | 'openProperties'
  | 'setTitle' | 'setSeparator' | 'commitProperties' | 'addToCollection' | 'appendCategory'
  | 'appendKnownCategory' | 'addUserTasks' | 'commitList' | 'deleteList' | 'checkList' | 'allowMessages'
  | 'checkFile' | 'fileInTasks' | 'createShellItem' | 'checkOptions' | 'alreadyInProcess'
  | 'createSessionWindow' | 'startThread' | 'wrongThread' | 'windowLost' | 'applicationStalled' | 'queueStalled'
  | 'createDeliveryWindow' | 'waitForPublication'
  | 'readCommandLine' | 'readStartupTask' | 'handOver' | 'markInstance' | 'setProcessAppId' | 'queueStartupTask'
  | 'checkArguments' | 'addToRecent' | 'createDestinations' | 'removeDestinations' | 'parsePath'
  | 'checkRegistration' | 'openClasses'
  | 'readRegistry' | 'writeRegistry' | 'deleteRegistry' | 'foreignFileType' | 'checkOpenerPath' | 'placeTestShell'
  | 'readCommitted' | 'findCommittedItem' | 'startClicked' | 'waitForClicked';

/** What a call refused, or the step that failed, with its HRESULT. */
export class JumpTaskError extends Error {
  name: 'JumpTaskError';
  /** The result code's name: 'FAILED', 'INVALID_ARGUMENT', 'TEXT_TOO_LONG', ... */
  result: string;
  step: Step;
  /** The step's text for a log: 'SetAppID', "the relay's path", ... */
  stepText: string;
  /** Unsigned: compare with 0x80004001. */
  hresult: number;
  /** The place in the list the step concerns: a category's index or 'tasks'; null for none. */
  category: number | 'tasks' | null;
  itemIndex: number | null;
  /** The path a check looked at, or ''. */
  path: string;
}

/** A task number: a whole number from 0 to 4294967294 (anything else throws a RangeError). */
export type TaskNumber = number;

export interface JumpItem {
  /** Required but for a separator; may be "@app.dll,-102". */
  title?: string;
  /** The tooltip. */
  description?: string;
  taskNumber?: TaskNumber;
  /** Default "--jump-task=<task>". */
  applicationArguments?: string;
  workingDirectory?: string;
  /** Default the application's executable. */
  iconPath?: string;
  iconIndex?: number;
  /** In the relay form too, the item starts the application. */
  alwaysStartsApplication?: boolean;
  /** A line between tasks, in the Tasks only. */
  separator?: boolean;
  /** A file, in a custom category only: shown and opened by the shell. */
  filePath?: string;
}

export interface JumpCategory {
  title?: string;
  items?: JumpItem[];
  /** 'none' (the default): a custom category; 'recent' or 'frequent': the shell's, no title or items. */
  known?: 'none' | 'recent' | 'frequent';
}

export interface JumpList {
  tasks?: JumpItem[];
  /** Shown in this order, above the Tasks. */
  categories?: JumpCategory[];
  /** Default the process's own. */
  appUserModelId?: string;
  /** Default the relay shipped in this package. */
  relayPath?: string;
  /** Default the process's executable. */
  applicationPath?: string;
}

export interface ItemPlace {
  category: number | 'tasks';
  item: number;
}

export interface Publication {
  /** What BeginList said the list shows. */
  slots: number;
  /** Items the user removed: stop offering them. */
  removed: ItemPlace[];
  leftOut: { category: number; reason: 'privacySettings' | 'allItemsRemoved' | 'notRegistered'; item: number | null }[];
}

export interface PublishOptions {
  /** 'relay' (the default): the items start the relay for `window`; 'application': they start the application. */
  form?: 'relay' | 'application';
  window?: Window | Receiver;
}

export function publishList(list: JumpList, options?: PublishOptions): Publication;
export function deleteList(appUserModelId?: string): void;

/** A shell link, or a file, as publishing would make it; every text '' for none. */
export interface PlannedLink {
  /** Its index among the described category's items (or the Tasks). */
  item: number;
  taskNumber: TaskNumber;
  separator: boolean;
  title: string;
  /** What it starts: the relay, or the application. */
  path: string;
  arguments: string;
  workingDirectory: string;
  description: string;
  iconPath: string;
  iconIndex: number;
  /** A file item's file (every other text ''); '' for a link. */
  filePath: string;
}

export interface PlannedCategory {
  kind: 'custom' | 'recent' | 'frequent' | 'tasks';
  /** Its index in the list's categories, or 'tasks'. */
  category: number | 'tasks';
  /** A custom category's; '' for the others. */
  title: string;
  links: PlannedLink[];
}

/**
 * The dry run: what publishing the list would hand the shell, in the order the shell gets it (the
 * categories as described, then the Tasks), every check made and no shell object touched. Throws the
 * JumpTaskError publishing would throw for the list.
 */
export function planList(list: JumpList, options?: PublishOptions): PlannedCategory[];

export type StartupTask =
  | { kind: 'none' }
  | { kind: 'task'; taskNumber: TaskNumber }
  | { kind: 'malformed'; fault: 'severalTasks' | 'notANumber' | 'outOfRange' | 'valueForm' };

/** The task of `commandLine` (default: the process's own) in "--jump-task=N". */
export function readStartupTask(commandLine?: string): StartupTask;

export interface Startup {
  /** 'handedOver': a running instance took the task, end this process. */
  action: 'run' | 'runTask' | 'handedOver' | 'malformedTask';
  /** The start's task, for 'runTask' and a task handed over; absent for a start without one. */
  taskNumber?: TaskNumber;
  fault?: 'severalTasks' | 'notANumber' | 'outOfRange' | 'valueForm';
  otherInstanceRunning: boolean;
  /** The instance that took the task, for 'handedOver'. */
  otherProcess?: number;
  /** What went wrong on the way (an ID refused, a mark not made), or null: the action still says what to do. */
  problem: JumpTaskError | null;
  /** Gives up this instance's mark; otherwise it lasts as long as the process. */
  release(): void;
}

/** The one call at the very start of the application, before its receiver exists. */
export function handOverStartupTask(
  appUserModelId: string,
  options?: { commandLine?: string; waitMilliseconds?: number },
): Startup;

export interface HandOverStartupOptions {
  /** Default: the process's own. */
  commandLine?: string;
  /** Default: the process's current directory. */
  workingDirectory?: string;
  /** Bytes of the application's own for the running instance, at most 65536. */
  data?: Uint8Array;
  /** How long to wait for a running instance that is still starting; default 10000. */
  waitMilliseconds?: number;
}

export interface SecondStartup extends Startup {
  /** How the whole command line fared: 'notTried' for a start with a task (handed over as a task). */
  secondStart: 'notTried' | 'handedOver' | 'noneRunning' | 'closing' | 'declined' | 'notAnswering';
}

/**
 * The one call at the very start of a single-instance application: a start with a task does what
 * handOverStartupTask does; any other hands its command line, working directory and data to the
 * running instance. A running Node receiver takes such a start over ('secondStart'), unless it holds
 * 4096 items or is closing: the new process then runs ('run', secondStart 'declined' or 'closing').
 */
export function handOverStartup(appUserModelId: string, options?: HandOverStartupOptions): SecondStartup;

export interface ReceiverOptions {
  /** At most 128 characters. */
  appUserModelId: string;
  /** Published in the relay form for the receiver's window, and republished when the shell restarts. */
  list?: JumpList;
  /** How long closing waits for another instance to take the list; default 5000. */
  handOverMilliseconds?: number;
  onTask?: (taskNumber: TaskNumber) => void;
  onSecondStart?: (start: SecondStart) => void;
}

export interface ReceiverStatus {
  /** The list's last publication's failure, or null. */
  lastPublication: JumpTaskError | null;
  waitingTasks: number;
  oldestWaitMilliseconds: number;
}

export interface Closed {
  handOver: 'notClosed' | 'toAnotherInstance' | 'applicationForm' | 'nothingToPublish' | 'applicationFormFailed';
  otherProcess: number;
  /** The application form's publication's failure (under Wine's stub, at 'setAppId'), or null. */
  problem: JumpTaskError | null;
}

/** Another start's whole command line as handOverStartup handed it over. */
export interface SecondStart {
  /** As CommandLineToArgvW split the command line: argument 0 the program. */
  arguments: string[];
  workingDirectory: string;
  data: Buffer;
}

/**
 * The relay's tasks for this process, one receiver per process: 'task' on the main thread, in order;
 * 'secondStart' for each start handed over, among them.
 */
export class Receiver extends EventEmitter {
  constructor(options: ReceiverOptions);
  /** The window the list's relay items name. */
  readonly window: Window;
  /** Throws a JumpTaskError for a lost window or a stalled application. */
  status(): ReceiverStatus;
  /**
   * Hands the list on or publishes the application form, stops receiving, frees the receiver once no
   * wait of it runs; resolves to what it did, its publication's failure included (it never rejects for it).
   */
  close(): Promise<Closed>;
  /**
   * Gives the receiver a new list and returns at once: the DLL's publishing thread publishes it (the
   * latest of several in a row), and closing publishes it in the application form. Throws the list's
   * refusal, or a JumpTaskError at 'checkOptions' once the receiver is closing.
   */
  update(list: JumpList): void;
  /**
   * Once no publication waits or runs (up to `milliseconds`, 0: 10000): null when the last one
   * succeeded, its JumpTaskError otherwise; rejects when publications still ran at the end.
   */
  publications(milliseconds?: number): Promise<JumpTaskError | null>;
  on(event: 'task', listener: (taskNumber: TaskNumber, kind: 'task') => void): this;
  /** Another start of the application, handed over and taken in order with the tasks. */
  on(event: 'secondStart', listener: (start: SecondStart) => void): this;
  on(event: 'error', listener: (error: Error) => void): this;
  on(event: 'close', listener: () => void): this;
}

export function createReceiver(options: ReceiverOptions): Receiver;

/** startApplication's options: the receiver's, and how a start is handed over (as handOverStartup's). */
export interface ApplicationOptions extends ReceiverOptions, HandOverStartupOptions {}

/** A start a running instance took over: end this process. */
export interface HandedOver {
  handedOver: true;
  action: 'handedOver';
  secondStart: SecondStartup['secondStart'];
  otherInstanceRunning: boolean;
  /** The start's task, when it carried one. */
  taskNumber?: TaskNumber;
  otherProcess: number;
}

/** This process is the instance: its receiver, which holds the instance mark until it is closed. */
export interface StartedApplication extends Receiver {
  handedOver: false;
  /** How the start went. */
  startup: Omit<SecondStartup, 'problem' | 'release'>;
  /** What could not be set up (the start's, 'setProcessAppId', the list, 'queueStartupTask'), or null: it receives all the same. */
  problem: JumpTaskError | null;
}

/**
 * The whole start of a single-instance application, first thing in the program: a start while an
 * instance runs is handed over (end this process); otherwise the process's AppUserModelID is set and
 * its receiver runs, the task of a click made while the application was closed its first 'task'.
 */
export function startApplication(options: ApplicationOptions): HandedOver | StartedApplication;

/** "-JMPTASK:<task>$<window>": the relay's argument. */
export function formatArgument(taskNumber: TaskNumber, window: Window | Receiver): string;
/** "--jump-task=<task>": the application form's argument. */
export function formatStartupArgument(taskNumber: TaskNumber): string;

/** Records the existing file as opened by the application, for its Recent and the user's Recent Items. */
export function addToRecent(filePath: string, appUserModelId?: string): void;
/** Removes the application's own entries from its Recent and Frequent categories. */
export function clearRecent(appUserModelId?: string): void;

/** A file type for the current user, under HKEY_CURRENT_USER\\Software\\Classes. */
export interface FileType {
  /** With its dot: '.proj'. */
  extension: string;
  /** 'Vendor.App.proj'. */
  progId: string;
  /** 'Example project'. */
  typeName: string;
  /** The ID the application runs and publishes its list with. */
  appUserModelId?: string;
  /** Default the process's executable. */
  applicationPath?: string;
  /** Take the extension over when another ProgID holds it (otherwise a JumpTaskError at 'foreignFileType'). */
  takeOver?: boolean;
  /**
   * Open its files through the opener: one opened while the application runs reaches its receiver's
   * 'secondStart' without a second start of the application. Needs appUserModelId.
   */
  throughOpener?: boolean;
  /** Default openerPath, the package's own. */
  openerPath?: string;
}
/** Registers the file type: the number of values written, 0 when all was as it should be. */
export function registerFileType(fileType: FileType): number;
/** Removes exactly what registering writes: the number of values removed. */
export function unregisterFileType(fileType: FileType): number;

/** What a file type's registration lacks for an application: the first piece missing, or 'complete'. */
export type FileTypeFinding =
  | 'noProgId' | 'noAppUserModelId' | 'otherAppUserModelId' | 'noOpenCommand' | 'otherProgram' | 'dropsPath'
  | 'complete' | 'openerCommand' | 'openerOtherId' | 'noOpener' | 'noApplication';

export interface FileTypeCheck {
  finding: FileTypeFinding;
  /** finding is 'complete': files of the type can show in the application's Recent, Frequent and file items. */
  canShow: boolean;
  /** The extension's ProgID, or null. */
  progId: string | null;
  /** The ProgID's own key is there. */
  progIdRegistered: boolean;
  /** The ProgID's AppUserModelID value, or null. */
  appUserModelId: string | null;
  /** The ProgID's open command, or null. */
  openCommand: string | null;
}

/**
 * Reads the registration of `extension` now, as the shell reads it (the user's classes over the
 * machine's), and says what it lacks for the application `appUserModelId` whose executable is
 * `applicationPath` (optional: then not compared). A FileType object may be given as it is.
 */
export function checkFileType(check: { extension: string; appUserModelId: string; applicationPath?: string }): FileTypeCheck;

/** The relay shipped in this package. */
export const relayPath: string;
/** The opener shipped in this package, for file types registered through it. */
export const openerPath: string;
/** The DLL this process loaded; null where the package does not work. */
export const dllPath: string | null;
export const constants: {
  readonly longestText: number;
  readonly noTask: 4294967295;
  readonly steps: Readonly<Record<Step, number>>;
  readonly results: Readonly<Record<string, number>>;
};
