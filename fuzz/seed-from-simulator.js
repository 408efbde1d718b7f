'use strict';
// The part of seed-from-simulator that reads JSON: the organisation list and the signed-in user
// from Dovrin's settings file, and the simulator's answers to the GraphQL requests in its log
// (sent again with a token of the same user).
const fs = require('fs');
const path = require('path');
const { readLog } = require('../tools/github-sim/src/log');

const [base, state, corpus] = process.argv.slice(2);

// Qt's INI form of a byte array: "@ByteArray(...)" with \" \\ and \xNN escapes.
function iniBytes(text, key) {
  const match = new RegExp('^' + key + '="?@ByteArray\\((.*)\\)"?\\r?$', 'm').exec(text);
  if (!match) return null;
  const body = match[1];
  const out = [];
  for (let i = 0; i < body.length; i++) {
    if (body[i] !== '\\') { out.push(body.charCodeAt(i)); continue; }
    const next = body[++i];
    if (next === 'x') {
      const hex = /^[0-9a-fA-F]{1,2}/.exec(body.slice(i + 1))[0];
      out.push(parseInt(hex, 16));
      i += hex.length;
    } else out.push(next.charCodeAt(0));
  }
  return Buffer.from(out);
}

function write(target, name, bytes) {
  fs.writeFileSync(path.join(corpus, target, name), bytes);
}

async function main() {
  for (const file of fs.readdirSync(path.join(state, 'config'), { recursive: true })) {
    if (!String(file).endsWith('.conf') && !String(file).endsWith('.ini')) continue;
    const text = fs.readFileSync(path.join(state, 'config', String(file)), 'latin1');
    const orgs = iniBytes(text, 'orgs');
    if (orgs) write('organisations', 'sim-orgs.json', orgs);
    const viewer = iniBytes(text, 'viewer');
    if (viewer) write('viewer', 'sim-viewer.json', viewer);
  }
  const token = (await (await fetch(base + '/_sim/token', { method: 'POST' })).json()).token;
  let n = 0;
  const seen = new Set();
  for (const entry of readLog(path.join(state, 'requests.jsonl'))) {
    if (entry.path !== '/graphql' || !entry.document) continue;
    const body = JSON.stringify({ query: entry.document, variables: entry.variables || {} });
    if (seen.has(body)) continue;
    seen.add(body);
    const reply = await fetch(base + '/graphql', {
      method: 'POST',
      headers: { Authorization: 'bearer ' + token, 'Content-Type': 'application/json' },
      body,
    });
    write('graphql_reply', `sim-${String(++n).padStart(2, '0')}.json`, Buffer.from(await reply.arrayBuffer()));
  }
  console.log(`${n} answers kept`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
