'use strict';
// The command line: the port on the first line, loopback only, and leaving with the parent.

const test = require('node:test');
const assert = require('node:assert/strict');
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

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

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
  `], { encoding: 'utf8', timeout: 20000 });
  const [pid, port] = parent.stdout.trim().split(' ').map(Number);
  assert.ok(pid > 0 && port > 0, parent.stdout + parent.stderr);
  let gone = false;
  for (let i = 0; i < 50 && !gone; i++) {
    await new Promise((r) => setTimeout(r, 100));
    gone = !alive(pid);
  }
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
