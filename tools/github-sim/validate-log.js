#!/usr/bin/env node
'use strict';
// Checks every GraphQL document of a request log against GitHub's current public schema.
// Usage: node tools/github-sim/validate-log.js LOG [--schema FILE]
// Exit status: 0 all valid (or nothing to check), 1 some document is invalid, 2 usage or
// missing schema.

const { validateLogFile } = require('./src/validateLog');

function main(argv) {
  const files = [];
  let schemaFile;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--schema') schemaFile = argv[++i];
    else files.push(argv[i]);
  }
  if (files.length !== 1) {
    process.stderr.write('usage: validate-log.js LOG [--schema FILE]\n');
    return 2;
  }
  let report;
  try {
    report = validateLogFile(files[0], schemaFile);
  } catch (err) {
    process.stderr.write(`validate-log: ${err.message}\n`);
    return 2;
  }
  for (const p of report.problems) {
    process.stdout.write(`line ${p.line}: ${p.messages.join('; ')}\n  ${p.document.replace(/\s+/g, ' ').slice(0, 300)}\n`);
  }
  process.stdout.write(`${report.checked} documents checked, ${report.problems.length} invalid\n`);
  return report.problems.length ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
