// jumptask/testing: a double of the Windows shell's Jump List for an application's own tests. While a
// TestShell is open, every publication of this process goes to it instead of the shell; one at a time.
// Off Windows its constructor throws an UnsupportedError.
import { Step } from './index.js';

/** An item as the shell got it: a link's fields, a separator (every text ''), or a file (filePath). */
export interface CommittedItem {
  title: string;
  path: string;
  arguments: string;
  workingDirectory: string;
  description: string;
  iconPath: string;
  iconIndex: number;
  separator: boolean;
  /** Within the slot count: the user sees it and may click or remove it (every task is). */
  shown: boolean;
  filePath: string;
}

export interface CommittedCategory {
  kind: 'custom' | 'recent' | 'frequent' | 'tasks';
  /** A custom category's; '' for the others. */
  title: string;
  items: CommittedItem[];
}

/** The list committed for an AppUserModelID, less what the user removed since. */
export interface CommittedList {
  appUserModelId: string;
  /** In the order the shell got them. */
  categories: CommittedCategory[];
}

export interface ShellActivity {
  listsCreated: number;
  listsBegun: number;
  listsCommitted: number;
  listsAborted: number;
  listsDeleted: number;
}

export interface Clicked {
  /** The started process's id. */
  process: number;
  exitCode: number;
}

export class TestShell {
  /** Throws a JumpTaskError at 'placeTestShell' while another TestShell of this process is open. */
  constructor();
  /** The slot count BeginList gives from now on (10 until set). */
  setSlots(slots: number): void;
  /** The user's setting "show recently opened items in Jump Lists" (on until set). */
  setRecentTracking(on: boolean): void;
  /** The `occurrence`-th time from now on (default 1: the next) `step` is taken, it fails with `hresult`, once. */
  failAt(step: Step, hresult: number, occurrence?: number): void;
  /** The list committed for `appUserModelId` (default: the one committed last); throws at 'readCommitted' when none is. */
  committed(appUserModelId?: string): CommittedList;
  activity(): ShellActivity;
  /** The user removes a shown item of a custom category (their places in committed()). */
  remove(category: number, item: number, appUserModelId?: string): void;
  /**
   * The user clicks a shown item: its command line starts as the shell starts it. Resolves once that
   * process ended; rejects with a JumpTaskError (at 'waitForClicked', with `process`, when it still runs).
   */
  click(category: number, item: number, options?: { appUserModelId?: string; waitMilliseconds?: number }): Promise<Clicked>;
  /** Takes the double out of place. Again is nothing. */
  close(): void;
}

