#!/usr/bin/env node
'use strict';
// Sums what a request log spent of the hour, phase by phase.
// Usage: node tools/github-sim/points-by-phase.js LOG [MARKS] [--detail]
//
// MARKS holds one line per moment a phase ended: an ISO 8601 time, a tab, and the phase's name.
// The requests that arrived after one mark and by the next belong to the next mark's phase; those
// after the last mark form a phase of their own. A line whose name reads "... page walk: NAME
// worst ..." (the program's own log with a time put before each line, as
// `| while IFS= read -r l; do printf '%s\t%s\n' "$(date -u +%FT%T.%3NZ)" "$l"; done` does) takes
// NAME, and lines without one are skipped, so the walk's output can be given as it stands. A part
// of a page (" › at 1600×1000") counts with its page, and phases of one name in a row are one.
// Without MARKS the whole log is one phase.
//
// Per phase: the GraphQL requests, the points they took from the hour, the points of requests
// that asked again exactly what an earlier request of the log asked (same document, same
// variables), and the REST requests charged. --detail adds the points of each operation.

const fs = require('fs');
const { readLog } = require('./src/log');

function arrivedAt(entry) {
  if (typeof entry.at === 'number') return entry.at;
  const t = Date.parse(entry.time);
  return Number.isNaN(t) ? 0 : t;
}

// The operation's name, else its first field other than the rate-limit block ("search",
// "organization"); a search adds its text with the times and numbers left out, so that the weeks
// of one kind of search count together.
function operationOf(entry) {
  if (entry.operationName) return entry.operationName;
  const doc = (entry.document || '').replace(/rateLimit\s*{[^}]*}/g, '');
  const named = /^\s*(?:query|mutation)\s+([A-Za-z_][A-Za-z0-9_]*)/.exec(doc);
  const field = /{\s*([A-Za-z_][A-Za-z0-9_]*)/.exec(doc);
  let op = named ? named[1] : field ? field[1] : '(none)';
  const q = entry.variables && typeof entry.variables.q === 'string' ? entry.variables.q : null;
  if (q) op += ` "${q.replace(/[0-9][0-9T:+.-]*[0-9Z]/g, '…').replace(/\s+/g, ' ')}"`;
  return op;
}

function readMarks(file) {
  const all = [];
  const walked = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const tab = line.indexOf('\t');
    if (tab < 0) continue;
    const at = Date.parse(line.slice(0, tab));
    if (Number.isNaN(at)) continue;
    const text = line.slice(tab + 1).trim();
    const walk = /page walk: (.*?) worst /.exec(text);
    if (walk) walked.push({ at, name: walk[1] });
    else if (text) all.push({ at, name: text });
  }
  const marks = (walked.length ? walked : all).map((m) => ({ at: m.at, name: m.name.replace(/ › at \d+×\d+$/, '') }));
  marks.sort((a, b) => a.at - b.at);
  return marks;
}

function sumByPhase(entries, marks) {
  const phases = [];
  const phase = (name) => {
    const last = phases[phases.length - 1];
    if (last && last.name === name) return last;
    const p = { name, requests: 0, points: 0, askedAgain: 0, rest: 0, operations: new Map() };
    phases.push(p);
    return p;
  };
  const seen = new Set();
  const ordered = entries.map((e, i) => ({ e, i, at: arrivedAt(e) })).sort((a, b) => a.at - b.at || a.i - b.i);
  let m = 0;
  for (const { e, at } of ordered) {
    while (m < marks.length && marks[m].at < at) m++;
    const p = phase(m < marks.length ? marks[m].name : marks.length ? '(after the last mark)' : '(the whole log)');
    const spent = typeof e.spent === 'number' ? e.spent : typeof e.cost === 'number' ? e.cost : 0;
    if (e.path === '/graphql' || e.path === '/api/graphql') {
      p.requests++;
      p.points += spent;
      const key = JSON.stringify([e.document || '', e.variables || null]);
      if (seen.has(key)) p.askedAgain += spent;
      seen.add(key);
      const op = operationOf(e);
      p.operations.set(op, (p.operations.get(op) || 0) + spent);
    } else if (spent > 0) {
      p.rest += spent;
    }
  }
  return phases;
}

function format(phases, detail) {
  const lines = ['phase\tgraphql_requests\tpoints\tasked_again_points\trest_requests'];
  const total = { requests: 0, points: 0, askedAgain: 0, rest: 0 };
  for (const p of phases) {
    lines.push(`${p.name}\t${p.requests}\t${p.points}\t${p.askedAgain}\t${p.rest}`);
    for (const k of Object.keys(total)) total[k] += p[k];
    if (detail) {
      const ops = [...p.operations].sort((a, b) => b[1] - a[1]);
      for (const [op, points] of ops) if (points > 0) lines.push(`  ${op}\t\t${points}`);
    }
  }
  lines.push(`total\t${total.requests}\t${total.points}\t${total.askedAgain}\t${total.rest}`);
  return lines.join('\n') + '\n';
}

function main(argv) {
  const detail = argv.includes('--detail');
  const files = argv.filter((a) => a !== '--detail');
  if (files.length < 1 || files.length > 2) {
    process.stderr.write('usage: points-by-phase.js LOG [MARKS] [--detail]\n');
    return 2;
  }
  let entries;
  let marks = [];
  try {
    entries = readLog(files[0]);
    if (files[1]) marks = readMarks(files[1]);
  } catch (err) {
    process.stderr.write(`points-by-phase: ${err.message}\n`);
    return 2;
  }
  process.stdout.write(format(sumByPhase(entries, marks), detail));
  return 0;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));

module.exports = { sumByPhase, readMarks, operationOf };
