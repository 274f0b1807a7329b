#!/usr/bin/env node
// Makes the package whole before it is packed (npm's prepack): the owner DLLs of both architectures and
// the 32-bit relay and opener copied in from the CMake builds, and native.js written from the C interface's own
// sources, so that every number the package uses (record layouts, enumerations, result codes, record
// versions, the exports and their x86 argument bytes) has one source.
// Usage: node tools/stage.js [--check]
//   --check   only check that the builds and sources are there; write nothing
// The builds are build/windows-x86 and build/windows-x64 of the project, unless JUMPTASK_BUILD_X86 and
// JUMPTASK_BUILD_X64 name others (folders holding bin/jumptask-owner.dll; the x86 one also the relay).
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const usage = () => {
  const text = fs.readFileSync(__filename, 'utf8').split('\n').slice(1);
  const end = text.findIndex((line) => !line.startsWith('//'));
  return text.slice(0, end).map((line) => line.replace(/^\/\/ ?/, '')).join('\n');
};
let check = false;
for (const word of process.argv.slice(2)) {
  if (word === '--help' || word === '-h') {
    console.log(usage());
    process.exit(0);
  } else if (word === '--check') {
    check = true;
  } else {
    console.error(`stage: unknown word '${word}'`);
    console.error(usage());
    process.exit(2);
  }
}

const packageFolder = path.resolve(__dirname, '..');
const project = path.resolve(packageFolder, '..', '..');
const fail = (text) => {
  console.error(`stage: ${text}`);
  process.exit(1);
};
const read = (file) => {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (error) {
    return fail(`cannot read ${file}: ${error.message}`);
  }
};

// Joins the header's continued lines, so that every X(...) row and #define is one line.
const logicalLines = (text) => text.replace(/\\\r?\n/g, ' ').split(/\r?\n/);

// The rows X(name, NAME, value, "text") of each table of enumerations.h, by table.
function readEnumerations(text) {
  const tables = {};
  for (const line of logicalLines(text)) {
    const table = /^#define JUMPTASK_([A-Z_]+)\(X\)(.*)$/.exec(line);
    if (!table) continue;
    const rows = [...table[2].matchAll(/X\((\w+),\s*(\w+),\s*(\d+),\s*"((?:[^"\\]|\\.)*)"\)/g)];
    if (rows.length === 0) fail(`enumerations.h: the table ${table[1]} has no rows`);
    tables[table[1]] = rows.map((row) => ({ name: row[1], constant: row[2], value: Number(row[3]), text: row[4] }));
  }
  return tables;
}

function readHeader(text) {
  const lines = logicalLines(text);
  const results = [];
  const versions = {};
  const numbers = {};
  const layouts = {};
  for (const line of lines) {
    const resultTable = /^#define JUMPTASK_RESULTS\(X\)(.*)$/.exec(line);
    if (resultTable) {
      for (const row of resultTable[1].matchAll(/X\((\w+),\s*(\d+),\s*"((?:[^"\\]|\\.)*)"\)/g)) {
        results.push({ constant: row[1], value: Number(row[2]), text: row[3] });
      }
    }
    const version = /^#define JUMPTASK_(\w+)_VERSION (\d+)u?\s*(\/\*.*)?$/.exec(line);
    if (version) versions[version[1]] = Number(version[2]);
    // Every other plain number: limits, flags (ITEM_SEPARATOR, FILE_TYPE_TAKE_OVER), INFINITE.
    const number = /^#define JUMPTASK_([A-Z0-9_]+) +(0x[0-9A-Fa-f]+|\d+)u?\s*(\/\*.*\*\/)?\s*$/.exec(line);
    if (number && !version) numbers[number[1]] = Number(number[2]);
    const layoutTable = /^#define JUMPTASK_LAYOUTS\(RECORD, FIELD\)(.*)$/.exec(line);
    if (layoutTable) {
      for (const row of layoutTable[1].matchAll(/(RECORD|FIELD)\(([^)]*)\)/g)) {
        const parts = row[2].split(',').map((part) => part.trim());
        if (row[1] === 'RECORD') {
          const [record, x86, x64] = parts;
          layouts[record] = { size: { ia32: Number(x86), x64: Number(x64) }, fields: {} };
        } else {
          const [record, field, x86, x64] = parts;
          if (!layouts[record]) fail(`jumptask.h: FIELD(${record}, ${field}) before its RECORD`);
          layouts[record].fields[field] = { ia32: Number(x86), x64: Number(x64) };
        }
      }
    }
  }
  if (results.length === 0) fail('jumptask.h: no JUMPTASK_RESULTS table');
  if (Object.keys(layouts).length === 0) fail('jumptask.h: no JUMPTASK_LAYOUTS table');
  for (const name of ['LONGEST_TEXT', 'ERROR_PATH_CAPACITY', 'VERSION', 'INFINITE', 'ITEM_SEPARATOR',
    'ITEM_ALWAYS_STARTS_APPLICATION', 'FILE_TYPE_TAKE_OVER', 'FILE_TYPE_THROUGH_OPENER']) {
    if (numbers[name] === undefined) fail(`jumptask.h: no JUMPTASK_${name}`);
  }
  return { results, versions, numbers, layouts };
}

function readExports(text) {
  const exports = {};
  for (const line of text.split(/\r?\n/)) {
    if (!/^[a-z]/.test(line)) continue;
    const row = /^([a-z_0-9]+) (\d+)$/.exec(line);
    if (!row) fail(`exports.txt: not 'name bytes': ${line}`);
    exports[row[1]] = Number(row[2]);
  }
  if (Object.keys(exports).length === 0) fail('exports.txt lists no export');
  return exports;
}

const header = readHeader(read(path.join(project, 'include', 'jumptask', 'jumptask.h')));
const enumerations = readEnumerations(read(path.join(project, 'include', 'jumptask', 'enumerations.h')));
const exportList = readExports(read(path.join(project, 'c_interface', 'exports.txt')));

const builds = {
  ia32: path.resolve(process.env.JUMPTASK_BUILD_X86 || path.join(project, 'build', 'windows-x86')),
  x64: path.resolve(process.env.JUMPTASK_BUILD_X64 || path.join(project, 'build', 'windows-x64')),
};
const copies = [
  [path.join(builds.ia32, 'bin', 'jumptask-owner.dll'), path.join(packageFolder, 'win32-ia32', 'jumptask-owner.dll')],
  [path.join(builds.x64, 'bin', 'jumptask-owner.dll'), path.join(packageFolder, 'win32-x64', 'jumptask-owner.dll')],
  [path.join(builds.ia32, 'bin', 'jumptask-relay.exe'), path.join(packageFolder, 'jumptask-relay.exe')],
  [path.join(builds.ia32, 'bin', 'jumptask-opener.exe'), path.join(packageFolder, 'jumptask-opener.exe')],
];
for (const [source] of copies) {
  if (!fs.existsSync(source)) {
    fail(`${source} is missing: build it first (./scripts/build windows-x86 and ./scripts/build windows-x64)`);
  }
}
// The project's licence, and the notices of the compiler's runtime both DLLs carry linked in
// (libstdc++, libgcc, winpthreads), as Debian ships them: what the release zip's licenses/ carries.
const notices = [
  ['/usr/share/doc/gcc-mingw-w64-base/copyright', 'gcc-runtime.txt'],
  ['/usr/share/common-licenses/GPL-3', 'GPL-3.txt'],
  ['/usr/share/doc/mingw-w64-common/copyright', 'mingw-w64.txt'],
];
for (const [source] of notices) {
  if (!fs.existsSync(source)) fail(`${source} is missing: scripts/setup windows installs the cross compilers`);
}
if (check) process.exit(0);
copies.push([path.join(project, 'LICENSE'), path.join(packageFolder, 'LICENSE')]);
for (const [source, name] of notices) copies.push([source, path.join(packageFolder, 'licenses', name)]);
for (const [source, destination] of copies) {
  fs.mkdirSync(path.dirname(destination), { recursive: true });
  fs.copyFileSync(source, destination);
}
fs.writeFileSync(
  path.join(packageFolder, 'licenses', 'README.txt'),
  'Both jumptask-owner.dll (win32-x64/, win32-ia32/) carry, linked in, parts of the runtime of the compiler\n' +
    'that built them:\n\n' +
    '- libstdc++ and libgcc of GCC: GPL-3.0-or-later with the GCC Runtime Library Exception 3.1, which allows\n' +
    '  linking them into a program of any licence. Notices: gcc-runtime.txt, GPL-3.txt.\n' +
    '- winpthreads and the mingw-w64 runtime: ZPL-2.1 and MIT-style licences. Notices: mingw-w64.txt.\n\n' +
    'jumptask-relay.exe and jumptask-opener.exe carry none of them: they have no C runtime. The package itself is\n' +
    'under LICENSE (MIT).\n',
);
const native = {
  interfaceVersion: header.numbers.VERSION,
  numbers: header.numbers,
  versions: header.versions,
  results: header.results,
  enumerations,
  layouts: header.layouts,
  exports: exportList,
};
const text =
  '// Written by tools/stage.js from include/jumptask/jumptask.h, include/jumptask/enumerations.h and\n' +
  '// c_interface/exports.txt: do not edit.\n' +
  "'use strict';\n" +
  `module.exports = ${JSON.stringify(native, null, 1)};\n`;
fs.writeFileSync(path.join(packageFolder, 'native.js'), text);
