// The package as an application on Linux or macOS gets it, installed from its tarball without flags:
// it loads by require and by import, says it is unsupported, and every call throws an UnsupportedError
// rather than reaching for a DLL that is not there. Its declarations name every call and every step.
// Usage: node unsupported_test.js   (in the folder the tarball was installed into)
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const cases = [];
const test = (name, run) => cases.push({ name, run });
const jumptask = require('jumptask');
const folder = path.dirname(require.resolve('jumptask'));

test('the package is installed from the tarball, without koffi (which only Windows needs)', () => {
  assert.equal(folder, path.join(__dirname, 'node_modules', 'jumptask'));
  assert.ok(!fs.existsSync(path.join(__dirname, 'node_modules', 'koffi')), 'koffi was installed');
  assert.deepEqual(fs.readdirSync(path.join(__dirname, 'node_modules')).filter((name) => name.startsWith('@koromix')), []);
  for (const file of ['LICENSE', 'licenses/README.txt', 'licenses/gcc-runtime.txt', 'licenses/GPL-3.txt', 'licenses/mingw-w64.txt']) {
    assert.ok(fs.statSync(path.join(folder, file)).size > 0, file);
  }
});

const calls = [
  ['createReceiver', () => jumptask.createReceiver({ appUserModelId: 'Example.App' })],
  ['startApplication', () => jumptask.startApplication({ appUserModelId: 'Example.App' })],
  ['new Receiver', () => new jumptask.Receiver({ appUserModelId: 'Example.App' })],
  ['publishList', () => jumptask.publishList({ tasks: [{ title: 'A', taskNumber: 1 }] }, { window: 0x1a4 })],
  ['deleteList', () => jumptask.deleteList('Example.App')],
  ['readStartupTask', () => jumptask.readStartupTask('app --jump-task=1')],
  ['handOverStartupTask', () => jumptask.handOverStartupTask('Example.App')],
  ['handOverStartup', () => jumptask.handOverStartup('Example.App')],
  ['formatArgument', () => jumptask.formatArgument(1, 0x1a4)],
  ['formatStartupArgument', () => jumptask.formatStartupArgument(1)],
  ['addToRecent', () => jumptask.addToRecent('notes.txt')],
  ['clearRecent', () => jumptask.clearRecent()],
  ['registerFileType', () => jumptask.registerFileType({ extension: '.x', progId: 'A.x', typeName: 'x' })],
  ['unregisterFileType', () => jumptask.unregisterFileType({ extension: '.x', progId: 'A.x', typeName: 'x' })],
  ['planList', () => jumptask.planList({ tasks: [{ title: 'A', taskNumber: 1 }] }, { window: 0x1a4 })],
  ['checkFileType', () => jumptask.checkFileType({ extension: '.x', appUserModelId: 'Example.App' })],
];

test('it loads, says it is unsupported, and every call throws an UnsupportedError', () => {
  assert.equal(jumptask.supported, false);
  assert.equal(jumptask.dllPath, null);
  assert.equal(jumptask.relayPath, path.join(folder, 'jumptask-relay.exe'));
  assert.equal(jumptask.openerPath, path.join(folder, 'jumptask-opener.exe'));
  assert.equal(jumptask.constants.steps.setAppId, 8);
  for (const [name, run] of calls) {
    assert.throws(run, (error) => error instanceof jumptask.UnsupportedError && error.code === 'ERR_JUMPTASK_UNSUPPORTED', name);
  }
  const functions = Object.keys(jumptask).filter((name) => typeof jumptask[name] === 'function' && /^[a-z]/.test(name));
  const tried = calls.map(([name]) => name);
  assert.deepEqual(functions.filter((name) => !tried.includes(name)), [], 'calls this test does not try');
});

test('the shell double loads too, and its constructor is unsupported', async () => {
  const testing = require('jumptask/testing');
  assert.throws(() => new testing.TestShell(), (error) => error instanceof jumptask.UnsupportedError);
  const imported = await import('jumptask/testing');
  assert.equal(imported.TestShell, testing.TestShell);
  const declarations = fs.readFileSync(path.join(folder, 'testing.d.ts'), 'utf8');
  assert.match(declarations, /export class TestShell\b/);
});

test('import gives the same objects', async () => {
  const imported = await import('jumptask');
  assert.equal(imported.default, jumptask);
  for (const name of Object.keys(jumptask)) assert.equal(imported[name], jumptask[name], name);
});

test('the declarations name every call and exactly the steps of the header', () => {
  const declarations = fs.readFileSync(path.join(folder, 'index.d.ts'), 'utf8');
  for (const name of Object.keys(jumptask)) {
    assert.match(declarations, new RegExp(`export (function|const|class) ${name}\\b`), `index.d.ts does not declare ${name}`);
  }
  const union = /export type Step =([^;]*);/.exec(declarations)[1];
  const declared = [...union.matchAll(/'(\w+)'/g)].map((match) => match[1]).sort();
  assert.deepEqual(declared, Object.keys(jumptask.constants.steps).sort());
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
  console.log(`# ${process.platform}: ${cases.length - failures} of ${cases.length} passed`);
  process.exitCode = failures > 0 ? 1 : 0;
})();
