'use strict';
// Node ids in GitHub's style: a type prefix, an underscore and an opaque tail. Clients must
// treat them as opaque, so only their uniqueness matters; the cache a client keeps relies on
// them staying put, though. So what the generator makes is named by what it is (an identity
// such as "issue:acme:17", or an item's id and the kind of thing under it), not by how many
// things were made before it: one item more or less elsewhere moves no other id. What is made
// at run time (writes, boards added on request) still counts on, in a shorter form of its own.

const { hash53 } = require('../random');

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

function encode(n, width = 6) {
  let s = '';
  do {
    s = ALPHABET[n % 64] + s;
    n = Math.floor(n / 64);
  } while (n > 0);
  return s.padStart(width, 'A');
}

// Database ids of generated things lie in [FIRST_DATABASE, 2^31): above what the run-time
// counters reach, and small enough for any client that reads them as 32-bit numbers.
const FIRST_DATABASE = 1000000;
const DATABASE_SPAN = 2147483647 - FIRST_DATABASE;

class IdMaker {
  constructor(seed = 0) {
    this.seed = seed >>> 0;
    this.counter = 1000;
    this.databaseIds = new Map();
    this.takenNodes = new Set();
    this.takenDatabase = new Map();
    this.sequences = new Map();
  }

  // With an identity: the same id for the same identity in every world of this seed (a clash,
  // which 53 bits make all but impossible, moves the later one on). Without: the next in turn.
  node(prefix, middle = 'kwDO', identity) {
    if (identity === undefined) {
      this.counter += 1;
      return `${prefix}_${middle}${encode(this.counter)}`;
    }
    for (let probe = 0; ; probe++) {
      const id = `${prefix}_${middle}${encode(hash53(this.seed, probe ? `${identity}~${probe}` : String(identity)), 9)}`;
      if (!this.takenNodes.has(id)) {
        this.takenNodes.add(id);
        return id;
      }
    }
  }

  database(kind, identity) {
    if (identity === undefined) {
      const next = (this.databaseIds.get(kind) || 1000 * (this.databaseIds.size + 1)) + 1;
      this.databaseIds.set(kind, next);
      return next;
    }
    let taken = this.takenDatabase.get(kind);
    if (!taken) this.takenDatabase.set(kind, (taken = new Set()));
    let n = FIRST_DATABASE + (hash53(this.seed, `db:${identity}`) % DATABASE_SPAN);
    while (taken.has(n)) n = n + 1 >= FIRST_DATABASE + DATABASE_SPAN ? FIRST_DATABASE : n + 1;
    taken.add(n);
    return n;
  }

  // The n-th thing of a kind under one parent ("<parent id>/comment#3"): an identity that
  // depends only on what was made under that parent before it.
  nth(scope) {
    const n = (this.sequences.get(scope) || 0) + 1;
    this.sequences.set(scope, n);
    return `${scope}#${n}`;
  }
}

module.exports = { IdMaker, encode };
