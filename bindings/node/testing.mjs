// The ES module view of jumptask/testing: the same objects.
import testing from './testing.js';

export const { TestShell } = testing;
export default testing;
