'use strict';
// Node ids in GitHub's style: a type prefix, an underscore and an opaque tail. Clients must
// treat them as opaque, so only their uniqueness matters.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

function encode(n) {
  let s = '';
  do {
    s = ALPHABET[n % 64] + s;
    n = Math.floor(n / 64);
  } while (n > 0);
  return s.padStart(6, 'A');
}

class IdMaker {
  constructor() {
    this.counter = 1000;
    this.databaseIds = new Map();
  }
  node(prefix, middle = 'kwDO') {
    this.counter += 1;
    return `${prefix}_${middle}${encode(this.counter)}`;
  }
  database(kind) {
    const next = (this.databaseIds.get(kind) || 1000 * (this.databaseIds.size + 1)) + 1;
    this.databaseIds.set(kind, next);
    return next;
  }
}

module.exports = { IdMaker };
