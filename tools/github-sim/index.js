#!/usr/bin/env node
'use strict';
// Starts the simulated GitHub. The first line on standard output is the port; the server
// runs until it is killed or its parent process goes away.

// Taken before anything else: a parent that exits as soon as it has read our port must not have
// gone already when we look, or we would take its successor for our parent and never leave.
const parent = process.ppid;

const { parseArgs, USAGE } = require('./src/args');
const { Simulator } = require('./src/server');

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (err) {
    process.stderr.write(`github-sim: ${err.message}\n${USAGE}\n`);
    process.exit(2);
  }
  if (opts.help) {
    process.stdout.write(`${USAGE}\n`);
    return;
  }
  const sim = new Simulator(opts);
  const started = Date.now();
  sim.build();
  const built = Date.now() - started;
  const port = await sim.listen(opts.port);
  process.stdout.write(`${port}\n`);
  process.stdout.write(`GitHub simulator at ${sim.web()}/ (preset ${opts.preset}, seed ${opts.seed}, world built in ${built} ms)\n`);

  // Leave with the parent: when it dies we are handed to another process, and our parent id
  // changes. A closed standard input (a parent that held a pipe to us) means the same.
  const timer = setInterval(() => {
    if (process.ppid !== parent) process.exit(0);
  }, 500);
  timer.unref();
  if (!process.stdin.isTTY && process.env.GITHUB_SIM_WATCH_STDIN === '1') {
    process.stdin.on('end', () => process.exit(0));
    process.stdin.resume();
  }
  const stop = () => sim.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((err) => {
  process.stderr.write(`github-sim: ${err.stack || err}\n`);
  process.exit(1);
});
