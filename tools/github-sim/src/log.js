'use strict';
// The request log: one JSON object a line, written before the reply goes out so that a
// client that has its answer can already read the line. The last entries are also kept in
// memory for GET /_sim/log.

const fs = require('fs');

const KEEP = 10000;

class RequestLog {
  constructor(file) {
    this.file = file || null;
    this.recent = [];
    if (this.file) fs.writeFileSync(this.file, '');
  }
  write(entry) {
    this.recent.push(entry);
    if (this.recent.length > KEEP) this.recent.splice(0, this.recent.length - KEEP);
    if (this.file) fs.appendFileSync(this.file, JSON.stringify(entry) + '\n');
  }
  clear() {
    this.recent = [];
  }
}

// Reads a log file back into entries; lines that are not JSON are skipped.
function readLog(file) {
  const out = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim()) continue;
    try {
      out.push(JSON.parse(line));
    } catch {
      // A line cut short by a crash; the rest of the log is still useful.
    }
  }
  return out;
}

module.exports = { RequestLog, readLog };
