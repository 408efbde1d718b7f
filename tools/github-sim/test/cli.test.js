'use strict';
// The command line: the port on the first line, loopback only, and leaving with the parent.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { spawn, spawnSync } = require('child_process');
const readline = require('readline');

const entry = path.join(__dirname, '..');

function firstLine(child) {
  return new Promise((resolve, reject) => {
    const rl = readline.createInterface({ input: child.stdout });
    rl.once('line', (line) => resolve(line));
    child.once('exit', (code) => reject(new Error(`exited with ${code}`)));
  });
}

// A process that has exited but whose new parent has not reaped it yet counts as gone.
const alive = (pid) => {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
};

// Looks every 50 ms until `done` holds or `ms` have passed; whether it holds.
async function eventually(done, ms) {
  const deadline = Date.now() + ms;
  while (!done() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return done();
}

test('prints the port first and serves on 127.0.0.1', async (t) => {
  const child = spawn(process.execPath, [entry, '--port', '0', '--preset', 'small', '--token', 'fixed-token'], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill());
  const line = await firstLine(child);
  assert.match(line, /^\d+$/);
  const port = Number(line);
  const r = await fetch(`http://127.0.0.1:${port}/graphql`, { method: 'POST', headers: { Authorization: 'Bearer fixed-token' }, body: JSON.stringify({ query: 'query { viewer { login } }' }) });
  assert.equal((await r.json()).data.viewer.login, 'mara');
  const info = await (await fetch(`http://127.0.0.1:${port}/_sim/info`)).json();
  assert.equal(info.preset, 'small');
});

test('stops by itself when its parent dies', async () => {
  // A parent that starts the simulator, reports its pid and port, and exits at once.
  const parent = spawnSync(process.execPath, ['-e', `
    const { spawn } = require('child_process');
    const child = spawn(process.execPath, [${JSON.stringify(entry)}, '--port', '0', '--preset', 'small'], { stdio: ['ignore', 'pipe', 'ignore'] });
    child.stdout.once('data', (d) => { process.stdout.write(child.pid + ' ' + String(d).split('\\n')[0]); process.exit(0); });
  `], { encoding: 'utf8', timeout: 120000 });
  const [pid, port] = parent.stdout.trim().split(' ').map(Number);
  assert.ok(pid > 0 && port > 0, parent.stdout + parent.stderr);
  // It looks for its parent twice a second; a loaded machine may take much longer to run it.
  const gone = await eventually(() => !alive(pid), 60000);
  if (!gone) process.kill(pid);
  assert.ok(gone, 'the orphaned simulator exited');
});

test('bad flags are refused with the usage text', () => {
  const r = spawnSync(process.execPath, [entry, '--prest', 'demo'], { encoding: 'utf8' });
  assert.equal(r.status, 2);
  assert.match(r.stderr, /unknown option --prest/);
  const p = spawnSync(process.execPath, [entry, '--preset', 'huge', '--port', '0'], { encoding: 'utf8' });
  assert.notEqual(p.status, 0);
  assert.match(p.stderr, /unknown preset "huge"/);
});
